#include "runner/GateController.h"

#include <algorithm>

#include "core/GamePreferences.h"
#include "runner/LevelGenerator.h"
#include "runner/LevelInfo.h"
#include "stage/engine.h"
#include "stage/fields.h"
#include "stage/physics.h"

namespace kicks {

namespace {
// A redraw stops after this many tries even if the texts still match.
constexpr int kMaxRedraws = 10;
}  // namespace

void GateController::Fields(stage::FieldSet& f) {
  f("isMovableGate", isMovableGate);
  f("distanceToMove", distanceToMove);
  f("isAdderGate", isAdderGate);
  f("gateValue", gateValue);
  f("textMPro", textMPro);
  f("sticksList", sticksList);
  f("gateColor", gateColor);
  f("isAbTest", isAbTest);
  f("abGateValue", abGateValue);
}

// A plus/minus gate must not slide into the next lane's gate.
void GateController::Awake() { distanceToMove = std::clamp(distanceToMove, -3.0f, 3.0f); }

void GateController::SetGateValue(int v) {
  if (isAbTest) v = abGateValue;
  gateValue = v;

  for (stage::Object* look : gateColor)
    if (look) look->SetActive(false);
  const std::size_t lookIndex = isAdderGate ? 0 : 1;
  shapeObject = lookIndex < gateColor.size() ? gateColor[lookIndex] : nullptr;
  if (shapeObject) shapeObject->SetActive(true);
  if (textMPro)
    textMPro->text =
        (isAdderGate ? "+" : "-") + GamePreferences::FormatNumberText(static_cast<float>(gateValue)) + "$";

  // The set-up may set a gate several times in one frame (redraws); it slides along one path
  // between its designed x and that x plus the travel.
  if (isMovableGate && !moving_) {
    moving_ = true;
    stage::LocalMoveAxis(transform(), 0, transform().localPosition().x + distanceToMove, 1.0f)
        .SetEase(stage::Ease::Linear)
        .SetLoops(-1, stage::LoopType::Yoyo);
  }
}

int GateController::GetValueFromGate() {
  if (auto* volume = GetBehaviour<stage::BoxVolume>()) volume->SetEnabled(false);
  if (textMPro) textMPro->object().SetActive(false);
  for (stage::Object* stick : sticksList)
    if (stick) stick->SetActive(false);
  if (shapeObject) shapeObject->SetActive(false);
  return isAdderGate ? gateValue : -gateValue;
}

void GateController::FixGatesVal() {
  if (isAbTest) return;
  if (!LevelGenerator::instance || !LevelGenerator::instance->currentLevel) return;
  LevelInfo* level = LevelGenerator::instance->currentLevel->GetBehaviour<LevelInfo>();
  if (!level) return;

  const float z = transform().position().z;
  for (GateController* other : level->allGatesList) {
    if (!other || other == this || other->transform().position().z != z) continue;
    if (other->isAdderGate != isAdderGate) return;
    // The upper bound is exclusive here, and the redraw is shown as drawn.
    const int lo = isAdderGate ? level->minAdderGate : level->minNonAdderGate;
    const int hi = isAdderGate ? level->maxAdderGate : level->maxNonAdderGate;
    for (int i = 0; i < kMaxRedraws; ++i) {
      if (GamePreferences::FormatNumberText(static_cast<float>(gateValue)) !=
          GamePreferences::FormatNumberText(static_cast<float>(other->gateValue)))
        break;
      SetGateValue(engine().random().Range(lo, hi));
    }
    return;
  }
}

}  // namespace kicks
