// The camera rig: following on chosen axes, smoothing per step, zoom steps, shake, and the view
// changes that move the zoom camera between anchors.
#include <gtest/gtest.h>

#include <vector>

#include "core/DVR.h"
#include "core/GamePreferences.h"
#include "economy/UIController.h"
#include "runner/CameraController.h"
#include "runner/PlayerController.h"
#include "stage/debug.h"
#include "stage/engine.h"
#include "stage/scene.h"
#include "vec_near.h"

using kicks::CameraAxisFollow;
using kicks::CameraController;
using kicks::CameraFollowType;

namespace {

// Exact in binary, so sums of frames land on whole durations.
constexpr float kDt = 1.0f / 32;

using kicks::test::ExpectNear;

// A rig with every anchor, a zoom camera hanging under the start anchor, and a runner target.
class CameraTest : public ::testing::Test {
 protected:
  CameraTest() {
    auto& scene = engine.scene();
    player = scene.CreateObject("Player");
    rigObject = scene.CreateObject("CameraRig");
    gameStart = Anchor("GameStart", {3.4f, 4.8f, -6.8f}, {20, -27, 0});
    inGame = Anchor("InGame", {0, 6, -8}, {25, 0, 0});
    openBox = Anchor("OpenBox", {0, 2, -3}, {10, 0, 0});
    endGame = Anchor("EndGame", {0, 9, -9}, {40, 0, 0});
    collectionAnchor = Anchor("CollectionCam", {0, 1, -5}, {0, 0, 0});
    zoomCamera = scene.CreateObject("MainCamera", gameStart);
    zoomCamera->transform().SetLocalPosition({0, 0, -4});
    walker = scene.CreateObject("Walker");
    walker->transform().SetPosition({20, 0, 30});
    collectionFollow = scene.CreateObject("CollectionFollow");
    collectionFollow->transform().SetPosition({-40, 2, 5});

    cam = rigObject->AddBehaviour<CameraController>();
    cam->Type = CameraFollowType::Update;
    cam->axis = CameraAxisFollow::XYZ;
    cam->smoothSpeed = 1;
    cam->zoom_Camera = zoomCamera;
    cam->zoom_Value = 3;
    cam->zoom_Time = 0.25f;
    cam->gameStartTrans = gameStart;
    cam->inGamePanelTransform = inGame;
    cam->openBoxCam = openBox;
    cam->characterEndGame = walker;
    cam->endGameCam = endGame;
    cam->collectionCam = collectionAnchor;
    cam->collectionFollow = collectionFollow;
  }

  stage::Object* Anchor(const char* name, const stage::Vec3& pos, const stage::Vec3& euler) {
    stage::Object* a = engine.scene().CreateObject(name, rigObject);
    a->transform().SetLocalPosition(pos);
    a->transform().SetLocalEulerAngles(euler);
    return a;
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.Step(kDt);
  }
  stage::Vec3 RigPos() const { return rigObject->transform().position(); }

  stage::Engine engine;
  stage::Object *player, *rigObject, *gameStart, *inGame, *openBox, *endGame, *collectionAnchor;
  stage::Object *zoomCamera, *walker, *collectionFollow;
  CameraController* cam;
};

TEST_F(CameraTest, StartSitsOnTheTargetAndKeepsTheZoomReference) {
  player->transform().SetPosition({1, 2, 3});
  cam->targetObject = player;
  Step();
  ExpectNear(RigPos(), {1, 2, 3});
  EXPECT_TRUE(cam->allowFollow);
  EXPECT_EQ(cam->target, player);
  ExpectNear(cam->offset, {0, 0, 0});
  ExpectNear(cam->actualZoomLocation, {0, 0, -4});
}

TEST_F(CameraTest, WithoutATargetObjectTheRigNeitherMovesNorFollows) {
  rigObject->transform().SetPosition({5, 5, 5});
  Step();
  ExpectNear(RigPos(), {5, 5, 5});
  EXPECT_FALSE(cam->allowFollow);
  ExpectNear(cam->actualZoomLocation, {0, 0, -4});
}

// Every axis set: the followed components reach the goal, the others keep the rig's own value
// over many smoothed steps while the target moves on all three axes.
TEST_F(CameraTest, OnlyTheNamedAxesFollow) {
  struct Case {
    CameraAxisFollow axis;
    bool x, y, z;
  };
  const std::vector<Case> cases = {
      {CameraAxisFollow::X, true, false, false}, {CameraAxisFollow::Y, false, true, false},
      {CameraAxisFollow::Z, false, false, true}, {CameraAxisFollow::XY, true, true, false},
      {CameraAxisFollow::XZ, true, false, true}, {CameraAxisFollow::YZ, false, true, true},
      {CameraAxisFollow::XYZ, true, true, true},
  };
  cam->smoothSpeed = 0.3f;
  rigObject->transform().SetPosition({1, 2, 3});
  Step();
  cam->allowFollow = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.axis));
    rigObject->transform().SetPosition({1, 2, 3});
    player->transform().SetPosition({0, 0, 0});
    cam->SetNewTarget(player);  // offset (1, 2, 3)
    cam->axis = c.axis;
    for (int f = 1; f <= 40; ++f) {
      player->transform().SetPosition({0.5f * f, -0.25f * f, 2.0f * f});
      Step();
      const stage::Vec3 p = RigPos();
      if (!c.x) {
        EXPECT_EQ(p.x, 1);
      }
      if (!c.y) {
        EXPECT_EQ(p.y, 2);
      }
      if (!c.z) {
        EXPECT_EQ(p.z, 3);
      }
    }
    const stage::Vec3 goal = player->transform().position() + stage::Vec3{1, 2, 3};
    const stage::Vec3 p = RigPos();
    // Smoothing trails a moving goal by a bounded lag; far beyond its start it is following.
    if (c.x) {
      EXPECT_NEAR(p.x, goal.x, 2.0f);
    }
    if (c.y) {
      EXPECT_NEAR(p.y, goal.y, 1.0f);
    }
    if (c.z) {
      EXPECT_NEAR(p.z, goal.z, 6.0f);
    }
    ExpectNear(cam->FinalePosition, p);
  }
}

// The factor is per step: frames of different lengths move the same fraction of the way, and it
// is clamped to 0..1 (no overshoot above 1, no retreat below 0).
TEST_F(CameraTest, SmoothingIsAFixedFractionPerStep) {
  struct Case {
    float smooth;
    float afterOne, afterTwo;  // rig x after one and after two frames, goal x = 8
  };
  const std::vector<Case> cases = {
      {0.0f, 0, 0}, {-1.0f, 0, 0}, {0.5f, 4, 6}, {0.25f, 2, 3.5f}, {1.0f, 8, 8}, {2.5f, 8, 8},
  };
  Step();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.smooth);
    rigObject->transform().SetPosition({0, 0, 0});
    player->transform().SetPosition({0, 0, 0});
    cam->smoothSpeed = c.smooth;
    cam->SetNewTarget(player);
    cam->allowFollow = true;
    player->transform().SetPosition({8, 0, 0});
    engine.Step(1.0f / 60);
    EXPECT_FLOAT_EQ(RigPos().x, c.afterOne);
    engine.Step(1.0f / 15);
    EXPECT_FLOAT_EQ(RigPos().x, c.afterTwo);
  }
}

// Only the tick named by Type runs the step: two fixed steps in one frame halve the distance
// twice, and the frame ticks add nothing.
TEST_F(CameraTest, FixedTypeFollowsOncePerPhysicsStep) {
  cam->Type = CameraFollowType::FixedUpdate;
  cam->smoothSpeed = 0.5f;
  cam->targetObject = player;
  engine.Step(0.02f);  // leaves no fixed time over
  player->transform().SetPosition({8, 0, 0});
  engine.Step(0.04f);  // two fixed steps of 0.02
  EXPECT_FLOAT_EQ(RigPos().x, 6);
  engine.Step(0.01f);  // under one fixed step: nothing runs
  EXPECT_FLOAT_EQ(RigPos().x, 6);
}

TEST_F(CameraTest, RotateWithTargetKeepsTheOffsetInTheTargetsSpace) {
  cam->rotateWithTargetOnY = true;
  Step();
  rigObject->transform().SetPosition({0, 3, -5});
  rigObject->transform().SetEulerAngles({15, 10, 0});
  cam->SetNewTarget(player);
  cam->allowFollow = true;
  EXPECT_NEAR(cam->offsetYRotation, 10, 1e-3f);
  player->transform().SetEulerAngles({0, 90, 0});
  player->transform().SetPosition({2, 0, 0});
  Step();
  // Forward (+z) of a target turned 90 degrees is +x, so "5 behind" becomes 5 towards -x.
  ExpectNear(RigPos(), {-3, 3, 0}, 1e-3f);
  const stage::Vec3 e = rigObject->transform().eulerAngles();
  EXPECT_NEAR(e.x, 15, 1e-2f);
  EXPECT_NEAR(e.y, 100, 1e-2f);
}

TEST_F(CameraTest, LookAtPointsTheRigAtTheTarget) {
  cam->lookAt = true;
  Step();
  rigObject->transform().SetPosition({0, 5, -10});
  cam->SetNewTarget(player);
  cam->allowFollow = true;
  Step();
  const stage::Vec3 want = glm::normalize(stage::Vec3{0, 0, 0} - stage::Vec3{0, 5, -10});
  ExpectNear(rigObject->transform().forward(), want, 1e-4f);
}

TEST_F(CameraTest, ToggleFollowFalseFreezesTheRigUntilAViewChangeTurnsItOn) {
  cam->targetObject = player;
  Step();
  cam->ToggleFollow(false);
  player->transform().SetPosition({4, 0, 9});
  Step(5);
  ExpectNear(RigPos(), {0, 0, 0});
  cam->MoveToIngame();  // re-anchors the view but leaves following alone
  Step(10);
  ExpectNear(RigPos(), {0, 0, 0});
  cam->MoveCameraToStart();
  EXPECT_TRUE(cam->allowFollow);
  player->transform().SetPosition({5, 0, 11});
  Step();
  // The start view keeps minus the runner's position as offset: the rig trails it from the origin.
  ExpectNear(RigPos(), {1, 0, 2});
}

// First toggle zooms in by zoom_Value (out-quart), the second back out to where it started;
// each step is written to the log.
TEST_F(CameraTest, ToggleZoomGoesInThenBackOut) {
  Step();
  engine.log().Clear();
  cam->ToggleZoom();
  EXPECT_EQ(cam->zoomFactor, 0);
  EXPECT_TRUE(engine.log().Contains("ZoomIn"));
  ExpectNear(cam->actualZoomLocation, {0, 0, -1});
  Step(4);  // half of zoom_Time
  const float half = 1 - 0.5f * 0.5f * 0.5f * 0.5f;
  EXPECT_NEAR(zoomCamera->transform().localPosition().z, -4 + 3 * half, 1e-4f);
  Step(4);
  ExpectNear(zoomCamera->transform().localPosition(), {0, 0, -1});

  cam->ToggleZoom();
  EXPECT_EQ(cam->zoomFactor, 1);
  EXPECT_TRUE(engine.log().Contains("ZoomOut"));
  Step(8);
  ExpectNear(zoomCamera->transform().localPosition(), {0, 0, -4});
  ExpectNear(cam->actualZoomLocation, {0, 0, -4});
  ASSERT_EQ(engine.log().lines().size(), 2u);
  EXPECT_EQ(engine.log().lines()[0].text, "ZoomIn");
  EXPECT_EQ(engine.log().lines()[1].text, "ZoomOut");
}

// A toggle in the middle of a zoom does not stop the running tween: its end comes from the old
// reference, and the new reference is taken from where the camera is at that moment.
TEST_F(CameraTest, ToggleDuringAZoomTakesTheReferenceFromTheCurrentPlace) {
  Step();
  cam->ToggleZoom();
  Step(4);
  const float mid = zoomCamera->transform().localPosition().z;
  cam->ToggleZoom();
  EXPECT_FLOAT_EQ(cam->actualZoomLocation.z, mid - 3);
  Step(20);
  EXPECT_NEAR(zoomCamera->transform().localPosition().z, -4, 1e-4f);
  cam->ToggleZoom();
  Step(20);
  EXPECT_NEAR(zoomCamera->transform().localPosition().z, mid, 1e-4f);
}

// Late rig: shaking stops following for good. The shake runs the budget down by frame time ×
// decreaseFactor: 0.25 s at 1/32 s frames is eight placements, the first at once.
TEST_F(CameraTest, LateShakeStopsFollowingAndEndsWhereItLastPlacedTheRig) {
  cam->Type = CameraFollowType::LateUpdate;
  cam->shakeDuration = 0.25f;
  cam->targetObject = player;
  player->transform().SetPosition({2, 1, 0});
  Step();
  for (float factor : {1.0f, 2.0f}) {
    SCOPED_TRACE(factor);
    cam->decreaseFactor = factor;
    const stage::Vec3 origin = RigPos();
    cam->Shake();
    EXPECT_FALSE(cam->allowFollow);
    ExpectNear(cam->originalPos, origin);
    int moves = 0;
    stage::Vec3 last = RigPos();
    EXPECT_LE(glm::length(last - origin), cam->shakeAmount + 1e-4f);
    if (last != origin) ++moves;
    for (int f = 0; f < 20; ++f) {
      player->transform().SetPosition({2.0f + f, 1, 3.0f * f});
      Step();
      const stage::Vec3 p = RigPos();
      EXPECT_LE(glm::length(p - origin), cam->shakeAmount + 1e-4f);
      if (p != last) ++moves;
      last = p;
    }
    EXPECT_EQ(moves, factor == 1 ? 8 : 4);
    EXPECT_FALSE(cam->allowFollow);
    player->transform().SetPosition({50, 1, 50});
    Step(3);
    EXPECT_EQ(RigPos(), last);
  }
}

TEST_F(CameraTest, ShakeOnAFrameRigKeepsFollowing) {
  cam->targetObject = player;
  Step();
  cam->Shake();
  EXPECT_TRUE(cam->allowFollow);
  Step(20);
  player->transform().SetPosition({3, 0, 7});
  Step();
  ExpectNear(RigPos(), {3, 0, 7});
}

// Running view: the zoom camera keeps its world pose when it changes anchor, then slides
// linearly onto the anchor in 0.25 s; the rig now follows on x and z.
TEST_F(CameraTest, MoveToIngameReparentsAndMovesLinearlyOntoTheAnchor) {
  cam->axis = CameraAxisFollow::Y;
  Step();
  const stage::Vec3 worldPos = zoomCamera->transform().position();
  const stage::Quat worldRot = zoomCamera->transform().rotation();
  cam->MoveToIngame();
  EXPECT_EQ(zoomCamera->parent(), inGame);
  EXPECT_EQ(cam->axis, CameraAxisFollow::XZ);
  ExpectNear(zoomCamera->transform().position(), worldPos);
  EXPECT_NEAR(std::abs(glm::dot(zoomCamera->transform().rotation(), worldRot)), 1, 1e-5f);
  const stage::Vec3 startLocal = zoomCamera->transform().localPosition();
  ASSERT_GT(glm::length(startLocal), 1);

  Step(4);
  ExpectNear(zoomCamera->transform().localPosition(), startLocal * 0.5f, 1e-3f);
  Step(3);
  EXPECT_GT(glm::length(zoomCamera->transform().localPosition()), 0.01f);
  Step();
  ExpectNear(zoomCamera->transform().localPosition(), {0, 0, 0});
  EXPECT_NEAR(std::abs(zoomCamera->transform().localRotation().w), 1, 1e-5f);
  ExpectNear(zoomCamera->transform().position(), inGame->transform().position());
}

TEST_F(CameraTest, MoveToBoxMovesUnderTheBoxAnchorAndLeavesTheAxes) {
  cam->axis = CameraAxisFollow::XYZ;
  Step();
  cam->MoveToBox();
  EXPECT_EQ(zoomCamera->parent(), openBox);
  EXPECT_EQ(cam->axis, CameraAxisFollow::XYZ);
  Step(8);
  ExpectNear(zoomCamera->transform().localPosition(), {0, 0, 0});
  EXPECT_NEAR(std::abs(zoomCamera->transform().localRotation().w), 1, 1e-5f);
}

TEST_F(CameraTest, CenterCameraOnTargetSlidesToTheTrackMiddle) {
  cam->targetObject = player;
  Step();
  cam->allowFollow = false;
  rigObject->transform().SetPosition({4, 2, 1});
  player->transform().SetPosition({3, 1, 60});
  cam->CenterCameraOnTarget();
  player->transform().SetPosition({9, 9, 99});  // the goal was taken at the call
  Step(4);
  ExpectNear(RigPos(), {2, 1.5f, 30.5f}, 1e-3f);
  Step(4);
  ExpectNear(RigPos(), {0, 1, 60});
}

// Snapping views put the zoom camera on its anchor at once and turn following on again.
TEST_F(CameraTest, MoveCameraToStartSnapsHomeAndTakesTheRunner) {
  kicks::DVR::ResetForTests();
  auto* runner = player->AddBehaviour<kicks::PlayerController>();
  auto* ui = engine.scene().CreateObject("Canvas")->AddBehaviour<kicks::UIController>();
  ui->mainPanel = engine.scene().CreateObject("MainPanel", &ui->object());
  cam->targetObject = player;
  cam->axis = CameraAxisFollow::Y;
  Step();
  cam->MoveToIngame();
  Step(8);
  ui->mainPanel->SetActive(false);
  runner->isShowRoom = true;
  player->transform().SetPosition({1, 0, 40});
  rigObject->transform().SetPosition({7, 7, 7});
  rigObject->transform().SetEulerAngles({0, 45, 0});
  cam->ToggleFollow(false);

  cam->MoveCameraToStart();
  ExpectNear(RigPos(), {0, 0, 0});
  ExpectNear(rigObject->transform().eulerAngles(), {0, 0, 0});
  EXPECT_EQ(zoomCamera->parent(), gameStart);
  ExpectNear(zoomCamera->transform().localPosition(), {0, 0, 0});
  ExpectNear(zoomCamera->transform().localEulerAngles(), {0, 0, 0});
  EXPECT_EQ(cam->target, player);
  ExpectNear(cam->offset, {-1, 0, -40});
  EXPECT_TRUE(cam->allowFollow);
  EXPECT_EQ(cam->axis, CameraAxisFollow::XZ);  // as MoveToIngame left it
  EXPECT_FALSE(runner->isShowRoom);
  EXPECT_TRUE(ui->mainPanel->activeSelf());
  Step();
  ExpectNear(RigPos(), {0, 0, 0});
}

TEST_F(CameraTest, MoveToEndGameSnapsToTheShowroomAndFollowsTheWalker) {
  auto* ui = engine.scene().CreateObject("Canvas")->AddBehaviour<kicks::UIController>();
  ui->mainPanel = engine.scene().CreateObject("MainPanel", &ui->object());
  cam->targetObject = player;
  cam->axis = CameraAxisFollow::Y;
  Step();
  kicks::GamePreferences::SetForceMeta(1);
  cam->ToggleFollow(false);

  cam->MoveToEndGame();
  EXPECT_FALSE(ui->mainPanel->activeSelf());
  EXPECT_EQ(zoomCamera->parent(), endGame);
  ExpectNear(zoomCamera->transform().localPosition(), {0, 0, 0});
  ExpectNear(zoomCamera->transform().localEulerAngles(), {0, 0, 0});
  EXPECT_EQ(cam->target, walker);
  EXPECT_TRUE(cam->allowFollow);
  EXPECT_EQ(cam->axis, CameraAxisFollow::XZ);
  EXPECT_EQ(kicks::GamePreferences::GetIfIsForceMeta(), 2);

  const stage::Vec3 before = RigPos();
  walker->transform().SetPosition(walker->transform().position() + stage::Vec3{2, 5, 3});
  Step();
  ExpectNear(RigPos(), before + stage::Vec3{2, 0, 3});
}

TEST_F(CameraTest, MoveToCollectionSnapsToTheShelvesAndFollowsTheScrollOnY) {
  kicks::DVR::ResetForTests();
  auto* runner = player->AddBehaviour<kicks::PlayerController>();
  runner->collection = engine.scene().CreateObject("Collection");
  runner->collection->transform().SetPosition({-30, 1, 4});
  runner->collection->transform().SetEulerAngles({0, 180, 0});
  cam->targetObject = player;
  Step();
  ASSERT_FALSE(runner->collection->activeSelf());
  kicks::GamePreferences::SetForceMeta(1);

  cam->MoveToCollection();
  EXPECT_TRUE(runner->isCollectionView);
  EXPECT_TRUE(runner->collection->activeSelf());
  EXPECT_EQ(zoomCamera->parent(), collectionAnchor);
  ExpectNear(zoomCamera->transform().localPosition(), {0, 0, 0});
  ExpectNear(RigPos(), {-30, 1, 4});
  ExpectNear(rigObject->transform().forward(), {0, 0, -1});
  EXPECT_EQ(cam->target, collectionFollow);
  ExpectNear(cam->offset, stage::Vec3{-30, 1, 4} - stage::Vec3{-40, 2, 5});
  EXPECT_TRUE(cam->allowFollow);
  EXPECT_EQ(cam->axis, CameraAxisFollow::Y);
  EXPECT_EQ(kicks::GamePreferences::GetIfIsForceMeta(), 2);

  collectionFollow->transform().SetPosition({-35, 6, 9});
  Step();
  ExpectNear(RigPos(), {-30, 5, 4});
}

TEST_F(CameraTest, ViewChangesLeaveAForceMetaStateOtherThanOneAlone) {
  Step();
  for (int state : {0, 2}) {
    kicks::GamePreferences::SetForceMeta(state);
    cam->MoveToEndGame();
    cam->MoveToCollection();
    EXPECT_EQ(kicks::GamePreferences::GetIfIsForceMeta(), state);
  }
}

}  // namespace
