/*
 * Turns the object about each switched-on axis in Update; with lockChildRotation, LateUpdate then
 * restores the world rotation stored in Start.
 */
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
  // At 90 degrees per second, a frame of 0.02 seconds turns it 1.8 degrees.
  const float step = speed * time().deltaTime;
  if (Rotate_X) transform().Rotate({step, 0, 0}, worldSpace);
  if (Rotate_Y) transform().Rotate({0, step, 0}, worldSpace);
  if (Rotate_Z) transform().Rotate({0, 0, step}, worldSpace);
}

void Rotate::LateUpdate() {
  if (lockChildRotation) transform().SetRotation(initRot);
}

}  // namespace kicks
