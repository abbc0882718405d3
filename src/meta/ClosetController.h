// The slots of one closet, in slot-index order; their count is how many shoes the box holds.
#pragma once

#include <vector>

#include "stage/behaviour.h"

namespace kicks {

class ClosetController : public stage::Behaviour {
 public:
  std::vector<stage::Object*> positionsTransformList;

  void Fields(stage::FieldSet& f) override;
};

}  // namespace kicks
