/*
 * Runs PexaAdsManager on a scripted advertisement SDK and checks when it shows interstitials, how
 * it treats the banner and which handler a reward reaches. The pacing tests put the manager alone
 * in a small engine; most dispatch tests use a finish rig, where the game's reward handlers are
 * present and leave traces to compare. Time passes only through engine steps, so a wait is a count
 * of frames. Tuning outlives an engine, so it is reset, and remote values and the stored level are
 * set, before the manager is created.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "core/DVR.h"
#include "core/GamePreferences.h"
#include "economy/finish_rig.h"
#include "services/Analytics.h"
#include "services/PexaAdsManager.h"
#include "stage/engine.h"
#include "stage/prefs.h"
#include "stage/scene.h"
#include "stage/services.h"
#include "stage/services_desktop.h"
#include "stage/services_scripted.h"
#include "stage/time.h"
#include "temp_dir.h"

using kicks::PexaAdsManager;
using Outcome = stage::ScriptedPublisher::RewardedOutcome;

namespace {

constexpr float kDt = 1.0f / 60;

// The manager alone, at a stored level, on the scripted SDK.
class AdsPacing : public ::testing::Test {
 protected:
  AdsPacing() { kicks::DVR::ResetForTests(); }
  // The level is stored before the manager exists, and the single step runs its set-up. Whatever
  // that set-up reads, such as sdk().remote, must be in place before this call. Levels are stored
  // from zero: 2 is the third displayed level.
  void Start(int level) {
    engine.prefs().SetInt("level", level);
    ads = engine.scene().CreateObject("PexaAdsManager")->AddBehaviour<PexaAdsManager>();
    engine.Step(kDt);
  }
  void StepFor(float seconds) {
    // Rounding gives the nearest whole frame, so 44.5 s is 2670 frames; plain truncation could
    // drop one when the float quotient falls just below the whole number.
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kDt)); ++i) engine.Step(kDt);
  }
  stage::ScriptedPublisher& sdk() { return static_cast<stage::ScriptedPublisher&>(engine.publisher()); }
  int Interstitials() const {
    int n = 0;
    // The cast is needed because sdk() is not const; the calls are only read here.
    for (const auto& c : const_cast<AdsPacing*>(this)->sdk().calls) n += c.what == "interstitial" ? 1 : 0;
    return n;
  }

  stage::Engine engine;
  PexaAdsManager* ads = nullptr;
};

TEST_F(AdsPacing, NoInterstitialBeforeTheThirdDisplayedLevel) {
  // Stored 0 and 1 are displayed levels 1 and 2. Each gets an engine and tuning of its own, so the
  // second pass starts with a full countdown.
  for (int level : {0, 1}) {
    stage::Engine fresh;
    kicks::DVR::ResetForTests();
    fresh.prefs().SetInt("level", level);
    auto* manager = fresh.scene().CreateObject("PexaAdsManager")->AddBehaviour<PexaAdsManager>();
    // 6000 frames are 100 s, more than twice the 45 s interval, yet the timer must still read 45:
    // below the starting level the countdown does not run at all.
    for (int i = 0; i < 6000; ++i) fresh.Step(kDt);
    manager->ShowInterstitialAd("Level_" + std::to_string(level));
    EXPECT_FALSE(manager->canShowInterstetial);
    EXPECT_FLOAT_EQ(manager->AdsTimer, 45);
    EXPECT_TRUE(static_cast<stage::ScriptedPublisher&>(fresh.publisher()).calls.size() <= 2);  // banner only
  }
}

TEST_F(AdsPacing, InterstitialsKeepTheirInterval) {
  Start(2);
  EXPECT_EQ(ads->AdsAfterLevel, 3);
  EXPECT_FLOAT_EQ(ads->AdsTimerSettings, 45);
  // Half a second short of the 45 s interval the request is refused; one second more makes 45.5 s
  // and the next request is shown.
  StepFor(44.5f);
  ads->ShowInterstitialAd("Level_2");
  EXPECT_EQ(Interstitials(), 0);
  StepFor(1);
  ads->ShowInterstitialAd("Level_2");
  ASSERT_EQ(Interstitials(), 1);
  EXPECT_EQ(sdk().calls.back().placement, "Level_2");
  EXPECT_FALSE(ads->isShowingInterstetial);  // the scripted one closes at once
  EXPECT_FLOAT_EQ(engine.time().timeScale, 1);

  // The advertisement just shown restarted the countdown. At 10 s a request is refused, and that
  // refusal must not restart it again: 10 + 36 = 46 s is enough, while 36 s alone would not be.
  StepFor(10);
  ads->ShowInterstitialAd("Level_3");
  EXPECT_EQ(Interstitials(), 1);
  StepFor(36);
  ads->ShowInterstitialAd("Level_3");
  EXPECT_EQ(Interstitials(), 2);
}

// Huge tuning values mean "never", not their low 32 bits: no interstitial in an hour of play.
TEST(AdsPacingTuning, HugeIntervalOrStartLevelMeansNoInterstitials) {
  for (const char* name : {"I_INTERSTITIAL_INTERVAL", "I_INT_LEVEL_START"}) {
    // Cut to 32 bits, the first value would become 1, a one-second interval or a start at the
    // first level, and INT64_MAX would become -1. Either would let interstitials through.
    for (std::int64_t huge : {(std::int64_t{1} << 32) + 1, INT64_MAX}) {
      SCOPED_TRACE(std::string(name) + " = " + std::to_string(huge));
      kicks::DVR::ResetForTests();
      stage::Engine engine;
      auto& sdk = static_cast<stage::ScriptedPublisher&>(engine.publisher());
      sdk.remote[name] = huge;
      engine.prefs().SetInt("level", 9);
      auto* ads = engine.scene().CreateObject("PexaAdsManager")->AddBehaviour<PexaAdsManager>();
      for (int minute = 0; minute < 60; ++minute) {
        // 600 steps of 0.1 s make a minute, longer than the usual 45 s. With the huge start level
        // it is therefore the level alone that holds the interstitials back, and with the huge
        // interval the interval alone, as level 9 is past the usual start.
        for (int i = 0; i < 600; ++i) engine.Step(0.1f);
        ads->ShowInterstitialAd("Level_9");
      }
      int shown = 0;
      for (const auto& c : sdk.calls) shown += c.what == "interstitial" ? 1 : 0;
      EXPECT_EQ(shown, 0);
    }
  }
}

TEST_F(AdsPacing, GameStandsStillWhileAnInterstitialIsOpen) {
  // The scripted interstitial now stays open until CloseInterstitial is called, instead of closing
  // within the request.
  sdk().interstitialCloses = false;
  Start(5);
  StepFor(46);
  ads->ShowInterstitialAd("Level_5");
  EXPECT_FLOAT_EQ(engine.time().timeScale, 0);
  EXPECT_TRUE(ads->isShowingInterstetial);
  StepFor(10);
  EXPECT_FLOAT_EQ(ads->AdsTimer, 45);  // the countdown runs on game time
  ads->ShowInterstitialAd("Level_5");
  EXPECT_EQ(Interstitials(), 1);
  sdk().CloseInterstitial();
  EXPECT_FLOAT_EQ(engine.time().timeScale, 1);
  EXPECT_FALSE(ads->isShowingInterstetial);
}

TEST_F(AdsPacing, InterstitialThatNeverClosesReleasesTheGame) {
  sdk().interstitialCloses = false;
  Start(5);
  StepFor(46);
  ads->ShowInterstitialAd("Level_5");
  // One second before the limit the game must still be held; 1.1 s later it must be free, with 0.1
  // s to spare for frame rounding. The time scale is 0 meanwhile, so this limit cannot be counted
  // in game time.
  StepFor(ads->interstitialAnswerTimeout - 1);
  EXPECT_FLOAT_EQ(engine.time().timeScale, 0);
  StepFor(1.1f);
  EXPECT_FLOAT_EQ(engine.time().timeScale, 1);
  EXPECT_FALSE(ads->isShowingInterstetial);
}

TEST_F(AdsPacing, RewardedAdOnScreenBlocksInterstitials) {
  sdk().nextRewarded = Outcome::NeverStarts;
  Start(5);
  // The interstitial countdown has run out by now, which leaves the rewarded advertisement as the
  // reason for the refusal below.
  StepFor(46);
  ads->ShowRewardedAd(0, "AdditionMoney_5");
  EXPECT_TRUE(ads->isShowingRV);
  ads->ShowInterstitialAd("Level_5");
  EXPECT_EQ(Interstitials(), 0);

  // An advertisement that never starts pays nothing and stops blocking in time.
  StepFor(ads->rewardedAnswerTimeout + 0.1f);
  EXPECT_FALSE(ads->isShowingRV);
  // Shown at once: an advertisement that paid nothing did not restart the interstitial countdown.
  ads->ShowInterstitialAd("Level_5");
  EXPECT_EQ(Interstitials(), 1);
}

TEST_F(AdsPacing, TuningSetsTheCountdown) {
  sdk().remote["I_INTERSTITIAL_INTERVAL"] = std::int64_t{30};
  sdk().remote["I_INT_LEVEL_START"] = std::int64_t{1};
  Start(0);
  EXPECT_FLOAT_EQ(ads->AdsTimerSettings, 30);
  EXPECT_EQ(ads->AdsAfterLevel, 1);
  StepFor(30.5f);
  EXPECT_TRUE(ads->canShowInterstetial);
}

TEST_F(AdsPacing, BannerLoadsOnceAndShowsWhenLoaded) {
  sdk().remote["B_BANNER_BOTTOM"] = true;
  Start(0);
  ASSERT_GE(sdk().calls.size(), 2u);
  EXPECT_EQ(sdk().calls[0].what, "banner_load");
  EXPECT_EQ(sdk().calls[0].placement, "");
  EXPECT_EQ(sdk().calls[1].what, "banner_show");
  EXPECT_TRUE(sdk().bannerBottom);
  EXPECT_TRUE(ads->bannerIsBottom);
  EXPECT_EQ(sdk().bannerBackground, stage::Color(0, 0, 0, 0));
  // Asking for the banner again must add no SDK call, so the count stays at the one load and one
  // show.
  ads->InitiateBannerAd();
  EXPECT_EQ(sdk().calls.size(), 2u);
}

TEST_F(AdsPacing, SecondCopyGoesAndListensToNothing) {
  Start(0);
  auto* copy = engine.scene().CreateObject("PexaAdsManager")->AddBehaviour<PexaAdsManager>();
  (void)copy;
  EXPECT_EQ(PexaAdsManager::Instance, ads);
  // The copy must have given way to the first manager by the end of this step. One listener per
  // event matters because a second one would handle the same reward or close twice.
  engine.Step(kDt);
  EXPECT_EQ(engine.scene().FindBehaviour<PexaAdsManager>(), ads);
  EXPECT_EQ(sdk().onRewardedRewarded.size(), 1u);
  EXPECT_EQ(sdk().onInterstitialClosed.size(), 1u);
  EXPECT_EQ(sdk().onBannerLoaded.size(), 1u);
}

TEST_F(AdsPacing, SuggestedAdEvent) {
  engine.scene().CreateObject("Analytics")->AddBehaviour<kicks::Analytics>();
  Start(0);
  ads->SuggestRewardedAd("Spin");
  ASSERT_FALSE(sdk().designEvents.empty());
  EXPECT_EQ(sdk().designEvents.back().first, "W0:RV:Spin:Suggested");
}

// ---- reward dispatch ----

// Which of the game's reward handlers ran, told by what each one leaves behind.
std::set<int> HandlersAfterReward(int id, Outcome outcome = Outcome::Reward) {
  // Each trace is first put in the state its handler changes: wheel spinning, size choice open,
  // shoe dirty, text shown, both upgrade levels at 0. The result is a set, so a reward that
  // reached two handlers shows up as two ids.
  kicks::test::FinishRig rig;
  rig.Start();
  rig.wheel->StartSpine(10);
  rig.ui->isInShoeSize = true;
  rig.player->isDurty = true;
  rig.ui->uHaveItTextObject->SetActive(true);
  // Values other than 45 and 1, so the checks after the advertisement can tell that the manager
  // itself set them.
  rig.ads->AdsTimer = 3;
  rig.engine.time().timeScale = 0.5f;
  rig.sdk().nextRewarded = outcome;

  rig.ads->ShowRewardedAd(id, "Placement");
  EXPECT_FLOAT_EQ(rig.engine.time().timeScale, 1) << id;
  EXPECT_FALSE(rig.ads->isShowingRV) << id;
  if (outcome == Outcome::Reward) {
    EXPECT_FLOAT_EQ(rig.ads->AdsTimer, 45) << "countdown restarts, id " << id;
  }

  std::set<int> ran;
  if (kicks::GamePreferences::GetAdditionMoneyLevel() == 1) ran.insert(0);
  if (kicks::GamePreferences::GetResellPriceLevel() == 1) ran.insert(1);
  if (!rig.ui->isInShoeSize) ran.insert(14);
  // This one needs both signs, the stopped wheel and the bonus flag.
  if (!rig.wheel->isSpinning() && rig.ui->isBonusMoney) ran.insert(16);
  if (!rig.player->isDurty) ran.insert(17);
  if (!rig.ui->uHaveItTextObject->activeSelf()) ran.insert(21);
  return ran;
}

TEST(RewardDispatch, EveryIdReachesItsOneHandler) {
  for (int id : {0, 1, 14, 16, 17, 21}) EXPECT_EQ(HandlersAfterReward(id), std::set<int>{id}) << id;
  // The showroom and collection handlers (2 to 13, 15, 18 to 20) belong to classes of the
  // meta world; none of the level's handlers answers them, nor ids outside the table.
  for (int id : {-1, 2, 7, 13, 15, 18, 19, 20, 22}) EXPECT_TRUE(HandlersAfterReward(id).empty()) << id;
}

TEST(RewardDispatch, AdvertisementThatDoesNotPayGrantsNothing) {
  for (Outcome o : {Outcome::Close, Outcome::Fail})
    for (int id : {0, 1, 14, 16, 17, 21}) EXPECT_TRUE(HandlersAfterReward(id, o).empty()) << id;
}

TEST(RewardDispatch, OnlyTheLatestRequestPaysAndOnlyOnce) {
  kicks::test::FinishRig rig;
  rig.Start();
  rig.wheel->StartSpine(10);
  // Silent starts the advertisement and reports nothing more, so the test sends the reward events
  // itself.
  rig.sdk().nextRewarded = Outcome::Silent;
  rig.ads->ShowRewardedAd(0, "AdditionMoney_0");
  rig.ads->ShowRewardedAd(1, "SellingIncome_0");
  rig.ads->OnRewardedVideoAdRewardedEvent("SellingIncome_0");
  rig.ads->OnRewardedVideoAdRewardedEvent("SellingIncome_0");  // a repeated event
  // The request for id 1 replaced the one for id 0, so addition money stays at 0. The resell level
  // is 1 and not 2 because the first event used the request up.
  EXPECT_EQ(kicks::GamePreferences::GetAdditionMoneyLevel(), 0);
  EXPECT_EQ(kicks::GamePreferences::GetResellPriceLevel(), 1);

  rig.ads->ShowRewardedAd(0, "AdditionMoney_0");
  rig.ads->ShowRewardedAd(16, "ClaimInSpinePanel_LEVEL_0");
  rig.ads->OnRewardedVideoAdRewardedEvent("ClaimInSpinePanel_LEVEL_0");
  EXPECT_EQ(kicks::GamePreferences::GetAdditionMoneyLevel(), 0);
  EXPECT_TRUE(rig.ui->isBonusMoney);
}

// The player may keep a started advertisement open for as long as they like: however long after
// the time limit it is closed with its reward, the reward is paid, once.
TEST(RewardDispatch, StartedAdPaysWhenClosedLongAfterTheTimeLimit) {
  kicks::test::FinishRig rig;
  rig.Start();
  rig.sdk().nextRewarded = Outcome::Silent;  // it starts; the player answers below
  rig.ads->ShowRewardedAd(1, "SellingIncome_0");
  rig.StepFor(3 * rig.ads->rewardedAnswerTimeout);
  EXPECT_TRUE(rig.ads->isShowingRV) << "a started advertisement is still on screen";
  // Sent through the SDK's own events, not by calling the manager, so its subscriptions are tested
  // as well. The reward comes before the close.
  rig.sdk().onRewardedRewarded.Emit("SellingIncome_0");
  rig.sdk().onRewardedClosed.Emit("SellingIncome_0");
  EXPECT_EQ(kicks::GamePreferences::GetResellPriceLevel(), 1);
  EXPECT_FALSE(rig.ads->isShowingRV);
  EXPECT_FLOAT_EQ(rig.engine.time().timeScale, 1);
}

// The same on the desktop's advertisement card, which the browser shows too: a player who leaves
// the card open long past the time limit and then presses OK is paid (the reward restarts the
// interstitial countdown, which stands still at this level).
TEST(RewardDispatch, DesktopCardPressedLongAfterTheTimeLimitPays) {
  kicks::test::TempDir dir;
  auto publisher = std::make_shared<stage::DesktopPublisher>(
      std::make_shared<stage::AnalyticsFile>(dir.File("a.jsonl")), dir.path());
  stage::EngineOptions options = stage::EngineOptions::Headless();
  options.publisher = publisher;
  stage::Engine engine(options);
  kicks::DVR::ResetForTests();
  auto* ads = engine.scene().CreateObject("PexaAdsManager")->AddBehaviour<PexaAdsManager>();
  engine.Step(kDt);
  ads->AdsTimer = 3;
  // Id 22 has no handler in the table, so the only trace of payment is the countdown going from 3
  // back to 45.
  ads->ShowRewardedAd(22, "Placement");
  ASSERT_EQ(publisher->card(), stage::DesktopPublisher::Card::Rewarded);
  for (float t = 0; t < 2 * ads->rewardedAnswerTimeout; t += 0.1f) engine.Step(0.1f);
  EXPECT_TRUE(ads->isShowingRV);
  publisher->PressClose();
  EXPECT_FALSE(ads->isShowingRV);
  EXPECT_FLOAT_EQ(ads->AdsTimer, 45) << "the reward was not paid";
}

// A second press while the advertisement is on screen cannot show another one; the one on
// screen still pays when watched.
TEST(RewardDispatch, RequestThatCannotShowOverAnOpenOneLosesNothing) {
  kicks::test::FinishRig rig;
  rig.Start();
  rig.sdk().nextRewarded = Outcome::Silent;  // starts, and stays on screen
  rig.ads->ShowRewardedAd(1, "SellingIncome_0");
  // The second request fails while the first is still open. That failure must neither clear the
  // showing flag nor drop the first request's id, or the reward below would pay nothing.
  rig.sdk().nextRewarded = Outcome::Fail;
  rig.ads->ShowRewardedAd(1, "SellingIncome_0");
  EXPECT_TRUE(rig.ads->isShowingRV);
  rig.ads->OnRewardedVideoAdRewardedEvent("SellingIncome_0");
  rig.ads->OnRewardedVideoAdCloseEvent("SellingIncome_0");
  EXPECT_EQ(kicks::GamePreferences::GetResellPriceLevel(), 1);
  EXPECT_FALSE(rig.ads->isShowingRV);
}

}  // namespace
