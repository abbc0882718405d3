// The showroom walker: joystick threshold, walk blend, gravity, the cash stream into a pad and
// what happens when the pad goes away under it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "meta/RoomRewardController.h"
#include "room_rig.h"
#include "stage/time.h"

namespace kicks::test {
namespace {

using S = roomItemStatus;

// The canvas is 1080 × 1920 on a 540 × 960 screen: one canvas unit is half a pixel.
constexpr float kPxPerUnit = 0.5f;
const stage::Vec2 kStickOrigin{270, 480};

class WalkerTest : public ::testing::Test {
 protected:
  WalkerTest() {
    stage::Scene& scene = rig.engine->scene();
    stage::Object* area = scene.CreateObject("Stick", rig.canvas);
    auto* rect = area->AddBehaviour<stage::UiRect>();
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    rect->sizeDelta = {0, 0};
    stick = area->AddBehaviour<stage::FloatingJoystick>();
    stick->handleRange = 100;
    rig.ui->floatingJoystick = stick;

    stage::Object* o = scene.CreateObject("Walker");
    auto* body = o->AddBehaviour<stage::SphereVolume>();
    body->moving = true;
    o->AddBehaviour<stage::CharacterMover>();
    animator = o->AddBehaviour<stage::Animator>();
    walker = o->AddBehaviour<CharacterMovement>();
    walker->movementSpeed = 2;
    walker->acceleration = 1;
    walker->_characterAnimator = animator;
  }

  /// Holds the stick pushed by `units` canvas units from where the press began.
  void Push(stage::Vec2 units) {
    if (!pressed_) {
      rig.engine->input().PointerDown(kStickOrigin);
      rig.Step();
      pressed_ = true;
    }
    rig.engine->input().PointerMove(kStickOrigin + units * kPxPerUnit);
    rig.Step();
  }
  void Release() {
    rig.engine->input().PointerUp();
    pressed_ = false;
    rig.Step();
  }
  float Blend() const { return animator->GetFloat("Blend"); }

  RoomRig rig;
  stage::FloatingJoystick* stick = nullptr;
  stage::Animator* animator = nullptr;
  CharacterMovement* walker = nullptr;

 private:
  bool pressed_ = false;
};

TEST_F(WalkerTest, APushOfExactlyTheThresholdNeitherWalksNorCountsAsStandingStill) {
  rig.save->SavelockedBox(1);
  RoomItemController* pad = rig.MakeItem({false, S::CanBuy, 1, 2, 100});
  rig.Step();
  ASSERT_EQ(pad->status, S::Select);
  walker->ToggleMovement(true);

  Push({30, 10});  // 0.3² + 0.1²
  const stage::Vec2 d = stick->direction();
  ASSERT_EQ(d.x * d.x + d.y * d.y, 0.1f);
  rig.Step(3);
  EXPECT_EQ(walker->inputMagnitude, 0.1f);
  EXPECT_NEAR(walker->transform().position().x, 0, 1e-6f) << "does not walk";
  EXPECT_FLOAT_EQ(Blend(), 0);
  EXPECT_EQ(walker->roomItem, nullptr) << "the pad treats it as moving";
  EXPECT_FALSE(pad->isFilling);

  Push({20, 10});  // 0.05: standing still
  rig.Step(2);
  EXPECT_EQ(walker->roomItem, pad);
  EXPECT_TRUE(pad->isFilling);
  EXPECT_FLOAT_EQ(Blend(), 0);

  Push({100, 0});  // full right: walks along +x, facing it, and the hold stops
  rig.Step(5);
  EXPECT_GT(walker->transform().position().x, 0.1f);
  EXPECT_NEAR(walker->transform().position().z, 0, 1e-5f);
  EXPECT_NEAR(walker->transform().forward().x, 1, 1e-4f);
  EXPECT_FLOAT_EQ(Blend(), 0.5f);
  EXPECT_FALSE(pad->isFilling);
  EXPECT_EQ(walker->roomItem, nullptr);

  walker->ToggleIsHandling(true);
  Push({0, 100});  // full up: +z
  const float z = walker->transform().position().z;
  rig.Step(5);
  EXPECT_GT(walker->transform().position().z, z + 0.1f);
  EXPECT_FLOAT_EQ(Blend(), 1.5f);
  Release();
  rig.Step();
  EXPECT_FLOAT_EQ(Blend(), 1.0f);

  walker->ToggleMovement(false);  // no step at all: the position and the blend stay
  const stage::Vec3 at = walker->transform().position();
  Push({100, 0});
  rig.Step(5);
  EXPECT_EQ(walker->transform().position(), at);
  EXPECT_FLOAT_EQ(Blend(), 1.0f);
}

// Frames until the pad is bought (or `limit`), recording the coins of each step.
std::vector<int> StreamSteps(RoomRig& rig, RoomItemController* pad, int limit = 400) {
  std::vector<int> steps;
  int last = pad->requiredMoney;
  for (int i = 0; i < limit && pad->status == S::CanBuy; ++i) {
    rig.Step();
    if (pad->requiredMoney != last) steps.push_back(last - pad->requiredMoney);
    last = pad->requiredMoney;
  }
  return steps;
}

TEST_F(WalkerTest, TheCashStreamPaysInDescendingPowersOfTenAndBuysOnTheLastStep) {
  RoomItemController* pad = rig.MakeItem({false, S::CanBuy, 1, 2, 30});
  GamePreferences::AddGameCoins(50);
  rig.Step();
  const std::vector<int> expected = {10, 10, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(StreamSteps(rig, pad), expected);
  EXPECT_EQ(pad->status, S::Select);
  EXPECT_FLOAT_EQ(GamePreferences::GetGameCoins(), 20);
  EXPECT_TRUE(rig.save->CheckUnlockBox(1));
  EXPECT_NEAR(rig.Source("CashDrop")->pitch, 1 + 0.01f * 12, 1e-4f) << "rises with every step";
}

TEST_F(WalkerTest, ASmallBalancePaysOneCoinPerStepUntilItRunsOut) {
  RoomItemController* pad = rig.MakeItem({false, S::CanBuy, 1, 2, 30});
  GamePreferences::AddGameCoins(5);
  rig.Step();
  EXPECT_EQ(StreamSteps(rig, pad, 200), std::vector<int>(5, 1));
  EXPECT_EQ(pad->requiredMoney, 25);
  EXPECT_EQ(rig.save->CheckBoxDeductedPrice(1), 25);
  EXPECT_FLOAT_EQ(GamePreferences::GetGameCoins(), 0);
}

// The engine sends the exit of a pad that is hidden under the walker; here the exit is called
// as it would arrive.
TEST_F(WalkerTest, APadHiddenUnderTheWalkerStopsTheStreamAndTheHold) {
  RoomItemController* pad = rig.MakeItem({false, S::CanBuy, 1, 2, 100});
  GamePreferences::AddGameCoins(1000);
  rig.Step(8);
  ASSERT_LT(pad->requiredMoney, 100);
  ASSERT_GT(rig.Source("CashDrop")->pitch, 1);

  // The engine tells the walker that the hidden pad's volume is gone before the next step.
  pad->object().SetActive(false);
  rig.Step();
  const int left = pad->requiredMoney;
  const float balance = GamePreferences::GetGameCoins();
  rig.Step(20);
  EXPECT_EQ(walker->roomItem, nullptr);
  EXPECT_EQ(pad->requiredMoney, left);
  EXPECT_FLOAT_EQ(GamePreferences::GetGameCoins(), balance);
  EXPECT_EQ(rig.save->CheckBoxDeductedPrice(1), left) << "the amount left stays stored";
  EXPECT_FLOAT_EQ(rig.Source("CashDrop")->pitch, 1);

  // A selection hold on a pad that goes away stops and empties.
  rig.save->SavelockedBox(2);
  RoomItemController* closet = rig.MakeItem({false, S::CanBuy, 2, 3, 100});
  rig.Step(3);
  ASSERT_EQ(closet->status, S::Select);
  closet->transform().SetPosition({0, 0, 0});
  rig.Step(10);
  ASSERT_TRUE(closet->isFilling);
  closet->object().SetActive(false);
  rig.Step();
  EXPECT_FALSE(closet->isFilling);
  EXPECT_FLOAT_EQ(closet->filler->fillAmount, 0);
  rig.StepSeconds(2.5f);
  EXPECT_EQ(closet->status, S::Select);
}

TEST_F(WalkerTest, GravityPullsTheWalkerToTheGroundAndActivationResetsItsPose) {
  walker->transform().SetPosition({1, 2, 0});
  stage::Object& o = walker->object();
  o.SetActive(false);
  // Created at the origin; the pose it goes back to is the one of its creation.
  o.SetActive(true);
  EXPECT_EQ(walker->transform().localPosition(), stage::Vec3(0, 0, 0));

  walker->transform().SetPosition({1, 2, 0});
  walker->ToggleMovement(true);
  rig.StepSeconds(0.2f);
  EXPECT_LT(walker->playerVelocity.y, 0);
  EXPECT_LT(walker->transform().position().y, 2);
  EXPECT_FALSE(walker->groundedPlayer);
  rig.StepSeconds(1.0f);
  EXPECT_NEAR(walker->transform().position().y, 0, 1e-4f);
  EXPECT_TRUE(walker->groundedPlayer);
  EXPECT_FLOAT_EQ(walker->playerVelocity.y, 0);
  EXPECT_FLOAT_EQ(walker->playerVelocity.x, 0);
}

TEST_F(WalkerTest, TouchingACashPilePaysIt) {
  rig.publisher().remote["B_META_CASH"] = true;
  stage::Object* o = rig.engine->scene().CreateObject("Pile");
  o->SetTag("CashPile");
  o->AddBehaviour<stage::BoxVolume>();
  auto* pile = o->AddBehaviour<RoomRewardController>();
  pile->amount = 250;
  rig.Step(3);
  EXPECT_TRUE(pile->collected());
  EXPECT_FLOAT_EQ(GamePreferences::GetGameCoins(), 250);
}

}  // namespace
}  // namespace kicks::test
