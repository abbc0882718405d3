#include "runner/WatchInfo.h"

#include "stage/fields.h"
#include "stage/registry.h"

namespace kicks {

STAGE_REGISTER(WatchInfo);

void WatchInfo::Fields(stage::FieldSet& f) {
  f("id", id);
  f("isBling", isBling);
  f("shapeValue", shapeValue);
}

}  // namespace kicks
