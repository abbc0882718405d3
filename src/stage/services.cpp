// The scripted service twins used by tests, and the analytics file of the desktop.
#include "stage/services.h"

#include <cmath>
#include <filesystem>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "stage/debug.h"

namespace stage {

// ---------------------------------------------------------------------------------------------
// ScriptedPublisher

void ScriptedPublisher::ShowRewardedAd(const std::string& placement) {
  // Recorded before any event goes out, so a handler that looks at `calls` already finds this one.
  calls.push_back({"rewarded", placement});
  // An advertisement that fails to show never started.
  if (nextRewarded == RewardedOutcome::Fail) {
    onRewardedShowFailed.Emit(placement);
    return;
  }
  onRewardedStarted.Emit(placement);
  // Reward emits rewarded before closed, so a listener that settles up on closed already knows the
  // outcome. Silent stops after started: neither rewarded nor closed follows, as with an ad that
  // hangs. Fail has returned above and is listed only to complete the switch.
  switch (nextRewarded) {
    case RewardedOutcome::Reward:
      onRewardedRewarded.Emit(placement);
      onRewardedClosed.Emit(placement);
      break;
    case RewardedOutcome::Close:
      onRewardedClosed.Emit(placement);
      break;
    case RewardedOutcome::Fail:
    case RewardedOutcome::Silent:
      break;
  }
}

void ScriptedPublisher::ShowInterstitial(const std::string& placement) {
  calls.push_back({"interstitial", placement});
  onInterstitialOpened.Emit(placement);
  if (interstitialCloses) {
    onInterstitialClosed.Emit(placement);
  } else {
    // Left open until CloseInterstitial, which needs the placement to name it in the closed event.
    interstitialOpen_ = true;
    openInterstitial = placement;
  }
}

// Does nothing unless an interstitial was left open, so a second call emits no second closed
// event.
void ScriptedPublisher::CloseInterstitial() {
  if (!interstitialOpen_) return;
  interstitialOpen_ = false;
  // The state is reset before the event and the placement held in a local, so a handler may show
  // another interstitial without its placement being wiped or this string changing under Emit.
  std::string placement = std::move(openInterstitial);
  openInterstitial.clear();
  onInterstitialClosed.Emit(placement);
}

// The size is ignored; loaded is emitted before the call returns.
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

// The stored type must match T exactly, with no conversion: an entry holding the integer 3 read as
// a double with default 1.5 gives 1.5, the same as a missing entry.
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
  // Logged whether or not the entry exists, so reads answered by the default show up too, and
  // repeated reads repeat the name.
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
  // Each request gets a fresh future, so an earlier result is not completed twice. With
  // `completeAtOnce` off it is returned still pending.
  lastRequest = Future<ReviewInfo>();
  if (completeAtOnce) {
    if (requestSucceeds)
      lastRequest.Complete(ReviewInfo{requests});
    else
      lastRequest.Fail();
  }
  return lastRequest;
}

// The info is not checked, and `requestSucceeds` has no say here: a launch completes with true or
// stays pending.
Future<bool> ScriptedReview::LaunchReview(const ReviewInfo&) {
  ++launches;
  lastLaunch = Future<bool>();
  if (completeAtOnce) lastLaunch.Complete(true);
  return lastLaunch;
}

// ---------------------------------------------------------------------------------------------
// AnalyticsFile: the field names and their order are read by analysts; keep them as they are.

namespace {

std::string Quoted(const std::string& s) {
  // Indent -1 keeps the text on one line, and line breaks inside the string are escaped, so an
  // event never spans lines. Invalid UTF-8 is replaced; the default handler would throw.
  return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A float as the shortest text that reads back to the same float ("4", "0.1", "-2.5e-07");
// JSON has no NaN or infinity, so those become null.
std::string Number(float v) {
  if (!std::isfinite(v)) return "null";
  // fmt rather than std::to_chars: libc++ 13 has no floating-point to_chars.
  return fmt::format("{}", v);
}

}  // namespace

AnalyticsFile::AnalyticsFile(const std::string& path) : path_(path) {
  std::error_code ec;
  auto parent = std::filesystem::path(path).parent_path();
  // The error code only keeps this from throwing; a directory that could not be made shows up as
  // the failed open below.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  // Appending keeps the events of earlier runs; binary keeps "\n" as one byte on every platform.
  out_.open(path, std::ios::app | std::ios::binary);
  if (!out_) Debug::LogError("analytics: cannot open " + path + " for appending; events are not recorded");
}

// Design("jump", 4) writes {"type":"design","name":"jump","value":4} and a line break.
void AnalyticsFile::Design(const std::string& name, float value) {
  if (!out_) return;
  out_ << "{\"type\":\"design\",\"name\":" << Quoted(name) << ",\"value\":" << Number(value) << "}\n";
  // Flushed per event, so lines already written outlive a crash of the process.
  out_.flush();
}

void AnalyticsFile::Progression(const std::string& status, const std::string& name,
                                std::optional<int> score) {
  if (!out_) return;
  out_ << "{\"type\":\"progression\",\"status\":" << Quoted(status) << ",\"name\":" << Quoted(name);
  // Tests presence, not value: a score of 0 is written, while an absent one leaves the field out.
  if (score) out_ << ",\"score\":" << *score;
  out_ << "}\n";
  out_.flush();
}

// ---------------------------------------------------------------------------------------------
// DesktopAnalytics

void DesktopAnalytics::Start(const std::string& name) {
  // Without a file the event is dropped silently.
  if (file_) file_->Progression("start", name, std::nullopt);
}

void DesktopAnalytics::Complete(const std::string& name, int score) {
  if (file_) file_->Progression("complete", name, score);
}

void DesktopAnalytics::Fail(const std::string& name) {
  if (file_) file_->Progression("fail", name, std::nullopt);
}

}  // namespace stage
