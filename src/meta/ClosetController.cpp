#include "meta/ClosetController.h"

#include "stage/fields.h"
#include "stage/registry.h"

namespace kicks {

STAGE_REGISTER(ClosetController);

void ClosetController::Fields(stage::FieldSet& f) { f("positionsTransformList", positionsTransformList); }

}  // namespace kicks
