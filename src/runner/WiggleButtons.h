// A punch of the button's scale on every click, on real time so it plays while paused.
#pragma once

#include "stage/behaviour.h"

namespace stage {
class Button;
}

namespace kicks {

class WiggleButtons : public stage::Behaviour {
 public:
  stage::Button* buttonAnimate = nullptr;  // the button on the same object

  void Awake() override;
  void Start() override;
  void TaskOnClick();
};

}  // namespace kicks
