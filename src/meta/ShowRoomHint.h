// The showroom's guidance and applause: until the player's first payment, a line at the top of
// the screen says how buying works and an arrow bobs over the cheapest pad the balance can pay
// (the cheapest pad when none is in reach); when a pad is paid off, the bought item jumps, a
// burst of confetti goes up from it and the screen cheers.
#pragma once

#include <vector>

#include "stage/behaviour.h"
#include "stage/fields.h"
#include "stage/tween.h"

namespace kicks {

class RoomItemController;

class ShowRoomHint : public stage::Behaviour {
 public:
  // ---- designer fields ----
  /// The pads the hint may point at (those of the main hall, in reach from the entrance).
  std::vector<RoomItemController*> pads;
  /// Bobs over the chosen pad.
  stage::Object* arrow = nullptr;
  /// The screen's line "stand on a pad to buy".
  stage::Object* hintPanel = nullptr;
  /// The screen's cheer, shown for a moment when a pad is paid off.
  stage::Object* cheer = nullptr;
  /// Confetti sent up from the item bought.
  stage::Template celebration;
  float arrowHeight = 3.2f;

  static inline ShowRoomHint* instance = nullptr;

  void Fields(stage::FieldSet& f) override;
  void Awake() override;
  void OnDestroy() override;
  void Start() override;
  void Update() override;

  /// True once any pad has taken coins (or an item beyond the first closet is owned).
  bool AnyPayment() const;
  /// The pad the hint points at now, or nullptr.
  RoomItemController* Target() const;
  /// Called by a pad paid off in the showroom.
  void Celebrate(RoomItemController& item);

 private:
  RoomItemController* pointed_ = nullptr;
};

}  // namespace kicks
