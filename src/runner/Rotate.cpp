#include "runner/Rotate.h"

#include "stage/fields.h"
#include "stage/time.h"

namespace kicks {

void Rotate::Fields(stage::FieldSet& f) {
  f("lockChildRotation", lockChildRotation);
  f("speed", speed);
  f("worldSpace", worldSpace);
  f("Rotate_X", Rotate_X);
  f("Rotate_Y", Rotate_Y);
  f("Rotate_Z", Rotate_Z);
}

void Rotate::Start() { initRot = transform().rotation(); }

// The same turn as Transform::Rotate by the step's angles: a step with the same bits is the same
// turn.
const stage::Quat& Rotate::TurnAbout(int axis, float step) {
  const auto bits = stage::FloatBits(step);
  if (bits != turnsStep_) {
    turnsStep_ = bits;
    turnsKnown_ = 0;
  }
  const unsigned known = 1u << axis;
  if (!(turnsKnown_ & known)) {
    stage::Vec3 degrees{0, 0, 0};
    degrees[axis] = step;
    turns_[axis] = stage::Euler(degrees);
    turnsKnown_ |= known;
  }
  return turns_[axis];
}

void Rotate::Update() {
  const float step = speed * time().deltaTime;
  stage::Transform& t = transform();
  if (Rotate_X) t.Turn(TurnAbout(0, step), worldSpace);
  if (Rotate_Y) t.Turn(TurnAbout(1, step), worldSpace);
  if (Rotate_Z) t.Turn(TurnAbout(2, step), worldSpace);
}

// A turntable that does not lock (every one in the game's content: the falling flakes, the
// spinning obstacles) has nothing to do after the frame, so the base version takes it off the
// scene's late list for good. The lock is a setting chosen before the first frame.
void Rotate::LateUpdate() {
  if (!lockChildRotation) return Behaviour::LateUpdate();
  transform().SetRotation(initRot);
}

}  // namespace kicks
