/*
 * Shows a factor marked X or ÷ and, once passed, disables the gate's volume and hides its parts.
 * Start calls SetGateValue, which picks the look that GetValueFromGate later hides.
 */
#include "runner/GateMultController.h"

#include "core/GamePreferences.h"
#include "stage/fields.h"
#include "stage/physics.h"
#include "stage/tween.h"

namespace kicks {

void GateMultController::Fields(stage::FieldSet& f) {
  f("isMovableGate", isMovableGate);
  f("distanceToMove", distanceToMove);
  f("multGate", multGate);
  f("gateValue", gateValue);
  f("textMPro", textMPro);
  f("sticksList", sticksList);
  f("gateColor", gateColor);
}

void GateMultController::Start() { SetGateValue(); }

void GateMultController::SetGateValue() {
  for (stage::Object* look : gateColor)
    if (look) look->SetActive(false);
  const std::size_t lookIndex = multGate ? 0 : 1;
  shapeObject = lookIndex < gateColor.size() ? gateColor[lookIndex] : nullptr;
  if (shapeObject) shapeObject->SetActive(true);
  if (textMPro) textMPro->text = (multGate ? "X" : "÷") + GamePreferences::FloatText(gateValue);

  // Each call starts an endless slide from the current x, so one call per gate is expected: x 1
  // with distance 2 swings between 1 and 3.
  if (isMovableGate)
    stage::LocalMoveAxis(transform(), 0, transform().localPosition().x + distanceToMove, 1.0f)
        .SetEase(stage::Ease::Linear)
        .SetLoops(-1, stage::LoopType::Yoyo);
}

float GateMultController::GetValueFromGate() {
  if (auto* volume = GetBehaviour<stage::BoxVolume>()) volume->SetEnabled(false);
  if (textMPro) textMPro->object().SetActive(false);
  for (stage::Object* stick : sticksList)
    if (stick) stick->SetActive(false);
  if (shapeObject) shapeObject->SetActive(false);
  // The sign only tells the kind: a divide gate of 2 returns -2, which is meant for display and
  // colour, not for arithmetic.
  return multGate ? gateValue : -gateValue;
}

}  // namespace kicks
