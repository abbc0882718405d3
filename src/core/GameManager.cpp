#include "core/GameManager.h"

#include "core/GamePreferences.h"
#include "core/Instance.h"
#include "stage/debug.h"
#include "stage/engine.h"
#include "stage/fields.h"

namespace kicks {

void GameManager::Fields(stage::FieldSet& f) { f("vibrationDelay", vibrationDelay); }

void GameManager::Awake() {
  SetSingleton(this);
  time().targetFrameRate = 60;
  engine().input().multiTouchEnabled = false;
  // Before anything of this scene reads the balance.
  GamePreferences::FixGameCoinSystem();
}

void GameManager::OnDestroy() { ClearSingleton(this); }

// ---- level flow ----

void GameManager::NextLevel(float Delay) {
  GamePreferences::SetLevel(GamePreferences::GetLevel() + 1);
  StartRoutine("RestartGame", RestartGame(Delay));
}

void GameManager::RestartLevel(float Delay) { StartRoutine("RestartGame", RestartGame(Delay)); }

stage::Routine GameManager::RestartGame(float Delay) {
  co_await stage::Seconds(Delay);
  // A scene built in code (tests, tools) has no name; the game's one scene is "level".
  const std::string& active = engine().sceneName();
  engine().LoadScene(active.empty() ? std::string("level") : active);
}

// ---- slow motion ----

void GameManager::PlaySlowMotion(float SlowDuration, float SlowValue) {
  StartRoutine("SlowMotion", SlowMotion(SlowDuration, SlowValue));
}

stage::Routine GameManager::SlowMotion(float SlowTime, float SlowValue) {
  time().timeScale = 1;
  time().timeScale = SlowValue;
  time().fixedDeltaTime = time().timeScale * 0.005f;
  stage::Debug::Log("Slow Start");
  co_await stage::RealSeconds(SlowTime);
  stage::Debug::Log("Slow End");
  time().timeScale = 1;
  time().fixedDeltaTime = 0.02f;
}

// ---- haptics ----

void GameManager::VibrateLight() { Vibrate(stage::HapticKind::Light); }
void GameManager::VibrateMedium() { Vibrate(stage::HapticKind::Medium); }
void GameManager::VibrateHeavy() { Vibrate(stage::HapticKind::Heavy); }
void GameManager::VibrateFailure() { Vibrate(stage::HapticKind::Failure); }
void GameManager::VibrateSucess() { Vibrate(stage::HapticKind::Success); }
void GameManager::VibrateWarning() { Vibrate(stage::HapticKind::Warning); }

// At most one pulse per window; requests inside a window are dropped, not queued. A request
// while vibration is switched off still opens a window (and plays nothing), so switching
// vibration on inside that window gives no pulse until the window ends.
void GameManager::Vibrate(stage::HapticKind kind) {
  if (!vibrationOn) {
    vibrationOn = true;
    if (GamePreferences::IsVibrationOn()) engine().haptics().Play(kind);
  }
  CallInvoke();
}

void GameManager::CallInvoke() {
  if (!IsInvoking("AllowVibration")) Invoke("AllowVibration", vibrationDelay, [this] { AllowVibration(); });
}

void GameManager::AllowVibration() { vibrationOn = false; }

}  // namespace kicks
