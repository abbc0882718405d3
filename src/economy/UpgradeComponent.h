// One row of an upgrade table (and of the showroom cash machine's table): the effect at a
// level and the coins that level costs.
#pragma once

#include "stage/fields.h"

namespace kicks {

struct UpgradeComponent {
  float value = 0;
  float price = 0;

  void Fields(stage::FieldSet& f) {
    f("value", value);
    f("price", price);
  }
};

}  // namespace kicks
