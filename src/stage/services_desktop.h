// The desktop implementations of the outside services: an advertisement overlay drawn with the
// interface tree, remote variables from remote.json and --remote, the analytics file, a camera
// nudge for haptics and a rating card.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "stage/services.h"

namespace stage {

/// Appends analytics events, one JSON object a line, to a file (analytics.jsonl). Events the
/// file does not take (a full disk, the file or its directory deleted) wait in memory and go
/// out, in order, with the next event that finds room; `notice` hears one line when events
/// stop reaching the file and one when they reach it again.
class AnalyticsFile {
 public:
  explicit AnalyticsFile(const std::string& path);
  ~AnalyticsFile();
  AnalyticsFile(const AnalyticsFile&) = delete;
  AnalyticsFile& operator=(const AnalyticsFile&) = delete;
  void Design(const std::string& name, float value);
  void Progression(const std::string& status, const std::string& name, std::optional<int> score);
  const std::string& path() const { return path_; }
  /// A file that could not be opened at all tells why at once.
  void SetNotice(std::function<void(const std::string&)> notice);
  /// True while some events wait in memory.
  bool unsaved() const { return !failure_.empty(); }

 private:
  void Append(const std::string& line);
  bool Open(std::string& why);
  bool Drain(std::string& why);
  void Tell(const std::string& text) const;

  std::string path_;
  int fd_ = -1;
  std::uint64_t device_ = 0, inode_ = 0;  // the file fd_ writes, to notice it deleted
  std::string pending_;                   // whole lines not yet in the file, in order
  std::size_t written_ = 0;               // bytes of pending_'s first line already in the file
  std::string failure_;                   // why events wait; empty while the file takes them
  bool untold_ = false;
  std::function<void(const std::string&)> notice_;
};

/// A remote tuning value: an integer, a number or a boolean.
using RemoteValue = std::variant<std::int64_t, double, bool>;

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
  /// The game's check of a remote value: empty when `value` serves as `name`, else the one
  /// line that refuses it. Every value from remote.json and --remote passes it; unset, all
  /// serve.
  std::function<std::string(const std::string& name, const RemoteValue& value)> checkRemote;
  /// Told each refused remote value (and a remote.json that is not an object), one line each;
  /// unset, the lines go to the debug log only.
  std::function<void(const std::string&)> onRefused;
  /// Adds a remote override "NAME=VALUE"; false (with `error`) when malformed. A well-formed
  /// one that checkRemote refuses is told to onRefused and not used.
  bool AddRemoteOverride(const std::string& assignment, std::string* error);
  /// The values of one JSON object of remote values (the text of remote.json, or of a saved
  /// configuration) that pass checkRemote, as --remote's do; `source` names the text in the
  /// lines told to onRefused.
  std::map<std::string, RemoteValue> CheckRemoteObject(const std::string& text,
                                                       const std::string& source) const;
  /// Takes the remote values from `object`, the text of a JSON object shaped as remote.json
  /// (empty for none), in place of remote.json; `source` names where they came from
  /// ("server", "cache").
  void UseRemoteValues(const std::string& object, const std::string& source);
  /// Where the value that a read of `name` as `type` returns comes from: "command line",
  /// "remote.json", the source given to UseRemoteValues, or "default".
  enum class RemoteType { Int, Double, Bool };
  std::string RemoteSource(const std::string& name, RemoteType type);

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
  /// Keeps the banner's advert and the card's close button out of the screen's notch and home bar.
  void FitSafeArea();
  void Refuse(const std::string& text) const;
  template <class T>
  T GetRemote(const std::string& name, T def);

  std::shared_ptr<AnalyticsFile> analytics_;
  std::string dataDir_;
  Engine* engine_ = nullptr;
  std::map<std::string, RemoteValue> remote_;
  std::map<std::string, RemoteValue> overrides_;
  std::map<std::string, bool> reported_;  // names whose wrong type was already logged
  bool remoteLoaded_ = false;
  std::string remoteSource_ = "remote.json";  // where every value of remote_ came from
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
  Text* infoText_ = nullptr;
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
