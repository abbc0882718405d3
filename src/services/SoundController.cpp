#include "services/SoundController.h"

#include "stage/registry.h"

namespace kicks {

STAGE_REGISTER(SoundController);

void SoundController::DestroySound(float timeToDestroy) {
  Invoke("DestoryAfter", timeToDestroy, [this] { DestoryAfter(); });
}

void SoundController::DestoryAfter() { stage::Destroy(&object()); }

}  // namespace kicks
