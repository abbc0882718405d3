// The showroom's registry: its items, its closets by box id and its doors. Places the kept
// shoes on the closets' display slots when the showroom is entered, and hands advertisement
// rewards to the item they were requested for.
#pragma once

#include <string>
#include <vector>

#include "stage/behaviour.h"

namespace kicks {

class RoomGate;
class RoomItemController;

class RoomController : public stage::Behaviour {
 public:
  // ---- designer fields ----
  std::vector<RoomItemController*> items;
  /// Closet objects, each carrying a RoomItemController; index = box id.
  std::vector<stage::Object*> closets;
  std::vector<RoomGate*> gates;

  static inline RoomController* instance = nullptr;

  void Fields(stage::FieldSet& f) override;
  /// Item ids share the stored payment key and reward ids pick one item: both must be unique.
  bool Validate(std::string& why) const override;
  void Awake() override;
  void OnDestroy() override;

  /// Offers each locked item for cash when the balance covers its price, else by advertisement.
  void CheckItemPrices();
  /// Every other selected item goes back to Select: at most one closet is the box in use.
  void CheckSelected(RoomItemController* CurrentItem);
  /// Showroom entry: opens the doors that are due and shows the stored shoes in the closets.
  void LoadAllWatchesInShowRoom();
  /// Reward of an item's advertisement; an id that no item carries is ignored.
  void GiveRewarded(int ADDID);
};

}  // namespace kicks
