/*
 * Publishes the designer's closet list through a singleton that is set at creation and cleared at
 * destruction.
 */
#include "meta/ClosetHolderController.h"

#include "core/Instance.h"
#include "stage/fields.h"

namespace kicks {

void ClosetHolderController::Fields(stage::FieldSet& f) { f("closetTransformList", closetTransformList); }

void ClosetHolderController::Awake() { SetSingleton(this); }

void ClosetHolderController::OnDestroy() { ClearSingleton(this); }

}  // namespace kicks
