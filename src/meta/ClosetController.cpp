/*
 * Exposes the closet's slot list to the field system by name.
 */
#include "meta/ClosetController.h"

#include "stage/fields.h"

namespace kicks {

void ClosetController::Fields(stage::FieldSet& f) { f("positionsTransformList", positionsTransformList); }

}  // namespace kicks
