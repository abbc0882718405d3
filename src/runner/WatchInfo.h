// The identity of a shoe model: carried by every shoe template and every slot template.
#pragma once

#include "stage/behaviour.h"

namespace kicks {

class WatchInfo : public stage::Behaviour {
 public:
  int id = 0;
  int isBling = 0;     // 1 for a bling model, else 0
  int shapeValue = 0;  // variant: 0 plain, 1..3 colours, 4 the collection's rare one

  void Fields(stage::FieldSet& f) override;
};

}  // namespace kicks
