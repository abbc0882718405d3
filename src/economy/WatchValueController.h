// The gauge of the kept shoes' total value: an arrow that moves along four bands (hobo, poor,
// decent, rich), each band mapping its range of values onto its stretch of the gauge.
#pragma once

#include "stage/behaviour.h"

namespace kicks {

class WatchValueController : public stage::Behaviour {
 public:
  // ---- designer fields (the first three are overwritten by each update) ----
  /// Cap of the shown value; becomes the chosen band's upper bound.
  int maxValue = 10000;
  /// Local x of the arrow at the start and end of the current band.
  float arrow_Start_X = -300;
  float arrow_End_X = 300;
  int hoboMaxValue = 100;
  float arrow_hobo_x = -150;
  int poorMaxValue = 500;
  float arrow_poor_x = 0;
  int decentMaxValue = 2000;
  float arrow_decent_x = 150;
  int richMaxValue = 10000;
  float arrow_rich_x = 300;
  stage::Object* arrow = nullptr;

  static inline WatchValueController* instance = nullptr;

  void Fields(stage::FieldSet& f) override;
  void Awake() override;
  void OnDestroy() override;

  /// Moves the arrow to the place of `Value` (the total value of the kept shoes).
  void UpdateArrow(float Value);
};

}  // namespace kicks
