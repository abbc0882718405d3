// The game's one gateway to advertisements. Paces interstitials with a countdown that runs
// once the player has reached a given level, pauses the game while one is open, places the
// banner, and turns the reward of a rewarded advertisement into the one handler that belongs
// to the request's reward id. Kept across scene loads; a second copy made by a reload removes
// itself at once and listens to nothing, so every advertisement event is handled once.
#pragma once

#include <string>

#include "stage/behaviour.h"

namespace kicks {

class PexaAdsManager : public stage::Behaviour {
 public:
  // ---- designer fields ----
  /// Real seconds a requested rewarded advertisement may go without starting (or failing)
  /// before it counts as lost: it then pays nothing and the game carries on. Once it has
  /// started it is the player's to watch for as long as they like: it pays when it is closed.
  float rewardedAnswerTimeout = 60;
  /// Real seconds an interstitial may stay open (or requested and unopened) without reporting
  /// that it closed; after that the game resumes as if it had.
  float interstitialAnswerTimeout = 60;

  // ---- run-time state (carried from one level scene to the next) ----
  static inline PexaAdsManager* Instance = nullptr;
  /// Seconds of scaled time until the next interstitial is allowed.
  float AdsTimer = 50;
  /// Displayed level number from which the countdown runs.
  int AdsAfterLevel = 2;
  /// The interval last loaded into the countdown.
  float AdsTimerSettings = 50;
  bool canShowInterstetial = false;
  /// A rewarded advertisement has been requested or is on screen.
  bool isShowingRV = false;
  /// An interstitial has been requested or is on screen.
  bool isShowingInterstetial = false;
  bool bannerIsBottom = true;

  void Fields(stage::FieldSet& f) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // ---- offered to the game ----
  /// Shows a rewarded advertisement whose reward calls the handler of `GiftID`. No
  /// availability test: callers that care ask IsRewardedAdReady first.
  void ShowRewardedAd(int GiftID, const std::string& placement);
  bool IsRewardedAdReady();
  /// Shows an interstitial when the countdown allows it and no advertisement is up.
  void ShowInterstitialAd(const std::string& placement);
  /// Loads the banner (once per run of the game); it shows when loaded.
  void InitiateBannerAd();
  void ShowBannerAd();
  void HideBannerAd();
  void SuggestRewardedAd(const std::string& suggestedRVName);
  void PauseGame();
  void ResumeGame();
  /// The consent screen opens from the settings panel.
  void ShowGDPR();
  /// Reloads the countdown from the tuning variables; the argument has no effect.
  void ResetTimer(bool isAfterReawrded);

  // ---- SDK events ----
  void OnRewardedVideoAdRewardedEvent(const std::string& placement);
  void OnRewardedVideoAdShowFailedEvent(const std::string& placement);
  void OnRewardedVideoAdCloseEvent(const std::string& placement);
  void OnRewardedVideoAdStartedEvent(const std::string& placement);
  void OnInterstitialAdOpenEvent(const std::string& placement);
  void OnInterstitialAdClosedEvent(const std::string& placement);
  void OnBannerAdLoadedEvent(const std::string& placement);

 private:
  /// Calls the handler of `id`; ids without one call nothing.
  void DispatchReward(int id);
  /// The handlers that belong to the showroom and the collection.
  void DispatchMetaReward(int id);
  /// The request of `id` ended without paying (closed early, failed, or never answered).
  void DispatchNotRewarded(int id);
  /// Ends the latest rewarded request without a reward.
  void EndRewardedWithoutReward();
  void EndInterstitial();
  void Connect();
  void Disconnect();

  int currentGiftID = 0;
  bool duplicate_ = false;
  bool connected_ = false;
  bool bannerInitiated_ = false;
  /// The latest rewarded request has not been answered yet: its reward pays, once.
  bool rewardOpen_ = false;
  /// An advertisement has started and not yet ended.
  bool rewardedOnScreen_ = false;
  /// Real seconds since the latest rewarded request that has not started, and since the latest
  /// interstitial event that is still unanswered.
  float rewardedSilence_ = 0;
  float interstitialSilence_ = 0;
  int rewardedSlots_[4] = {0, 0, 0, 0};
  int interstitialSlots_[2] = {0, 0};
  int bannerSlot_ = 0;
};

}  // namespace kicks
