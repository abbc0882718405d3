// The persisted form of the shoe boxes: one slot record per kept shoe, the seen-before record
// that tells whether a shoe is new to the player, and the unlock records of the closets.
//
// Keys join decimal numbers and literal texts with no separator:
//   slot record     b"_boxID_"s"_posIndex" = k, and b"_boxID_"s"_"k"_activated" / "_bling" / "_shapeType"
//   seen before     k"_watchID_"h"_shapeValue0_isBling" = 1
//   closet bought   b"_BoxUnlockValue" = 1
//   cosmetic bought w"_WallWatchUnlock" = 1
//   left to pay     i"_BoxDeductedPrice" = coins (present once a cash payment has started)
// A slot counts as occupied only when its activated key reads 1.
#pragma once

#include <string>

#include "stage/behaviour.h"

namespace kicks {

class PlayerController;

class SaveManager : public stage::Behaviour {
 public:
  // ---- designer fields ----
  /// The runner; the same object as PlayerController::instance.
  PlayerController* _playerController = nullptr;

  static inline SaveManager* instance = nullptr;

  void Fields(stage::FieldSet& f) override;
  void Awake() override;
  void OnDestroy() override;

  // ---- shoe slots ----
  /// A slot's stored record; `id` is -1 when the slot has none (the rest then reads 0).
  struct SlotRecord {
    int id = -1;
    int activated = 0;
    int bling = 0;
    int shapeType = 0;
  };
  /// The record of slot `slot` of box `box`: every reader of the slot records reads here.
  static SlotRecord ReadSlot(int box, int slot);
  /// Writes the carried shoe into the first empty slot of the box in use; returns that slot.
  /// Returns -1 and writes nothing when the box has no empty slot.
  int SaveWatchInBox();
  /// Shows the stored shoes in the slots of the box in use.
  void LoadWatchInBox(int currentboxID);
  /// True when no unlocked box (nor the box in use) holds the carried shoe in the same shape
  /// and bling kind.
  bool CheckIfWatchCanBeAdded();
  /// True when the carried shoe is a bling shoe or seen for the first time; records it as seen.
  bool CheckIfNewWatchAndSaveIt();
  /// Catalogue index of the carried shoe; 0 when its id is not in the catalogue.
  int GetWatchComponentListLocation();

  // ---- closet unlocks (the store only: callable before the manager's object exists) ----
  static bool CheckUnlockBox(int boxID);
  static void SavelockedBox(int boxID);

  // ---- showroom unlocks: cosmetics and cash payments in progress ----
  void SaveUnlockedWallWatches(int wallWatchID);
  bool IsWallWatchUnlocked(int WallWatchID);
  /// Coins still to pay for the item `boxID` (closet or cosmetic: both use the item id).
  void SavelockedBoxMoneyStatus(int boxID, int lastDeductedPrice);
  int CheckBoxDeductedPrice(int boxID);
  /// True once a cash payment for the item has started.
  bool CheckBoxSavedStatusPrice(int boxID);

  // ---- key texts ----
  static std::string PosIndexKey(int box, int slot);
  static std::string SlotKey(int box, int slot, int id, const char* suffix);
  static std::string SeenKey(int id, int shape);
  static std::string BoxUnlockKey(int boxID);
  static std::string WallWatchUnlockKey(int wallWatchID);
  static std::string BoxDeductedPriceKey(int boxID);
};

}  // namespace kicks
