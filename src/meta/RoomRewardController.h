// A one-time pile of cash in the showroom, shown while remote tuning allows it and no pile was
// ever collected on this device; touching it pays its amount once and removes it.
#pragma once

#include <string>

#include "stage/behaviour.h"

namespace kicks {

class RoomRewardController : public stage::Behaviour {
 public:
  // ---- designer fields ----
  stage::Object* cashPile = nullptr;  // the money model that pulses and shrinks away
  int amount = 0;                     // coins paid

  static constexpr float kPulseSeconds = 0.5f;
  static constexpr float kVanishSeconds = 0.5f;

  void Fields(stage::FieldSet& f) override;
  void Start() override;

  /// Pays the pile. Only the first touch pays, even when the walker comes back during the
  /// pile's vanishing tween.
  void GiveReward();

  bool collected() const { return collected_; }

 private:
  bool collected_ = false;
};

}  // namespace kicks
