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

void Rotate::Update() {
  const float step = speed * time().deltaTime;
  if (Rotate_X) transform().Rotate({step, 0, 0}, worldSpace);
  if (Rotate_Y) transform().Rotate({0, step, 0}, worldSpace);
  if (Rotate_Z) transform().Rotate({0, 0, step}, worldSpace);
}

// A turntable that does not lock (every one in the game's content: the falling flakes, the
// spinning obstacles) has nothing to do after the frame, so the base version takes it off the
// scene's late list for good. The lock is a setting chosen before the first frame.
void Rotate::LateUpdate() {
  if (!lockChildRotation) return Behaviour::LateUpdate();
  transform().SetRotation(initRot);
}

}  // namespace kicks
