// Free lists for the engine's small, short-lived blocks (objects and behaviours): a shoe or a
// flake copied and destroyed while the runner runs reuses the blocks of the last one instead of
// going through the general allocator each time. Each thread keeps its own lists, so engines
// playing side by side share nothing. Under AddressSanitizer the blocks go straight to the
// general allocator, so every use after free is still caught.
#pragma once

#include <cstddef>

namespace stage::pool {

/// A block of at least `bytes`; give it back with the same size.
void* Take(std::size_t bytes);
void Give(void* block, std::size_t bytes) noexcept;

/// For the engine's small per-object lists (an object's behaviours): their room comes from the
/// same free lists, so a copy of a template and its destroy do not go through the general
/// allocator once per object.
template <class T>
struct Allocator {
  using value_type = T;
  Allocator() = default;
  template <class U>
  Allocator(const Allocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor): as std::allocator
  T* allocate(std::size_t n) { return static_cast<T*>(Take(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { Give(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const Allocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace stage::pool

/// Inside a class: its instances (and those of classes derived from it) come from the pool.
#define STAGE_POOLED                                                                  \
  static void* operator new(std::size_t bytes) { return ::stage::pool::Take(bytes); } \
  static void operator delete(void* block, std::size_t bytes) noexcept { ::stage::pool::Give(block, bytes); }
