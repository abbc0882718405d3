// Counting heap allocations for the steady-frame tests. Including this header replaces the
// global operator new and delete of the test binary with ones that count while a test asks
// them to (AllocationCount).
//
// Several test files include it and all of them may be linked into one binary, so the
// replacements are weak definitions: the linker keeps one copy, and every copy counts into
// the same inline counters.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace kicks_test_alloc {

inline std::atomic<bool> counting{false};
inline std::atomic<long> allocations{0};

inline void* Allocate(std::size_t n, std::size_t align = 0) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (n == 0) n = 1;
  void* p = align > alignof(std::max_align_t) ? std::aligned_alloc(align, (n + align - 1) / align * align)
                                              : std::malloc(n);
  if (!p) throw std::bad_alloc();
  return p;
}

inline void* AllocateNoThrow(std::size_t n, std::size_t align = 0) noexcept {
  try {
    return Allocate(n, align);
  } catch (...) {
    return nullptr;
  }
}

/// Counts the allocations made while it lives (one scope at a time).
class AllocationCount {
 public:
  AllocationCount() {
    allocations = 0;
    counting = true;
  }
  ~AllocationCount() { counting = false; }
  AllocationCount(const AllocationCount&) = delete;
  AllocationCount& operator=(const AllocationCount&) = delete;
  long count() const { return allocations.load(); }
};

}  // namespace kicks_test_alloc

#define KICKS_TEST_WEAK __attribute__((weak))

KICKS_TEST_WEAK void* operator new(std::size_t n) { return kicks_test_alloc::Allocate(n); }
KICKS_TEST_WEAK void* operator new[](std::size_t n) { return kicks_test_alloc::Allocate(n); }
KICKS_TEST_WEAK void* operator new(std::size_t n, std::align_val_t a) {
  return kicks_test_alloc::Allocate(n, std::size_t(a));
}
KICKS_TEST_WEAK void* operator new[](std::size_t n, std::align_val_t a) {
  return kicks_test_alloc::Allocate(n, std::size_t(a));
}
KICKS_TEST_WEAK void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return kicks_test_alloc::AllocateNoThrow(n);
}
KICKS_TEST_WEAK void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return kicks_test_alloc::AllocateNoThrow(n);
}
KICKS_TEST_WEAK void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return kicks_test_alloc::AllocateNoThrow(n, std::size_t(a));
}
KICKS_TEST_WEAK void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return kicks_test_alloc::AllocateNoThrow(n, std::size_t(a));
}
KICKS_TEST_WEAK void operator delete(void* p) noexcept { std::free(p); }
KICKS_TEST_WEAK void operator delete[](void* p) noexcept { std::free(p); }
KICKS_TEST_WEAK void operator delete(void* p, std::size_t) noexcept { std::free(p); }
KICKS_TEST_WEAK void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
KICKS_TEST_WEAK void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
KICKS_TEST_WEAK void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
KICKS_TEST_WEAK void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
KICKS_TEST_WEAK void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
KICKS_TEST_WEAK void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
KICKS_TEST_WEAK void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

#undef KICKS_TEST_WEAK
