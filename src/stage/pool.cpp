#include "stage/pool.h"

#include <atomic>
#include <mutex>
#include <new>

#include "stage/pages.h"

namespace stage::pool::detail {

#ifdef STAGE_POOL_OFF

void* TakeFresh(std::size_t bytes) { return ::operator new(bytes); }
void GiveBack(void* block, std::size_t) noexcept { ::operator delete(block); }

#else

namespace {

// The head of every run: the runs of all threads on one list that lives to the process's end,
// so none is ever lost (a leak checker sees them all as reachable).
struct Run {
  Run* next;
};
constexpr std::size_t kHead = 64;  // the first block of a run starts on a cache line
constexpr std::size_t kSmallRun = std::size_t(64) << 10;
// A thread's first runs are small; after these, its runs are whole runs of large pages.
constexpr unsigned kSmallRuns = 4;

// A piece of a run a thread ended without carving (at least a block of the largest class): the
// next thread to need room carves it.
struct Spare {
  Spare* next;
  char* end;
};

std::mutex runsLock;  // guards `runs` and `spares`
Run* runs = nullptr;
Spare* spares = nullptr;

// Blocks left on the lists of threads that have ended, by size class: a thread whose own list of
// a class runs dry takes that class's whole list over. Pushed to and taken over whole, never
// popped one by one, so a plain exchange and compare-exchange suffice.
std::atomic<Free*> orphans[kClasses];

void PushOrphans(std::size_t c, Free* first, Free* last) noexcept {
  Free* head = orphans[c].load(std::memory_order_relaxed);
  do last->next = head;
  while (
      !orphans[c].compare_exchange_weak(head, first, std::memory_order_release, std::memory_order_relaxed));
}

// The thread's current run: blocks are carved from `cursor` up to `end`.
thread_local char* cursor = nullptr;
thread_local char* end = nullptr;
thread_local unsigned runsTaken = 0;

void Refill() {
  {
    std::lock_guard<std::mutex> hold(runsLock);
    if (Spare* s = spares) {
      spares = s->next;
      cursor = reinterpret_cast<char*>(s);
      end = s->end;
      return;
    }
  }
  const bool large = runsTaken >= kSmallRuns;
  const std::size_t size = large ? pages::kRun : kSmallRun;
  void* room = large ? pages::TakeRun() : ::operator new (size, std::align_val_t{kHead});
  ++runsTaken;
  auto* run = static_cast<Run*>(room);
  {
    std::lock_guard<std::mutex> hold(runsLock);
    run->next = runs;
    runs = run;
  }
  cursor = static_cast<char*>(room) + kHead;
  end = static_cast<char*>(room) + size;
}

// Hands the thread's free blocks and the rest of its run on to the threads that come after when
// the thread ends.
struct Cleaner {
  bool armed = false;
  ~Cleaner() {
    state |= kClosed;
    for (std::size_t c = 0; c < kClasses; ++c) {
      Free* first = heads[c];
      if (!first) continue;
      Free* last = first;
      while (last->next) last = last->next;
      heads[c] = nullptr;
      PushOrphans(c, first, last);
    }
    if (cursor && std::size_t(end - cursor) >= kLargest) {
      auto* s = reinterpret_cast<Spare*>(cursor);
      s->end = end;
      std::lock_guard<std::mutex> hold(runsLock);
      s->next = spares;
      spares = s;
    }
    cursor = end = nullptr;
  }
};
thread_local Cleaner cleaner;

}  // namespace

// The free list of the block's class is empty, or the block is not pooled.
void* TakeFresh(std::size_t bytes) {
  const std::size_t c = ClassOf(bytes);
  if (c >= kClasses) return ::operator new(bytes);
  if (!(state & kClosed)) {
    cleaner.armed = true;  // the first block of a thread: its cleaner will run at the thread's end
    // Blocks an ended thread left: take the whole list over, hand out its first.
    if (!(state & kFresh) && orphans[c].load(std::memory_order_relaxed))
      if (Free* f = orphans[c].exchange(nullptr, std::memory_order_acquire)) {
        heads[c] = f->next;
        return f;
      }
  }
  const std::size_t size = (c + 1) * kGrain;
  if (std::size_t(end - cursor) < size) Refill();  // the rest of the old run is left unused
  void* block = cursor;
  cursor += size;
  return block;
}

// A block beyond the pooled sizes, or one given back after the thread's lists were handed on.
void GiveBack(void* block, std::size_t bytes) noexcept {
  const std::size_t c = ClassOf(bytes);
  if (c >= kClasses) {
    ::operator delete(block);
    return;
  }
  if (!block) return;
  auto* f = static_cast<Free*>(block);
  PushOrphans(c, f, f);
}

#endif

}  // namespace stage::pool::detail
