// The one camera rig. It follows a target (the runner, the walker in the showroom, the scroll
// node of the collection) with per-step smoothing on a chosen set of axes; the zoom camera
// hangs below one of several anchors, and every view change re-parents it under another anchor
// and snaps it there or moves it there in 0.25 s.
#pragma once

#include "stage/behaviour.h"
#include "stage/math.h"
#include "stage/routine.h"

namespace kicks {

enum class CameraFollowType : int { FixedUpdate = 0, Update = 1, LateUpdate = 2 };
enum class CameraAxisFollow : int { X = 0, Y = 1, Z = 2, XY = 3, XZ = 4, YZ = 5, XYZ = 6 };

class CameraController : public stage::Behaviour {
 public:
  // ---- designer fields ----
  // The scene sets the tick, axes, smoothing and zoom step; the class keeps them at zero so a
  // rig that forgets one stands still instead of moving by some invented amount.
  CameraFollowType Type = CameraFollowType::FixedUpdate;
  stage::Object* targetObject = nullptr;
  CameraAxisFollow axis = CameraAxisFollow::X;
  bool rotateWithTargetOnY = false;
  bool lookAt = false;
  float smoothSpeed = 0;  // per follow step, not per second
  stage::Object* zoom_Camera = nullptr;
  float zoom_Value = 0;  // along the zoom camera's local z
  float zoom_Time = 0;   // seconds
  float shakeDuration = 0.2f;
  float shakeAmount = 0.7f;
  float decreaseFactor = 1;
  stage::Object* gameStartTrans = nullptr;
  stage::Object* inGamePanelTransform = nullptr;
  stage::Object* openBoxCam = nullptr;
  stage::Object* characterEndGame = nullptr;
  stage::Object* endGameCam = nullptr;
  stage::Object* collectionCam = nullptr;
  stage::Object* collectionFollow = nullptr;
  bool allowFollow = false;

  // ---- run-time state ----
  static inline CameraController* instance = nullptr;
  stage::Vec3 desiredPosition{0, 0, 0};
  stage::Vec3 smoothedPosition{0, 0, 0};
  stage::Vec3 FinalePosition{0, 0, 0};
  stage::Object* target = nullptr;
  stage::Vec3 offset{0, 0, 0};
  float offsetYRotation = 0;
  stage::Vec3 originalPos{0, 0, 0};
  int zoomFactor = 1;
  stage::Vec3 actualZoomLocation{0, 0, 0};
  /// The zoom camera's local position before any zoom step.
  stage::Vec3 restZoomLocation{0, 0, 0};

  void Fields(stage::FieldSet& f) override;
  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

  void SetNewTarget(stage::Object* NewTarget);
  void ToggleFollow(bool Follow) { allowFollow = Follow; }
  void Shake();
  void ZoomOut();
  void ZoomIn();
  void ToggleZoom();
  /// Stops a running zoom step and forgets the zoom, so the next view starts unzoomed.
  void ResetZoom();
  void MoveToIngame();
  void MoveCameraToStart();
  void MoveToBox();
  void CenterCameraOnTarget();
  void MoveToEndGame();
  void MoveToCollection();

 private:
  void Follow();
  /// Re-parents the zoom camera under `anchor`, keeping its world pose; then snaps or moves it.
  void AttachZoomCamera(stage::Object* anchor, bool move);
  stage::Routine ShakeRoutine();
};

}  // namespace kicks
