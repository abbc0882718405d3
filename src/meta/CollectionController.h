// The wall of shelves that shows every shoe variant the player has kept. The shelves are the
// direct children of this object; the camera rig reloads them each time the collection opens.
#pragma once

#include <string>
#include <vector>

#include "stage/behaviour.h"
#include "stage/fields.h"

namespace kicks {

class ShelfController;

class CollectionController : public stage::Behaviour {
 public:
  // ---- designer fields ----
  /// The shelves, rebuilt at creation from the children that carry a ShelfController.
  std::vector<stage::Object*> shelfs;
  /// One template per shoe variant; each root carries a WatchInfo (id, shape value).
  std::vector<stage::Template> shelfShoes;
  /// The shelves that offer a rare variant for a rewarded advertisement (at least five slots).
  std::vector<ShelfController*> rareItems;

  static inline CollectionController* instance = nullptr;

  void Fields(stage::FieldSet& f) override;
  bool Validate(std::string& why) const override;
  void Awake() override;
  void OnDestroy() override;

  /// Rebuilds every shelf from the stored collection flags, in shelf order.
  void LoadShoesInCollection();
  /// Reward of a rare offer (ids 18 to 20): the first rare shelf asking for `ADDID` gets its
  /// variant. An id that no rare shelf asks for grants nothing.
  void GiveRewarded(int ADDID);
};

}  // namespace kicks
