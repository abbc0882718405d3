// The scripted service twins used by tests.
#include "stage/services_scripted.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "stage/debug.h"

namespace stage {

// ---------------------------------------------------------------------------------------------
// ScriptedPublisher

void ScriptedPublisher::ShowRewardedAd(const std::string& placement) {
  // Recorded before the outcome is chosen, so failed and never-started attempts count as calls
  // too.
  calls.push_back({"rewarded", placement});
  // An advertisement that fails to show never started.
  if (nextRewarded == RewardedOutcome::Fail) {
    onRewardedShowFailed.Emit(placement);
    return;
  }
  // This outcome emits nothing at all: the caller hears neither a start nor a failure.
  if (nextRewarded == RewardedOutcome::NeverStarts) return;
  onRewardedStarted.Emit(placement);
  switch (nextRewarded) {
    case RewardedOutcome::Reward:
      // The reward goes out before the close, so a listener that settles the result on close
      // already knows about it.
      onRewardedRewarded.Emit(placement);
      onRewardedClosed.Emit(placement);
      break;
    case RewardedOutcome::Close:
      onRewardedClosed.Emit(placement);
      break;
    // Silent stops after the started event, with no reward and no close. Fail and NeverStarts have
    // already returned above.
    case RewardedOutcome::Fail:
    case RewardedOutcome::Silent:
    case RewardedOutcome::NeverStarts:
      break;
  }
}

void ScriptedPublisher::ShowInterstitial(const std::string& placement) {
  calls.push_back({"interstitial", placement});
  onInterstitialOpened.Emit(placement);
  if (interstitialCloses) {
    onInterstitialClosed.Emit(placement);
  } else {
    interstitialOpen_ = true;
    openInterstitial = placement;
  }
}

// Does nothing unless ShowInterstitial left a card open, so a second call emits no second close.
void ScriptedPublisher::CloseInterstitial() {
  if (!interstitialOpen_) return;
  interstitialOpen_ = false;
  // The state is reset before the event goes out, so a handler that opens another interstitial
  // does not have its new placement cleared here.
  std::string placement = std::move(openInterstitial);
  openInterstitial.clear();
  onInterstitialClosed.Emit(placement);
}

void ScriptedPublisher::LoadBanner(BannerSize, bool bottom, const Color& background,
                                   const std::string& placement) {
  calls.push_back({"banner_load", placement});
  bannerBottom = bottom;
  bannerBackground = background;
  onBannerLoaded.Emit(placement);
}

void ScriptedPublisher::ShowBanner(const std::string& placement) {
  calls.push_back({"banner_show", placement});
}
void ScriptedPublisher::HideBanner() { calls.push_back({"banner_hide", ""}); }
void ScriptedPublisher::ShowConsent() { calls.push_back({"consent", ""}); }

void ScriptedPublisher::TrackDesignEvent(const std::string& name, float value) {
  designEvents.emplace_back(name, value);
}

namespace {

// The stored type must match T exactly, as std::get_if does not convert: an integer 3 read as a
// double gives `def`, just as a missing name does.
template <class T>
T Lookup(const std::map<std::string, std::variant<std::int64_t, double, bool>>& remote,
         const std::string& name, T def) {
  auto it = remote.find(name);
  if (it == remote.end()) return def;
  const T* v = std::get_if<T>(&it->second);
  return v ? *v : def;
}

}  // namespace

std::int64_t ScriptedPublisher::GetRemoteInt(const std::string& name, std::int64_t def) {
  // Noted even when the name is missing and `def` is returned.
  remoteReads.push_back(name);
  return Lookup<std::int64_t>(remote, name, def);
}

double ScriptedPublisher::GetRemoteDouble(const std::string& name, double def) {
  remoteReads.push_back(name);
  return Lookup<double>(remote, name, def);
}

bool ScriptedPublisher::GetRemoteBool(const std::string& name, bool def) {
  remoteReads.push_back(name);
  return Lookup<bool>(remote, name, def);
}

// ---------------------------------------------------------------------------------------------
// ScriptedReview

Future<ReviewInfo> ScriptedReview::RequestReview() {
  ++requests;
  // Each request starts from a new future, so an earlier result cannot carry over. Without
  // completeAtOnce it stays pending in lastRequest.
  lastRequest = Future<ReviewInfo>();
  if (completeAtOnce) {
    if (requestSucceeds)
      lastRequest.Complete(ReviewInfo{requests});
    else
      lastRequest.Fail();
  }
  return lastRequest;
}

Future<bool> ScriptedReview::LaunchReview(const ReviewInfo&) {
  ++launches;
  lastLaunch = Future<bool>();
  // Completes with true whatever requestSucceeds says; that flag affects RequestReview alone.
  if (completeAtOnce) lastLaunch.Complete(true);
  return lastLaunch;
}

}  // namespace stage
