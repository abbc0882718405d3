/*
 * Answers each click of the object's own button with a short punch.
 */
#include "runner/WiggleButtons.h"

#include "stage/tween.h"
#include "stage/ui.h"

namespace kicks {

void WiggleButtons::Awake() { buttonAnimate = GetBehaviour<stage::Button>(); }

void WiggleButtons::Start() {
  if (buttonAnimate) buttonAnimate->onClick.Connect([this] { TaskOnClick(); });
}

void WiggleButtons::TaskOnClick() {
  // Ends tweens on this object first, so quick clicks do not stack.
  stage::Kill(&object(), true);
  stage::PunchScale(transform(), {0.5f, 0.5f, 0.5f}, 0.25f, 10, 1).SetUpdate(true);
}

}  // namespace kicks
