// A showroom door that opens from a level number on; it shows that level while it is shut.
#pragma once

#include "stage/behaviour.h"

namespace stage {
class TextMesh;
}

namespace kicks {

class RoomGate : public stage::Behaviour {
 public:
  // ---- designer fields ----
  int unlockAtLevel = 0;  // displayed level number from which the door opens
  stage::TextMesh* unlock_Info = nullptr;
  stage::Object* lockObject = nullptr;
  stage::Object* door_Collider = nullptr;  // blocks the doorway while shut
  float targetAngle = 0;                   // degrees the leaves turn, left +, right -
  stage::Object* door_Left = nullptr;
  stage::Object* door_Right = nullptr;

  static constexpr float kOpenSeconds = 1;

  void Fields(stage::FieldSet& f) override;
  void Start() override;

  /// Opens the door when the player has reached its level (again on every showroom entry).
  void CheckGate();
};

}  // namespace kicks
