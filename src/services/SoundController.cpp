/*
 * DestroySound schedules the removal of the whole object, not just of this component.
 */
#include "services/SoundController.h"

namespace kicks {

void SoundController::DestroySound(float timeToDestroy) {
  Invoke("DestoryAfter", timeToDestroy, [this] { DestoryAfter(); });
}

void SoundController::DestoryAfter() { stage::Destroy(&object()); }

}  // namespace kicks
