#include "runner/SwipeHint.h"

#include <cmath>

#include "core/GameManager.h"
#include "core/GamePreferences.h"
#include "stage/engine.h"
#include "stage/fields.h"
#include "stage/input.h"
#include "stage/tween.h"
#include "stage/ui.h"

namespace kicks {

void SwipeHint::Fields(stage::FieldSet& f) {
  f("hand", hand);
  f("swing", swing);
  f("swingSeconds", swingSeconds);
  f("dragShare", dragShare);
}

void SwipeHint::Start() {
  if (GamePreferences::GetLevel() != 0) {
    object().SetActive(false);
    return;
  }
  if (!hand || swingSeconds <= 0) return;
  const stage::Vec2 home = hand->anchoredPosition;
  hand->anchoredPosition = home - stage::Vec2(swing, 0);
  stage::AnchorTo(*hand, home + stage::Vec2(swing, 0), swingSeconds)
      .SetEase(stage::Ease::InOutSine)
      .SetLoops(-1, stage::LoopType::Yoyo);
}

void SwipeHint::Update() {
  const bool running = GameManager::instance && GameManager::instance->isGameOn;
  if (ran_ && !running) {
    Hide();  // the run ended without a drag: the finish has its own screens
    return;
  }
  ran_ = ran_ || running;
  const stage::Input& input = engine().input();
  if (input.GetPointerDown()) {
    pressed_ = true;
    pressX_ = input.pointerPosition().x;
  }
  if (!input.GetPointer()) {
    pressed_ = false;
    return;
  }
  // The press that starts the run may slide a little; only a drag of the run steers.
  const float width = static_cast<float>(engine().screenWidth());
  if (running && pressed_ && std::abs(input.pointerPosition().x - pressX_) >= dragShare * width) Hide();
}

void SwipeHint::Hide() {
  if (hand) stage::Kill(&hand->object(), false);
  object().SetActive(false);
}

}  // namespace kicks
