// The scripted twins of the outside services: tests choose each outcome (a rewarded
// advertisement that pays, closes, fails or never answers; a review that completes or fails)
// and read back what the game asked for.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "stage/services.h"

namespace stage {

class ScriptedPublisher : public Publisher {
 public:
  /// Silent: it starts and never answers; NeverStarts: the request is taken and nothing follows.
  enum class RewardedOutcome { Reward, Close, Fail, Silent, NeverStarts };
  RewardedOutcome nextRewarded = RewardedOutcome::Reward;  // what a shown rewarded ad does
  bool rewardedReady = true;
  bool interstitialCloses = true;  // false: it opens and never reports closing
  std::map<std::string, std::variant<std::int64_t, double, bool>> remote;

  struct Call {
    std::string what;  // "rewarded", "interstitial", "banner_load", "banner_show", "banner_hide", "consent"
    std::string placement;
  };
  std::vector<Call> calls;
  std::vector<std::pair<std::string, float>> designEvents;
  std::vector<std::string> remoteReads;  // names in the order asked

  void ShowRewardedAd(const std::string& placement) override;
  bool IsRewardedAdReady() override { return rewardedReady; }
  void ShowInterstitial(const std::string& placement) override;
  void LoadBanner(BannerSize size, bool bottom, const Color& background,
                  const std::string& placement) override;
  void ShowBanner(const std::string& placement) override;
  void HideBanner() override;
  void TrackDesignEvent(const std::string& name, float value) override;
  std::int64_t GetRemoteInt(const std::string& name, std::int64_t def) override;
  double GetRemoteDouble(const std::string& name, double def) override;
  bool GetRemoteBool(const std::string& name, bool def) override;
  void ShowConsent() override;
  /// Ends an open interstitial (when `interstitialCloses` was false).
  void CloseInterstitial();
  bool bannerBottom = false;
  Color bannerBackground{1, 1, 1, 1};
  std::string openInterstitial;

 private:
  bool interstitialOpen_ = false;
};

class ScriptedAnalytics : public ProgressionAnalytics {
 public:
  struct Event {
    std::string status;  // "init", "start", "complete", "fail"
    std::string name;
    int score = 0;
  };
  std::vector<Event> events;
  void Initialize() override { events.push_back({"init", "", 0}); }
  void Start(const std::string& name) override { events.push_back({"start", name, 0}); }
  void Complete(const std::string& name, int score) override { events.push_back({"complete", name, score}); }
  void Fail(const std::string& name) override { events.push_back({"fail", name, 0}); }
};

class ScriptedHaptics : public Haptics {
 public:
  std::vector<HapticKind> played;
  void Play(HapticKind kind) override { played.push_back(kind); }
};

class ScriptedReview : public ReviewService {
 public:
  bool requestSucceeds = true;
  bool completeAtOnce = true;  // false: the test completes the futures itself
  int requests = 0, launches = 0;
  Future<ReviewInfo> lastRequest;
  Future<bool> lastLaunch;
  Future<ReviewInfo> RequestReview() override;
  Future<bool> LaunchReview(const ReviewInfo& info) override;
};

}  // namespace stage
