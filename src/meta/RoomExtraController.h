// The showroom's cash machine: shows a payout that depends on the level; holding still at it
// requests a rewarded advertisement whose reward pays that amount.
#pragma once

#include <string>
#include <vector>

#include "economy/UpgradeComponent.h"
#include "stage/behaviour.h"
#include "stage/tween.h"

namespace stage {
class Image;
class TextMesh;
}  // namespace stage

namespace kicks {

class RoomExtraController : public stage::Behaviour {
 public:
  // ---- designer fields ----
  std::vector<stage::Object*> activeDeactiveObjects;  // hidden once the hold completes
  /// Payout table: `value` is the highest level number a row covers, `price` the payout.
  std::vector<UpgradeComponent> priceByLevel;
  stage::Image* filler = nullptr;
  stage::TextMesh* text_ATM = nullptr;
  float loadTimer = 2;  // seconds of holding still

  // ---- run-time state ----
  bool isFilling = false;  // a hold runs or completed since the walker arrived
  int randomPrice = 0;     // the payout of this scene

  static inline RoomExtraController* instance = nullptr;

  void Fields(stage::FieldSet& f) override;
  /// An empty payout table is a content error.
  bool Validate(std::string& why) const override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void ActivateFiller();
  void DeactivateFiller();
  /// The advertisement's reward: pays the payout through the money animation.
  void GiveReward();

 private:
  void SetFill(float amount);
  stage::Tween fillTween_;
};

}  // namespace kicks
