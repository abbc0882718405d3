#include "stage/pool.h"

#include <new>

namespace stage::pool::detail {

#ifdef STAGE_POOL_OFF

void* TakeFresh(std::size_t bytes) { return ::operator new(bytes); }
void GiveBack(void* block) noexcept { ::operator delete(block); }

#else

namespace {

// Hands the thread's free blocks back to the general allocator when the thread ends.
struct Cleaner {
  bool armed = false;
  ~Cleaner() {
    closed = true;
    for (Free*& head : heads)
      while (head) {
        Free* next = head->next;
        ::operator delete(head);
        head = next;
      }
  }
};
thread_local Cleaner cleaner;

}  // namespace

// The free list of the block's class is empty, or the block is not pooled.
void* TakeFresh(std::size_t bytes) {
  const std::size_t c = ClassOf(bytes);
  if (c >= kClasses || closed) return ::operator new(bytes);
  cleaner.armed = true;  // the first block of a thread: its cleaner will run at the thread's end
  return ::operator new((c + 1) * kGrain);
}

void GiveBack(void* block) noexcept { ::operator delete(block); }

#endif

}  // namespace stage::pool::detail
