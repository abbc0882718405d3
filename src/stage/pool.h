// Free lists for the engine's small, short-lived blocks (objects and behaviours): a shoe or a
// flake copied and destroyed while the runner runs reuses the blocks of the last one instead of
// going through the general allocator each time. Each thread keeps its own lists, so engines
// playing side by side share nothing. A fresh block is carved from the thread's current run:
// first small runs, then runs of large pages once the thread has shown it builds big scenes, so
// a scene's objects and behaviours sit densely together and a copy's objects next to each other.
// Runs are never handed back; they stay on a list to the process's end. Under AddressSanitizer
// the blocks go straight to the general allocator, so every use after free is still caught.
#pragma once

#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define STAGE_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STAGE_POOL_OFF 1
#endif
#endif

namespace stage::pool {

namespace detail {

constexpr std::size_t kGrain = 16, kLargest = 1024, kClasses = kLargest / kGrain;

struct Free {
  Free* next;
};

/// The size class of a block; kClasses or more when it is not pooled (0 bytes, or above
/// kLargest).
constexpr std::size_t ClassOf(std::size_t bytes) { return (bytes + kGrain - 1) / kGrain - 1; }

// The blocks a thread has given back, by size class. Trivially constructed and destructible,
// so they stay usable to the thread's very end (pool.cpp's cleaner hands them on to the threads
// that come after then, and sets kClosed: from then on a block the thread gives back goes to them
// directly).
inline thread_local Free* heads[kClasses];
// The thread's state, in bits: kClosed once its lists are handed on, kFresh while a FreshBlocks
// lives. One byte, so the inline take asks one question of it.
constexpr unsigned char kClosed = 1, kFresh = 2;
inline thread_local unsigned char state = 0;

void* TakeFresh(std::size_t bytes);
void GiveBack(void* block, std::size_t bytes) noexcept;

}  // namespace detail

/// A block of at least `bytes`; give it back with the same size. The taking and giving of a
/// pooled block are inline: a copy of a template takes and gives three per object
/// (BM_InstantiateDestroy500 keeps this).
inline void* Take(std::size_t bytes) {
#ifndef STAGE_POOL_OFF
  const std::size_t c = detail::ClassOf(bytes);
  if (c < detail::kClasses && detail::state == 0)
    if (detail::Free* f = detail::heads[c]) {
      detail::heads[c] = f->next;
      return f;
    }
#endif
  return detail::TakeFresh(bytes);
}

inline void Give(void* block, std::size_t bytes) noexcept {
#ifndef STAGE_POOL_OFF
  const std::size_t c = detail::ClassOf(bytes);
  if (block && c < detail::kClasses && !(detail::state & detail::kClosed)) {
    auto* f = static_cast<detail::Free*>(block);
    f->next = detail::heads[c];
    detail::heads[c] = f;
    return;
  }
#endif
  detail::GiveBack(block, bytes);
}

/// While one lives (and `on`), the thread's pooled blocks are carved fresh from its run, side by
/// side in the order they are taken, instead of reused from the free lists. A template's
/// prototype tree is built this way: built once and copied often, it then lies in the order a
/// copy reads it, whatever a big scene freed before left in the lists (BM_InstantiateDestroy500
/// keeps this: a 500-object copy read a scattered tree 7% slower). Blocks carved so are given
/// back as any other.
class FreshBlocks {
 public:
  explicit FreshBlocks(bool on = true) : set_(on && !(detail::state & detail::kFresh)) {
    if (set_) detail::state |= detail::kFresh;
  }
  ~FreshBlocks() {
    if (set_) detail::state &= static_cast<unsigned char>(~detail::kFresh);
  }
  FreshBlocks(const FreshBlocks&) = delete;
  FreshBlocks& operator=(const FreshBlocks&) = delete;

 private:
  bool set_;
};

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
