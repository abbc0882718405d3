/*
 * Registers the identity numbers by name, so each template carries its own.
 */
#include "runner/WatchInfo.h"

#include "stage/fields.h"

namespace kicks {

void WatchInfo::Fields(stage::FieldSet& f) {
  f("id", id);
  f("isBling", isBling);
  f("shapeValue", shapeValue);
}

}  // namespace kicks
