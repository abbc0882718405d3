// The runner's movement: forward on its own once the run is on, sideways by dragging.
#include <gtest/gtest.h>

#include "core/DVR.h"
#include "runner/runner_rig.h"
#include "stage/input.h"

namespace kicks::test {
namespace {

class MovementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.Build();
    rig.Step();
  }
  stage::Vec3 Position() { return rig.runnerObject->transform().position(); }
  stage::Input& input() { return rig.engine->input(); }
  /// One frame with the pointer held at `x` pixels (pressed in this frame when `press`).
  void DragTo(float x, bool press = false) {
    if (press)
      input().PointerDown({x, 100});
    else
      input().PointerMove({x, 100});
    rig.Step();
  }

  RunnerRig rig;
};

TEST_F(MovementTest, NothingMovesBeforeTheRun) {
  const stage::Vec3 start = Position();
  DragTo(100, true);
  DragTo(400);
  EXPECT_EQ(Position(), start);
}

TEST_F(MovementTest, ForwardAtTheTunedSpeedAndSidewaysByTheDrag) {
  rig.gameManager->isGameOn = true;
  const float z0 = Position().z;
  rig.StepSeconds(1.0f);
  EXPECT_NEAR(Position().z - z0, 10, 1e-3f);

  // A drag over an eighth of the 540-pixel screen: 24 / 8 world units with sensitivity 1.
  DragTo(100, true);
  const float x0 = Position().x;
  DragTo(167.5f);
  EXPECT_NEAR(Position().x - x0, 3, 1e-4f);

  // Holding still, or moving by less than 0.1 pixel, gives no sideways step.
  const float x1 = Position().x;
  DragTo(167.5f);
  DragTo(167.55f);
  EXPECT_EQ(Position().x, x1);

  // Past maxX the runner stops at it, on the ground.
  rig.runnerObject->transform().Translate({0, 3, 0});
  DragTo(540);
  EXPECT_EQ(Position().x, 4);
  EXPECT_EQ(Position().y, 0);
}

TEST_F(MovementTest, ShowroomStopsTheRunnerButAPressIsStillRecorded) {
  rig.gameManager->isGameOn = true;
  rig.player->isShowRoom = true;
  const stage::Vec3 start = Position();
  DragTo(100, true);
  rig.Step(5);
  EXPECT_EQ(Position(), start);

  // Leaving the showroom while the finger is still down: the drag counts from the press.
  rig.player->isShowRoom = false;
  const float x0 = Position().x;
  DragTo(145);
  EXPECT_NEAR(Position().x - x0, 2, 1e-4f);
}

// The finger that starts the run usually stays down: the run must pick up the drag from where it
// went down, not from the left edge of the screen.
TEST_F(MovementTest, TheTapThatStartsTheRunIsWhereTheDragBegins) {
  DragTo(300, true);
  rig.Step(2);
  rig.gameManager->isGameOn = true;
  const float x0 = Position().x;
  DragTo(300);
  EXPECT_EQ(Position().x, x0);
  DragTo(322.5f);
  EXPECT_NEAR(Position().x - x0, 1, 1e-4f);
}

TEST(MovementSpeedTest, SpeedMultiplierIsAppliedOnceAtSetUp) {
  RunnerRig rig;
  rig.publisher().remote["F_SPEED_MULTIPLIER"] = 1.5;
  rig.Build();
  rig.Step(3);
  EXPECT_FLOAT_EQ(rig.player->playerForwardSpeed, 15);
}

}  // namespace
}  // namespace kicks::test
