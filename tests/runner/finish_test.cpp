// The end of a run: the box in use, the finish line, keeping into a slot, the value count-up,
// repairing and selling.
#include <gtest/gtest.h>

#include <string>

#include "core/GamePreferences.h"
#include "core/SaveManager.h"
#include "economy/UIController.h"
#include "meta/ClosetController.h"
#include "meta/ClosetHolderController.h"
#include "runner/BonusGateController.h"
#include "runner/Rotate.h"
#include "runner/WatchBoxPosController.h"
#include "runner/runner_rig.h"
#include "services/Analytics.h"
#include "stage/ui.h"

namespace kicks::test {
namespace {

// Plays the end of a run against a real scene and preference store. Build() creates the save
// manager and closets before the rig, then links the player. Tests write shoes and unlock flags
// straight into the store before StartWith(), whose set-up reads them to choose the box, and
// StartWith() then fixes the price that decides the shoe. From there a test calls the player's
// finish, keep, repair or sell steps, or lets the runner hit a finish object, and steps time so
// the animations can end. Results are read back from the store, the scene tree, the log, the
// sounds and the analytics events.
class FinishTest : public ::testing::Test {
 protected:
  // Build() and Fill() share this count, so a filled box has no slot left over.
  static constexpr int kSlots = 2;

  /// `boxes` closets of two slots each; every slot has anchors for models 2 and 0, in that order.
  void Build(int boxes) {
    stage::Scene& scene = rig.engine->scene();
    save = scene.CreateObject("Save")->AddBehaviour<SaveManager>();
    holder = scene.CreateObject("Closets")->AddBehaviour<ClosetHolderController>();
    for (int b = 0; b < boxes; ++b) {
      stage::Object* closet = scene.CreateObject("Closet" + std::to_string(b), &holder->object());
      auto* slots = closet->AddBehaviour<ClosetController>();
      for (int s = 0; s < kSlots; ++s) {
        stage::Object* slot = scene.CreateObject("Slot" + std::to_string(s), closet);
        stage::Object* anchors = scene.CreateObject("Anchors", slot);
        // Model 2 comes first so that the first anchor differs from the lowest model number. A
        // shoe of model 1, which has no anchor here, must then land on Anchor2; in sorted order
        // the fallback would show as Anchor0.
        for (int model : {2, 0})
          scene.CreateObject("Anchor" + std::to_string(model), anchors)->AddBehaviour<WatchInfo>()->id =
              model;
        slot->AddBehaviour<WatchBoxPosController>();
        slots->positionsTransformList.push_back(slot);
      }
      holder->closetTransformList.push_back(closet);
    }
    rig.Build();
    // The player is read from the rig only after rig.Build() has run, so this link cannot move up
    // to where the save manager is created.
    save->_playerController = rig.player;
  }
  void Unlock(int box) { prefs().SetInt(std::to_string(box) + "_BoxUnlockValue", 1); }
  // A stored shoe needs both keys: the slot's model index and the activated flag of that model in
  // that slot. The shape is not written here, so a test that needs one must set it separately.
  void Store(int box, int slot, int model) {
    prefs().SetInt(SaveManager::PosIndexKey(box, slot), model);
    prefs().SetInt(SaveManager::SlotKey(box, slot, model, "_activated"), 1);
  }
  // Model 0 is used on purpose: a stored index of 0 must count as a taken slot, not as an empty
  // one.
  void Fill(int box) {
    for (int s = 0; s < kSlots; ++s) Store(box, s, 0);
  }
  stage::PrefStore& prefs() { return rig.engine->prefs(); }
  PlayerController& player() { return *rig.player; }
  bool Logged(const std::string& line) { return rig.engine->log().Contains(line); }

  /// Runs the set-up and carries model `model` (catalogue 0, 50, 120, 300) at `price`.
  void StartWith(int price) {
    // The first frame runs the set-up, so the money is set after it. SetPlayer() then picks the
    // shoe from the money: 10 gives model 0, 60 gives model 1 (from 50 up, below 120) and 130
    // gives model 2. The ten further frames let the change settle.
    rig.Step();
    player().moneyInGame = price;
    player().SetPlayer(nullptr);
    rig.Step(10);
  }

  RunnerRig rig;
  // The scene owns this object and the closets; the fixture only borrows them. After a test
  // destroys the save manager, this pointer must not be used again.
  SaveManager* save = nullptr;
  ClosetHolderController* holder = nullptr;
};

// Box 1 is saved as the box in use but both its slots are taken, and box 2 stays locked. Box 0 is
// the only one left with room, although the test never unlocks it itself.
TEST_F(FinishTest, SavedFullBoxGivesWayToAnUnlockedBoxWithRoom) {
  Build(3);
  Unlock(1);
  Fill(1);
  // Box 1 was unlocked above, so this id counts as a bought closet and the switch to box 0 comes
  // from the full slots alone.
  GamePreferences::SetBoxIDToUseInLevel(1);
  StartWith(10);

  EXPECT_EQ(player().currentBoxID, 0);
  EXPECT_EQ(GamePreferences::GetBoxIDToUseInLevel(), 0);
  EXPECT_FALSE(player().noMoreSpace);
  EXPECT_TRUE(holder->closetTransformList[0]->activeSelf());
  EXPECT_FALSE(holder->closetTransformList[1]->activeSelf());
  // Compares the whole list of slot pointers: the player must hold the slots of the new box, not
  // those left from box 1.
  EXPECT_EQ(player().inBoxPosTransform,
            holder->closetTransformList[0]->GetBehaviour<ClosetController>()->positionsTransformList);
  EXPECT_EQ(prefs().GetInt("0_BoxUnlockValue", 0), 1) << "box 0 is unlocked by the runner";
}

// A stored box in use that was never bought (a damaged store) would fill a closet the player does
// not own; the first closet serves instead, with the repair's warning.
TEST_F(FinishTest, ABoxInUseNeverBoughtFallsBackToTheFirstCloset) {
  // Box 2 exists in the scene built below, so the fallback is caused by the missing unlock flag
  // and not by an id out of range.
  prefs().SetInt(GamePreferences::boxIDUsedInLevel, 2);
  Build(3);
  StartWith(10);
  EXPECT_EQ(GamePreferences::GetBoxIDToUseInLevel(), 0);
  EXPECT_EQ(player().currentBoxID, 0);
  EXPECT_TRUE(Logged("prefs: boxIDUsedInLevel = 2 is a closet not bought; using 0"));
}

// Box 1 is still locked here, but with the last closet, box 2, unlocked the run reports no further
// closet to buy.
TEST_F(FinishTest, EveryUnlockedBoxFullAndTheLastUnlocked) {
  Build(3);
  Fill(0);
  Unlock(2);
  Fill(2);
  StartWith(10);
  EXPECT_TRUE(player().noMoreSpace);
  EXPECT_FALSE(player().moreClosetExist);
  EXPECT_TRUE(Logged("all boxes are full"));
  EXPECT_FALSE(Logged("we need new closet and it exist"));
}

TEST_F(FinishTest, FullBoxWithLockedClosetsThenAClosetBoughtByAdvertisement) {
  Build(3);
  Fill(0);
  StartWith(130);  // model 2
  EXPECT_TRUE(Logged("No empty box is unlocked "));
  EXPECT_TRUE(Logged("we need new closet and it exist"));
  EXPECT_TRUE(player().noMoreSpace);
  EXPECT_TRUE(player().moreClosetExist);
  EXPECT_EQ(player().currentBoxID, 0);

  // Box 1 is the first locked closet, so it is unlocked, shown and made the box in use in this one
  // call, without a frame in between.
  player().SetNewClosetByAds();
  EXPECT_FALSE(player().noMoreSpace);
  EXPECT_EQ(player().currentBoxID, 1);
  EXPECT_EQ(GamePreferences::GetBoxIDToUseInLevel(), 1);
  EXPECT_EQ(prefs().GetInt("1_BoxUnlockValue", 0), 1);
  EXPECT_EQ(prefs().GetInt("2_BoxUnlockValue", 0), 0) << "only the first locked box is bought";
  EXPECT_TRUE(holder->closetTransformList[1]->activeSelf());

  player().PlayerReachFinish();
  // The shoe needs this time to finish its move onto the stand before it is kept.
  rig.StepSeconds(0.6f);
  player().PlayerKeepWatch();
  EXPECT_EQ(prefs().GetInt("1_boxID_0_posIndex", -1), 2);
  EXPECT_EQ(prefs().GetInt("1_boxID_0_2_activated", 0), 1);
  // The default of -1 tells a stored 0 from a key that was never written.
  EXPECT_EQ(prefs().GetInt("1_boxID_0_2_bling", -1), 0);
  EXPECT_EQ(prefs().GetInt("1_boxID_0_2_shapeType", -1), 0);
}

// The closet an advertisement pays for is bought in the store even in a scene whose save manager
// is gone: the box in use never names a closet that was not bought.
TEST_F(FinishTest, AClosetPaidByAdvertisementIsBoughtWithoutASaveManager) {
  Build(3);
  Fill(0);
  StartWith(130);
  ASSERT_TRUE(player().moreClosetExist);
  // The frame after the destroy lets the removal take effect, and the assertion makes sure that
  // the purchase below really runs without a save manager.
  stage::Destroy(&save->object());
  rig.Step();
  ASSERT_EQ(SaveManager::instance, nullptr);

  player().SetNewClosetByAds();
  EXPECT_EQ(GamePreferences::GetBoxIDToUseInLevel(), 1);
  EXPECT_EQ(prefs().GetInt("1_BoxUnlockValue", 0), 1);
  EXPECT_EQ(prefs().GetInt("2_BoxUnlockValue", 0), 0);
  EXPECT_FALSE(player().noMoreSpace);
}

TEST_F(FinishTest, FinishLinePutsTheShoeOnTheTurningStand) {
  Build(1);
  rig.engine->scene().CreateObject("Analytics")->AddBehaviour<Analytics>();
  StartWith(130);
  rig.gameManager->isGameOn = true;
  // Both pointers are taken before the finish, because reaching it moves the shoe under the stand.
  stage::Object* shoe = player().newShoe;
  stage::Object* stand = player().watchFinishTransform;

  rig.MakeTrackObject("Finish", "Finish");
  rig.Step();
  EXPECT_TRUE(player().IsGamePaused());
  EXPECT_FALSE(shoe->child(1)->activeSelf());
  EXPECT_FALSE(player().text_ShoeSize->object().activeSelf());
  EXPECT_FALSE(player().priceTag->activeSelf());
  EXPECT_EQ(shoe->parent(), stand);
  EXPECT_EQ(stand->transform().position().x, 0);
  // The stand must not turn while the shoe is still flying to it; turning is switched on only once
  // the shoe has arrived, which is checked after 0.6 s.
  EXPECT_FALSE(stand->GetBehaviour<Rotate>()->enabled());

  const float z = rig.runnerObject->transform().position().z;
  rig.StepSeconds(0.6f);
  EXPECT_EQ(rig.runnerObject->transform().position().z, z) << "the runner stops at the finish";
  EXPECT_NEAR(glm::distance(shoe->transform().localPosition(), stage::Vec3(-1.22f, 0, 0)), 0, 1e-4f);
  EXPECT_TRUE(stand->GetBehaviour<Rotate>()->enabled());
  const auto& events = rig.publisher().designEvents;
  // Exactly one event for the model and one for the colour, in that order.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].first, "Model2");
  EXPECT_EQ(events[1].first, "Normal");
}

TEST_F(FinishTest, FinishWithoutAShownShoeStillCentresTheStandAndOpensThePanel) {
  Build(1);
  StartWith(130);
  rig.gameManager->isGameOn = true;
  player().CheckBonusWatch(1, 3);  // no variant 3 template: the box is left empty
  ASSERT_EQ(player().newShoe, nullptr);
  stage::Object* stand = player().watchFinishTransform;
  // The stand has to start off centre, or the later check for x = 0 would prove nothing.
  ASSERT_NE(stand->transform().position().x, 0);

  rig.MakeTrackObject("Finish", "Finish");
  rig.Step();
  EXPECT_TRUE(player().IsGamePaused());
  EXPECT_EQ(stand->transform().position().x, 0);
  // With no shoe to wait for, the stand turns in the same frame as the finish, unlike the case
  // with a shoe, where turning starts after the flight.
  EXPECT_TRUE(stand->GetBehaviour<Rotate>()->enabled());
}

TEST_F(FinishTest, RedPoolIsReportedAsPink) {
  Build(1);
  rig.engine->scene().CreateObject("Analytics")->AddBehaviour<Analytics>();
  // The saved level is sent as the value of the colour event, which is why 6.0 is expected below.
  prefs().SetInt("level", 6);
  StartWith(10);
  rig.gameManager->isGameOn = true;
  stage::Object* pool = rig.MakeTrackObject("Pool", "Red");
  pool->AddBehaviour<BonusGateController>();
  rig.Step();
  // The pool tagged Red sets shape value 2, and the report looks its name up by that number,
  // giving "Pink".
  EXPECT_EQ(player().watcheComponentsList[0].shapeValue, 2);
  player().SetAnalyticsShoeColor();
  ASSERT_FALSE(rig.publisher().designEvents.empty());
  EXPECT_EQ(rig.publisher().designEvents.back(), (std::pair<std::string, float>{"Pink", 6.0f}));

  // A colour number outside the table still reports, with an empty name.
  player().watcheComponentsList[0].shapeValue = 5;
  player().SetAnalyticsShoeColor();
  EXPECT_EQ(rig.publisher().designEvents.back(), (std::pair<std::string, float>{"", 6.0f}));
}

TEST_F(FinishTest, KeptShoeFliesToItsModelsAnchorInTheFirstFreeSlot) {
  Build(1);
  // Slot 0 is taken by model 0, so the first free slot is slot 1 and the keys checked below carry
  // a 1 after "boxID".
  Store(0, 0, 0);
  StartWith(130);  // model 2
  player().PlayerReachFinish();
  rig.StepSeconds(0.6f);
  // Drops the sounds made so far, so the next call returns only what the keep plays.
  rig.TakeSounds();
  player().PlayerKeepWatch();

  EXPECT_EQ(rig.TakeSounds(), std::vector<std::string>{"Keep"});
  EXPECT_EQ(prefs().GetInt("0_boxID_1_posIndex", -1), 2);
  EXPECT_EQ(prefs().GetInt("0_boxID_1_2_activated", 0), 1);
  EXPECT_EQ(prefs().GetInt("0_boxID_1_2_shapeType", -1), 0);
  EXPECT_EQ(prefs().GetInt("shoesCollection20", 0), 1);
  EXPECT_EQ(prefs().GetInt("firstKeep", 0), 1);
  stage::Object* anchor = player().newShoe->parent();
  ASSERT_NE(anchor, nullptr);
  EXPECT_EQ(anchor->name(), "Anchor2");
  // The anchor's parent is the "Anchors" object and its grandparent is the slot, so this proves
  // the shoe is in slot 1 and not under the same-named anchor of slot 0.
  EXPECT_EQ(anchor->parent()->parent(), player().inBoxPosTransform[1]);
  rig.StepSeconds(0.4f);
  EXPECT_NEAR(glm::length(player().newShoe->transform().localPosition()), 0, 1e-4f);
}

// A keep that finds the box full stores nothing, so nothing may count it: not the box value,
// not the collection, not the first-keep flag.
TEST_F(FinishTest, KeepWithoutAFreeSlotCountsNothing) {
  Build(1);
  Fill(0);
  StartWith(130);
  // A starting value that is not zero shows a wrong count: adding this shoe would turn 300 into
  // 430.
  GamePreferences::SetValueAtEndingBox(300);
  player().PlayerReachFinish();
  rig.StepSeconds(0.6f);
  player().PlayerKeepWatch();
  // Waits longer than the count-up takes, so that a late change to the value would also be caught.
  rig.StepSeconds(1.2f);
  EXPECT_FLOAT_EQ(GamePreferences::GetValueAtEndingBox(), 300);
  EXPECT_EQ(prefs().GetInt("shoesCollection20", 0), 0);
  EXPECT_EQ(prefs().GetInt("firstKeep", 0), 0);
  EXPECT_EQ(prefs().GetInt("0_boxID_0_posIndex", -1), 0) << "the stored shoes stay";
  EXPECT_TRUE(Logged("Box 0 has no free slot; the shoe was not kept"));
}

TEST_F(FinishTest, KeptShoeWithoutAnAnchorGoesToTheFirstAnchor) {
  Build(1);
  StartWith(60);  // model 1: the slots only hold anchors for models 2 and 0
  player().PlayerReachFinish();
  rig.StepSeconds(0.6f);
  player().PlayerKeepWatch();
  EXPECT_EQ(player().newShoe->parent()->name(), "Anchor2");
}

TEST_F(FinishTest, BoxValueCountsUpAfterTheNewTotalIsStored) {
  Build(1);
  auto* ui = rig.engine->scene().CreateObject("UI")->AddBehaviour<UIController>();
  ui->watchesValueTMPRO =
      rig.engine->scene().CreateObject("Value", &ui->object())->AddBehaviour<stage::Text>();
  StartWith(120);
  // With a shoe priced at 120, the new total is 300 + 120 = 420.
  GamePreferences::SetValueAtEndingBox(300);

  player().ShowValueOfAllWtaches();
  EXPECT_EQ(ui->watchesValueTMPRO->text, "300");
  EXPECT_FLOAT_EQ(GamePreferences::GetValueAtEndingBox(), 420) << "stored before the count-up";
  EXPECT_FLOAT_EQ(player().OldWatchesValue(), 300);

  // Half a second falls inside the count-up, so the shown value lies strictly between the old and
  // new totals. The label shows it cut to a whole number, with a dollar sign that the starting
  // text lacks.
  rig.StepSeconds(0.5f);
  EXPECT_GT(player().OldWatchesValue(), 300);
  EXPECT_LT(player().OldWatchesValue(), 420);
  EXPECT_EQ(ui->watchesValueTMPRO->text, "$" + std::to_string(static_cast<int>(player().OldWatchesValue())));
  rig.StepSeconds(0.56f);  // the next-level sequence starts here; the reload is 0.1 s later
  EXPECT_FLOAT_EQ(player().OldWatchesValue(), 420);
  EXPECT_EQ(ui->watchesValueTMPRO->text, "$420");
}

TEST_F(FinishTest, RepairSpawnsAPairOfEffectsPerSpoilablePartThenKeeps) {
  Build(1);
  StartWith(130);
  stage::ContentError error;
  player().cleaningParticles =
      rig.engine->content().LoadTemplateFromText("fx/clean.json", R"({ "name": "CleanFx" })", &error);
  player().rarePart =
      rig.engine->content().LoadTemplateFromText("fx/rare.json", R"({ "name": "RareFx" })", &error);
  // Setting the flag alone shows nothing; the check on the next line turns it into visible mud.
  player().isDurty = true;
  player().CheckIfDurtyOrGreenSmell();  // only muddy: the smell part stays hidden
  player().PlayerReachFinish();
  rig.StepSeconds(0.6f);
  rig.TakeSounds();

  player().FixAndKeepShoes();
  // The cleaning effects are looked for among the scene's roots and the rare ones among the shoe's
  // children. One of each is due per spoilable part, even for the smell part that was never shown.
  int clean = 0, rare = 0;
  for (stage::Object* root : rig.engine->scene().roots()) clean += root->name() == "CleanFx";
  for (stage::Object* c : player().newShoe->children()) rare += c->name() == "RareFx";
  EXPECT_EQ(clean, 3) << "two dirt parts and one smell part";
  EXPECT_EQ(rare, 3);
  EXPECT_EQ(rig.ShownLooks("Mud") + rig.ShownLooks("Trush"), 0);
  EXPECT_FALSE(player().isDurty);
  EXPECT_FALSE(player().isGreenSmell);
  EXPECT_EQ(rig.TakeSounds(), (std::vector<std::string>{"Repair", "Keep"}));
  EXPECT_EQ(prefs().GetInt("0_boxID_0_posIndex", -1), 2);
}

TEST_F(FinishTest, SellingShrinksTheShoeAway) {
  Build(1);
  StartWith(130);
  stage::Object* shoe = player().newShoe;
  player().TurnOnOffWatch(false);
  // After the shrink the shoe still exists, hidden and with a scale of exactly zero, so the
  // pointer taken earlier can be read.
  rig.StepSeconds(0.4f);
  EXPECT_FALSE(shoe->activeSelf());
  EXPECT_EQ(shoe->transform().localScale(), stage::Vec3(0, 0, 0));
}

TEST_F(FinishTest, StoredShoesShowInTheirSlotsOnce) {
  Build(1);
  stage::ContentError error;
  // The template's own position and scale are unusual on purpose: the shoe put in the slot must
  // keep them instead of being reset. Its "Custom" child starts hidden, so seeing it active proves
  // the stored customisation was applied.
  stage::Template slotShoe =
      rig.engine->content().LoadTemplateFromText("slots/shoe_2_1.json", R"({ "name": "Kept",
      "transform": { "position": [0, 0.5, 0], "scale": [0.5, 0.5, 0.5] },
      "components": [ { "type": "WatchInfo", "id": 2, "shapeValue": 1 } ],
      "children": [ { "name": "Custom", "tag": "OffWhite", "active": false } ] })",
                                                 &error);
  ASSERT_TRUE(slotShoe) << error.ToString();
  auto* slot = holder->closetTransformList[0]
                   ->GetBehaviour<ClosetController>()
                   ->positionsTransformList[1]
                   ->GetBehaviour<WatchBoxPosController>();
  slot->watchesList = {slotShoe};
  Store(0, 1, 2);
  // Store() leaves the shape out, and it must be 1 to match the template in the slot's list.
  prefs().SetInt(SaveManager::SlotKey(0, 1, 2, "_shapeType"), 1);
  GamePreferences::SetOffWhiteShoes(2, 1, 1);
  StartWith(10);
  // Loading the box a second time must replace the shoe or leave it alone; a second copy would
  // make four children instead of three.
  player().StartPlayer();  // the box is loaded again when the run starts
  rig.Step();

  EXPECT_FALSE(slot->isEmpty);
  EXPECT_EQ(slot->activatedId, 2);
  EXPECT_EQ(slot->shapeValue, 1);
  ASSERT_EQ(slot->watchesPrefabPositionParent->children().size(), 3u) << "two anchors and one shoe";
  stage::Object* kept = slot->watchesPrefabPositionParent->child(2);
  EXPECT_EQ(kept->transform().localPosition(), stage::Vec3(0, 0.5f, 0));
  EXPECT_EQ(kept->transform().localScale(), stage::Vec3(0.5f, 0.5f, 0.5f));
  EXPECT_TRUE(kept->child(0)->activeSelf()) << "the customisation is shown";

  // The old shoe is removed even though no new one can be made, leaving just the two anchors after
  // the next frame.
  slot->ActivateWatch(3, 0, 0);  // no template for model 3
  rig.Step();
  EXPECT_EQ(slot->watchesPrefabPositionParent->children().size(), 2u);
}

}  // namespace
}  // namespace kicks::test
