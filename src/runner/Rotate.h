// Turntable: spins its object about the chosen axes at a constant speed (display stands,
// obstacles, falling particles).
#pragma once

#include <cstdint>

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

 private:
  // The turn of one frame about `axis` (0 x, 1 y, 2 z), worked out on its first use after the
  // frame's step in degrees changed: a spinner's speed and the frame time are mostly the same
  // every frame.
  const stage::Quat& TurnAbout(int axis, float step);
  std::uint32_t turnsStep_ = 0;  // the bits of the step the turns were worked out for
  unsigned turnsKnown_ = 0;      // bit i: turns_[i] is worked out for that step
  stage::Quat turns_[3]{{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
};

}  // namespace kicks
