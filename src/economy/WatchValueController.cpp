#include "economy/WatchValueController.h"

#include <algorithm>
#include <cmath>

#include "core/Instance.h"
#include "stage/fields.h"
#include "stage/tween.h"
#include "stage/ui.h"

namespace kicks {

void WatchValueController::Fields(stage::FieldSet& f) {
  f("maxValue", maxValue);
  f("arrow_Start_X", arrow_Start_X);
  f("arrow_End_X", arrow_End_X);
  f("hoboMaxValue", hoboMaxValue);
  f("arrow_hobo_x", arrow_hobo_x);
  f("poorMaxValue", poorMaxValue);
  f("arrow_poor_x", arrow_poor_x);
  f("decentMaxValue", decentMaxValue);
  f("arrow_decent_x", arrow_decent_x);
  f("richMaxValue", richMaxValue);
  f("arrow_rich_x", arrow_rich_x);
  f("arrow", arrow);
}

void WatchValueController::Awake() { SetSingleton(this); }

void WatchValueController::OnDestroy() { ClearSingleton(this); }

void WatchValueController::UpdateArrow(float Value) {
  // A value that is not a number has no place on the gauge.
  if (!std::isfinite(Value)) return;
  const float v = std::min(Value, static_cast<float>(maxValue));
  float start = arrow_Start_X;
  float end = arrow_End_X;
  float divisor = 0;
  if (v <= static_cast<float>(hoboMaxValue)) {
    end = arrow_hobo_x;
    divisor = static_cast<float>(maxValue = hoboMaxValue);
  } else if (v <= static_cast<float>(poorMaxValue)) {
    start = arrow_hobo_x;
    end = arrow_poor_x;
    divisor = static_cast<float>(maxValue = poorMaxValue);
  } else if (v <= static_cast<float>(decentMaxValue)) {
    start = arrow_poor_x;
    end = arrow_decent_x;
    divisor = static_cast<float>(maxValue = decentMaxValue);
  } else if (v <= static_cast<float>(richMaxValue)) {
    start = arrow_decent_x;
    end = arrow_rich_x;
    divisor = static_cast<float>(maxValue = richMaxValue);
  } else {
    // Only reachable when the cap lies above the last band.
    start = arrow_rich_x;
    divisor = static_cast<float>(maxValue);
  }
  arrow_Start_X = start;
  arrow_End_X = end;

  // With a negative start |start| + end is the band's width, so the band's top lands on its
  // end; with a positive start the arrow would overshoot and is held at the end.
  float x = divisor != 0 ? start + v * (std::fabs(start) + end) / divisor : end;
  x = std::min(x, end);

  if (!arrow) return;
  if (auto* rect = arrow->GetBehaviour<stage::UiRect>()) {
    stage::To(
        arrow, [rect] { return rect->anchoredPosition.x; },
        [rect](float nx) { rect->anchoredPosition.x = nx; }, x, 0.5f);
  } else {
    stage::LocalMoveAxis(arrow->transform(), 0, x, 0.5f);
  }
}

}  // namespace kicks
