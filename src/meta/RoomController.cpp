#include "meta/RoomController.h"

#include <set>

#include "core/GamePreferences.h"
#include "core/SaveManager.h"
#include "meta/RoomGate.h"
#include "meta/RoomItemController.h"
#include "runner/WatchBoxPosController.h"
#include "stage/engine.h"
#include "stage/fields.h"
#include "stage/prefs.h"

namespace kicks {

void RoomController::Fields(stage::FieldSet& f) {
  f("items", items);
  f("closets", closets);
  f("gates", gates);
}

bool RoomController::Validate(std::string& why) const {
  std::set<int> ids, rewardIds;
  for (const RoomItemController* item : items) {
    if (!item) continue;
    if (!ids.insert(item->ID).second) {
      why = "items: two items have ID " + std::to_string(item->ID) +
            " (closets and cosmetics share the stored payment key, so every ID must be distinct)";
      return false;
    }
    if (!rewardIds.insert(item->ADDID).second) {
      why = "items: two items have ADDID " + std::to_string(item->ADDID) +
            " (the second could never be rewarded)";
      return false;
    }
  }
  return true;
}

void RoomController::Awake() { instance = this; }

void RoomController::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void RoomController::CheckItemPrices() {
  const float balance = GamePreferences::GetGameCoins();
  for (RoomItemController* item : items) {
    if (!item) continue;
    if (balance < static_cast<float>(item->price))
      item->SetAds();
    else
      item->SetPrice();
  }
}

void RoomController::CheckSelected(RoomItemController* CurrentItem) {
  for (RoomItemController* item : items)
    if (item && item != CurrentItem && item->status == roomItemStatus::Selected) item->SetSelect();
}

void RoomController::LoadAllWatchesInShowRoom() {
  // Each door opens or stays shut by the level.
  for (RoomGate* gate : gates)
    if (gate) gate->CheckGate();
  // The box records of each closet, slot by slot.
  stage::PrefStore& prefs = engine().prefs();
  for (std::size_t j = 0; j < closets.size(); ++j) {
    const RoomItemController* closet = closets[j] ? closets[j]->GetBehaviour<RoomItemController>() : nullptr;
    if (!closet) continue;
    const int box = static_cast<int>(j);
    for (std::size_t i = 0; i < closet->allShoes.size(); ++i) {
      WatchBoxPosController* slot = closet->allShoes[i];
      if (!slot) continue;
      const int s = static_cast<int>(i);
      const int id = prefs.GetInt(SaveManager::PosIndexKey(box, s), -1);
      if (id == -1) continue;  // no record: the slot keeps its scene state
      const int activated = prefs.GetInt(SaveManager::SlotKey(box, s, id, "_activated"), 0);
      const int bling = prefs.GetInt(SaveManager::SlotKey(box, s, id, "_bling"), 0);
      const int shapeType = prefs.GetInt(SaveManager::SlotKey(box, s, id, "_shapeType"), 0);
      if (activated == 1)
        slot->ActivateWatch(id, bling, shapeType);
      else
        slot->object().SetActive(false);
    }
  }
}

void RoomController::GiveRewarded(int ADDID) {
  for (RoomItemController* item : items)
    if (item && item->ADDID == ADDID) {
      item->AfterRewaredReward();
      return;
    }
}

}  // namespace kicks
