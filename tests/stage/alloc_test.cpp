// A steady frame allocates nothing: global operator new is replaced by a counting one for
// this test binary (alloc_counter.h), counting only while a test asks it to.
#include <gtest/gtest.h>

#include "../../bench/stage_bench_scene.h"
#include "alloc_counter.h"

namespace {

TEST(SteadyFrame, AllocatesNothing) {
  stage::Engine engine;
  stage_bench::SteadyScene scene(engine);
  // Warm-up: Starts, tween pools and contact lists reach their size.
  for (int i = 0; i < 200; ++i) engine.Step(1.0f / 60);
  ASSERT_GT(scene.shuttle->enters, 0) << "the moving volume crosses the gates";
  ASSERT_EQ(engine.tweens().activeCount(), stage_bench::SteadyScene::kTweens);

  const int entersBefore = scene.shuttle->enters;
  long allocations = 0;
  {
    kicks_test_alloc::AllocationCount count;
    for (int i = 0; i < 100; ++i) engine.Step(1.0f / 60);
    allocations = count.count();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_GT(scene.shuttle->enters, entersBefore) << "triggers fired during the measured frames";
}

}  // namespace
