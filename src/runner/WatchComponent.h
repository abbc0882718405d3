// One entry of the shoe catalogue the runner carries (PlayerController::watcheComponentsList).
// Entry i is expected to carry id i; some callers index the list by id directly.
#pragma once

#include <string>
#include <vector>

#include "stage/fields.h"

namespace kicks {

struct WatchComponent {
  std::string shoesName;  // analytics event name at the finish; suffix of its gold-flag key
  int id = 0;
  bool isBling = false;
  int shapeValue = 0;  // run-time colour number of the carried shoe; 0 for the plain variant
  std::vector<stage::Object*> shapeObjectList;  // anchors in the runner's box, one per variant
  int value = 0;  // the price on the tag must reach this for the model to be shown
  bool hasGold = false;

  void Fields(stage::FieldSet& f) {
    f("shoesName", shoesName);
    f("id", id);
    f("isBling", isBling);
    f("shapeValue", shapeValue);
    f("shapeObjectList", shapeObjectList);
    f("value", value);
    f("hasGold", hasGold);
  }
};

}  // namespace kicks
