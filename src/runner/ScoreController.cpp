/*
 * Starts one delayed call that destroys the whole object, not just this behaviour, once
 * `destroyAfter` has passed.
 */
#include "runner/ScoreController.h"

#include "stage/fields.h"

namespace kicks {

void ScoreController::Fields(stage::FieldSet& f) { f("destroyAfter", destroyAfter); }

void ScoreController::Start() {
  Invoke("DestroyScore", destroyAfter, [this] { DestroyScore(); });
}

void ScoreController::DestroyScore() { stage::Destroy(&object()); }

}  // namespace kicks
