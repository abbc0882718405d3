/*
 * Runs the save manager against a preference store and checks the text keys it writes and reads. A
 * kept shoe is a group of integer keys that begin with the box and slot numbers, and the shoe id
 * stored under posIndex becomes part of the names of the other keys. Loading carries records from
 * the store into the isEmpty flags of the slots. No test steps an engine frame, so the results
 * come straight from the calls.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/SaveManager.h"
#include "meta/ClosetController.h"
#include "meta/ClosetHolderController.h"
#include "runner/PlayerController.h"
#include "runner/WatchBoxPosController.h"
#include "runner/WatchInfo.h"
#include "stage/engine.h"
#include "stage/prefs.h"
#include "stage/scene.h"

using kicks::SaveManager;

namespace {

// Two closets of three slots; the runner uses box 0 and carries shoe 12 in shape 2.
class SaveManagerTest : public ::testing::Test {
 protected:
  SaveManagerTest() {
    // The order matters: Slots() goes through the holder's static instance, so the closets must be
    // built before the player takes its slot list, and Carry() writes through shoe, which must
    // already be set.
    auto& scene = engine.scene();
    auto* holder = scene.CreateObject("Closets")->AddBehaviour<kicks::ClosetHolderController>();
    for (int b = 0; b < 2; ++b) {
      stage::Object* closet = scene.CreateObject("Closet" + std::to_string(b), &holder->object());
      auto* registry = closet->AddBehaviour<kicks::ClosetController>();
      for (int s = 0; s < 3; ++s) {
        stage::Object* slot = scene.CreateObject("Slot" + std::to_string(s), closet);
        slot->AddBehaviour<kicks::WatchBoxPosController>();
        // The position in this list is the slot number in the keys, so slots must be added in
        // order.
        registry->positionsTransformList.push_back(slot);
      }
      holder->closetTransformList.push_back(closet);
    }
    player = scene.CreateObject("Player")->AddBehaviour<kicks::PlayerController>();
    player->watcheComponentsList.resize(3);
    for (int i = 0; i < 3; ++i) player->watcheComponentsList[i].id = 10 + i;  // ids 10, 11, 12
    player->currentBoxID = 0;
    player->inBoxPosTransform = Slots(0);
    player->newShoe = scene.CreateObject("Shoe");
    shoe = player->newShoe->AddBehaviour<kicks::WatchInfo>();
    Carry(12, 2, 0);

    save = scene.CreateObject("SaveManager")->AddBehaviour<SaveManager>();
    save->_playerController = player;
    // Only box 0 is unlocked; box 1 gets no unlock key, which the locked-box test relies on.
    prefs.SetInt("0_BoxUnlockValue", 1);
  }

  // The vector is a copy but its pointers lead to the real slots, so a change to a slot's flag is
  // seen by the manager.
  std::vector<stage::Object*> Slots(int box) {
    return kicks::ClosetHolderController::instance->closetTransformList[box]
        ->GetBehaviour<kicks::ClosetController>()
        ->positionsTransformList;
  }
  kicks::WatchBoxPosController* Slot(int box, int s) {
    return Slots(box)[s]->GetBehaviour<kicks::WatchBoxPosController>();
  }
  void Carry(int id, int shape, int bling) {
    shoe->id = id;
    shoe->shapeValue = shape;
    shoe->isBling = bling;
  }
  // Writes a record by hand, without the manager. StoreRecord(0, 1, 11, 0, 0) sets
  // 0_boxID_1_posIndex to 11 and then 0_boxID_1_11_activated to 1. A negative activated leaves
  // that key out altogether, which differs from storing 0.
  void StoreRecord(int box, int s, int id, int shape, int bling, int activated = 1) {
    const std::string slot = std::to_string(box) + "_boxID_" + std::to_string(s);
    prefs.SetInt(slot + "_posIndex", id);
    if (activated >= 0) prefs.SetInt(slot + "_" + std::to_string(id) + "_activated", activated);
    prefs.SetInt(slot + "_" + std::to_string(id) + "_bling", bling);
    prefs.SetInt(slot + "_" + std::to_string(id) + "_shapeType", shape);
  }

  // Must stay above prefs: members are initialised in declaration order, and the reference binds
  // to this engine's store.
  stage::Engine engine;
  stage::PrefStore& prefs = engine.prefs();
  kicks::PlayerController* player = nullptr;
  kicks::WatchInfo* shoe = nullptr;
  SaveManager* save = nullptr;
};

TEST_F(SaveManagerTest, KeepingWritesTheFirstFreeSlotAsTextKeys) {
  Slot(0, 0)->isEmpty = false;
  Slot(0, 1)->isEmpty = false;
  // This 2 is the index of id 12 in the catalogue; the 2 returned by the save below is the first
  // free slot.
  EXPECT_EQ(save->GetWatchComponentListLocation(), 2);
  EXPECT_EQ(save->SaveWatchInBox(), 2);
  // The default of -1 tells a missing key from a stored 0, which the bling check below needs.
  EXPECT_EQ(prefs.GetInt("0_boxID_2_posIndex", -1), 12);
  EXPECT_EQ(prefs.GetInt("0_boxID_2_12_activated", -1), 1);
  EXPECT_EQ(prefs.GetInt("0_boxID_2_12_bling", -1), 0);
  EXPECT_EQ(prefs.GetInt("0_boxID_2_12_shapeType", -1), 2);
  EXPECT_FALSE(prefs.HasKey("0_boxID_0_posIndex"));
}

TEST_F(SaveManagerTest, TheBlingKeyComesFromTheCatalogue) {
  // The carried shoe still has bling 0, so the stored 1 can only come from catalogue entry 2.
  player->watcheComponentsList[2].isBling = true;
  player->currentBoxID = 1;
  player->inBoxPosTransform = Slots(1);
  EXPECT_EQ(save->SaveWatchInBox(), 0);
  EXPECT_EQ(prefs.GetInt("1_boxID_0_12_bling", -1), 1);
}

TEST_F(SaveManagerTest, AFullBoxKeepsItsRecords) {
  for (int s = 0; s < 3; ++s) Slot(0, s)->isEmpty = false;
  StoreRecord(0, 1, 11, 0, 0);
  // With no free slot the result is -1, and neither the old record nor an empty key is touched.
  EXPECT_EQ(save->SaveWatchInBox(), -1);
  EXPECT_EQ(prefs.GetInt("0_boxID_1_posIndex", -1), 11);
  EXPECT_FALSE(prefs.HasKey("0_boxID_0_posIndex"));
}

TEST_F(SaveManagerTest, LoadingShowsOnlyActivatedRecords) {
  StoreRecord(0, 0, 11, 3, 0);
  StoreRecord(0, 1, 10, 1, 0, /*activated*/ -1);  // posIndex without an activated key
  StoreRecord(0, 2, 12, 2, 0, /*activated*/ 0);
  save->LoadWatchInBox(0);
  EXPECT_FALSE(Slot(0, 0)->isEmpty);
  EXPECT_TRUE(Slot(0, 1)->isEmpty);
  EXPECT_TRUE(Slot(0, 2)->isEmpty);
}

TEST_F(SaveManagerTest, RecordsThatKeptAndLoadedComeBack) {
  save->SaveWatchInBox();
  save->LoadWatchInBox(0);
  EXPECT_FALSE(Slot(0, 0)->isEmpty);
  // The carried shoe is still 12 in shape 2, the one just kept, so it now counts as owned.
  EXPECT_FALSE(save->CheckIfWatchCanBeAdded());
}

TEST_F(SaveManagerTest, OwnedOnlyWhenIdShapeAndBlingAllMatch) {
  struct Case {
    int id, shape, bling;
    bool canAdd;
  };
  StoreRecord(0, 1, 12, 2, 0);
  // The first case equals the stored record; each other case differs from it in exactly one field.
  const Case cases[] = {{12, 2, 0, false}, {12, 3, 0, true}, {12, 2, 1, true}, {11, 2, 0, true}};
  for (const Case& c : cases) {
    Carry(c.id, c.shape, c.bling);
    EXPECT_EQ(save->CheckIfWatchCanBeAdded(), c.canAdd) << c.id << "/" << c.shape << "/" << c.bling;
  }
  StoreRecord(0, 2, 11, 2, 0, /*activated*/ 0);
  Carry(11, 2, 0);
  EXPECT_TRUE(save->CheckIfWatchCanBeAdded());  // not activated: not owned
}

TEST_F(SaveManagerTest, ALockedBoxIsSearchedOnlyThroughTheBoxInUse) {
  StoreRecord(1, 0, 12, 2, 0);
  EXPECT_TRUE(save->CheckIfWatchCanBeAdded());  // box 1 is locked

  player->currentBoxID = 1;
  player->inBoxPosTransform = Slots(1);
  // Loading marks slot 0 of box 1 as filled, and the search then finds the shoe there although the
  // box has no unlock value.
  save->LoadWatchInBox(1);
  EXPECT_FALSE(save->CheckIfWatchCanBeAdded());  // shown in the box in use
}

TEST_F(SaveManagerTest, SeenBeforeRecordsAShoeOnce) {
  EXPECT_TRUE(save->CheckIfNewWatchAndSaveIt());
  EXPECT_EQ(prefs.GetInt("12_watchID_2_shapeValue0_isBling", 0), 1);
  EXPECT_FALSE(save->CheckIfNewWatchAndSaveIt());
  Carry(12, 3, 0);
  EXPECT_TRUE(save->CheckIfNewWatchAndSaveIt());

  // For a bling shoe whose catalogue entry is bling too, both calls answer true, and no key with
  // bling 0 appears.
  Carry(11, 0, 1);
  player->watcheComponentsList[1].isBling = true;
  EXPECT_TRUE(save->CheckIfNewWatchAndSaveIt());
  EXPECT_TRUE(save->CheckIfNewWatchAndSaveIt());
  EXPECT_FALSE(prefs.HasKey("11_watchID_0_shapeValue0_isBling"));
}

TEST_F(SaveManagerTest, AnUnknownShoeUsesTheFirstCatalogueEntry) {
  Carry(99, 0, 0);
  EXPECT_EQ(save->GetWatchComponentListLocation(), 0);
  EXPECT_EQ(save->SaveWatchInBox(), 0);
  // Id 99 is not in the catalogue, so the record holds 10, the id of entry 0, and not the id
  // carried.
  EXPECT_EQ(prefs.GetInt("0_boxID_0_posIndex", -1), 10);
}

TEST_F(SaveManagerTest, BoxUnlockNeedsExactlyOne) {
  EXPECT_FALSE(save->CheckUnlockBox(3));
  // Any value other than 1 counts as locked, even 2; SavelockedBox then overwrites it with 1.
  prefs.SetInt("3_BoxUnlockValue", 2);
  EXPECT_FALSE(save->CheckUnlockBox(3));
  save->SavelockedBox(3);
  EXPECT_EQ(prefs.GetInt("3_BoxUnlockValue", 0), 1);
  EXPECT_TRUE(save->CheckUnlockBox(3));
}

}  // namespace
