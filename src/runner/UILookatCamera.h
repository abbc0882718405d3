// World-space labels that always face the way the main camera looks.
#pragma once

#include "stage/behaviour.h"

namespace kicks {

class UILookatCamera : public stage::Behaviour {
 public:
  void Update() override;
};

}  // namespace kicks
