// The showroom's cash machine and cash pile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "meta/RoomExtraController.h"
#include "meta/RoomRewardController.h"
#include "room_rig.h"

namespace kicks::test {
namespace {

// The payout and its label are set at start-up, so a caller must step the rig before reading them.
// Validate works without a step.
RoomExtraController* MakeAtm(RoomRig& rig, std::vector<UpgradeComponent> rows) {
  stage::Scene& scene = rig.engine->scene();
  stage::Object* o = scene.CreateObject("ATM");
  o->SetTag("Extra");
  auto* atm = o->AddBehaviour<RoomExtraController>();
  atm->priceByLevel = std::move(rows);
  atm->filler = scene.CreateObject("Fill", o)->AddBehaviour<stage::Image>();
  atm->filler->fillAmount = 0;
  atm->text_ATM = scene.CreateObject("Text", o)->AddBehaviour<stage::TextMesh>();
  // Both go dark when the advertisement is requested.
  atm->activeDeactiveObjects = {scene.CreateObject("Screen", o), scene.CreateObject("Glow", o)};
  return atm;
}

// Rows hold levels counted from 1, while the stored index counts from 0. Index 4 is level 5 and
// still falls in the row {5, 100}; index 5 is level 6 and moves on to {10, 250}. Index 40 is
// beyond both rows and takes the last one.
TEST(RoomRewards, ThePayoutIsTheFirstRowCoveringTheLevelElseTheLastRow) {
  struct Case {
    std::vector<UpgradeComponent> rows;
    int level;  // stored index
    int payout;
  };
  const std::vector<UpgradeComponent> table = {{5, 100}, {10, 250}};
  const Case cases[] = {
      {table, 0, 100},
      {table, 4, 100},
      {table, 5, 250},
      {table, 9, 250},
      {table, 10, 250},
      {table, 40, 250},
      {{{5, 0}, {10, 250}}, 2, 250},  // a row paying 0 falls back
      {{{5, 99.9f}}, 0, 99},          // truncated
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level index " + std::to_string(c.level));
    RoomRig rig;
    GamePreferences::SetLevel(c.level);
    RoomExtraController* atm = MakeAtm(rig, c.rows);
    rig.Step();
    EXPECT_EQ(atm->randomPrice, c.payout);
    // The expected label goes through the game's own number formatting, so this checks the amount
    // and the plus sign, not the format.
    EXPECT_EQ(atm->text_ATM->text, "+" + GamePreferences::FormatNumberText(static_cast<float>(c.payout)));
  }
}

TEST(RoomRewards, AnEmptyPayoutTableIsAContentError) {
  RoomRig rig;
  RoomExtraController* atm = MakeAtm(rig, {});
  std::string why;
  EXPECT_FALSE(atm->Validate(why));
  EXPECT_NE(why.find("priceByLevel"), std::string::npos);
  atm->priceByLevel = {{5, 100}};
  EXPECT_TRUE(atm->Validate(why));
}

TEST(RoomRewards, HoldingStillAtTheMachineRequestsItsAdvertisementOncePerVisit) {
  RoomRig rig;
  GamePreferences::SetLevel(3);
  RoomExtraController* atm = MakeAtm(rig, {{5, 120}});
  rig.Step();
  // The static instance must be this rig's machine, not one from an earlier test.
  ASSERT_EQ(RoomExtraController::instance, atm);

  atm->ActivateFiller();
  rig.StepSeconds(1.0f);
  atm->DeactivateFiller();  // stepped away half-way
  EXPECT_FALSE(atm->isFilling);
  EXPECT_FLOAT_EQ(atm->filler->fillAmount, 0);
  // The two waits add up to 2.5 s, longer than a full hold, so a fill that survived leaving would
  // show up here as a request.
  rig.StepSeconds(1.5f);
  EXPECT_TRUE(rig.RewardedPlacements().empty());

  atm->ActivateFiller();
  rig.StepSeconds(2.05f);
  EXPECT_EQ(rig.RewardedPlacements(), std::vector<std::string>{"ATMCollected_LEVEL_3"});
  for (stage::Object* o : atm->activeDeactiveObjects) EXPECT_FALSE(o->activeSelf());
  EXPECT_FLOAT_EQ(atm->filler->fillAmount, 0);
  // The flag stays set after the request, and that is what makes the next ActivateFiller do
  // nothing.
  EXPECT_TRUE(atm->isFilling);
  atm->ActivateFiller();  // still there: no second request
  rig.StepSeconds(2.1f);
  EXPECT_EQ(rig.RewardedPlacements().size(), 1u);

  // Called directly, because the rig's publisher never answers a request. Stored level 3 is level
  // 4, inside the row {5, 120}.
  atm->GiveReward();
  EXPECT_FLOAT_EQ(GamePreferences::GetGameCoins(), 120);
  EXPECT_EQ(rig.TakeSounds(), std::vector<std::string>{"Sell"});

  // Leaving clears isFilling, so the next ActivateFiller can start a new fill.
  atm->DeactivateFiller();  // leaving and coming back allows another
  atm->ActivateFiller();
  rig.StepSeconds(2.05f);
  EXPECT_EQ(rig.RewardedPlacements().size(), 2u);
}

// ---- the cash pile ------------------------------------------------------------------------------

struct PileRig : RoomRig {
  // The pile decides at start-up whether to show, so the tuning value and the collected flag must
  // be set before the first step. The child object pulses and shrinks; the pile object itself is
  // what gets switched off.
  RoomRewardController* MakePile(const std::string& name, int amount) {
    stage::Scene& scene = engine->scene();
    stage::Object* o = scene.CreateObject(name);
    o->SetTag("CashPile");
    auto* pile = o->AddBehaviour<RoomRewardController>();
    pile->cashPile = scene.CreateObject("Money", o);
    pile->amount = amount;
    return pile;
  }
};

TEST(RoomRewards, ThePileShowsOnlyWhileTuningAllowsItAndNoneWasCollected) {
  struct Case {
    const char* name;
    bool metaCash;
    int collected;
    bool shown;
  };
  const Case cases[] = {
      {"enabled, never collected", true, 0, true},
      {"disabled, never collected", false, 0, false},
      {"enabled, collected before", true, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PileRig rig;
    rig.publisher().remote["B_META_CASH"] = c.metaCash;
    // Written only when not 0, so the other rows run with the key absent, as on a new install.
    if (c.collected) rig.prefs().SetInt("CashCollected", c.collected);
    RoomRewardController* pile = rig.MakePile("Pile", 500);
    rig.Step();
    EXPECT_EQ(pile->object().activeSelf(), c.shown);
    if (c.shown) {
      rig.StepSeconds(0.5f);
      EXPECT_NEAR(pile->cashPile->transform().localScale().x, 1.1f, 0.01f) << "pulses";
    }
  }
}

TEST(RoomRewards, ThePilePaysOnceEvenWhenTouchedAgainWhileItVanishes) {
  PileRig rig;
  rig.publisher().remote["B_META_CASH"] = true;
  GamePreferences::SetLevel(2);
  RoomRewardController* pile = rig.MakePile("Pile", 500);
  RoomRewardController* other = rig.MakePile("OtherPile", 300);
  rig.Step();

  pile->GiveReward();
  // At 0.2 s the shrink is still running and the pile is still active, so a second touch can reach
  // it. It must not pay again: 500, not 1000.
  rig.StepSeconds(0.2f);
  pile->GiveReward();  // the walker came back during the shrink
  EXPECT_FLOAT_EQ(GamePreferences::GetGameCoins(), 500);
  EXPECT_EQ(rig.TakeSounds(), std::vector<std::string>{"Sell"});
  EXPECT_EQ(rig.prefs().GetInt("CashCollected", 0), 1);
  int events = 0;
  // The event carries the stored level, 2, as its value, and must be sent once for the two
  // touches.
  for (const auto& [name, value] : rig.publisher().designEvents)
    if (name == "CashPile_Collected") {
      ++events;
      EXPECT_FLOAT_EQ(value, 2);
    }
  EXPECT_EQ(events, 1);
  EXPECT_TRUE(pile->object().activeSelf());
  // Now 0.55 s after the first touch, when the shrink has ended and the pile is switched off.
  rig.StepSeconds(0.35f);
  EXPECT_FALSE(pile->object().activeSelf());
  EXPECT_NEAR(pile->cashPile->transform().localScale().x, 0, 1e-4f);

  // A pile already shown in this scene stays until touched, and pays.
  EXPECT_TRUE(other->object().activeSelf());
  // The collected flag is already 1, but it is consulted at start-up, and this pile started before
  // it was set. It pays its 300 on top of the 500.
  other->GiveReward();
  EXPECT_FLOAT_EQ(GamePreferences::GetGameCoins(), 800);
}

}  // namespace
}  // namespace kicks::test
