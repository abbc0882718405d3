/*
 * Drives GameManager through delayed scene changes, throttled haptic pulses and slow motion by
 * stepping the engine, and checks the stored values, the scene and the clock it leaves behind. The
 * fixture puts a manager into the first scene, but a reload replaces it, so tests that reload look
 * at GameManager::instance afterwards. They set isGameOn by hand to tell the old manager from the
 * new one. GlobalVariables is the opposite case: its object survives a load and later copies are
 * destroyed.
 */
#include <gtest/gtest.h>

#include "core/GameManager.h"
#include "core/GamePreferences.h"
#include "core/GlobalVariables.h"
#include "flow_fixture.h"
#include "stage/engine.h"
#include "stage/prefs.h"
#include "stage/scene.h"
#include "stage/services.h"
#include "stage/services_scripted.h"

using kicks::GameManager;
using kicks::GlobalVariables;

namespace {

using kicks::test::FlowAssets;
constexpr float kDt = kicks::test::kFlowDt;

class GameManagerTest : public kicks::test::FlowTest {
 protected:
  GameManagerTest() {
    // AddBehaviour also sets up the manager, so anything it should find in the store at that
    // moment has to be written earlier.
    gm = engine.scene().CreateObject("GameManager")->AddBehaviour<GameManager>();
    // The length of the throttle window in seconds; the step lengths in the pulse tests are chosen
    // around it.
    gm->vibrationDelay = 0.2f;
  }
  // Returns the live list, so each call also shows the pulses played since the last one.
  std::vector<stage::HapticKind>& pulses() {
    return static_cast<stage::ScriptedHaptics&>(engine.haptics()).played;
  }

  // Belongs to the first scene and must not be used once that scene has been reloaded.
  GameManager* gm = nullptr;
};

TEST(GameManagerAwake, PreparesTheEngineAndMigratesCoins) {
  stage::Engine engine;
  // Written before the manager is added, because adding it moves the old balance.
  engine.prefs().SetInt("coins", 40);
  engine.scene().CreateObject("GameManager")->AddBehaviour<GameManager>();
  EXPECT_NE(GameManager::instance, nullptr);
  EXPECT_EQ(engine.time().targetFrameRate, 60);
  EXPECT_FALSE(engine.input().multiTouchEnabled);
  EXPECT_EQ(kicks::GamePreferences::GetGameCoins(), 40.0f);
}

TEST_F(GameManagerTest, NextLevelStoresTheLevelAtOnceAndReloadsAfterTheDelay) {
  engine.prefs().SetInt("level", 3);
  gm->isGameOn = true;  // marks this scene's manager
  gm->NextLevel(0.1f);
  EXPECT_EQ(engine.prefs().GetInt("level", -1), 4);  // before the delay
  // Half of the delay has passed, so the old manager must still be there; the next step brings the
  // total to 0.15 and past the delay.
  StepFor(0.05f);
  ASSERT_NE(GameManager::instance, nullptr);
  EXPECT_TRUE(GameManager::instance->isGameOn);
  StepFor(0.1f);
  EXPECT_EQ(engine.sceneName(), "level");
  ASSERT_NE(GameManager::instance, nullptr);
  EXPECT_FALSE(GameManager::instance->isGameOn);  // a fresh manager of the reloaded scene
  EXPECT_EQ(engine.prefs().GetInt("level", -1), 4);
}

TEST_F(GameManagerTest, RestartKeepsTheLevel) {
  engine.prefs().SetInt("level", 2);
  gm->isGameOn = true;
  gm->RestartLevel(0.1f);
  StepFor(0.15f);
  EXPECT_FALSE(GameManager::instance->isGameOn);
  EXPECT_EQ(engine.prefs().GetInt("level", -1), 2);
}

TEST_F(GameManagerTest, OnePulsePerThrottleWindow) {
  gm->VibrateHeavy();
  StepFor(0.05f);
  gm->VibrateHeavy();
  // The second request came 0.05 seconds into the window of 0.2 and is dropped, not saved for
  // later.
  EXPECT_EQ(pulses(), std::vector<stage::HapticKind>{stage::HapticKind::Heavy});
  StepFor(0.2f);  // the window has ended
  gm->VibrateMedium();
  EXPECT_EQ(pulses().size(), 2u);
  EXPECT_EQ(pulses().back(), stage::HapticKind::Medium);
}

TEST_F(GameManagerTest, ARequestWhileSwitchedOffStillOpensTheWindow) {
  engine.prefs().SetInt("vibration", 0);
  gm->VibrateLight();
  engine.prefs().SetInt("vibration", 1);
  StepFor(0.1f);
  gm->VibrateLight();
  EXPECT_TRUE(pulses().empty());
  // The window opened by the first request ends at 0.2, and this step reaches 0.25. The blocked
  // request at 0.1 must not have restarted it, or it would last until 0.3 and the next pulse would
  // be lost too.
  StepFor(0.15f);
  gm->VibrateSucess();
  EXPECT_EQ(pulses(), std::vector<stage::HapticKind>{stage::HapticKind::Success});
}

TEST_F(GameManagerTest, SlowMotionForOneRealSecond) {
  gm->PlaySlowMotion(1, 0.25f);
  EXPECT_FLOAT_EQ(engine.time().timeScale, 0.25f);
  EXPECT_FLOAT_EQ(engine.time().fixedDeltaTime, 0.00125f);
  EXPECT_TRUE(engine.log().Contains("Slow Start"));
  // The duration counts real time. Measured in slowed time, one second would take four seconds of
  // steps, and the end checked after 1.05 would not have come.
  StepFor(0.9f);
  EXPECT_FLOAT_EQ(engine.time().timeScale, 0.25f);
  EXPECT_FALSE(engine.log().Contains("Slow End"));
  StepFor(0.15f);
  EXPECT_TRUE(engine.log().Contains("Slow End"));
  EXPECT_FLOAT_EQ(engine.time().timeScale, 1);
  // The physics step is changed along with the time scale, so both have to be restored.
  EXPECT_FLOAT_EQ(engine.time().fixedDeltaTime, 0.02f);
}

TEST(GlobalVariablesTest, KeptAcrossLoadsAndASecondCopyGoesAtOnce) {
  stage::Engine engine(FlowAssets());
  stage::Object* first = engine.scene().CreateObject("Globals");
  auto* globals = first->AddBehaviour<GlobalVariables>();
  EXPECT_EQ(GlobalVariables::instance, globals);
  EXPECT_TRUE(engine.scene().IsKeptAcrossLoads(first));

  stage::Object* second = engine.scene().CreateObject("Globals");
  second->AddBehaviour<GlobalVariables>();
  EXPECT_EQ(GlobalVariables::instance, globals);
  EXPECT_TRUE(second->destroyed());

  // A mark set by hand, to show that the surviving object keeps its state as well as its address.
  globals->isContinue = true;
  engine.LoadScene("level");
  engine.Step(kDt);
  ASSERT_EQ(GlobalVariables::instance, globals);
  EXPECT_TRUE(globals->isContinue);
}

}  // namespace
