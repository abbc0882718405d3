// The level scene's flow singleton: engine settings at scene start, the run-in-progress flag,
// advancing or repeating the level by reloading the scene, slow motion, and the only path to
// haptics, throttled so that a burst of collisions gives one pulse.
#pragma once

#include "stage/behaviour.h"
#include "stage/services.h"

namespace kicks {

class GameManager : public stage::Behaviour {
 public:
  // ---- designer fields ----
  /// Seconds of the haptic throttle window.
  float vibrationDelay = 0.2f;

  // ---- run-time state ----
  static inline GameManager* instance = nullptr;
  /// True while a run is in progress.
  bool isGameOn = false;

  void Fields(stage::FieldSet& f) override;
  void Awake() override;
  void OnDestroy() override;

  /// Stores level index + 1 at once (so quitting during the delay still advances), then
  /// reloads the scene after `Delay` seconds of game time.
  void NextLevel(float Delay);
  /// Reloads the scene after `Delay` seconds of game time; the level index is unchanged.
  void RestartLevel(float Delay);
  void PlaySlowMotion(float SlowDuration, float SlowValue);

  void VibrateLight();
  void VibrateMedium();
  void VibrateHeavy();
  void VibrateFailure();
  void VibrateSucess();
  void VibrateWarning();

 private:
  stage::Routine RestartGame(float Delay);
  stage::Routine SlowMotion(float SlowTime, float SlowValue);
  void Vibrate(stage::HapticKind kind);
  void CallInvoke();
  void AllowVibration();

  /// Throttle latch: a pulse has played and its window has not ended yet.
  bool vibrationOn = false;
};

}  // namespace kicks
