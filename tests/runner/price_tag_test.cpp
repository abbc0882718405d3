// The runner's price tag: price arithmetic, tag looks, obstacle hits and the shoe's condition
// looks as the runner meets the track's objects.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "core/GamePreferences.h"
#include "runner/GateController.h"
#include "runner/runner_rig.h"
#include "services/Analytics.h"
#include "stage/tween.h"

namespace kicks::test {
namespace {

// Drives a PlayerController through the rig and checks price, tag, sounds and shoe looks after
// each meeting. SetUp steps once before it turns the run on, so that managers and runner are set
// up, and then empties the sound list; TakeSounds clears what it returns, so each check sees the
// sounds since the last call. Tests call the price methods directly or put an object at the
// runner's position and step, and that step handles the contact.
class PriceTagTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.Build();
    rig.Step();  // set-up of the managers and the runner
    rig.gameManager->isGameOn = true;
    rig.player->CheckToUpdateWatch(nullptr);
    rig.TakeSounds();
  }
  PlayerController& player() { return *rig.player; }

  /// A plus or minus gate on the runner's path, already rolled to `value`.
  GateController* PlaceGate(int value, bool adder, float x = 0) {
    stage::Object* o = rig.MakeTrackObject("Gate", "Gate");
    // At x = 0 the gate lies on the runner and is met in the next step; an offset of 3 keeps it
    // clear.
    o->transform().SetPosition(rig.runnerObject->transform().position() + stage::Vec3(x, 0, 0));
    auto* gate = o->AddBehaviour<GateController>();
    gate->isAdderGate = adder;
    gate->SetGateValue(value);
    return gate;
  }

  RunnerRig rig;
};

// The result is truncated and then held between 1 and INT_MAX: 7 x 1.5 = 10.5 gives 10, 1 / 3
// gives 0 and then 1, and 2000000000 x 2 stops at INT_MAX. An infinite or undefined result gives
// 1, not INT_MAX. The sound follows the operation and not the outcome, so multiplying by 0.5 still
// sounds positive.
TEST_F(PriceTagTest, PriceOperationsKeepThePriceAtOneOrMore) {
  enum class Op { Add, Mult, Divide, Upgrade };
  struct Case {
    const char* what;
    int start;
    Op op;
    float arg;
    int expected;
    const char* sound;  // nullptr: silent
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"minus gate past zero", 10, Op::Add, -40, 1, "NegativeGate"},
      {"plus gate of 0 is silent", 10, Op::Add, 0, 10, nullptr},
      {"plus gate", 10, Op::Add, 25, 35, "PositiveGate"},
      {"sum past the int range", INT_MAX - 1, Op::Add, 10, INT_MAX, "PositiveGate"},
      {"multiply truncates", 7, Op::Mult, 1.5f, 10, "PositiveGate"},
      {"divide truncates", 7, Op::Divide, 2, 3, "NegativeGate"},
      {"divide to zero becomes 1", 1, Op::Divide, 3, 1, "NegativeGate"},
      {"multiply by a fraction still sounds positive", 10, Op::Mult, 0.5f, 5, "PositiveGate"},
      {"divide by zero", 7, Op::Divide, 0, 1, "NegativeGate"},
      {"infinite factor", 7, Op::Mult, inf, 1, "PositiveGate"},
      {"not a number", 7, Op::Mult, std::nanf(""), 1, "PositiveGate"},
      {"product past the int range", 2000000000, Op::Mult, 2, INT_MAX, "PositiveGate"},
      {"upgrade sets the price", 10, Op::Upgrade, 250, 250, nullptr},
      {"upgrade below 1", 10, Op::Upgrade, 0, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    player().moneyInGame = c.start;
    switch (c.op) {
      case Op::Add:
        player().UpdateMoneyInGame(static_cast<int>(c.arg));
        break;
      case Op::Mult:
        player().UpdateMoneyInGameMultGate(c.arg, true);
        break;
      case Op::Divide:
        player().UpdateMoneyInGameMultGate(c.arg, false);
        break;
      case Op::Upgrade:
        player().UpdateMoneyInGameUpgrade(static_cast<int>(c.arg));
        break;
    }
    EXPECT_EQ(player().moneyInGame, c.expected);
    EXPECT_EQ(player().priceText->text,
              GamePreferences::FormatNumberText(static_cast<float>(c.expected)) + "$");
    const std::vector<std::string> sounds = rig.TakeSounds();
    if (c.sound)
      EXPECT_EQ(sounds, std::vector<std::string>{c.sound});
    else
      EXPECT_TRUE(sounds.empty());
  }
}

// 10 - 40 would be -30 and is held at 1. Both gates of the row close, but the neighbour stands 3
// units aside and does not pay its 30.
TEST_F(PriceTagTest, MinusGateTakesThePriceToOneAndPunchesTheTagInTheLossLook) {
  player().moneyInGame = 10;
  GateController* gate = PlaceGate(40, /*adder*/ false);
  GateController* neighbour = PlaceGate(30, /*adder*/ true, 3);
  // Taken before the contact, since the punch changes the scale; 0.2 s later it must differ, and
  // after 0.6 s it must match exactly again.
  const stage::Vec3 restScale = player().priceTag->transform().localScale();
  rig.Step();

  EXPECT_EQ(player().moneyInGame, 1);
  EXPECT_EQ(player().priceText->text, "1$");
  EXPECT_EQ(rig.TakeSounds(), std::vector<std::string>{"NegativeGate"});
  EXPECT_EQ(rig.TagMaterial(), "loss");
  EXPECT_FALSE(gate->GetBehaviour<stage::BoxVolume>()->enabled());
  EXPECT_FALSE(neighbour->GetBehaviour<stage::BoxVolume>()->enabled()) << "the row's other gate stays open";
  EXPECT_EQ(neighbour->gateValue, 30) << "only the touched gate pays";

  rig.StepSeconds(0.2f);
  EXPECT_NE(player().priceTag->transform().localScale(), restScale) << "the tag is not punching";
  rig.StepSeconds(0.4f);  // past timeToResetTagColor
  EXPECT_EQ(player().priceTag->transform().localScale(), restScale);
  EXPECT_EQ(rig.TagMaterial(), "neutral");
}

TEST_F(PriceTagTest, PlusGateOfZeroShowsTheGainLookWithoutSound) {
  player().moneyInGame = 10;
  // The gate's kind, not the change in price, picks the look: +0 leaves the 10 as it is and stays
  // silent, yet the tag turns to gain.
  PlaceGate(0, /*adder*/ true);
  rig.Step();
  EXPECT_EQ(player().moneyInGame, 10);
  EXPECT_TRUE(rig.TakeSounds().empty());
  EXPECT_EQ(rig.TagMaterial(), "gain");
}

TEST_F(PriceTagTest, ObstacleHitTwiceInsideTheShakeShakesOnce) {
  rig.Step(10);  // the first shoe has snapped into its box
  player().moneyInGame = 5;
  stage::Object* skin = player().rotationSkin;
  const stage::Vec3 rest = skin->transform().localPosition();

  // 5 - 3 = 2, and the second hit gives 2 - 3 = -1, held at 1. Each hit lowers the price, but a
  // shake that is still running is not started again.
  player().PlayerTriggerWithObstacle(3);
  EXPECT_EQ(player().moneyInGame, 2);
  EXPECT_EQ(player().priceText->text, "2$");
  EXPECT_EQ(rig.TagMaterial(), "loss");
  EXPECT_TRUE(player().IsShacking());
  // The count of running tweens stands for the number of shakes: it must be the same after the
  // second hit. The snap of the first shoe has to be over by now, or its end would change the
  // count.
  const int tweensAfterFirst = rig.engine->tweens().activeCount();

  rig.StepSeconds(0.1f);
  player().PlayerTriggerWithObstacle(3);
  EXPECT_EQ(player().moneyInGame, 1);
  EXPECT_EQ(rig.engine->tweens().activeCount(), tweensAfterFirst) << "a second shake was started";

  rig.StepSeconds(0.25f);
  EXPECT_FALSE(player().IsShacking());
  rig.Step(2);
  EXPECT_NEAR(glm::distance(skin->transform().localPosition(), rest), 0.0f, 1e-4f);
  // Without a punch the colour comes back through the timed reset.
  rig.StepSeconds(0.3f);
  EXPECT_EQ(rig.TagMaterial(), "neutral");
}

TEST_F(PriceTagTest, MudLooksFollowASwapAndTheCleanerTakesThemOff) {
  player().moneyInGame = 10;
  stage::Object* mud = rig.MakeTrackObject("Mud", "Mud");
  for (const char* name : {"Puddle", "Rim", "Splash"}) rig.engine->scene().CreateObject(name, mud);
  mud->child(2)->SetActive(false);
  rig.Step();

  EXPECT_TRUE(player().isDurty);
  EXPECT_TRUE(mud->child(2)->activeSelf());
  EXPECT_FALSE(mud->GetBehaviour<stage::BoxVolume>()->enabled());
  EXPECT_EQ(rig.ShownLooks("Mud"), 2) << "both dirt parts, the nested one too";
  EXPECT_EQ(rig.TakeSounds(), std::vector<std::string>{"Pool"});

  // The dirt looks belong to the shoe, so after the swap they have to be put on the new one from
  // the state kept in isDurty.
  PlaceGate(100, true);  // 110: model 1 replaces model 0
  rig.Step();
  ASSERT_EQ(rig.ShownShoeId(), 1);
  EXPECT_EQ(rig.ShownLooks("Mud"), 2) << "the new shoe came clean";

  rig.MakeTrackObject("Cleaner", "Cleaner");
  rig.Step();
  EXPECT_FALSE(player().isDurty);
  EXPECT_EQ(rig.ShownLooks("Mud"), 0);

  // A perfume station with a shoe that never met trash: sound only.
  rig.TakeSounds();
  // The sounds of the gate and the cleaner were taken just before, so the list holds the station's
  // alone.
  rig.MakeTrackObject("Perfum", "Perfum");
  rig.Step();
  EXPECT_EQ(rig.TakeSounds(), std::vector<std::string>{"RemoveSmell"});
  EXPECT_FALSE(player().isGreenSmell);
  EXPECT_EQ(rig.ShownLooks("Trush"), 0);
}

TEST_F(PriceTagTest, NothingHappensBeforeTheRunOrAfterTheFinish) {
  player().moneyInGame = 10;
  rig.gameManager->isGameOn = false;
  PlaceGate(5, true);
  rig.Step();
  EXPECT_EQ(player().moneyInGame, 10);

  rig.gameManager->isGameOn = true;
  // No step runs between turning the run on and the finish, so the first gate, still lying on the
  // runner, gets no chance to pay.
  player().PlayerReachFinish();
  rig.runnerObject->transform().Translate({0, 0, 5});
  PlaceGate(5, true);
  rig.Step();
  EXPECT_EQ(player().moneyInGame, 10);
}

}  // namespace
}  // namespace kicks::test
