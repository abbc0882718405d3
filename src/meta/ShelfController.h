// One shelf of the collection: one shoe model, one slot per variant (slot index = shape value,
// slot 4 the rare one). A collected variant stands in its slot, a missing one shows a bobbing
// question marker; a full shelf shows its ribbon.
#pragma once

#include <cstddef>
#include <vector>

#include "stage/behaviour.h"
#include "stage/fields.h"

namespace kicks {

class ShelfController : public stage::Behaviour {
 public:
  // ---- designer fields ----
  /// Decorative: question markers in every slot, never shoes.
  bool isFake = false;
  /// Reward id of the rare offer (18 to 20).
  int ADID = 0;
  /// The shoe model (WatchInfo id) this shelf shows.
  int shelfId = 0;
  std::vector<stage::Object*> positionsOfShoes;
  /// Question marker.
  stage::Template quest;
  /// World-space canvas of the rare offer; its button calls RareShoesAds.
  stage::Object* currentCanvs = nullptr;
  /// Decoration created at slot 4 when the rare variant is unlocked.
  stage::Template rarePart;
  /// Shown on a shelf whose slots are all filled.
  stage::Object* ribon = nullptr;

  // ---- run-time state ----
  /// Shoes placed by the last SetShoesOnShelf.
  int shoecount = 0;

  /// The slot of the rare variant.
  static constexpr std::size_t kRareSlot = 4;

  void Fields(stage::FieldSet& f) override;
  void Start() override;

  void SetShoesOnShelf();
  /// Marks the rare variant collected, rebuilds the wall and puts up the decoration.
  void SetRareOnCollection();
  /// Button of the rare offer: asks for the rewarded advertisement of `ADID`.
  void RareShoesAds();

 private:
  /// Empties a slot at once: the old occupant is taken out of the slot before it is destroyed
  /// at the end of the frame, so a rebuild in the same frame never sees it.
  static void ClearSlot(stage::Object& slot);
  void PlaceShoe(const stage::Template& shoe, stage::Object& slot);
  void PlaceQuest(stage::Object& slot);
};

}  // namespace kicks
