/*
 * Start gathers the parts, pulses them along local z, and optionally slides the whole obstacle
 * along local x and turns on its spin. The slide moves the root and the pulse moves the parts, so
 * both can run together.
 */
#include "runner/ObstacleController.h"

#include "runner/Rotate.h"
#include "stage/fields.h"
#include "stage/tween.h"

namespace kicks {

void ObstacleController::Fields(stage::FieldSet& f) {
  f("isRotatable", isRotatable);
  f("isItMoveable", isItMoveable);
  f("moveValue", moveValue);
  f("childsList", childsList);
  f("value", value);
  f("_rotate", _rotate);
}

void ObstacleController::Start() {
  // The list must be complete before the routine starts walking it.
  for (stage::Object* c : object().children()) childsList.push_back(c);
  StartRoutine("PulseChilds", PulseChilds());

  if (isItMoveable)
    stage::LocalMoveAxis(transform(), 0, transform().localPosition().x + moveValue, 1.0f)
        .SetEase(stage::Ease::Linear)
        .SetLoops(-1, stage::LoopType::Yoyo);
  if (isRotatable && _rotate) _rotate->SetEnabled(true);
}

// The parts start one after another so the pulse runs along the obstacle.
stage::Routine ObstacleController::PulseChilds() {
  // Part i starts i * 0.15 s after the first, so the fourth begins at 0.45 s; an empty entry still
  // takes its delay.
  for (std::size_t i = 0; i < childsList.size(); ++i) {
    if (stage::Object* part = childsList[i]) {
      stage::LocalMoveAxis(part->transform(), 2, part->transform().localPosition().z + 0.3f, 0.4f)
          .SetEase(stage::Ease::Linear)
          .SetLoops(-1, stage::LoopType::Yoyo);
    }
    co_await stage::Seconds(0.15f);
  }
}

}  // namespace kicks
