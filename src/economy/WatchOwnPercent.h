// The rarity line of the finish: how many people own the shoes on display, lowered for the
// special variants.
#pragma once

#include <vector>

#include "economy/WatchComponentUI.h"
#include "stage/behaviour.h"

namespace stage {
class Text;
}

namespace kicks {

class WatchOwnPercent : public stage::Behaviour {
 public:
  // ---- designer fields ----
  /// Ownership percentage per shoe id.
  std::vector<WatchComponentUI> watchedPercentage;
  /// Percentage points taken off for shape value 1.
  float goldDecrease = 0;
  /// Percentage points taken off for shape value 2.
  float pinkDecrease = 0;
  /// Percentage points taken off for bling shoes.
  float diamondDecrease = 0;
  stage::Text* infoText = nullptr;

  static inline WatchOwnPercent* instance = nullptr;

  void Fields(stage::FieldSet& f) override;
  void Awake() override;
  void OnDestroy() override;

  /// Writes the sentence for the runner's current shoe; a shoe missing from the table leaves
  /// the text as it was.
  void SetWatchPercentage();
};

}  // namespace kicks
