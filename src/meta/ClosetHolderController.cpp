/*
 * Publishes the closet registry through a static pointer while it lives.
 */
#include "meta/ClosetHolderController.h"

#include "stage/fields.h"

namespace kicks {

void ClosetHolderController::Fields(stage::FieldSet& f) { f("closetTransformList", closetTransformList); }

void ClosetHolderController::Awake() { instance = this; }

void ClosetHolderController::OnDestroy() {
  // A newer holder's registration must survive this destruction.
  if (instance == this) instance = nullptr;
}

}  // namespace kicks
