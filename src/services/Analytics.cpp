#include "services/Analytics.h"

#include "core/Instance.h"
#include "stage/engine.h"
#include "stage/services.h"

namespace kicks {

namespace {
std::string LevelName(int gameLevel) { return "Level" + std::to_string(gameLevel); }
}  // namespace

void Analytics::Awake() {
  if (instance && instance != this) {
    duplicate_ = true;
    stage::Destroy(&object());
    return;
  }
  SetSingleton(this);
  engine().KeepAcrossLoads(&object());
}

void Analytics::Start() {
  // Once per run of the game: the kept instance starts only once, and a copy made by a reload
  // is on its way out.
  if (duplicate_) return;
  engine().analytics().Initialize();
}

void Analytics::OnDestroy() { ClearSingleton(this); }

// ---- progression ----

void Analytics::GameStartLevel(int gameLevel) { engine().analytics().Start(LevelName(gameLevel)); }

void Analytics::GameEndLevel(int gameLevel, int score) {
  engine().analytics().Complete(LevelName(gameLevel), score);
}

void Analytics::GameRetryLevel(int gameLevel) { engine().analytics().Fail(LevelName(gameLevel)); }

// ---- design events ----

void Analytics::TrackEvent(const std::string& eventName) { TrackEvent(eventName, 0); }

void Analytics::TrackEvent(const std::string& eventName, float Number) {
  engine().publisher().TrackDesignEvent(eventName, Number);
}

void Analytics::TrackSuggestedAd(const std::string& PlacementId) {
  TrackEvent("Rewarded:" + PlacementId + ":Suggested");
}

void Analytics::TrackAdTaken(const std::string& PlacementId) {
  TrackEvent("Rewarded:" + PlacementId + ":Taken");
}

void Analytics::TrackAdClosed(const std::string& PlacementId) {
  TrackEvent("Rewarded:" + PlacementId + ":Closed");
}

}  // namespace kicks
