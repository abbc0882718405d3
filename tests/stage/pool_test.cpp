// The per-thread free lists behind objects and behaviours.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "stage/pool.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;  // every block goes to the general allocator, to be checked
#else
constexpr bool kPooled = true;
#endif

TEST(Pool, ABlockGivenBackServesTheNextTakeOfItsSizeClass) {
  if (!kPooled) GTEST_SKIP() << "blocks are not pooled under AddressSanitizer";
  void* a = stage::pool::Take(400);
  stage::pool::Give(a, 400);
  EXPECT_EQ(stage::pool::Take(390), a);  // 390 and 400 round up to the same class
  void* b = stage::pool::Take(400);
  EXPECT_NE(b, a);
  stage::pool::Give(b, 400);
  stage::pool::Give(a, 390);
  // Last in, first out; another size class never sees them.
  EXPECT_EQ(stage::pool::Take(400), a);
  void* other = stage::pool::Take(64);
  EXPECT_NE(other, b);
  stage::pool::Give(other, 64);
  stage::pool::Give(a, 400);
}

// While blocks are carved fresh (a prototype being built), the free lists are left alone;
// nested scopes end with the outermost.
TEST(Pool, FreshBlocksLeaveTheFreeListsAlone) {
  if (!kPooled) GTEST_SKIP() << "blocks are not pooled under AddressSanitizer";
  void* freed = stage::pool::Take(96);
  stage::pool::Give(freed, 96);
  void* first = nullptr;
  void* second = nullptr;
  {
    const stage::pool::FreshBlocks fresh;
    first = stage::pool::Take(96);
    {
      const stage::pool::FreshBlocks again;
      const stage::pool::FreshBlocks off(false);  // asks for nothing: the outer scope holds
      second = stage::pool::Take(96);
    }
    EXPECT_NE(stage::pool::Take(96), freed);  // still fresh after the inner scopes ended
  }
  EXPECT_NE(first, freed);
  EXPECT_NE(second, freed);
  EXPECT_NE(second, first);
  EXPECT_EQ(stage::pool::Take(96), freed);  // the list serves again once the scope is gone
  stage::pool::Give(first, 96);
  stage::pool::Give(second, 96);
}

// The edges of the pooled sizes: the largest class is pooled like the rest, a byte more and
// nothing at all pass through to the general allocator.
TEST(Pool, TheLargestClassIsPooledAndWhatLiesBeyondItPassesThrough) {
  struct Case {
    std::size_t bytes;
    bool pooled;
  };
  for (const Case& c :
       {Case{1, true}, Case{16, true}, Case{17, true}, Case{1024, true}, Case{1025, false}, Case{0, false}}) {
    SCOPED_TRACE(c.bytes);
    void* a = stage::pool::Take(c.bytes);
    ASSERT_NE(a, nullptr);
    if (c.bytes > 0) static_cast<char*>(a)[c.bytes - 1] = 1;  // all of it is there
    stage::pool::Give(a, c.bytes);
    void* b = stage::pool::Take(c.bytes);
    if (kPooled && c.pooled) {
      EXPECT_EQ(b, a);
    }
    stage::pool::Give(b, c.bytes);
  }
}

TEST(Pool, LargeBlocksAndOtherThreadsPassThrough) {
  void* big = stage::pool::Take(1 << 20);
  static_cast<char*>(big)[(1 << 20) - 1] = 1;  // all of it is there
  stage::pool::Give(big, 1 << 20);
  void* here = stage::pool::Take(200);
  stage::pool::Give(here, 200);
#ifndef __EMSCRIPTEN__  // the browser build runs on one thread
  void* there = nullptr;
  // A thread has lists of its own: a block given back on another thread is not this one's to take.
  std::thread([&] {
    there = stage::pool::Take(200);
    stage::pool::Give(there, 200);
  }).join();
  if (kPooled) {
    EXPECT_NE(there, here);
  }
#endif
  void* again = stage::pool::Take(200);
  if (kPooled) {
    EXPECT_EQ(again, here);
  }
  stage::pool::Give(again, 200);
}

#ifndef __EMSCRIPTEN__  // the browser build runs on one thread
// A block may be given back on another thread than the one that took it, and outlive that thread:
// what an ended thread gave back and never took again serves the next thread, and fresh blocks
// sit next to each other in their run.
TEST(Pool, BlocksOutliveTheirThreadAndAnEndedThreadsBlocksServeTheNext) {
  if (!kPooled) GTEST_SKIP() << "blocks are not pooled under AddressSanitizer";
  constexpr std::size_t kBytes = 272;  // a class no other test uses
  void* kept = nullptr;
  void* left = nullptr;
  std::thread([&] {
    auto* a = static_cast<char*>(stage::pool::Take(kBytes));
    auto* b = static_cast<char*>(stage::pool::Take(kBytes));
    EXPECT_EQ(b, a + kBytes);  // carved one after the other
    kept = a;
    left = b;
    stage::pool::Give(b, kBytes);
  }).join();
  // The thread that took it has ended; the block is still whole and goes onto this thread's list.
  static_cast<char*>(kept)[kBytes - 1] = 7;
  stage::pool::Give(kept, kBytes);
  EXPECT_EQ(stage::pool::Take(kBytes), kept);
  stage::pool::Give(kept, kBytes);

  void* taken = nullptr;
  std::thread([&] { taken = stage::pool::Take(kBytes); }).join();
  EXPECT_EQ(taken, left);  // the ended thread's block, not a fresh one
  stage::pool::Give(taken, kBytes);
}

// Many threads, each building and tearing down a scene's worth of blocks of several sizes, some
// given back by the main thread after theirs have ended: every block stays whole and apart.
TEST(Pool, ThreadsTakingAndGivingSideBySideKeepEveryBlockWhole) {
  constexpr int kThreads = 4, kBlocks = 3000;
  std::vector<std::pair<void*, std::size_t>> handed[kThreads];
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &handed] {
      std::vector<std::pair<char*, std::size_t>> mine;
      mine.reserve(kBlocks);
      for (int i = 0; i < kBlocks; ++i) {
        const std::size_t bytes = 16 + std::size_t((i * 37 + t * 11) % 1000);
        auto* p = static_cast<char*>(stage::pool::Take(bytes));
        std::memset(p, t * 16 + i % 16, bytes);
        mine.emplace_back(p, bytes);
      }
      for (std::size_t i = 0; i < mine.size(); ++i) {
        const auto [p, bytes] = mine[i];
        const char mark = static_cast<char>(t * 16 + int(i % 16));
        EXPECT_EQ(p[0], mark);
        EXPECT_EQ(p[bytes - 1], mark);
        if (i % 3 == 0)
          handed[t].emplace_back(p, bytes);
        else
          stage::pool::Give(p, bytes);
      }
    });
  for (std::thread& th : threads) th.join();
  for (auto& list : handed)
    for (auto [p, bytes] : list) stage::pool::Give(p, bytes);
}
#endif

}  // namespace
