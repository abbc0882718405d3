// A running frame of the real first level in which the runner touches nothing allocates
// nothing: the per-frame work of the scene (movement, camera, tweens, triggers that stay in
// contact, interface) runs on memory it already holds.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "alloc_counter.h"
#include "core/DVR.h"
#include "core/GameManager.h"
#include "runner/PlayerController.h"
#include "stage/audio.h"
#include "stage/engine.h"
#include "stage/object.h"

namespace kicks::test {
namespace {

constexpr float kDt = 1.0f / 60;

struct Window {
  const char* name;
  int warmFrames;  // frames after the tap before counting may start
  float fromZ;     // and the runner's z; nothing is in its reach for the next 60 frames
};

// The stretch before the first row of gates (the run is 0.2 s old after 12 frames, at 14
// units a second the row at z 45 is 3.2 s away), and the stretch between the X2 row (z 80) and
// the mud (z 115) once the effects of the gates have played out.
const Window kWindows[] = {{"before the first gate", 30, 0},
                           {"between the multiply gate and the mud", 60, 95}};

int* volatile sink = nullptr;

TEST(LevelFrameAllocations, RunningFrameAllocatesNothing) {
  {
    kicks_test_alloc::AllocationCount control;
    std::vector<int> v(64);
    sink = v.data();
    ASSERT_GE(control.count(), 1) << "the counting operator new is not the one in use";
  }
  for (const Window& w : kWindows) {
    SCOPED_TRACE(w.name);
    DVR::ResetForTests();
    stage::EngineOptions options = stage::EngineOptions::Headless();
    options.audio = std::make_shared<stage::RecordingAudio>();
    stage::Engine engine(options);
    ASSERT_TRUE(engine.LoadSceneNow("level"));
    for (int i = 0; i < 5; ++i) engine.Step(kDt);
    PlayerController* player = PlayerController::instance;
    ASSERT_NE(player, nullptr);

    // Tap in the middle of the screen, away from the buttons, and let go.
    engine.input().PointerDown({engine.screenWidth() * 0.5f, engine.screenHeight() * 0.55f});
    engine.Step(kDt);
    engine.input().PointerUp();
    for (int i = 0; i < 60 * 20 && (i < w.warmFrames || player->transform().position().z < w.fromZ); ++i)
      engine.Step(kDt);
    ASSERT_TRUE(GameManager::instance && GameManager::instance->isGameOn);
    ASSERT_GE(player->transform().position().z, w.fromZ);

    const int priceBefore = player->moneyInGame;
    const float zBefore = player->transform().position().z;
    long allocations = 0;
    {
      kicks_test_alloc::AllocationCount count;
      for (int i = 0; i < 60; ++i) engine.Step(kDt);
      allocations = count.count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(player->transform().position().z, zBefore + 10) << "the runner ran during the counted frames";
    EXPECT_EQ(player->moneyInGame, priceBefore) << "nothing was touched during the counted frames";
    EXPECT_FALSE(player->isDurty);
    EXPECT_FALSE(player->IsGamePaused());
  }
}

}  // namespace
}  // namespace kicks::test
