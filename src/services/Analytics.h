// The game's one analytics facade: progression events (a level started, completed, failed) to
// the progression service and design events (a name and a number) to the publisher SDK.
// Event names leave the device; analysts rely on them exactly as built here.
// Kept across scene loads; a second copy made by a reload removes itself at once.
#pragma once

#include <string>

#include "stage/behaviour.h"

namespace kicks {

class Analytics : public stage::Behaviour {
 public:
  static inline Analytics* instance = nullptr;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  /// Progression start "Level<gameLevel>".
  void GameStartLevel(int gameLevel);
  /// Progression complete "Level<gameLevel>" with `score`.
  void GameEndLevel(int gameLevel, int score);
  /// Progression fail "Level<gameLevel>".
  void GameRetryLevel(int gameLevel);
  void TrackEvent(const std::string& eventName);
  void TrackEvent(const std::string& eventName, float Number);
  /// "Rewarded:<PlacementId>:Suggested"
  void TrackSuggestedAd(const std::string& PlacementId);
  /// "Rewarded:<PlacementId>:Taken"
  void TrackAdTaken(const std::string& PlacementId);
  /// "Rewarded:<PlacementId>:Closed"
  void TrackAdClosed(const std::string& PlacementId);

 private:
  bool duplicate_ = false;
};

}  // namespace kicks
