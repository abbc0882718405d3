/*
 * Awake claims the singleton pointer for the first copy, and OnDestroy clears it only for that
 * owner, so destroying a duplicate leaves the survivor reachable.
 */
#include "core/GlobalVariables.h"

#include "stage/engine.h"
#include "stage/fields.h"

namespace kicks {

void GlobalVariables::Fields(stage::FieldSet& f) {
  f("isContinue", isContinue);
  f("saveLevel", saveLevel);
}

void GlobalVariables::Awake() {
  if (instance && instance != this) {
    stage::Destroy(&object());
    return;
  }
  instance = this;
  engine().KeepAcrossLoads(&object());
}

void GlobalVariables::OnDestroy() {
  if (instance == this) instance = nullptr;
}

}  // namespace kicks
