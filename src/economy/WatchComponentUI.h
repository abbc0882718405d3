// One row of the ownership table: the share of people who own a shoe model.
#pragma once

#include "stage/fields.h"

namespace kicks {

struct WatchComponentUI {
  int id = 0;            // shoe model id
  float percentage = 0;  // percent of people who own it

  void Fields(stage::FieldSet& f) {
    f("id", id);
    f("percentage", percentage);
  }
};

}  // namespace kicks
