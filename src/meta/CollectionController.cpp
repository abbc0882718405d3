/*
 * Rebuilds the shelf list from the object's children at creation, then passes work on to the
 * shelves. A reload visits the listed shelves one after another, while a reward goes to a single
 * rare shelf found by its advertisement id. The rare shelves come from the designer's list and not
 * from the children, so the two lists are independent.
 */
#include "meta/CollectionController.h"

#include "core/Instance.h"

#include <string>

#include "meta/ShelfController.h"
#include "services/SoundManager.h"

namespace kicks {

void CollectionController::Fields(stage::FieldSet& f) {
  f("shelfs", shelfs);
  f("shelfShoes", shelfShoes);
  f("rareItems", rareItems);
}

// The rare decoration is created at slot 4, so a rare shelf without it cannot grant its reward.
bool CollectionController::Validate(std::string& why) const {
  for (std::size_t i = 0; i < rareItems.size(); ++i) {
    const ShelfController* shelf = rareItems[i];
    if (!shelf) {
      why = "rareItems[" + std::to_string(i) + "] names no shelf";
      return false;
    }
    // kRareSlot is an index, so a size equal to it is still one short: four slots fail, five pass.
    if (shelf->positionsOfShoes.size() <= ShelfController::kRareSlot) {
      why = "rareItems[" + std::to_string(i) + "] (" + shelf->object().name() + ") has " +
            std::to_string(shelf->positionsOfShoes.size()) + " slots; a rare shelf needs at least " +
            std::to_string(ShelfController::kRareSlot + 1);
      return false;
    }
  }
  return true;
}

// Entries the field held before are discarded, so no shelf ends up listed twice.
void CollectionController::Awake() {
  SetSingleton(this);
  // Hidden shelves belong to the wall as well: they are rebuilt with the others.
  shelfs.clear();
  for (stage::Object* child : object().children())
    if (child->GetBehaviour<ShelfController>()) shelfs.push_back(child);
}

void CollectionController::OnDestroy() { ClearSingleton(this); }

void CollectionController::LoadShoesInCollection() {
  for (stage::Object* shelf : shelfs)
    if (auto* controller = shelf ? shelf->GetBehaviour<ShelfController>() : nullptr)
      controller->SetShoesOnShelf();
}

void CollectionController::GiveRewarded(int ADDID) {
  for (ShelfController* shelf : rareItems) {
    if (!shelf || shelf->ADID != ADDID) continue;
    Send(&SoundManager::PlaySound, "Keep");
    shelf->SetRareOnCollection();
    return;
  }
}

}  // namespace kicks
