#include "runner/ScoreController.h"

#include "stage/fields.h"
#include "stage/registry.h"

namespace kicks {

STAGE_REGISTER(ScoreController);

void ScoreController::Fields(stage::FieldSet& f) { f("destroyAfter", destroyAfter); }

void ScoreController::Start() {
  Invoke("DestroyScore", destroyAfter, [this] { DestroyScore(); });
}

void ScoreController::DestroyScore() { stage::Destroy(&object()); }

}  // namespace kicks
