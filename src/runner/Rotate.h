// Turntable: spins its object about the chosen axes at a constant speed (display stands,
// obstacles, falling particles).
#pragma once

#include "stage/behaviour.h"
#include "stage/math.h"

namespace kicks {

class Rotate : public stage::Behaviour {
 public:
  bool lockChildRotation = false;  // undo the object's own rotation after every frame (set before its first)
  float speed = 0;                 // degrees per second
  bool worldSpace = false;
  bool Rotate_X = false;
  bool Rotate_Y = false;
  bool Rotate_Z = false;

  // Run-time state.
  stage::Quat initRot{1, 0, 0, 0};  // world rotation before the first frame

  void Fields(stage::FieldSet& f) override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
};

}  // namespace kicks
