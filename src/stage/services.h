// Outside services: the publisher SDK (advertisements, design events, remote variables,
// consent), progression analytics, haptics, the review service and resources by name. Each
// has a desktop implementation and a scripted one for tests. Events arrive on the main thread,
// during Engine::Step.
#pragma once

#include <cstdint>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "stage/behaviour.h"
#include "stage/fields.h"
#include "stage/math.h"
#include "stage/routine.h"
#include "stage/signal.h"

namespace stage {

class Engine;
class Button;
class Text;

class Service {
 public:
  virtual ~Service() = default;
  /// Called once the engine exists.
  virtual void Attach(Engine&) {}
  /// Called once a frame with real seconds (after input, before the fixed steps).
  virtual void Tick(float /*realDt*/) {}
};

enum class BannerSize { Banner, Large, Leaderboard };

class Publisher : public Service {
 public:
  // Rewarded advertisements. Each event carries the placement.
  virtual void ShowRewardedAd(const std::string& placement) = 0;
  virtual bool IsRewardedAdReady() = 0;
  Signal<void(const std::string&)> onRewardedStarted, onRewardedRewarded, onRewardedClosed,
      onRewardedShowFailed;
  // Interstitials.
  virtual void ShowInterstitial(const std::string& placement) = 0;
  Signal<void(const std::string&)> onInterstitialOpened, onInterstitialClosed;
  // Banner.
  virtual void LoadBanner(BannerSize size, bool bottom, const Color& background,
                          const std::string& placement) = 0;
  virtual void ShowBanner(const std::string& placement) = 0;
  virtual void HideBanner() = 0;
  Signal<void(const std::string&)> onBannerLoaded;
  // Design events.
  virtual void TrackDesignEvent(const std::string& name, float value) = 0;
  // Remote variables: the remote value when the configuration has one of that type, else `def`.
  virtual std::int64_t GetRemoteInt(const std::string& name, std::int64_t def) = 0;
  virtual double GetRemoteDouble(const std::string& name, double def) = 0;
  virtual bool GetRemoteBool(const std::string& name, bool def) = 0;
  virtual void ShowConsent() = 0;
};

class ProgressionAnalytics : public Service {
 public:
  virtual void Initialize() = 0;
  virtual void Start(const std::string& name) = 0;
  virtual void Complete(const std::string& name, int score) = 0;
  virtual void Fail(const std::string& name) = 0;
};

enum class HapticKind { Light, Medium, Heavy, Success, Warning, Failure };

class Haptics : public Service {
 public:
  virtual void Play(HapticKind kind) = 0;
};

struct ReviewInfo {
  int token = 0;
};

class ReviewService : public Service {
 public:
  /// Completes with a request result, or fails.
  virtual Future<ReviewInfo> RequestReview() = 0;
  /// Completes when the flow is over (its outcome is not reported).
  virtual Future<bool> LaunchReview(const ReviewInfo& info) = 0;
};

/// Templates by name from assets/resources/NAME.json. Names are letters, digits, '_' and '-'
/// only; anything else is refused before a path is built.
class Resources {
 public:
  explicit Resources(Engine& engine) : engine_(engine) {}
  Template Load(const std::string& name);
  static bool IsValidName(const std::string& name);

 private:
  Engine& engine_;
};

// ---------------------------------------------------------------------------------------------
// Scripted twins: tests choose each outcome.

class ScriptedPublisher : public Publisher {
 public:
  enum class RewardedOutcome { Reward, Close, Fail, Silent };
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

// ---------------------------------------------------------------------------------------------
// Desktop implementations.

/// Appends analytics events, one JSON object a line, to a file (analytics.jsonl).
class AnalyticsFile {
 public:
  explicit AnalyticsFile(const std::string& path);
  void Design(const std::string& name, float value);
  void Progression(const std::string& status, const std::string& name, std::optional<int> score);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::ofstream out_;
};

/// Draws its own overlay in the interface: a full-screen advertisement card with a countdown
/// (watching to the end rewards, the close button ends it early with no reward), an
/// interstitial card that closes, a banner strip, the consent card. Remote variables come from
/// remote.json in the data directory and from --remote NAME=VALUE (which wins).
class DesktopPublisher : public Publisher {
 public:
  DesktopPublisher(std::shared_ptr<AnalyticsFile> analytics, std::string dataDir);
  bool adsAvailable = true;       // --no-ads: IsRewardedAdReady is false and shows fail
  float rewardedSeconds = 5;      // countdown of a rewarded card
  float interstitialSeconds = 3;  // after this its close button appears
  /// Adds a remote override "NAME=VALUE"; false (with `error`) when malformed.
  bool AddRemoteOverride(const std::string& assignment, std::string* error);

  void Attach(Engine& engine) override;
  void Tick(float realDt) override;
  void ShowRewardedAd(const std::string& placement) override;
  bool IsRewardedAdReady() override;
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

  // What is on screen, for the bot and tests.
  enum class Card { None, Rewarded, Interstitial, Consent };
  Card card() const { return card_; }
  float cardRemaining() const { return remaining_; }
  /// Presses the card's close button (a rewarded card closed early pays nothing).
  void PressClose();
  bool bannerVisible() const { return bannerVisible_; }
  bool bannerBottom() const { return bannerBottom_; }

 private:
  void BuildOverlay();
  void OpenCard(Card c, const std::string& placement);
  void EndCard(bool rewarded);
  void LoadRemoteFile();
  void ShowCardText();
  using RemoteValue = std::variant<std::int64_t, double, bool>;
  template <class T>
  T GetRemote(const std::string& name, T def);

  std::shared_ptr<AnalyticsFile> analytics_;
  std::string dataDir_;
  Engine* engine_ = nullptr;
  std::map<std::string, std::variant<std::int64_t, double, bool>> remote_;
  std::map<std::string, RemoteValue> overrides_;
  std::map<std::string, bool> reported_;  // names whose wrong type was already logged
  bool remoteLoaded_ = false;
  Card card_ = Card::None;
  std::string placement_;
  float remaining_ = 0;
  bool watchedToEnd_ = false;
  bool bannerLoaded_ = false, bannerVisible_ = false, bannerBottom_ = false;
  bool bannerPending_ = false;
  std::string bannerPlacement_;
  float bannerHeight_ = 150;
  Color bannerColor_{0, 0, 0, 0};
  Object* overlay_ = nullptr;
  // Parts of the overlay (valid while overlay_ is).
  Object* cardObject_ = nullptr;
  Object* bannerObject_ = nullptr;
  Object* closeObject_ = nullptr;
  Text* titleText_ = nullptr;
  Text* placementText_ = nullptr;
  Text* countdownText_ = nullptr;
  Text* closeText_ = nullptr;
};

class DesktopAnalytics : public ProgressionAnalytics {
 public:
  explicit DesktopAnalytics(std::shared_ptr<AnalyticsFile> file) : file_(std::move(file)) {}
  void Initialize() override {}
  void Start(const std::string& name) override;
  void Complete(const std::string& name, int score) override;
  void Fail(const std::string& name) override;

 private:
  std::shared_ptr<AnalyticsFile> file_;
};

/// A small nudge of the main camera, stronger for heavier kinds.
class DesktopHaptics : public Haptics {
 public:
  void Attach(Engine& engine) override { engine_ = &engine; }
  void Play(HapticKind kind) override;

 private:
  Engine* engine_ = nullptr;
};

/// A small rating card in the interface.
class DesktopReview : public ReviewService {
 public:
  void Attach(Engine& engine) override { engine_ = &engine; }
  Future<ReviewInfo> RequestReview() override;
  Future<bool> LaunchReview(const ReviewInfo& info) override;

 private:
  Engine* engine_ = nullptr;
  Future<bool> open_;
  Object* card_ = nullptr;
  int nextToken_ = 1;
  void Answer(int stars);
};

}  // namespace stage
