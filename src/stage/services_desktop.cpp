// Desktop stand-ins for the phone's services: an advertisement overlay drawn with the interface
// tree, remote variables from a file, a camera nudge for haptics and a rating card.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "stage/behaviour.h"
#include "stage/debug.h"
#include "stage/engine.h"
#include "stage/render.h"
#include "stage/scene.h"
#include "stage/services_desktop.h"
#include "stage/tween.h"
#include "stage/ui.h"

namespace stage {

namespace {

// Runs a callback when its object goes, so a service never keeps a pointer into a scene that
// was torn down (the engine can die before the service does).
class Forget : public Behaviour {
 public:
  std::function<void()> onGone;
  void OnDestroy() override {
    if (onGone) onGone();
  }
};

// The overlay draws above every game canvas and takes presses first.
constexpr int kOverlaySortOrder = 30000;

// ---- small builders of interface objects ----

UiRect* AddRect(Object* o, Vec2 anchorMin, Vec2 anchorMax, Vec2 offsetMin, Vec2 offsetMax) {
  auto* r = o->AddBehaviour<UiRect>();
  r->anchorMin = anchorMin;
  r->anchorMax = anchorMax;
  r->pivot = {0.5f, 0.5f};
  r->sizeDelta = offsetMax - offsetMin;
  r->anchoredPosition = offsetMin + r->sizeDelta * r->pivot;
  return r;
}

Object* Panel(Scene& scene, Object* parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax,
              Vec2 offsetMin, Vec2 offsetMax, const Color& color, const std::string& sprite = "rounded") {
  Object* o = scene.CreateObject(name, parent);
  AddRect(o, anchorMin, anchorMax, offsetMin, offsetMax);
  auto* img = o->AddBehaviour<Image>();
  img->color = color;
  img->sprite = sprite;
  img->raycastTarget = true;
  return o;
}

Object* FullScreen(Scene& scene, Object* parent, const std::string& name, const Color& color) {
  return Panel(scene, parent, name, {0, 0}, {1, 1}, {0, 0}, {0, 0}, color, "");
}

// A text centred on (x, y) from the centre of its parent.
Text* Label(Scene& scene, Object* parent, const std::string& name, const std::string& text, Vec2 centre,
            Vec2 size, float fontSize, const Color& color = {1, 1, 1, 1}, bool bold = false) {
  Object* o = scene.CreateObject(name, parent);
  AddRect(o, {0.5f, 0.5f}, {0.5f, 0.5f}, centre - size / 2.0f, centre + size / 2.0f);
  auto* t = o->AddBehaviour<Text>();
  t->text = text;
  t->fontSize = fontSize;
  t->color = color;
  t->bold = bold;
  return t;
}

Button* MakeButton(Scene& scene, Object* parent, const std::string& name, const std::string& label,
                   Vec2 anchor, Vec2 centre, Vec2 size, const Color& color, Text** labelOut = nullptr,
                   float fontSize = 56) {
  Object* o = Panel(scene, parent, name, anchor, anchor, centre - size / 2.0f, centre + size / 2.0f, color);
  auto* b = o->AddBehaviour<Button>();
  Text* t = Label(scene, o, "Label", label, {0, 0}, size, fontSize, {1, 1, 1, 1}, true);
  if (labelOut) *labelOut = t;
  return b;
}

std::string WholeSeconds(float remaining) {
  return std::to_string(int(std::ceil(std::max(0.0f, remaining - 1e-3f))));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// DesktopPublisher

DesktopPublisher::DesktopPublisher(std::shared_ptr<AnalyticsFile> analytics, std::string dataDir)
    : analytics_(std::move(analytics)), dataDir_(std::move(dataDir)) {}

void DesktopPublisher::Attach(Engine& engine) {
  if (engine_ != &engine) overlay_ = nullptr;
  engine_ = &engine;
}

void DesktopPublisher::BuildOverlay() {
  if (overlay_ || !engine_) return;
  Scene& scene = engine_->scene();
  overlay_ = scene.CreateObject("PublisherOverlay");
  overlay_->AddBehaviour<Forget>()->onGone = [this, self = overlay_] {
    if (overlay_ != self) return;
    overlay_ = cardObject_ = bannerObject_ = closeObject_ = nullptr;
    titleText_ = infoText_ = countdownText_ = closeText_ = nullptr;
  };
  auto* canvas = overlay_->AddBehaviour<Canvas>();
  canvas->sortOrder = kOverlaySortOrder;
  engine_->KeepAcrossLoads(overlay_);

  // The banner strip, placed when a banner is loaded.
  bannerObject_ =
      Panel(scene, overlay_, "Banner", {0, 1}, {1, 1}, {0, -bannerHeight_}, {0, 0}, bannerColor_, "");
  Object* ad = Panel(scene, bannerObject_, "BannerAd", {0.5f, 0.5f}, {0.5f, 0.5f}, {-480, -55}, {480, 55},
                     {0.93f, 0.93f, 0.95f, 1});
  Label(scene, ad, "Text", "Advertisement", {0, 0}, {940, 100}, 46, {0.25f, 0.25f, 0.3f, 1});
  bannerObject_->SetActive(false);

  // The full-screen card shared by rewarded ads, interstitials and the consent screen.
  cardObject_ = FullScreen(scene, overlay_, "Card", {0.04f, 0.05f, 0.09f, 0.94f});
  titleText_ =
      Label(scene, cardObject_, "Title", "Advertisement", {0, 560}, {1000, 140}, 96, {1, 1, 1, 1}, true);
  infoText_ = Label(scene, cardObject_, "Info", "", {0, 440}, {1000, 80}, 44, {0.7f, 0.72f, 0.8f, 1});
  Object* art = Panel(scene, cardObject_, "Art", {0.5f, 0.5f}, {0.5f, 0.5f}, {-400, -300}, {400, 340},
                      {0.18f, 0.42f, 0.92f, 1});
  Label(scene, art, "Text", "Sponsored", {0, 0}, {760, 140}, 80, {1, 1, 1, 1}, true);
  countdownText_ = Label(scene, cardObject_, "Countdown", "", {0, -440}, {1000, 120}, 64);
  Button* close = MakeButton(scene, cardObject_, "Close", "X", {1, 1}, {-110, -110}, {150, 150},
                             {0.85f, 0.2f, 0.25f, 1}, &closeText_);
  close->onClick.Connect([this] { PressClose(); });
  closeObject_ = &close->object();
  cardObject_->SetActive(false);
}

void DesktopPublisher::ShowCardText() {
  if (!cardObject_) return;
  switch (card_) {
    case Card::Rewarded:
      // The placement names the offer for the analytics, not for the player.
      titleText_->text = "Advertisement";
      infoText_->text = "Watch to the end for your reward";
      if (watchedToEnd_) {
        countdownText_->text = "Reward earned! Close to collect it.";
        closeText_->text = "OK";
      } else {
        countdownText_->text = "Reward in " + WholeSeconds(remaining_) + " s";
        closeText_->text = "X";
      }
      closeObject_->SetActive(true);
      break;
    case Card::Interstitial:
      titleText_->text = "Advertisement";
      infoText_->text = "";
      countdownText_->text = remaining_ > 0 ? "Closes in " + WholeSeconds(remaining_) + " s" : "";
      closeText_->text = "X";
      closeObject_->SetActive(remaining_ <= 0);
      break;
    case Card::Consent:
      titleText_->text = "Your privacy";
      infoText_->text = "We use data to show ads and improve the game.";
      countdownText_->text = "";
      closeText_->text = "OK";
      closeObject_->SetActive(true);
      break;
    case Card::None:
      break;
  }
}

void DesktopPublisher::OpenCard(Card c, const std::string& placement) {
  BuildOverlay();
  card_ = c;
  placement_ = placement;
  watchedToEnd_ = false;
  remaining_ = c == Card::Rewarded ? rewardedSeconds : c == Card::Interstitial ? interstitialSeconds : 0;
  if (remaining_ <= 0 && c == Card::Rewarded) watchedToEnd_ = true;
  if (cardObject_) {
    cardObject_->SetActive(true);
    ShowCardText();
  }
  // A full-screen card covers the banner, as it does on a phone.
  if (bannerObject_) bannerObject_->SetActive(false);
}

void DesktopPublisher::EndCard(bool rewarded) {
  const Card was = card_;
  const std::string placement = placement_;
  // Cleared first: a handler may open the next card at once.
  card_ = Card::None;
  placement_.clear();
  remaining_ = 0;
  watchedToEnd_ = false;
  if (cardObject_) cardObject_->SetActive(false);
  if (bannerObject_) bannerObject_->SetActive(bannerVisible_);
  if (was == Card::Rewarded) {
    if (rewarded) onRewardedRewarded.Emit(placement);
    onRewardedClosed.Emit(placement);
  } else if (was == Card::Interstitial) {
    onInterstitialClosed.Emit(placement);
  }
}

void DesktopPublisher::PressClose() {
  switch (card_) {
    case Card::None:
      return;
    case Card::Rewarded:
      EndCard(watchedToEnd_);
      return;
    case Card::Interstitial:
      if (remaining_ <= 0) EndCard(false);  // the button is not there before the countdown ends
      return;
    case Card::Consent:
      EndCard(false);
      return;
  }
}

void DesktopPublisher::FitSafeArea() {
  if (!overlay_ || !engine_) return;
  const auto* canvas = overlay_->GetBehaviour<Canvas>();
  const float k = canvas ? canvas->scaleFactor() : 1.0f;
  const float top = engine_->safeInsetTop() / k, bottom = engine_->safeInsetBottom() / k;
  // The banner's colour reaches the screen's edge; the advert itself keeps out of the inset.
  if (bannerObject_) {
    const float inset = bannerBottom_ ? bottom : top;
    bannerObject_->GetBehaviour<UiRect>()->sizeDelta = {0, bannerHeight_ + inset};
    if (Object* ad = bannerObject_->Find("BannerAd"))
      ad->GetBehaviour<UiRect>()->anchoredPosition = {0, bannerBottom_ ? inset / 2 : -inset / 2};
  }
  if (closeObject_) closeObject_->GetBehaviour<UiRect>()->anchoredPosition = {-110, -110 - top};
}

void DesktopPublisher::Tick(float realDt) {
  FitSafeArea();
  if (bannerPending_) {
    bannerPending_ = false;
    bannerLoaded_ = true;
    onBannerLoaded.Emit(bannerPlacement_);
  }
  if ((card_ == Card::Rewarded || card_ == Card::Interstitial) && remaining_ > 0) {
    remaining_ -= std::max(0.0f, realDt);
    // Frame times summed in floats fall a hair short of whole seconds; that is not a frame more.
    if (remaining_ < 1e-4f) remaining_ = 0;
    if (remaining_ <= 0 && card_ == Card::Rewarded) watchedToEnd_ = true;
    ShowCardText();
  }
}

void DesktopPublisher::ShowRewardedAd(const std::string& placement) {
  if (!adsAvailable || card_ != Card::None || !engine_) {
    onRewardedShowFailed.Emit(placement);
    return;
  }
  OpenCard(Card::Rewarded, placement);
  onRewardedStarted.Emit(placement);
}

bool DesktopPublisher::IsRewardedAdReady() { return adsAvailable; }

void DesktopPublisher::ShowInterstitial(const std::string& placement) {
  // With no advertisements (or one already on screen) there is nothing to open and nothing
  // to report, as with an SDK that has no fill.
  if (!adsAvailable || card_ != Card::None || !engine_) return;
  OpenCard(Card::Interstitial, placement);
  onInterstitialOpened.Emit(placement);
}

void DesktopPublisher::LoadBanner(BannerSize size, bool bottom, const Color& background,
                                  const std::string& placement) {
  if (!adsAvailable) return;
  // Heights in canvas units of the phone banner sizes (50, 100 and 90 points tall).
  bannerHeight_ = size == BannerSize::Large ? 300.0f : size == BannerSize::Leaderboard ? 270.0f : 150.0f;
  bannerBottom_ = bottom;
  bannerColor_ = background;
  bannerPlacement_ = placement;
  bannerPending_ = true;  // reported on the next tick, as an SDK reports it later
  BuildOverlay();
  if (bannerObject_) {
    auto* r = bannerObject_->GetBehaviour<UiRect>();
    float y = bottom ? 0.0f : 1.0f;
    r->anchorMin = {0, y};
    r->anchorMax = {1, y};
    r->sizeDelta = {0, bannerHeight_};
    r->pivot = {0.5f, y};
    r->anchoredPosition = {0, 0};
    bannerObject_->GetBehaviour<Image>()->color = background;
  }
}

void DesktopPublisher::ShowBanner(const std::string&) {
  if (!bannerLoaded_) return;
  bannerVisible_ = true;
  BuildOverlay();
  if (bannerObject_) bannerObject_->SetActive(true);
}

void DesktopPublisher::HideBanner() {
  bannerVisible_ = false;
  if (bannerObject_) bannerObject_->SetActive(false);
}

void DesktopPublisher::ShowConsent() {
  if (card_ != Card::None) return;
  OpenCard(Card::Consent, "");
}

void DesktopPublisher::TrackDesignEvent(const std::string& name, float value) {
  if (analytics_) analytics_->Design(name, value);
}

// ---- remote variables ----

namespace {

bool ValidRemoteName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

const char* TypeName(const std::variant<std::int64_t, double, bool>& v) {
  return std::holds_alternative<bool>(v)     ? "a boolean"
         : std::holds_alternative<double>(v) ? "a number"
                                             : "an integer";
}

template <class T>
const char* WantedName() {
  if constexpr (std::is_same_v<T, bool>)
    return "a boolean";
  else if constexpr (std::is_same_v<T, double>)
    return "a number";
  else
    return "an integer";
}

}  // namespace

// Said once, where the player sees it: to onRefused when set, else to the log.
void DesktopPublisher::Refuse(const std::string& text) const {
  if (onRefused)
    onRefused(text);
  else
    Debug::LogWarning("[Remote] " + text);
}

bool DesktopPublisher::AddRemoteOverride(const std::string& assignment, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;  // the caller names the option and its argument
    return false;
  };
  const std::size_t eq = assignment.find('=');
  if (eq == std::string::npos) return fail("expected NAME=VALUE");
  const std::string name = assignment.substr(0, eq);
  const std::string value = assignment.substr(eq + 1);
  if (!ValidRemoteName(name)) return fail("the name must be letters, digits and '_'");
  RemoteValue parsed;
  const char* begin = value.data();
  const char* end = begin + value.size();
  std::int64_t i = 0;
  // A plain decimal number (no sign '+', blanks, hexadecimal or words), read with strtod, as
  // libc++ 13 has no floating-point from_chars. An integer beyond 64 bits reads as a number,
  // and a number beyond a double's range as infinity: both are the check's to refuse.
  const bool plain = !value.empty() && value.find_first_not_of("0123456789.eE-+") == std::string::npos &&
                     value.front() != '+';
  char* parsedEnd = nullptr;
  if (value == "true" || value == "false") {
    parsed = value == "true";
  } else if (auto [p, ec] = std::from_chars(begin, end, i); ec == std::errc() && p == end && !value.empty()) {
    parsed = i;
  } else if (const double d = plain ? std::strtod(begin, &parsedEnd) : 0.0;
             plain && parsedEnd == end && !std::isnan(d)) {
    parsed = d;
  } else {
    return fail("the value must be an integer, a number, true or false");
  }
  if (checkRemote) {
    if (std::string refusal = checkRemote(name, parsed); !refusal.empty()) {
      Refuse("--remote " + assignment + ": " + refusal);
      return true;
    }
  }
  overrides_[name] = parsed;
  return true;
}

std::map<std::string, RemoteValue> DesktopPublisher::CheckRemoteObject(const std::string& text,
                                                                       const std::string& source) const {
  std::map<std::string, RemoteValue> values;
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    // A number beyond a double's range (1e400) is a parse error too.
    Refuse(source + " is not valid JSON (" + e.what() + "); its remote values are not used");
    return values;
  }
  if (!j.is_object()) {
    Refuse(source + " is not a JSON object; its remote values are not used");
    return values;
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    const auto& v = it.value();
    RemoteValue value;
    if (v.is_boolean()) {
      value = v.get<bool>();
    } else if (v.is_number_integer() &&
               !(v.is_number_unsigned() && v.get<std::uint64_t>() > std::uint64_t(INT64_MAX))) {
      value = v.get<std::int64_t>();
    } else if (v.is_number()) {
      value = v.get<double>();  // beyond 64 bits, or a fraction
    } else {
      Refuse(source + ": " + it.key() + " is " + v.type_name() +
             ", not an integer, a number or a boolean; ignored");
      continue;
    }
    if (checkRemote) {
      if (const std::string refusal = checkRemote(it.key(), value); !refusal.empty()) {
        Refuse(source + ": " + refusal.c_str());
        continue;
      }
    }
    values[it.key()] = value;
  }
  return values;
}

void DesktopPublisher::LoadRemoteFile() {
  remoteLoaded_ = true;
  if (dataDir_.empty()) return;
  const std::string path = dataDir_ + "/remote.json";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return;
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  remote_ = CheckRemoteObject(text, path);
}

void DesktopPublisher::UseRemoteValues(const std::string& object, const std::string& source) {
  remoteLoaded_ = true;  // remote.json is not read
  remote_.clear();
  remoteSource_ = source;
  if (!object.empty()) remote_ = CheckRemoteObject(object, source);
}

std::string DesktopPublisher::RemoteSource(const std::string& name, RemoteType type) {
  if (!remoteLoaded_) LoadRemoteFile();
  // The same rule as GetRemote: the type asked for, or an integer where a number is asked for.
  auto serves = [type](const RemoteValue& v) {
    switch (type) {
      case RemoteType::Bool:
        return std::holds_alternative<bool>(v);
      case RemoteType::Double:
        return !std::holds_alternative<bool>(v);
      case RemoteType::Int:
        return std::holds_alternative<std::int64_t>(v);
    }
    return false;
  };
  if (auto it = overrides_.find(name); it != overrides_.end() && serves(it->second)) return "command line";
  if (auto it = remote_.find(name); it != remote_.end() && serves(it->second)) return remoteSource_;
  return "default";
}

template <class T>
T DesktopPublisher::GetRemote(const std::string& name, T def) {
  if (!remoteLoaded_) LoadRemoteFile();
  // An integer serves where a number is asked for; nothing else converts.
  auto take = [&](const RemoteValue& v, T& out) {
    if (const T* t = std::get_if<T>(&v)) {
      out = *t;
      return true;
    }
    if constexpr (std::is_same_v<T, double>) {
      if (const std::int64_t* i = std::get_if<std::int64_t>(&v)) {
        out = double(*i);
        return true;
      }
    }
    if (!reported_[name]) {
      reported_[name] = true;
      Refuse(name + " is " + TypeName(v) + " but " + WantedName<T>() + " is expected; ignored");
    }
    return false;
  };
  T out = def;
  if (auto it = overrides_.find(name); it != overrides_.end() && take(it->second, out)) return out;
  if (auto it = remote_.find(name); it != remote_.end() && take(it->second, out)) return out;
  return def;
}

std::int64_t DesktopPublisher::GetRemoteInt(const std::string& name, std::int64_t def) {
  return GetRemote<std::int64_t>(name, def);
}
double DesktopPublisher::GetRemoteDouble(const std::string& name, double def) {
  return GetRemote<double>(name, def);
}
bool DesktopPublisher::GetRemoteBool(const std::string& name, bool def) { return GetRemote<bool>(name, def); }

// ---------------------------------------------------------------------------------------------
// DesktopHaptics: a short punch of the main camera, added on top of whatever else moves it
// (the camera rig tweens the same position), so the two never fight.

void DesktopHaptics::Play(HapticKind kind) {
  if (!engine_) return;
  Camera* cam = engine_->mainCamera();
  if (!cam) return;
  struct Feel {
    float amplitude, seconds;
    int vibrato;
  };
  Feel feel{};
  switch (kind) {
    case HapticKind::Light:
      feel = {0.03f, 0.15f, 6};
      break;
    case HapticKind::Medium:
      feel = {0.06f, 0.2f, 8};
      break;
    case HapticKind::Heavy:
      feel = {0.12f, 0.25f, 10};
      break;
    case HapticKind::Success:
      feel = {0.05f, 0.3f, 6};
      break;
    case HapticKind::Warning:
      feel = {0.08f, 0.3f, 8};
      break;
    case HapticKind::Failure:
      feel = {0.14f, 0.35f, 10};
      break;
  }
  Object* target = &cam->object();
  Transform* t = &target->transform();
  // Mostly up and down, a little sideways, in the camera's own axes.
  const Vec3 punch = t->localRotation() * (Vec3(0.35f, 1, 0) * feel.amplitude);
  const float n = float(feel.vibrato);
  engine_->tweens()
      .Create(
          target, feel.seconds, [](TweenState& applied) { applied.set(Vec3(0, 0, 0)); },
          [t, punch, n](TweenState& applied, float u) {
            // The punch wave of the tween module: p·(1 − s)·sin(π·n·s), ending at rest.
            const Vec3 offset = punch * ((1 - u) * std::sin(std::numbers::pi_v<float> * n * u));
            t->SetLocalPosition(t->localPosition() - applied.get<Vec3>() + offset);
            applied.set(offset);
          })
      .SetEase(Ease::Linear)
      .SetUpdate(true);  // haptics play while the game is paused, too
}

// ---------------------------------------------------------------------------------------------
// DesktopReview: five stars and "Not now"; whichever is pressed ends the flow.

Future<ReviewInfo> DesktopReview::RequestReview() {
  Future<ReviewInfo> f;
  f.Complete(ReviewInfo{nextToken_++});
  return f;
}

void DesktopReview::Answer(int stars) {
  if (card_) {
    Object* card = card_;
    card_ = nullptr;
    Destroy(card);
  }
  if (stars > 0) Debug::Log("[Review] rated " + std::to_string(stars) + " of 5");
  Future<bool> open = open_;
  open_ = Future<bool>();
  open.Complete(stars > 0);
}

Future<bool> DesktopReview::LaunchReview(const ReviewInfo&) {
  if (card_) return open_;  // one card at a time; a second launch waits for the same answer
  open_ = Future<bool>();
  if (!engine_) {
    Future<bool> done = open_;
    done.Complete(false);
    return done;
  }
  Scene& scene = engine_->scene();
  card_ = scene.CreateObject("ReviewCard");
  card_->AddBehaviour<Forget>()->onGone = [this] {
    if (!card_) return;
    // Torn down with the engine before anyone answered: the flow is over all the same.
    card_ = nullptr;
    Future<bool> open = open_;
    open.Complete(false);
  };
  card_->AddBehaviour<Canvas>()->sortOrder = kOverlaySortOrder - 1;
  engine_->KeepAcrossLoads(card_);
  FullScreen(scene, card_, "Shade", {0, 0, 0, 0.6f});
  Object* box =
      Panel(scene, card_, "Box", {0.5f, 0.5f}, {0.5f, 0.5f}, {-460, -330}, {460, 330}, {0.98f, 0.98f, 1, 1});
  Label(scene, box, "Title", "Enjoying Flip Kicks?", {0, 200}, {880, 120}, 72, {0.1f, 0.1f, 0.15f, 1}, true);
  Label(scene, box, "Hint", "Tap a star to rate the game.", {0, 90}, {880, 80}, 44, {0.35f, 0.35f, 0.4f, 1});
  for (int i = 1; i <= 5; ++i) {
    Button* star = MakeButton(scene, box, "Star" + std::to_string(i), std::to_string(i), {0.5f, 0.5f},
                              {float(i - 3) * 160.0f, -40}, {140, 140}, {0.98f, 0.75f, 0.1f, 1});
    star->object().GetBehaviour<Image>()->sprite = "circle";
    star->onClick.Connect([this, i] { Answer(i); });
  }
  Button* later = MakeButton(scene, box, "NotNow", "Not now", {0.5f, 0.5f}, {0, -220}, {420, 110},
                             {0.55f, 0.55f, 0.62f, 1}, nullptr, 48);
  later->onClick.Connect([this] { Answer(0); });
  return open_;
}

// ---------------------------------------------------------------------------------------------
// AnalyticsFile: the field names and their order are read by analysts; keep them as they are.

namespace {

std::string Quoted(const std::string& s) {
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
  // A write torn by a crash or a full disk leaves a line without its end; the first event of
  // this run starts on a line of its own instead of being glued onto the broken one.
  {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (in && in.tellg() > 0) {
      in.seekg(-1, std::ios::end);
      if (in.get() != '\n') pending_ = "\n";
    }
  }
  std::string why;
  if (!Open(why) || !Drain(why)) {
    failure_ = why;
    untold_ = true;
  }
}

AnalyticsFile::~AnalyticsFile() {
  if (fd_ >= 0) close(fd_);
}

void AnalyticsFile::SetNotice(std::function<void(const std::string&)> notice) {
  notice_ = std::move(notice);
  if (untold_)
    Tell("analytics events cannot be written to " + path_ + ": " + failure_ +
         "; keeping them in memory and trying again");
  untold_ = false;
}

void AnalyticsFile::Tell(const std::string& text) const {
  if (notice_)
    notice_(text);
  else
    Debug::LogWarning("analytics: " + text);
}

bool AnalyticsFile::Open(std::string& why) {
  std::error_code ec;
  const auto parent = std::filesystem::path(path_).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  fd_ = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) {
    why = std::strerror(errno);
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    return false;
  }
  device_ = std::uint64_t(st.st_dev);
  inode_ = std::uint64_t(st.st_ino);
  written_ = 0;  // a line torn in another file is written whole into this one
  return true;
}

// Writes what waits; a short write (the disk filled up mid-line) keeps the rest of the line
// for the next try, so the file never gets a line twice or half of one glued to another.
bool AnalyticsFile::Drain(std::string& why) {
  while (written_ < pending_.size()) {
    const ssize_t n = write(fd_, pending_.data() + written_, pending_.size() - written_);
    if (n <= 0) {
      why = n < 0 ? std::strerror(errno) : "nothing could be written";
      break;
    }
    written_ += std::size_t(n);
  }
  // Lines wholly in the file are done.
  const std::size_t end = pending_.rfind('\n', written_ == 0 ? std::string::npos : written_ - 1);
  if (end != std::string::npos && end < written_) {
    pending_.erase(0, end + 1);
    written_ -= end + 1;
  }
  return pending_.empty();
}

void AnalyticsFile::Append(const std::string& line) {
  pending_ += line;
  std::string why;
  // Writing to a file that was deleted succeeds and reaches no one.
  struct stat st {};
  if (fd_ >= 0 && (::stat(path_.c_str(), &st) != 0 || std::uint64_t(st.st_dev) != device_ ||
                   std::uint64_t(st.st_ino) != inode_)) {
    close(fd_);
    fd_ = -1;
    if (failure_.empty()) {
      failure_ = path_ + " was deleted while the game ran";
      Tell("analytics events cannot be written to " + path_ +
           ": it was deleted while the game ran; trying again");
    }
  }
  const bool ok = (fd_ >= 0 || Open(why)) && Drain(why);
  if (ok && !failure_.empty()) {
    failure_.clear();
    untold_ = false;
    Tell("analytics events are written to " + path_ + " again");
  } else if (!ok && failure_.empty()) {
    failure_ = why;
    Tell("analytics events cannot be written to " + path_ + ": " + why +
         "; keeping them in memory and trying again");
  }
}

void AnalyticsFile::Design(const std::string& name, float value) {
  Append("{\"type\":\"design\",\"name\":" + Quoted(name) + ",\"value\":" + Number(value) + "}\n");
}

void AnalyticsFile::Progression(const std::string& status, const std::string& name,
                                std::optional<int> score) {
  std::string line = "{\"type\":\"progression\",\"status\":" + Quoted(status) + ",\"name\":" + Quoted(name);
  if (score) line += ",\"score\":" + std::to_string(*score);
  Append(line + "}\n");
}

// ---------------------------------------------------------------------------------------------
// DesktopAnalytics

void DesktopAnalytics::Start(const std::string& name) {
  if (file_) file_->Progression("start", name, std::nullopt);
}

void DesktopAnalytics::Complete(const std::string& name, int score) {
  if (file_) file_->Progression("complete", name, score);
}

void DesktopAnalytics::Fail(const std::string& name) {
  if (file_) file_->Progression("fail", name, std::nullopt);
}

}  // namespace stage
