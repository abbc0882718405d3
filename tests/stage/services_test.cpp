/*
 * Checks the services a game reaches through the engine: advertisements, remote values, analytics,
 * haptics and store reviews, in their scripted and desktop forms. The scripted ones answer inside
 * the call, from fields the test sets beforehand, and need no engine. The desktop ones draw cards
 * and a banner as scene objects, so their tests step a headless engine to move countdowns, deliver
 * the banner event and process taps. EventLog turns a publisher's signals into one ordered list,
 * which lets a test compare the order of events as well as their presence.
 */
#include "stage/services.h"
#include "stage/services_desktop.h"
#include "stage/services_scripted.h"

#include <gtest/gtest.h>

#include <functional>

#include <fstream>
#include <string>
#include <vector>

#include "stage/engine.h"
#include "stage/input.h"
#include "stage/object.h"
#include "stage/render.h"
#include "stage/scene.h"
#include "stage/ui.h"
#include "temp_dir.h"

namespace {

using kicks::test::TempDir;

// A file that cannot be opened gives an empty list, so a missing file shows up as a wrong line
// count or content.
std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Every advertisement event of a publisher, in order, as "event:placement".
struct EventLog {
  std::vector<std::string> events;
  // The connections hold the address of this log, so it must not be copied or moved, nor be gone
  // when the publisher next signals. Events sent before it was built are not in it.
  explicit EventLog(stage::Publisher& p) {
    auto on = [this](stage::Signal<void(const std::string&)>& s, std::string what) {
      // The prefix is captured by value because the connection outlives this call; "started" with
      // placement "Spin" is stored as "started:Spin".
      s.Connect([this, what](const std::string& placement) { events.push_back(what + ":" + placement); });
    };
    on(p.onRewardedStarted, "started");
    on(p.onRewardedRewarded, "rewarded");
    on(p.onRewardedClosed, "closed");
    on(p.onRewardedShowFailed, "failed");
    on(p.onInterstitialOpened, "opened");
    on(p.onInterstitialClosed, "iclosed");
    on(p.onBannerLoaded, "banner");
  }
  using V = std::vector<std::string>;
};

// ---------------------------------------------------------------------------------------------
// Scripted twins

TEST(ScriptedPublisher, RewardedOutcomes) {
  using O = stage::ScriptedPublisher::RewardedOutcome;
  struct Case {
    O outcome;
    EventLog::V expected;
  };
  const Case cases[] = {
      {O::Reward, {"started:Spin", "rewarded:Spin", "closed:Spin"}},
      {O::Close, {"started:Spin", "closed:Spin"}},
      {O::Fail, {"failed:Spin"}},
      {O::Silent, {"started:Spin"}},
  };
  for (const Case& c : cases) {
    stage::ScriptedPublisher p;
    EventLog log(p);
    // The outcome has to be set before the call, since the whole sequence of events is sent from
    // within ShowRewardedAd.
    p.nextRewarded = c.outcome;
    p.ShowRewardedAd("Spin");
    EXPECT_EQ(log.events, c.expected) << int(c.outcome);
    // The request is recorded whatever the outcome, even when the advertisement fails to show. The
    // fatal check guards the indexing below.
    ASSERT_EQ(p.calls.size(), 1u);
    EXPECT_EQ(p.calls[0].what, "rewarded");
    EXPECT_EQ(p.calls[0].placement, "Spin");
  }
}

TEST(ScriptedPublisher, InterstitialsBannerConsentAndRemote) {
  stage::ScriptedPublisher p;
  EventLog log(p);
  p.ShowInterstitial("Level_2");
  // From here an interstitial stays open after its opened event until CloseInterstitial is called.
  p.interstitialCloses = false;
  p.ShowInterstitial("Level_3");
  EXPECT_EQ(p.openInterstitial, "Level_3");
  EXPECT_EQ(log.events, (EventLog::V{"opened:Level_2", "iclosed:Level_2", "opened:Level_3"}));
  p.CloseInterstitial();
  p.CloseInterstitial();  // nothing open any more
  EXPECT_EQ(log.events.back(), "iclosed:Level_3");
  // Three events so far plus one close; the second CloseInterstitial added nothing.
  EXPECT_EQ(log.events.size(), 4u);

  p.LoadBanner(stage::BannerSize::Banner, true, {0, 0, 0, 0}, "");
  EXPECT_TRUE(p.bannerBottom);
  EXPECT_EQ(p.bannerBackground, stage::Color(0, 0, 0, 0));
  EXPECT_EQ(log.events.back(), "banner:");
  p.ShowBanner("");
  p.HideBanner();
  p.ShowConsent();
  std::vector<std::string> whats;
  for (auto& c : p.calls) whats.push_back(c.what);
  // Both interstitials are listed, but closing them leaves no entry: the list holds requests made
  // to the publisher, not what the test does as the player.
  EXPECT_EQ(whats, (std::vector<std::string>{"interstitial", "interstitial", "banner_load", "banner_show",
                                             "banner_hide", "consent"}));

  p.TrackDesignEvent("Shop_Clicked", 4);
  ASSERT_EQ(p.designEvents.size(), 1u);
  EXPECT_EQ(p.designEvents[0], (std::pair<std::string, float>("Shop_Clicked", 4)));

  // The explicit 64-bit type makes the first entry an integer; a read succeeds below when the type
  // asked for matches the one stored.
  p.remote = {{"I_LEVEL_STORAGE", std::int64_t(2)}, {"F_SPEED_MULTIPLIER", 1.5}, {"B_META_CASH", true}};
  EXPECT_EQ(p.GetRemoteInt("I_LEVEL_STORAGE", 1), 2);
  EXPECT_EQ(p.GetRemoteDouble("F_SPEED_MULTIPLIER", 1), 1.5);
  EXPECT_TRUE(p.GetRemoteBool("B_META_CASH", false));
  // The wrong type, or no value, gives the default.
  EXPECT_EQ(p.GetRemoteInt("B_META_CASH", 7), 7);
  EXPECT_FALSE(p.GetRemoteBool("I_LEVEL_STORAGE", false));
  EXPECT_EQ(p.GetRemoteInt("I_META_BUTTON", 5), 5);
  // Reads are logged in order with repeats, including those that fell back to the default, so a
  // test can tell which keys were asked for.
  EXPECT_EQ(p.remoteReads, (std::vector<std::string>{"I_LEVEL_STORAGE", "F_SPEED_MULTIPLIER", "B_META_CASH",
                                                     "B_META_CASH", "I_LEVEL_STORAGE", "I_META_BUTTON"}));
}

TEST(ScriptedReview, CompletesOrFailsAsScripted) {
  stage::ScriptedReview r;
  auto ok = r.RequestReview();
  EXPECT_TRUE(ok.succeeded());
  // This switch affects the request alone: the launch below still succeeds with the handle from
  // the first request.
  r.requestSucceeds = false;
  auto bad = r.RequestReview();
  EXPECT_TRUE(bad.done());
  EXPECT_FALSE(bad.succeeded());
  EXPECT_TRUE(r.LaunchReview(*ok.value()).succeeded());
  // The next launch stays pending until the test completes it through lastLaunch.
  r.completeAtOnce = false;
  auto later = r.LaunchReview({});
  EXPECT_FALSE(later.done());
  r.lastLaunch.Complete(true);
  EXPECT_TRUE(later.done());  // the test's copy and the returned one share their state
  // The failed request counts as well, so both counters stand at two.
  EXPECT_EQ(r.requests, 2);
  EXPECT_EQ(r.launches, 2);
}

// ---------------------------------------------------------------------------------------------
// Analytics file

TEST(AnalyticsFile, OneJsonObjectALineInTheOrderSent) {
  TempDir dir;
  const std::string path = dir.File("data/analytics.jsonl");
  {
    // Both services write through this one object, which keeps their lines in the order of the
    // calls.
    auto file = std::make_shared<stage::AnalyticsFile>(path);
    stage::DesktopAnalytics analytics(file);
    stage::DesktopPublisher publisher(file, dir.path());
    publisher.TrackDesignEvent("Shop_Clicked", 4);
    analytics.Start("Level0");
    // A score of zero is still a score and is written as such, unlike Start and Fail, whose lines
    // carry no score at all.
    analytics.Complete("Level0", 0);
    analytics.Fail("Level1");
    publisher.TrackDesignEvent("MoneyCollected:level_3", 12.5f);
    publisher.TrackDesignEvent("Say \"hi\"", 0.1f);
    // Flushed line by line: readable while the game still runs.
    EXPECT_EQ(ReadLines(path).size(), 6u);
  }
  stage::AnalyticsFile again(path);  // appends, never truncates
  // No score is passed, so the line has no score field rather than a null one.
  again.Progression("start", "Level1", std::nullopt);
  EXPECT_EQ(ReadLines(path), (std::vector<std::string>{
                                 R"({"type":"design","name":"Shop_Clicked","value":4})",
                                 R"({"type":"progression","status":"start","name":"Level0"})",
                                 R"({"type":"progression","status":"complete","name":"Level0","score":0})",
                                 R"({"type":"progression","status":"fail","name":"Level1"})",
                                 R"({"type":"design","name":"MoneyCollected:level_3","value":12.5})",
                                 R"({"type":"design","name":"Say \"hi\"","value":0.1})",
                                 R"({"type":"progression","status":"start","name":"Level1"})",
                             }));
}

// ---------------------------------------------------------------------------------------------
// Desktop publisher

class DesktopPublisherTest : public ::testing::Test {
 protected:
  // The folder is declared before the publisher, so it already exists when these initializers ask
  // it for paths.
  DesktopPublisherTest()
      : publisher_(std::make_shared<stage::DesktopPublisher>(
            std::make_shared<stage::AnalyticsFile>(dir_.File("a.jsonl")), dir_.path())) {}
  void SetUp() override {
    auto o = stage::EngineOptions::Headless();
    o.publisher = publisher_;
    o.screenWidth = 540;
    o.screenHeight = 960;
    engine_ = std::make_unique<stage::Engine>(o);
  }
  void Run(float seconds, float dt = 0.1f) {
    // Repeated addition of 0.1 drifts a little; the slack keeps a sum such as 1.9999999 from
    // adding a frame, so Run(2) takes 20 steps.
    for (float t = 0; t < seconds - 1e-4f; t += dt) engine_->Step(dt);
  }
  stage::Object* Find(const std::string& path) { return engine_->scene().Find(path); }
  // A real press and release at the centre of an interface object.
  void Tap(stage::Object* o) {
    // A fatal check in a helper returns from the helper alone; the calling test carries on after
    // it.
    ASSERT_NE(o, nullptr);
    auto* r = o->GetBehaviour<stage::UiRect>();
    ASSERT_NE(r, nullptr);
    // The rectangle is in canvas units while the pointer works in screen pixels, hence the scale
    // factor.
    stage::Vec2 px = r->worldRect().center() * r->canvas()->scaleFactor();
    engine_->input().PointerDown(px);
    // Press and release each get a frame of their own, so the interface sees the pointer go down
    // before it comes up.
    engine_->Step(1.0f / 60);
    engine_->input().PointerUp(px);
    engine_->Step(1.0f / 60);
  }
  bool LogMentions(const std::string& text) {
    for (auto& l : engine_->log().lines())
      if (l.text.find(text) != std::string::npos) return true;
    return false;
  }

  // Members are destroyed in reverse order: the engine goes first, while the publisher it uses and
  // the folder behind it still exist.
  TempDir dir_;
  std::shared_ptr<stage::DesktopPublisher> publisher_;
  std::unique_ptr<stage::Engine> engine_;
};

TEST_F(DesktopPublisherTest, RewardedCardPaysOnlyWhenWatchedToTheEnd) {
  EventLog log(*publisher_);
  publisher_->rewardedSeconds = 5;
  EXPECT_TRUE(publisher_->IsRewardedAdReady());
  publisher_->ShowRewardedAd("ClaimInSpinePanel_LEVEL_3");
  EXPECT_EQ(publisher_->card(), stage::DesktopPublisher::Card::Rewarded);
  EXPECT_EQ(log.events, (EventLog::V{"started:ClaimInSpinePanel_LEVEL_3"}));
  stage::Object* card = Find("/PublisherOverlay/Card");
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(card->activeInHierarchy());
  // The placement is for the analytics: no text of the card shows it to the player.
  std::function<void(stage::Object*)> noPlacement = [&](stage::Object* o) {
    if (auto* t = o->GetBehaviour<stage::Text>()) {
      EXPECT_EQ(t->text.find("ClaimInSpine"), std::string::npos) << t->text;
    }
    // The walk goes through the whole subtree; it is a std::function because a plain lambda cannot
    // call itself by name.
    for (stage::Object* c : o->children()) noPlacement(c);
  };
  noPlacement(card);
  EXPECT_EQ(card->Find("Info")->GetBehaviour<stage::Text>()->text, "Watch to the end for your reward");

  // The countdown runs on real time: a paused game does not hold it back.
  engine_->time().timeScale = 0;
  Run(2);
  // Five seconds less the two that ran. The time scale stays at zero for the rest of the test, so
  // the second card counts down in a paused game too.
  EXPECT_NEAR(publisher_->cardRemaining(), 3, 1e-3);
  EXPECT_EQ(card->Find("Countdown")->GetBehaviour<stage::Text>()->text, "Reward in 3 s");
  // Closing early pays nothing.
  publisher_->PressClose();
  EXPECT_EQ(publisher_->card(), stage::DesktopPublisher::Card::None);
  EXPECT_FALSE(card->activeInHierarchy());
  EXPECT_EQ(log.events,
            (EventLog::V{"started:ClaimInSpinePanel_LEVEL_3", "closed:ClaimInSpinePanel_LEVEL_3"}));

  // Watched to the end, the close button pays; pressed here through the interface itself.
  log.events.clear();
  publisher_->ShowRewardedAd("FixItButton_Level_3");
  Run(5);
  // The countdown stops at exactly zero, and reaching it sends nothing by itself: the reward waits
  // for the close button.
  EXPECT_EQ(publisher_->cardRemaining(), 0);
  EXPECT_EQ(log.events, (EventLog::V{"started:FixItButton_Level_3"}));
  Tap(Find("/PublisherOverlay/Card/Close"));
  // The reward is reported before the close, so a listener that acts on closing already knows
  // whether the player was paid.
  EXPECT_EQ(log.events, (EventLog::V{"started:FixItButton_Level_3", "rewarded:FixItButton_Level_3",
                                     "closed:FixItButton_Level_3"}));
  EXPECT_EQ(publisher_->card(), stage::DesktopPublisher::Card::None);
}

TEST_F(DesktopPublisherTest, NoAdsFailsRewardedAndShowsNothing) {
  EventLog log(*publisher_);
  publisher_->adsAvailable = false;
  EXPECT_FALSE(publisher_->IsRewardedAdReady());
  publisher_->ShowRewardedAd("RareShoes1");
  publisher_->ShowInterstitial("Level_4");
  publisher_->LoadBanner(stage::BannerSize::Banner, false, {0, 0, 0, 0}, "");
  // A banner normally reports on the next tick, so a second of frames gives a late event the
  // chance to show up.
  Run(1);
  // The rewarded request alone reports its failure; the interstitial and the banner are dropped
  // without an event.
  EXPECT_EQ(log.events, (EventLog::V{"failed:RareShoes1"}));
  EXPECT_EQ(publisher_->card(), stage::DesktopPublisher::Card::None);
}

TEST_F(DesktopPublisherTest, InterstitialClosesOnlyAfterItsCountdown) {
  EventLog log(*publisher_);
  publisher_->interstitialSeconds = 3;
  publisher_->ShowInterstitial("Level_5");
  EXPECT_EQ(log.events, (EventLog::V{"opened:Level_5"}));
  // A rewarded request while it is up cannot show.
  publisher_->ShowRewardedAd("AdditionMoney_5");
  EXPECT_EQ(log.events.back(), "failed:AdditionMoney_5");
  log.events.clear();
  Run(1);
  EXPECT_FALSE(Find("/PublisherOverlay/Card/Close")->activeSelf());
  // With two seconds still to go the button is hidden, and a direct press is ignored as well: the
  // card stays up.
  publisher_->PressClose();
  EXPECT_EQ(publisher_->card(), stage::DesktopPublisher::Card::Interstitial);
  // One second already ran, so this brings the total to the full three.
  Run(2);
  EXPECT_TRUE(Find("/PublisherOverlay/Card/Close")->activeSelf());
  publisher_->PressClose();
  EXPECT_EQ(log.events, (EventLog::V{"iclosed:Level_5"}));
  EXPECT_EQ(publisher_->card(), stage::DesktopPublisher::Card::None);
}

TEST_F(DesktopPublisherTest, BannerLoadsOnTheNextTickAndToggles) {
  EventLog log(*publisher_);
  publisher_->LoadBanner(stage::BannerSize::Banner, false, {0, 0, 0, 0}, "MainBanner");
  EXPECT_TRUE(log.events.empty());
  engine_->Step(1.0f / 60);
  EXPECT_EQ(log.events, (EventLog::V{"banner:MainBanner"}));
  engine_->Step(1.0f / 60);
  // The load is reported once, not on each later tick.
  EXPECT_EQ(log.events.size(), 1u);

  publisher_->ShowBanner("MainBanner");
  EXPECT_TRUE(publisher_->bannerVisible());
  EXPECT_FALSE(publisher_->bannerBottom());
  stage::Object* banner = Find("/PublisherOverlay/Banner");
  ASSERT_NE(banner, nullptr);
  ASSERT_TRUE(banner->activeInHierarchy());
  // A strip 150 canvas units tall across the top of the canvas.
  auto* rect = banner->GetBehaviour<stage::UiRect>();
  stage::Vec2 canvas = rect->canvas()->size();
  stage::Rect r = rect->worldRect();
  EXPECT_NEAR(r.height, 150, 1e-3);
  EXPECT_NEAR(r.width, canvas.x, 1e-3);
  // Canvas y grows upward, so a strip at the top ends at the canvas height, while the bottom strip
  // further down starts at y 0.
  EXPECT_NEAR(r.y + r.height, canvas.y, 1e-3);
  // A full-screen card covers the strip while it is up.
  publisher_->ShowRewardedAd("Covered");
  EXPECT_FALSE(banner->activeInHierarchy());
  // Closing the card brings the strip back without another ShowBanner, because the banner stayed
  // wanted while it was covered.
  publisher_->PressClose();
  EXPECT_TRUE(banner->activeInHierarchy());
  publisher_->HideBanner();
  EXPECT_FALSE(publisher_->bannerVisible());
  EXPECT_FALSE(banner->activeInHierarchy());

  publisher_->LoadBanner(stage::BannerSize::Banner, true, {0, 0, 0, 0}, "MainBanner");
  engine_->Step(1.0f / 60);
  publisher_->ShowBanner("MainBanner");
  EXPECT_TRUE(publisher_->bannerBottom());
  // The pointer was taken from the first strip, so this also relies on the second load moving that
  // object instead of building a new one.
  EXPECT_NEAR(rect->worldRect().y, 0, 1e-3);
}

TEST_F(DesktopPublisherTest, OverlayIsKeptAcrossSceneLoads) {
  TempDir assets;
  assets.Write("scenes/empty.json", R"({"objects": []})");
  auto o = stage::EngineOptions::Headless();
  o.publisher = publisher_;
  o.assetDir = assets.path();
  // The new engine is built before the assignment destroys the old one, so for a moment the
  // publisher belongs to both and must come out attached to the new one.
  engine_ = std::make_unique<stage::Engine>(o);
  EventLog log(*publisher_);
  publisher_->ShowConsent();
  EXPECT_EQ(publisher_->card(), stage::DesktopPublisher::Card::Consent);
  ASSERT_TRUE(engine_->LoadSceneNow("empty"));
  // The card was shown before the load, yet must still be found and take a tap after it.
  ASSERT_NE(Find("/PublisherOverlay/Card"), nullptr);
  Tap(Find("/PublisherOverlay/Card/Close"));
  EXPECT_EQ(publisher_->card(), stage::DesktopPublisher::Card::None);
  EXPECT_TRUE(log.events.empty());  // consent reports nothing
}

TEST_F(DesktopPublisherTest, RemoteValuesFromFileAndOverrides) {
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // any read. Publisher and engine already exist, so the file must be read later than their
  // construction.
  std::ofstream(dir_.File("remote.json"))
      << R"({"I_LEVEL_STORAGE": 2, "B_META_CASH": true, "F_SPEED_MULTIPLIER": 1.5,
      "I_META_FORCED": "four", "I_META_BUTTON": 6, "I_REWIND_RV_BUTTON": 2.5, "B_BANNER_BOTTOM": 1})";
  std::string error;
  ASSERT_TRUE(publisher_->AddRemoteOverride("I_META_BUTTON=9", &error)) << error;
  ASSERT_TRUE(publisher_->AddRemoteOverride("F_SPEED_MULTIPLIER=2", &error)) << error;
  ASSERT_TRUE(publisher_->AddRemoteOverride("B_META_CASH=false", &error)) << error;
  // A word that is neither a number nor a boolean is refused and leaves no override: the read
  // below still gets 2 from the file.
  ASSERT_TRUE(publisher_->AddRemoteOverride("I_LEVEL_STORAGE=yes", &error) == false);
  // Accepted, because an override is checked for its form and not against the type the game will
  // ask for; the mismatch surfaces at the read.
  ASSERT_TRUE(publisher_->AddRemoteOverride("B_ENABLE_GDPR=1", &error)) << error;

  struct Bad {
    const char* assignment;
  };
  for (Bad b : {Bad{"NOEQUALS"}, Bad{"=3"}, Bad{"A B=3"}, Bad{"X=1.5.2"}, Bad{"X="}, Bad{"X=nan"}}) {
    // Cleared so that each refused assignment has to supply its own message.
    error.clear();
    EXPECT_FALSE(publisher_->AddRemoteOverride(b.assignment, &error)) << b.assignment;
    EXPECT_FALSE(error.empty()) << b.assignment;
  }

  EXPECT_EQ(publisher_->GetRemoteInt("I_LEVEL_STORAGE", 1), 2);        // from the file
  EXPECT_EQ(publisher_->GetRemoteInt("I_META_BUTTON", 5), 9);          // the override wins
  EXPECT_EQ(publisher_->GetRemoteDouble("F_SPEED_MULTIPLIER", 1), 2);  // an integer serves as a number
  EXPECT_FALSE(publisher_->GetRemoteBool("B_META_CASH", true));
  EXPECT_EQ(publisher_->GetRemoteInt("I_INT_LEVEL_START", 3), 3);  // absent: the default
  // Wrong types are reported and ignored.
  EXPECT_EQ(publisher_->GetRemoteInt("I_META_FORCED", 4), 4);
  EXPECT_TRUE(LogMentions("I_META_FORCED")) << "a string value is reported";
  // A fraction is not cut to an integer: 2.5 gives the default 3, not 2.
  EXPECT_EQ(publisher_->GetRemoteInt("I_REWIND_RV_BUTTON", 3), 3);
  EXPECT_TRUE(LogMentions("I_REWIND_RV_BUTTON"));
  EXPECT_FALSE(publisher_->GetRemoteBool("B_BANNER_BOTTOM", false));
  // The value read equals the default either way, so the log line is what shows that 1 was not
  // taken as true.
  EXPECT_TRUE(LogMentions("B_BANNER_BOTTOM"));
  // A mistyped override is ignored too; nothing else is there, so the default applies.
  EXPECT_FALSE(publisher_->GetRemoteBool("B_ENABLE_GDPR", false));
  EXPECT_TRUE(LogMentions("B_ENABLE_GDPR"));
}

TEST(DesktopPublisher, RemoteFileThatIsNotAnObjectIsReported) {
  TempDir dir;
  std::ofstream(dir.File("remote.json")) << "[1, 2";
  stage::Engine engine;
  // Works without an analytics file. The publisher is not handed to the engine, yet its report is
  // expected in that engine's log.
  stage::DesktopPublisher p(nullptr, dir.path());
  EXPECT_EQ(p.GetRemoteInt("I_LEVEL_STORAGE", 1), 1);
  bool reported = false;
  for (auto& l : engine.log().lines()) reported |= l.text.find("remote.json") != std::string::npos;
  EXPECT_TRUE(reported);
}

// ---------------------------------------------------------------------------------------------
// Desktop haptics and review

TEST(DesktopHaptics, NudgesTheMainCameraHarderForHeavierKindsAndReturns) {
  auto haptics = std::make_shared<stage::DesktopHaptics>();
  auto o = stage::EngineOptions::Headless();
  o.haptics = haptics;
  stage::Engine engine(o);
  stage::Object* cam = engine.scene().CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->AddBehaviour<stage::Camera>();
  const stage::Vec3 start(0, 5, -10);
  cam->transform().SetLocalPosition(start);

  // Plays one kind for 40 frames and returns the largest distance between the camera and where the
  // drift alone would have put it.
  auto maxOffset = [&](stage::HapticKind kind, stage::Vec3 drift) {
    haptics->Play(kind);
    float most = 0;
    stage::Vec3 base = cam->transform().localPosition();
    for (int i = 0; i < 40; ++i) {
      // Something else moves the camera meanwhile (the rig); the nudge adds to it.
      cam->transform().SetLocalPosition(cam->transform().localPosition() + drift);
      base += drift;
      engine.Step(1.0f / 60);
      most = std::max(most, glm::length(cam->transform().localPosition() - base));
    }
    // By the end the nudge must have gone without undoing the drift: the heavy run moves 40 times
    // 0.05, and the camera has to stand 2 units further on.
    EXPECT_NEAR(glm::length(cam->transform().localPosition() - base), 0, 1e-4f);
    return most;
  };
  float light = maxOffset(stage::HapticKind::Light, {0, 0, 0});
  float heavy = maxOffset(stage::HapticKind::Heavy, {0, 0, 0.05f});
  EXPECT_GT(light, 0.005f);
  EXPECT_GT(heavy, 2 * light);
}

TEST(DesktopReview, RatingCardCompletesWhenAnswered) {
  auto review = std::make_shared<stage::DesktopReview>();
  auto o = stage::EngineOptions::Headless();
  o.review = review;
  stage::Engine engine(o);
  auto request = review->RequestReview();
  ASSERT_TRUE(request.succeeded());

  struct Case {
    const char* button;
    bool rated;
  };
  // The second round also shows that a new card can be launched after the first was answered and
  // removed.
  for (Case c : {Case{"Star4", true}, Case{"NotNow", false}}) {
    SCOPED_TRACE(c.button);
    auto launch = review->LaunchReview(*request.value());
    EXPECT_FALSE(launch.done());
    engine.Step(1.0f / 60);
    stage::Object* card = engine.scene().Find("/ReviewCard");
    ASSERT_NE(card, nullptr);
    for (int i = 1; i <= 5; ++i) EXPECT_NE(card->Find("Box/Star" + std::to_string(i)), nullptr);
    stage::Object* button = card->Find(std::string("Box/") + c.button);
    ASSERT_NE(button, nullptr);
    button->GetBehaviour<stage::Button>()->Click();
    ASSERT_TRUE(launch.done());
    // Declining completes the future too; the value tells a rating from a refusal.
    EXPECT_EQ(*launch.value(), c.rated);
    // The answer arrives within the click, while the card is looked for again only after another
    // frame.
    engine.Step(1.0f / 60);
    EXPECT_EQ(engine.scene().Find("/ReviewCard"), nullptr);
  }
}

}  // namespace
