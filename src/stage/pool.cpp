#include "stage/pool.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define STAGE_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STAGE_POOL_OFF 1
#endif
#endif

namespace stage::pool {

#ifdef STAGE_POOL_OFF

void* Take(std::size_t bytes) { return ::operator new(bytes); }
void Give(void* block, std::size_t) noexcept { ::operator delete(block); }

#else

namespace {

constexpr std::size_t kGrain = 16, kLargest = 1024, kClasses = kLargest / kGrain;

struct Free {
  Free* next;
};

// The blocks a thread has given back, by size class. Trivially destructible, so it stays usable
// to the thread's very end; the cleaner below hands the blocks back to the general allocator
// when the thread ends, and from then on the thread uses the general allocator directly.
thread_local Free* heads[kClasses];
thread_local bool closed = false;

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

std::size_t ClassOf(std::size_t bytes) { return (bytes + kGrain - 1) / kGrain - 1; }

}  // namespace

void* Take(std::size_t bytes) {
  if (bytes == 0 || bytes > kLargest || closed) return ::operator new(bytes);
  const std::size_t c = ClassOf(bytes);
  if (Free* f = heads[c]) {
    heads[c] = f->next;
    return f;
  }
  cleaner.armed = true;  // the first block of a thread: its cleaner will run at the thread's end
  return ::operator new((c + 1) * kGrain);
}

void Give(void* block, std::size_t bytes) noexcept {
  if (!block) return;
  if (bytes == 0 || bytes > kLargest || closed) return ::operator delete(block);
  Free* f = static_cast<Free*>(block);
  const std::size_t c = ClassOf(bytes);
  f->next = heads[c];
  heads[c] = f;
}

#endif

}  // namespace stage::pool
