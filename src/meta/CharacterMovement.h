// The showroom walker: walks where the on-screen joystick points (in world axes), turns to face
// its way, falls under gravity, drives the walk blend of its animator and acts on the showroom
// through its trigger volume: purchase pads, the cash machine, cash piles, zoom volumes and the
// exit. Standing still on a cash pad streams coins into it, one falling banknote per step.
#pragma once

#include <string>

#include "stage/behaviour.h"
#include "stage/fields.h"
#include "stage/math.h"
#include "stage/routine.h"

namespace stage {
class Animator;
class CharacterMover;
class FloatingJoystick;
}  // namespace stage

namespace kicks {

class RoomItemController;

class CharacterMovement : public stage::Behaviour {
 public:
  // ---- designer fields ----
  float movementSpeed = 0;
  float acceleration = 0;  // multiplier on the walking speed
  stage::Animator* _characterAnimator = nullptr;
  float gravityValue = -9.81f;

  // ---- run-time state ----
  /// Taken from the level interface before the first frame; none: the walker stands still.
  stage::FloatingJoystick* flotingJoystick = nullptr;
  stage::Vec3 playerVelocity{0, 0, 0};   // only y changes (gravity)
  stage::Vec3 initialPosition{0, 0, 0};  // world, at creation; the camera rig goes there
  stage::Vec3 initialRotation{0, 0, 0};  // world Euler degrees, at creation
  bool allowMovement = false;
  float inputMagnitude = 0;  // squared length of the joystick direction
  stage::Vec3 desiredMoveDirection{0, 0, 0};
  stage::CharacterMover* controller = nullptr;
  bool groundedPlayer = false;
  float blendStack = 0;  // 0 or 1: the carrying pose
  stage::Vec3 initialLocalPosition{0, 0, 0};
  stage::Vec3 initialLocalRotation{0, 0, 0};
  RoomItemController* roomItem = nullptr;  // the pad the walker stands still on

  static inline CharacterMovement* instance = nullptr;
  /// Below this squared joystick length the walker stands still; at it, it counts as moving.
  static constexpr float kStillThreshold = 0.1f;
  static inline const std::string cashTemplate = "Cash";

  void Fields(stage::FieldSet& f) override;
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnTriggerEnter(stage::Volume& other) override;
  void OnTriggerStay(stage::Volume& other) override;
  void OnTriggerExit(stage::Volume& other) override;

  void ToggleMovement(bool AllowMovement);
  void ToggleIsHandling(bool IsHandling);

  /// Coins of one cash step for a balance and an amount still to pay: the largest power of ten
  /// (up to 100000) that both exceed, else 1.
  static int CashStep(float balance, int requiredMoney);

 private:
  stage::Routine BuyRoomItem();
  stage::Object* CreateCash();
  void SetBlend(float value);

  stage::Template cash_;
  bool cashLoaded_ = false;
};

}  // namespace kicks
