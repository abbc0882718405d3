/*
 * Registers the first copy to wake and keeps its object across loads; a later copy returns
 * unregistered, so its OnDestroy leaves the survivor's singleton alone.
 */
#include "core/GlobalVariables.h"

#include "core/Instance.h"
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
  SetSingleton(this);
  engine().KeepAcrossLoads(&object());
}

void GlobalVariables::OnDestroy() { ClearSingleton(this); }

}  // namespace kicks
