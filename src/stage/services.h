// Outside services: the interfaces of the publisher SDK (advertisements, design events, remote
// variables, consent), progression analytics, haptics and the review service, and resources by
// name. Each has a scripted twin for tests (services_scripted.h) and a desktop implementation
// (services_desktop.h). Events arrive on the main thread, during Engine::Step.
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

}  // namespace stage
