// The in-run progress bar: its fill follows the runner from the start to the finish, stays
// within the bar, and holds still while no run is on.
#include <gtest/gtest.h>

#include <memory>

#include "core/GameManager.h"
#include "runner/PlayerController.h"
#include "runner/RunProgress.h"
#include "stage/engine.h"
#include "stage/object.h"
#include "stage/scene.h"
#include "stage/ui.h"

namespace kicks::test {
namespace {

constexpr float kDt = 1.0f / 60;

class RunProgressTest : public ::testing::Test {
 protected:
  // Start at 10 and finish at 250 make a track of 240, and the expected fills below follow from
  // that: z 70 is 60 / 240 = 0.25. The finish is reachable only through its tag, since
  // `progress->finish` is left unset here.
  void SetUp() override {
    stage::Scene& scene = engine->scene();
    gameManager = scene.CreateObject("GameManager")->AddBehaviour<GameManager>();
    runner = scene.CreateObject("Player");
    finishLine = scene.CreateObject("Finish");
    finishLine->SetTag("Finish");
    finishLine->transform().SetPosition({0, 0, 250});
    stage::Object* bar = scene.CreateObject("Progress");
    fill = scene.CreateObject("Fill", bar)->AddBehaviour<stage::Image>();
    fill->fillAmount = 0;
    progress = bar->AddBehaviour<RunProgress>();
    progress->fillImage = fill;
    progress->player = runner;
    progress->startZ = 10;
    gameManager->isGameOn = true;
  }

  // Places the runner, runs one frame and reads the fill. The x of 1.5 keeps the runner off the
  // finish's line, so a fill taken from straight distance instead of z would miss the expected
  // values.
  float FillAt(float z) {
    runner->transform().SetPosition({1.5f, 0, z});
    engine->Step(kDt);
    return fill->fillAmount;
  }

  std::unique_ptr<stage::Engine> engine = std::make_unique<stage::Engine>(stage::EngineOptions::Headless());
  GameManager* gameManager = nullptr;
  stage::Object* runner = nullptr;
  stage::Object* finishLine = nullptr;
  stage::Image* fill = nullptr;
  RunProgress* progress = nullptr;
};

TEST_F(RunProgressTest, FillFollowsTheRunnerAndStaysInTheBar) {
  struct Case {
    const char* what;
    float z;
    float expected;
  };
  const Case cases[] = {
      {"at the start", 10, 0.0f},        {"a quarter of the way", 70, 0.25f}, {"half way", 130, 0.5f},
      {"at the finish", 250, 1.0f},      {"behind the start", -5, 0.0f},      {"past the finish", 262, 1.0f},
      {"back to mid-track", 190, 0.75f},
  };
  // All cases share one bar and run in order, so the last one also checks that a full bar can fall
  // again: 262 is held at 1, then 190 gives 180 / 240 = 0.75.
  for (const Case& c : cases) EXPECT_FLOAT_EQ(FillAt(c.z), c.expected) << c.what;
}

TEST_F(RunProgressTest, FindsTheTaggedFinishWhenNoneIsGiven) {
  EXPECT_FLOAT_EQ(FillAt(130), 0.5f);
  EXPECT_EQ(progress->finish, finishLine);

  // A finish given by the designer wins over the tagged one.
  stage::Object* nearer = engine->scene().CreateObject("Nearer");
  // The track now runs from 10 to 110, so z 60 is 50 / 100 = 0.5. Measured to the tagged finish it
  // would be 50 / 240, about 0.21.
  nearer->transform().SetPosition({0, 0, 110});
  progress->finish = nearer;
  EXPECT_FLOAT_EQ(FillAt(60), 0.5f);
}

TEST_F(RunProgressTest, HoldsStillWhileNoRunIsOn) {
  EXPECT_FLOAT_EQ(FillAt(130), 0.5f);
  gameManager->isGameOn = false;
  // With a run on, z 250 would give 1 and z 10 would give 0, so a fill still at 0.5 shows that
  // neither move was followed.
  EXPECT_FLOAT_EQ(FillAt(250), 0.5f);
  EXPECT_FLOAT_EQ(FillAt(10), 0.5f);
  gameManager->isGameOn = true;
  EXPECT_FLOAT_EQ(FillAt(70), 0.25f);
}

TEST_F(RunProgressTest, LeavesTheBarAloneWithoutAFinish) {
  // The tag is taken away before the first step, so the bar has no finish to find. A runner at 200
  // would otherwise fill 190 / 240, about 0.79, instead of leaving 0.3.
  finishLine->SetTag("Untagged");
  fill->fillAmount = 0.3f;
  EXPECT_FLOAT_EQ(FillAt(200), 0.3f);
}

TEST(RunProgressFraction, TrackWithNoLengthOrLaidBackwards) {
  // Arguments are start, finish and position. With start and finish both at 50 there is no length
  // to divide by, so the result is a plain choice: 0 before the point, 1 from it onwards.
  EXPECT_FLOAT_EQ(RunProgress::Fraction(50, 50, 49), 0.0f);
  EXPECT_FLOAT_EQ(RunProgress::Fraction(50, 50, 50), 1.0f);
  // A track laid the other way round still fills from its start.
  EXPECT_FLOAT_EQ(RunProgress::Fraction(50, 20, 35), 0.5f);
  // 40 units covered of a track of 30 is held at 1.
  EXPECT_FLOAT_EQ(RunProgress::Fraction(50, 20, 10), 1.0f);
}

}  // namespace
}  // namespace kicks::test

namespace kicks::test {
namespace {

// The in-run panel stands over the showroom too; the bar is not shown there.
TEST(RunProgressInTheShowRoom, TheBarHidesWhileTheRunnerIsInTheShowRoom) {
  stage::Engine engine(stage::EngineOptions::Headless());
  auto* player = engine.scene().CreateObject("Player")->AddBehaviour<PlayerController>();
  stage::Object* bar = engine.scene().CreateObject("Progress");
  stage::Object* track = engine.scene().CreateObject("Track", bar);
  // No fill, finish or game manager is given, so hiding the bar must work without them.
  bar->AddBehaviour<RunProgress>();
  engine.Step(kDt);
  EXPECT_TRUE(track->activeSelf());
  player->isShowRoom = true;
  engine.Step(kDt);
  EXPECT_FALSE(track->activeSelf());
  player->isShowRoom = false;
  engine.Step(kDt);
  EXPECT_TRUE(track->activeSelf());
}

}  // namespace
}  // namespace kicks::test
