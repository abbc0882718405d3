/*
 * Keeps the camera rig at a stored offset from its current target and switches it between the
 * game's views. SetNewTarget measures that offset from where the rig stands at the moment of the
 * call, and Follow, run from the tick that Type selects, eases the rig toward target plus offset.
 * View changes that pick a new target therefore place the rig first, set the target next and leave
 * allowFollow on. Zooming works apart from this, on the zoom camera's local z, with
 * actualZoomLocation recording where the last step ends.
 */
#include "runner/CameraController.h"

#include "core/Instance.h"

#include <algorithm>

#include "core/GamePreferences.h"
#include "economy/UIController.h"
#include "meta/CharacterMovement.h"
#include "meta/CollectionController.h"
#include "meta/RoomController.h"
#include "runner/PlayerController.h"
#include "stage/debug.h"
#include "stage/engine.h"
#include "stage/fields.h"
#include "stage/tween.h"

namespace kicks {

void CameraController::Fields(stage::FieldSet& f) {
  f("Type", Type);
  f("targetObject", targetObject);
  f("axis", axis);
  f("rotateWithTargetOnY", rotateWithTargetOnY);
  f("lookAt", lookAt);
  f("smoothSpeed", smoothSpeed);
  f("zoom_Camera", zoom_Camera);
  f("zoom_Value", zoom_Value);
  f("zoom_Time", zoom_Time);
  f("shakeDuration", shakeDuration);
  f("shakeAmount", shakeAmount);
  f("decreaseFactor", decreaseFactor);
  f("gameStartTrans", gameStartTrans);
  f("inGamePanelTransform", inGamePanelTransform);
  f("openBoxCam", openBoxCam);
  f("characterEndGame", characterEndGame);
  f("endGameCam", endGameCam);
  f("collectionCam", collectionCam);
  f("collectionFollow", collectionFollow);
  f("allowFollow", allowFollow);
}

void CameraController::Awake() { SetSingleton(this); }

void CameraController::OnDestroy() { ClearSingleton(this); }

void CameraController::Start() {
  if (targetObject) {
    // With the rig put on the target before SetNewTarget measures, the offset starts at zero and
    // the rig rides on targetObject itself.
    transform().SetPosition(targetObject->transform().position());
    SetNewTarget(targetObject);
    allowFollow = true;
  }
  if (zoom_Camera) actualZoomLocation = zoom_Camera->transform().localPosition();
  restZoomLocation = actualZoomLocation;
}

// Freezes the present gap as the offset, so the rig must already stand where the view wants it.
// With rotateWithTargetOnY the gap is kept in the target's local space and turns with it;
// otherwise it is a world-space difference. A null target keeps the old offset and leaves Follow
// idle.
void CameraController::SetNewTarget(stage::Object* NewTarget) {
  target = NewTarget;
  if (!target) return;
  auto& t = target->transform();
  if (rotateWithTargetOnY)
    offset = t.InverseTransformPoint(transform().position());
  else
    offset = transform().position() - t.position();
  offsetYRotation = transform().eulerAngles().y - t.eulerAngles().y;
}

// ---- following ------------------------------------------------------------------------------

void CameraController::FixedUpdate() {
  // Type matches one of the three ticks, so the per-step smoothing is not applied several times in
  // a frame by different ticks.
  if (Type == CameraFollowType::FixedUpdate) Follow();
}
void CameraController::Update() {
  if (Type == CameraFollowType::Update) Follow();
}
void CameraController::LateUpdate() {
  if (Type == CameraFollowType::LateUpdate) Follow();
}

void CameraController::Follow() {
  if (!allowFollow || !target) return;
  auto& rig = transform();
  auto& t = target->transform();
  if (rotateWithTargetOnY) {
    stage::Vec3 e = rig.eulerAngles();
    // Yaw is set at once, unsmoothed and whatever axis says; the rig's own x and z angles are
    // kept.
    rig.SetEulerAngles({e.x, offsetYRotation + t.eulerAngles().y, e.z});
    desiredPosition = t.TransformPoint(offset);
  } else {
    desiredPosition = t.position() + offset;
  }
  const stage::Vec3 current = rig.position();
  // The clamp keeps a step from overshooting. With smoothSpeed 0.1 and a gap of 10 the rig moves
  // 1, then 0.9, so a faster tick closes the gap sooner.
  smoothedPosition = glm::mix(current, desiredPosition, std::clamp(smoothSpeed, 0.0f, 1.0f));

  const bool fx = axis == CameraAxisFollow::X || axis == CameraAxisFollow::XY ||
                  axis == CameraAxisFollow::XZ || axis == CameraAxisFollow::XYZ;
  const bool fy = axis == CameraAxisFollow::Y || axis == CameraAxisFollow::XY ||
                  axis == CameraAxisFollow::YZ || axis == CameraAxisFollow::XYZ;
  const bool fz = axis == CameraAxisFollow::Z || axis == CameraAxisFollow::XZ ||
                  axis == CameraAxisFollow::YZ || axis == CameraAxisFollow::XYZ;
  // An axis that is not followed keeps the rig's current coordinate, so a value placed there by a
  // view change survives.
  FinalePosition = {fx ? smoothedPosition.x : current.x, fy ? smoothedPosition.y : current.y,
                    fz ? smoothedPosition.z : current.z};
  rig.SetPosition(FinalePosition);
  if (lookAt) {
    const stage::Vec3 p = rig.position();
    rig.LookAt(glm::mix(p, t.position(), 0.01f));
  }
}

// ---- zoom and shake ---------------------------------------------------------------------------

// The counter and the log line move even without a zoom camera, so toggling stays in step.
void CameraController::ZoomOut() {
  zoomFactor += 1;
  stage::Debug::Log("ZoomOut");
  if (!zoom_Camera) return;
  // The end is worked out before actualZoomLocation is overwritten. From a camera resting at z -10
  // with zoom_Value 5, the step ends at -15 and -15 is recorded, so a later ZoomIn returns to -10.
  stage::LocalMoveAxis(zoom_Camera->transform(), 2, actualZoomLocation.z - zoom_Value, zoom_Time)
      .SetEase(stage::Ease::OutQuart);
  actualZoomLocation = zoom_Camera->transform().localPosition();
  actualZoomLocation.z -= zoom_Value;
}

void CameraController::ZoomIn() {
  stage::Debug::Log("ZoomIn");
  zoomFactor -= 1;
  if (!zoom_Camera) return;
  stage::LocalMoveAxis(zoom_Camera->transform(), 2, actualZoomLocation.z + zoom_Value, zoom_Time)
      .SetEase(stage::Ease::OutQuart);
  actualZoomLocation = zoom_Camera->transform().localPosition();
  actualZoomLocation.z += zoom_Value;
}

// Resets the bookkeeping without moving the camera; the next AttachZoomCamera places it. A
// zoomFactor of 1 is also the initial state, from which ToggleZoom zooms in.
void CameraController::ResetZoom() {
  if (zoom_Camera) stage::Kill(zoom_Camera, false);
  zoomFactor = 1;
  actualZoomLocation = restZoomLocation;
}

// From the initial 1, ZoomIn leads to 0 and ZoomOut back to 1, so plain toggles alternate.
void CameraController::ToggleZoom() {
  if (zoomFactor != 0)
    ZoomIn();
  else
    ZoomOut();
}

void CameraController::Shake() {
  if (Type == CameraFollowType::LateUpdate) allowFollow = false;
  originalPos = transform().position();
  StartRoutine("Shake", ShakeRoutine());
}

stage::Routine CameraController::ShakeRoutine() {
  float remaining = shakeDuration;
  while (remaining > 0) {
    // Each offset starts from originalPos, not from the last shaken position, so the rig does not
    // wander off. A decreaseFactor of 2 cuts a shakeDuration of 0.2 to 0.1 s; it must be above
    // zero for the loop to end.
    transform().SetLocalPosition(originalPos + engine().random().insideUnitSphere() * shakeAmount);
    remaining -= time().deltaTime * decreaseFactor;
    co_await stage::NextFrame();
  }
}

// ---- view changes -----------------------------------------------------------------------------

void CameraController::AttachZoomCamera(stage::Object* anchor, bool move) {
  if (!zoom_Camera || !anchor) return;
  auto& cam = zoom_Camera->transform();
  cam.SetParent(&anchor->transform(), true);
  if (move) {
    // Local zero is the anchor's own pose. As the world pose was kept on re-parenting, the move
    // starts from what the player currently sees.
    stage::LocalMoveTo(cam, {0, 0, 0}, 0.25f).SetEase(stage::Ease::Linear);
    stage::LocalRotateTo(cam, {0, 0, 0}, 0.25f).SetEase(stage::Ease::Linear);
  } else {
    cam.SetLocalPosition({0, 0, 0});
    cam.SetLocalEulerAngles({0, 0, 0});
  }
}

void CameraController::MoveToIngame() {
  AttachZoomCamera(inGamePanelTransform, true);
  axis = CameraAxisFollow::XZ;
}

void CameraController::MoveToBox() { AttachZoomCamera(openBoxCam, true); }

void CameraController::CenterCameraOnTarget() {
  if (!targetObject) return;
  const stage::Vec3 p = targetObject->transform().position();
  stage::MoveTo(transform(), {0, p.y, p.z}, 0.25f).SetEase(stage::Ease::Linear);
}

void CameraController::MoveCameraToStart() {
  allowFollow = false;
  transform().SetPosition({0, 0, 0});
  transform().SetEulerAngles({0, 0, 0});
  // The walker wakes with the scene, but a scene without a showroom has none.
  With<CharacterMovement>([](CharacterMovement& walker) { walker.allowMovement = false; });
  AttachZoomCamera(gameStartTrans, false);
  // The offset is measured only now, with the rig at the origin: a target at z 2 gives an offset
  // of -2 on z when rotateWithTargetOnY is off.
  SetNewTarget(targetObject);
  allowFollow = true;
  With<PlayerController>([](PlayerController& player) { player.isShowRoom = false; });
  With<UIController>([](UIController& ui) {
    if (ui.mainPanel) ui.mainPanel->SetActive(true);
  });
}

void CameraController::MoveToEndGame() {
  With<UIController>([](UIController& ui) {
    if (ui.mainPanel) ui.mainPanel->SetActive(false);
  });
  AttachZoomCamera(endGameCam, false);
  allowFollow = false;
  CharacterMovement* walker = CharacterMovement::instance;
  if (walker) {
    // The walker's initial pose must be in place before SetNewTarget below; without a walker the
    // offset is measured from wherever the rig stands.
    transform().SetPosition(walker->initialPosition);
    transform().SetEulerAngles(walker->initialRotation);
  }
  SetNewTarget(characterEndGame);
  allowFollow = true;
  Send(&UIController::RoomUIPanel);
  if (walker) walker->allowMovement = true;
  Send(&RoomController::LoadAllWatchesInShowRoom);
  // Only 1 is advanced to 2; other values are left as they are.
  if (GamePreferences::GetIfIsForceMeta() == 1) GamePreferences::SetForceMeta(2);
  axis = CameraAxisFollow::XZ;
}

void CameraController::MoveToCollection() {
  auto* player = PlayerController::instance;
  if (player) player->GoToMyCollection();
  With<UIController>([](UIController& ui) {
    if (ui.mainPanel) ui.mainPanel->SetActive(false);
  });
  AttachZoomCamera(collectionCam, false);
  allowFollow = false;
  if (player && player->collection) {
    transform().SetPosition(player->collection->transform().position());
    transform().SetEulerAngles(player->collection->transform().eulerAngles());
  }
  // Measured once the rig stands at the player's collection object; with axis Y, only vertical
  // movement of the scroll node carries the rig.
  SetNewTarget(collectionFollow);
  Send(&CollectionController::LoadShoesInCollection);
  allowFollow = true;
  if (GamePreferences::GetIfIsForceMeta() == 1) GamePreferences::SetForceMeta(2);
  axis = CameraAxisFollow::Y;
}

}  // namespace kicks
