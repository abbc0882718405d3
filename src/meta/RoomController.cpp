/*
 * Applies showroom-wide rules to items that each keep their own state: it compares prices with the
 * coin balance, resets other selections and routes rewards by id. On entry it updates the doors,
 * then puts the stored slot records onto the closets' display slots. A closet's position in its
 * list is its box number in the save data, so reordering the list would attach records to other
 * closets. Null list entries are skipped.
 */
#include "meta/RoomController.h"

#include <set>

#include "core/GamePreferences.h"
#include "core/Instance.h"
#include "core/SaveManager.h"
#include "meta/RoomGate.h"
#include "meta/RoomItemController.h"
#include "runner/WatchBoxPosController.h"
#include "stage/fields.h"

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

void RoomController::Awake() { SetSingleton(this); }

void RoomController::OnDestroy() { ClearSingleton(this); }

void RoomController::CheckItemPrices() {
  const float balance = GamePreferences::GetGameCoins();
  for (RoomItemController* item : items) {
    if (!item) continue;
    // A balance equal to the price is enough: 500 coins against 500 takes the SetPrice branch.
    // Both setters ignore bought items, so no status check is needed here.
    if (balance < static_cast<float>(item->price))
      item->SetAds();
    else
      item->SetPrice();
  }
}

void RoomController::CheckSelected(RoomItemController* CurrentItem) {
  // An item sets its own status to Selected before it calls this, so it passes itself in to be
  // left out of the reset.
  for (RoomItemController* item : items)
    if (item && item != CurrentItem && item->status == roomItemStatus::Selected) item->SetSelect();
}

void RoomController::LoadAllWatchesInShowRoom() {
  // Each door opens or stays shut by the level.
  for (RoomGate* gate : gates)
    if (gate) gate->CheckGate();
  // The box records of each closet, slot by slot.
  for (std::size_t j = 0; j < closets.size(); ++j) {
    const RoomItemController* closet = closets[j] ? closets[j]->GetBehaviour<RoomItemController>() : nullptr;
    if (!closet) continue;
    const int box = static_cast<int>(j);
    for (std::size_t i = 0; i < closet->allShoes.size(); ++i) {
      WatchBoxPosController* slot = closet->allShoes[i];
      if (!slot) continue;
      const SaveManager::SlotRecord r = SaveManager::ReadSlot(box, static_cast<int>(i));
      if (r.id == -1) continue;  // no record: the slot keeps its scene state
      if (r.activated == 1)
        slot->ActivateWatch(r.id, r.bling, r.shapeType);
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
