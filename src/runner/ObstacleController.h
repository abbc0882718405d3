// An obstacle (tag "Obstacle"): cuts the runner's price each time it is hit. Its parts pulse;
// it may slide sideways and spin.
#pragma once

#include <vector>

#include "stage/behaviour.h"

namespace kicks {

class Rotate;

class ObstacleController : public stage::Behaviour {
 public:
  bool isRotatable = false;
  bool isItMoveable = false;
  float moveValue = 0;                     // sideways travel in local x
  std::vector<stage::Object*> childsList;  // pulsing parts; the direct children are appended
  int value = 0;                           // what the price loses on a hit
  Rotate* _rotate = nullptr;               // disabled in the template

  void Fields(stage::FieldSet& f) override;
  void Start() override;

 private:
  stage::Routine PulseChilds();
};

}  // namespace kicks
