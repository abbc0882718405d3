/*
 * Turns shoe boxes, seen shoes and purchases into integer entries of the preference store and
 * back. The store is read anew on each query, with no copy kept here. A slot is read in two steps,
 * because the shoe id found under its position key is part of the keys of its other three values.
 * The shoe to save or compare comes from the runner's carried object, while the scene's slot
 * objects tell which places are free.
 */
#include "core/SaveManager.h"

#include "core/EngineImports.h"
#include "core/Instance.h"
#include "meta/ClosetController.h"
#include "meta/ClosetHolderController.h"
#include "runner/PlayerController.h"
#include "runner/WatchBoxPosController.h"
#include "runner/WatchInfo.h"
#include "stage/fields.h"
#include "stage/prefs.h"

namespace kicks {

namespace {

stage::PrefStore& Prefs() { return Imports().prefs; }

struct Identity {
  int id = 0;
  int isBling = 0;
  int shapeValue = 0;
};

// The identity of the shoe the runner carries; all zeros when it carries none.
Identity Carried(const PlayerController* player) {
  Identity out;
  if (!player || !player->newShoe) return out;
  const WatchInfo* info = player->newShoe->GetBehaviour<WatchInfo>();
  // The component may sit on a child instead of the shoe object itself; a shoe with neither still
  // yields zeros.
  if (!info) info = player->newShoe->GetBehaviourInChildren<WatchInfo>(true);
  if (info) out = {info->id, info->isBling, info->shapeValue};
  return out;
}

WatchBoxPosController* SlotOf(stage::Object* slot) {
  return slot ? slot->GetBehaviour<WatchBoxPosController>() : nullptr;
}

}  // namespace

void SaveManager::Fields(stage::FieldSet& f) { f("_playerController", _playerController); }

void SaveManager::Awake() { SetSingleton(this); }

void SaveManager::OnDestroy() { ClearSingleton(this); }

// ---- key texts ----

std::string SaveManager::PosIndexKey(int box, int slot) {
  return std::to_string(box) + "_boxID_" + std::to_string(slot) + "_posIndex";
}

// Box 2, slot 0, id 7 and "_bling" give "2_boxID_0_7_bling". With the id in the key, values left
// by another shoe in the same slot are not read for this one.
std::string SaveManager::SlotKey(int box, int slot, int id, const char* suffix) {
  return std::to_string(box) + "_boxID_" + std::to_string(slot) + "_" + std::to_string(id) + suffix;
}

std::string SaveManager::SeenKey(int id, int shape) {
  // The 0 before "_isBling" is part of every stored key.
  return std::to_string(id) + "_watchID_" + std::to_string(shape) + "_shapeValue0_isBling";
}

std::string SaveManager::BoxUnlockKey(int boxID) { return std::to_string(boxID) + "_BoxUnlockValue"; }
std::string SaveManager::WallWatchUnlockKey(int wallWatchID) {
  return std::to_string(wallWatchID) + "_WallWatchUnlock";
}
std::string SaveManager::BoxDeductedPriceKey(int boxID) {
  return std::to_string(boxID) + "_BoxDeductedPrice";
}

// ---- shoe slots ----

SaveManager::SlotRecord SaveManager::ReadSlot(int box, int slot) {
  SlotRecord r;
  r.id = Prefs().GetInt(PosIndexKey(box, slot), -1);
  // Without an id the other keys cannot be built, so the defaults stand.
  if (r.id == -1) return r;
  r.activated = Prefs().GetInt(SlotKey(box, slot, r.id, "_activated"), 0);
  r.bling = Prefs().GetInt(SlotKey(box, slot, r.id, "_bling"), 0);
  r.shapeType = Prefs().GetInt(SlotKey(box, slot, r.id, "_shapeType"), 0);
  return r;
}

// A result of 0 means the first entry, an unknown id, no runner or an empty catalogue alike, so
// callers check that the catalogue has entries before they index it.
int SaveManager::GetWatchComponentListLocation() {
  if (!_playerController) return 0;
  const int id = Carried(_playerController).id;
  const auto& catalogue = _playerController->watcheComponentsList;
  for (std::size_t i = 0; i < catalogue.size(); ++i)
    if (catalogue[i].id == id) return static_cast<int>(i);
  return 0;
}

int SaveManager::SaveWatchInBox() {
  if (!_playerController) return -1;
  const auto& slots = _playerController->inBoxPosTransform;
  int s = -1;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    WatchBoxPosController* slot = SlotOf(slots[i]);
    // Emptiness comes from the scene object, not the store. LoadWatchInBox copies stored occupancy
    // into this flag, so it has to run for the box first.
    if (slot && slot->isEmpty) {
      s = static_cast<int>(i);
      break;
    }
  }
  // A full box keeps its records: overwriting an occupied slot would lose a kept shoe.
  if (s < 0 || _playerController->watcheComponentsList.empty()) return -1;

  // The id and bling flag are taken from the catalogue entry; only the shape is taken from the
  // carried object.
  const WatchComponent& e = _playerController->watcheComponentsList[GetWatchComponentListLocation()];
  const int k = e.id;
  const int b = _playerController->currentBoxID;
  Prefs().SetInt(SlotKey(b, s, k, "_activated"), 1);
  Prefs().SetInt(SlotKey(b, s, k, "_bling"), e.isBling ? 1 : 0);
  Prefs().SetInt(SlotKey(b, s, k, "_shapeType"), Carried(_playerController).shapeValue);
  // ReadSlot starts from this key, so writing it last makes it point at values that are already
  // stored.
  Prefs().SetInt(PosIndexKey(b, s), k);
  return s;
}

void SaveManager::LoadWatchInBox(int currentboxID) {
  if (!_playerController) return;
  const auto& slots = _playerController->inBoxPosTransform;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const SlotRecord r = ReadSlot(currentboxID, static_cast<int>(i));
    if (r.activated != 1) continue;  // no record, or one not activated
    if (WatchBoxPosController* slot = SlotOf(slots[i])) {
      // Slots without an activated record are skipped above and keep their state; they are not
      // reset to empty.
      slot->isEmpty = false;
      slot->ActivateWatch(r.id, r.bling, r.shapeType);
    }
  }
}

// Searches twice for the same id, shape and bling: first the stored records of unlocked boxes,
// then the slots in the scene, which also covers a box in use that has no unlock record.
bool SaveManager::CheckIfWatchCanBeAdded() {
  const Identity shoe = Carried(_playerController);

  // The stored records of every unlocked box.
  if (const ClosetHolderController* holder = Singleton<ClosetHolderController>()) {
    const auto& closets = holder->closetTransformList;
    for (std::size_t bi = 0; bi < closets.size(); ++bi) {
      // A closet's position in the list is its box number in the keys, so reordering the list
      // would attach the stored records to other closets.
      const int b = static_cast<int>(bi);
      if (!CheckUnlockBox(b)) continue;
      const ClosetController* closet = closets[bi] ? closets[bi]->GetBehaviour<ClosetController>() : nullptr;
      if (!closet) continue;
      for (std::size_t si = 0; si < closet->positionsTransformList.size(); ++si) {
        const SlotRecord r = ReadSlot(b, static_cast<int>(si));
        if (r.activated == 1 && r.id == shoe.id && r.shapeType == shoe.shapeValue && r.bling == shoe.isBling)
          return false;
      }
    }
  }

  // The slots of the box in use, as shown in this scene.
  if (_playerController) {
    for (stage::Object* o : _playerController->inBoxPosTransform) {
      const WatchBoxPosController* slot = SlotOf(o);
      if (!slot || slot->isEmpty) continue;
      if (slot->activatedId == shoe.id && slot->shapeValue == shoe.shapeValue &&
          slot->isBling == shoe.isBling)
        return false;
    }
  }
  return true;
}

// Asking also records: for a plain shoe with id 7 and shape 2 the first call stores 1 and returns
// true, and the next returns false. A bling catalogue entry returns true each time and leaves no
// seen record.
bool SaveManager::CheckIfNewWatchAndSaveIt() {
  if (_playerController && !_playerController->watcheComponentsList.empty() &&
      _playerController->watcheComponentsList[GetWatchComponentListLocation()].isBling)
    return true;
  const Identity shoe = Carried(_playerController);
  const std::string key = SeenKey(shoe.id, shoe.shapeValue);
  if (Prefs().GetInt(key, 0) == 1) return false;
  Prefs().SetInt(key, 1);
  return true;
}

// ---- closet unlocks ----

bool SaveManager::CheckUnlockBox(int boxID) { return Prefs().GetInt(BoxUnlockKey(boxID), 0) == 1; }

void SaveManager::SavelockedBox(int boxID) {
  if (!CheckUnlockBox(boxID)) Prefs().SetInt(BoxUnlockKey(boxID), 1);
}

// ---- showroom unlocks ----

void SaveManager::SaveUnlockedWallWatches(int wallWatchID) {
  if (Prefs().GetInt(WallWatchUnlockKey(wallWatchID), 0) != 1)
    Prefs().SetInt(WallWatchUnlockKey(wallWatchID), 1);
}

bool SaveManager::IsWallWatchUnlocked(int WallWatchID) {
  // Any nonzero value unlocks a cosmetic, whereas a closet needs exactly 1.
  return Prefs().GetInt(WallWatchUnlockKey(WallWatchID), 0) != 0;
}

void SaveManager::SavelockedBoxMoneyStatus(int boxID, int lastDeductedPrice) {
  Prefs().SetInt(BoxDeductedPriceKey(boxID), lastDeductedPrice);
}

int SaveManager::CheckBoxDeductedPrice(int boxID) { return Prefs().GetInt(BoxDeductedPriceKey(boxID), 0); }

// Tests presence, not value: a stored 0 still counts as a started payment, which
// CheckBoxDeductedPrice cannot tell from no record.
bool SaveManager::CheckBoxSavedStatusPrice(int boxID) { return Prefs().HasKey(BoxDeductedPriceKey(boxID)); }

}  // namespace kicks
