#include "meta/CharacterMovement.h"

#include "core/Instance.h"

#include "core/GameManager.h"
#include "core/GamePreferences.h"
#include "economy/UIController.h"
#include "meta/RoomExtraController.h"
#include "meta/RoomItemController.h"
#include "meta/RoomRewardController.h"
#include "runner/CameraController.h"
#include "services/SoundManager.h"
#include "stage/animator.h"
#include "stage/debug.h"
#include "stage/engine.h"
#include "stage/fields.h"
#include "stage/physics.h"
#include "stage/scene.h"
#include "stage/services.h"
#include "stage/time.h"
#include "stage/tween.h"
#include "stage/ui.h"

namespace kicks {

namespace {

// Shared names keep the sound whose pitch is raised and the one that is reset the same.
const std::string kBlend = "Blend";
const std::string kCashDrop = "CashDrop";

template <class T>
T* On(stage::Volume& v) {
  return v.object().GetBehaviour<T>();
}

}  // namespace

void CharacterMovement::Fields(stage::FieldSet& f) {
  f("movementSpeed", movementSpeed);
  f("acceleration", acceleration);
  f("_characterAnimator", _characterAnimator);
  f("gravityValue", gravityValue);
}

// ---- creation and activation ------------------------------------------------------------------

void CharacterMovement::Awake() {
  SetSingleton(this);
  controller = GetBehaviour<stage::CharacterMover>();
  initialLocalPosition = transform().localPosition();
  initialLocalRotation = transform().localEulerAngles();
  initialPosition = transform().position();
  initialRotation = transform().eulerAngles();
}

void CharacterMovement::OnEnable() {
  // Back to the initial pose, with the mover off so it does not slide on the way.
  if (controller) controller->SetEnabled(false);
  transform().SetLocalPosition(initialLocalPosition);
  transform().SetLocalEulerAngles(initialLocalRotation);
  if (controller) controller->SetEnabled(true);
  // The paying loop starts afresh.
  StopRoutine("BuyRoomItem");
  // The earlier routine is stopped first, so enabling the walker again does not leave two loops
  // paying into one pad.
  StartRoutine("BuyRoomItem", BuyRoomItem());
}

void CharacterMovement::Start() {
  flotingJoystick = UIController::instance ? UIController::instance->floatingJoystick : nullptr;
}

void CharacterMovement::OnDestroy() { ClearSingleton(this); }

// While movement is off, Update returns at once: falling speed, blend and inputMagnitude keep
// their last values, and the trigger callbacks go on judging by that old stick length.
void CharacterMovement::ToggleMovement(bool AllowMovement) { allowMovement = AllowMovement; }

void CharacterMovement::ToggleIsHandling(bool IsHandling) { blendStack = IsHandling ? 1.0f : 0.0f; }

// ---- per-frame step -----------------------------------------------------------------------------

void CharacterMovement::Update() {
  if (!allowMovement) return;
  const float dt = time().deltaTime;
  // Grounded or not, as the mover last found.
  groundedPlayer = controller && controller->isGrounded;
  // Gravity, stopped while grounded.
  const float v = playerVelocity.y + gravityValue * dt;
  playerVelocity.y = (v < 0 && groundedPlayer) ? 0.0f : v;
  // The joystick in world axes: up walks along +z, right along +x.
  const stage::Vec2 direction = flotingJoystick ? flotingJoystick->direction() : stage::Vec2(0, 0);
  inputMagnitude = direction.x * direction.x + direction.y * direction.y;
  if (inputMagnitude > kStillThreshold) {
    SetBlend(blendStack + 0.5f);
    desiredMoveDirection = stage::kForward * direction.y + stage::kRight * direction.x;
    transform().SetRotation(stage::LookRotation(desiredMoveDirection, stage::kUp));
    if (controller)
      controller->Move((desiredMoveDirection * movementSpeed * acceleration + playerVelocity) * dt);
  } else {
    SetBlend(blendStack + 0);
    if (controller) controller->Move(playerVelocity * dt);
  }
  // The start panel stays hidden while the walker walks.
  With<UIController>([](UIController& ui) {
    if (ui.mainPanel && ui.mainPanel->activeSelf()) ui.mainPanel->SetActive(false);
  });
}

void CharacterMovement::SetBlend(float value) {
  if (_characterAnimator) _characterAnimator->SetFloat(kBlend, value);
}

// ---- triggers -----------------------------------------------------------------------------------

void CharacterMovement::OnTriggerEnter(stage::Volume& other) {
  const stage::Object& o = other.object();
  if (o.CompareTag("NextLevelTrigger")) Send(&UIController::ExitRoomUIPanel);
  if (o.CompareTag("CashPile"))
    if (auto* pile = On<RoomRewardController>(other)) pile->GiveReward();
}

void CharacterMovement::OnTriggerStay(stage::Volume& other) {
  const stage::Object& o = other.object();
  if (o.CompareTag("RoomItem")) {
    RoomItemController* item = On<RoomItemController>(other);
    // Standing still offers the pad to BuyRoomItem through roomItem; a pad in any status but
    // CanBuy runs its filler instead. Walking clears the pointer, so the stream pauses even inside
    // the volume.
    if (inputMagnitude < kStillThreshold) {
      roomItem = item;
      if (item && item->status != roomItemStatus::CanBuy) item->ActivateFiller();
    } else {
      if (item) item->DeactivateFiller();
      roomItem = nullptr;
    }
  }
  // Unlike a pad, this filler is not stopped by walking inside the volume, only by leaving it.
  if (o.CompareTag("Extra") && inputMagnitude < kStillThreshold)
    if (auto* atm = On<RoomExtraController>(other)) atm->ActivateFiller();
}

// Also arrives when a pad is hidden or switched off under the walker: the fill and the cash
// stream stop as if the walker had walked off.
void CharacterMovement::OnTriggerExit(stage::Volume& other) {
  const stage::Object& o = other.object();
  if (o.CompareTag("ZoomTrigger")) Send(&CameraController::ToggleZoom);
  if (o.CompareTag("RoomItem")) {
    if (auto* item = On<RoomItemController>(other)) item->DeactivateFiller();
    roomItem = nullptr;
    Send(&SoundManager::ResetPitch, kCashDrop);
  }
  if (o.CompareTag("Extra"))
    if (auto* atm = On<RoomExtraController>(other)) atm->DeactivateFiller();
}

// ---- cash stream --------------------------------------------------------------------------------

int CharacterMovement::CashStep(float balance, int requiredMoney) {
  // Both comparisons are strict: a balance of 1500 with 800 to pay gives 100, but with exactly 100
  // to pay gives 10. The steps therefore shrink towards the end, and the last coins go one at a
  // time.
  for (int amount : {100000, 10000, 1000, 100, 10})
    if (balance > static_cast<float>(amount) && requiredMoney > amount) return amount;
  return 1;
}

stage::Routine CharacterMovement::BuyRoomItem() {
  // Runs until the routine is stopped. The pad and the balance are read afresh on each pass, so
  // walking off or spending coins elsewhere takes effect at the next step. The wait for the next
  // frame at the bottom also keeps an idle pass from spinning forever.
  for (;;) {
    // The pad the walker stands on, if any, and the balance.
    RoomItemController* item = roomItem;
    const float balance = GamePreferences::GetGameCoins();
    if (item && item->status == roomItemStatus::CanBuy && balance > 0) {
      // A banknote falls onto the pad: only a picture of the payment.
      stage::Object* note = CreateCash();
      Send(&SoundManager::PlaySound_IncreasePitch, kCashDrop, 0.01f);
      if (note) {
        stage::ScaleTo(note->transform(), 1.0f, 0.25f);
        // The target is read before the payment below, while the pad is still in place. The
        // landing callback owns the note and destroys it, so payment does not wait for the
        // animation.
        stage::Jump(note->transform(), item->transform().position(), 3, 1, 0.5f).OnComplete([note] {
          Send(&GameManager::VibrateMedium);
          stage::Destroy(note);
        });
      }
      // The step is paid; the item may be bought, and its pad hidden, inside this call.
      item->RemoveRequired(CashStep(balance, item->requiredMoney));
      // The next step after a hundredth of a second.
      co_await stage::Seconds(0.01f);
    }
    // Nothing to pay: look again next frame.
    co_await stage::NextFrame();
  }
}

stage::Object* CharacterMovement::CreateCash() {
  // Loaded once: a missing template is reported once and the stream pays without the picture.
  if (!cashLoaded_) {
    // Set before loading, so a failed load is not tried again with each banknote.
    cashLoaded_ = true;
    cash_ = engine().resources().Load(cashTemplate);
    if (!cash_) stage::Debug::Log("The \"Cash\" template is missing; cash steps pay without it");
  }
  if (!cash_) return nullptr;
  stage::Object* note = engine().scene().Instantiate(cash_);
  // Starts four units above the walker, from where the caller's jump carries it to the pad. The
  // caller also has to destroy it.
  note->transform().SetPosition(transform().position() + stage::kUp * 4.0f);
  note->SetActive(true);
  return note;
}

}  // namespace kicks
