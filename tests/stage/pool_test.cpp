// The per-thread free lists behind objects and behaviours.
#include <gtest/gtest.h>

#include <thread>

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

}  // namespace
