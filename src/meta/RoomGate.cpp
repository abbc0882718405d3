/*
 * Compares the player's level with the door's threshold and, once it is reached, clears the
 * obstacles and swings both leaves open. The label is written in Start, while opening waits for a
 * CheckGate call.
 */
#include "meta/RoomGate.h"

#include "core/Instance.h"

#include <string>

#include "core/GamePreferences.h"
#include "services/SoundManager.h"
#include "stage/fields.h"
#include "stage/render.h"
#include "stage/tween.h"

namespace kicks {

namespace {

void Hide(stage::Object* o) {
  if (o) o->SetActive(false);
}

void SwingLeaf(stage::Object* leaf, float yAngle) {
  if (!leaf) return;
  // The leaf's x and z angles are carried over so that only the turn about y changes.
  const stage::Vec3 e = leaf->transform().localEulerAngles();
  stage::LocalRotateTo(leaf->transform(), stage::Vec3(e.x, yAngle, e.z), RoomGate::kOpenSeconds)
      .SetEase(stage::Ease::OutBounce);
}

}  // namespace

void RoomGate::Fields(stage::FieldSet& f) {
  f("unlockAtLevel", unlockAtLevel);
  f("unlock_Info", unlock_Info);
  f("lockObject", lockObject);
  f("door_Collider", door_Collider);
  f("targetAngle", targetAngle);
  f("door_Left", door_Left);
  f("door_Right", door_Right);
}

void RoomGate::Start() {
  if (unlock_Info) unlock_Info->text = "UNLOCK \n\r LVL." + std::to_string(unlockAtLevel);
}

void RoomGate::CheckGate() {
  // Stored levels are one below the displayed number: with unlockAtLevel 5, stored level 4 opens
  // the door and 3 leaves it shut.
  if (GamePreferences::GetLevel() + 1 < unlockAtLevel) return;
  Send(&SoundManager::PlaySound, "GateOpen");
  if (unlock_Info) Hide(&unlock_Info->object());
  Hide(lockObject);
  Hide(door_Collider);
  SwingLeaf(door_Left, targetAngle);
  SwingLeaf(door_Right, -targetAngle);
}

}  // namespace kicks
