/*
 * Drives UIController frame by frame and checks the start screen, the two upgrade buttons, the
 * first tap, floating scores and the ways out of a level. The fixture builds the objects and wires
 * them to the controller by hand. A case then writes its level and balance to the stored
 * preferences, and the first engine step lets the controller read them. After that a test calls
 * the controller's methods directly or sends pointer input. It reads the result from object
 * visibility, texts, stored values and the calls recorded by the scripted services. Levels are
 * stored from 0 and displayed from 1.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/DVR.h"
#include "core/GameManager.h"
#include "core/GamePreferences.h"
#include "core/GlobalVariables.h"
#include "economy/UIController.h"
#include "economy/UpgradeManager.h"
#include "flow_fixture.h"
#include "runner/PlayerController.h"
#include "services/Analytics.h"
#include "services/PexaAdsManager.h"
#include "services/RateReview.h"
#include "stage/content.h"
#include "stage/engine.h"
#include "stage/prefs.h"
#include "stage/scene.h"
#include "stage/services.h"
#include "stage/services_scripted.h"
#include "stage/ui.h"

using kicks::GamePreferences;
using kicks::UIController;

namespace {

// The two tests outside the fixture step their own engines with this same frame length, so one
// frame means the same thing in every test here.
constexpr float kDt = kicks::test::kFlowDt;

// The start screen of a level: panels, texts and the two upgrade buttons, an upgrade table
// whose next prices are 100 (start money) and 200 (resell income), a game manager and the
// analytics facade. Call Start() once the store holds the case's level and balance.
class UIControllerTest : public kicks::test::FlowTest {
 protected:
  // Wires the controller before any frame has run, because its set-up happens in the first engine
  // step and must find these references in place. A test may still change fields or remote values
  // before it calls Start().
  UIControllerTest() {
    auto& scene = engine.scene();
    scene.CreateObject("GameManager")->AddBehaviour<kicks::GameManager>();
    scene.CreateObject("Analytics")->AddBehaviour<kicks::Analytics>();
    auto* um = scene.CreateObject("Upgrades")->AddBehaviour<kicks::UpgradeManager>();
    // Each table has only one row above the starting one. A second purchase therefore goes past
    // the table, where the price multipliers below come in: the start money upgrade costs 100 the
    // first time and 200 the second.
    um->additionMoney = {{10, 0}, {20, 100}};
    um->resellPrice = {{1.0f, 0}, {1.2f, 200}};
    um->additionMoney_price_Multiplier = 100;
    um->resellPrice_price_Multiplier = 200;

    // The canvas has to exist before the first Obj() call without a parent, since Obj() falls back
    // on it.
    canvas = scene.CreateObject("Canvas");
    canvas->AddBehaviour<stage::Canvas>();
    ui = canvas->AddBehaviour<UIController>();
    ui->mainPanel = Obj("MainPanel");
    ui->inGamePanel = Obj("InGamePanel");
    ui->coinObjectFinishGame = Obj("CoinFinish");
    ui->showRoomBT = Obj("ShowRoomBT");
    ui->collectionBt = Obj("CollectionBt");
    ui->exitShowRoomBT = Obj("ExitShowRoomBT");
    ui->exitCollectionBt = Obj("ExitCollectionBt");
    ui->byNewBoxAdBt = Obj("ByNewBoxAdBt");
    ui->shoesSize_Panel = Obj("ShoeSize");
    ui->watchValuesParent = Obj("WatchValues");
    ui->levelText = {TextAt(ui->mainPanel, "Level")};
    ui->coinTMPROList = {TextAt(ui->mainPanel, "Coins"), TextAt(ui->inGamePanel, "Coins")};

    ui->addMoneyAtStartTransform = Obj("AddMoneyButton");
    ui->addMoneyAtStartTransform->AddBehaviour<stage::Button>();
    // Each upgrade button gets one icon and a grey sprite name of its own, so a test can tell from
    // the sprite which of the two was greyed out.
    ui->addMoneyImagesList = {ImageAt(ui->addMoneyAtStartTransform, "Icon")};
    ui->addMoneyGreySpriteList = {"grey_add"};
    ui->valueAddMoneyAtStartTMPRO = {TextAt(ui->addMoneyAtStartTransform, "Value")};
    // The cost text sits under a holder of its own, and UpgradeButtonStates checks the visibility
    // of that holder through the text's parent. The income button has the same arrangement around
    // its value text instead.
    ui->costAddMoneyAtStartTMPRO = TextAt(Obj("AddMoneyPriceHolder", ui->addMoneyAtStartTransform), "Cost");
    ui->upgradeMoneyAtStart = Obj("UpgradeMoneyAtStart", ui->addMoneyAtStartTransform);
    ui->rewardedMoneyAtStart = Obj("RewardedMoneyAtStart", ui->addMoneyAtStartTransform);

    stage::Object* incomeHolder = Obj("IncomeHolder");
    ui->incomeAtSellWatchTransform = Obj("IncomeButton", incomeHolder);
    ui->incomeAtSellWatchTransform->AddBehaviour<stage::Button>();
    ui->resellPriceImagesList = {ImageAt(ui->incomeAtSellWatchTransform, "Icon")};
    ui->resellPriceGreySpriteList = {"grey_income"};
    ui->valueIncomeAtSellTMPRO = {TextAt(Obj("IncomeValueHolder", ui->incomeAtSellWatchTransform), "Value")};
    ui->costIncomeAtSellTMPRO = TextAt(ui->incomeAtSellWatchTransform, "Cost");
    ui->upgradeInComeEnd = Obj("UpgradeInComeEnd", ui->incomeAtSellWatchTransform);
    ui->rewardedInComeEnd = Obj("RewardedInComeEnd", ui->incomeAtSellWatchTransform);
  }

  /// A floating score of a rect and its text label, shown on a canvas of its own.
  void UseScoreTemplate() {
    // The label must stay the first child of the template, because the score tests read the text
    // through child(0).
    stage::ContentError error;
    ui->scoreHolder =
        engine.content().LoadTemplateFromText("score.json",
                                              R"({"name": "Score", "components": [{"type": "UiRect"}],
          "children": [{"name": "Label", "components": [{"type": "Text"}]}]})",
                                              &error);
    // A failed ASSERT only leaves this helper and does not stop the test that called it. Callers
    // therefore wrap the call in ASSERT_NO_FATAL_FAILURE, which keeps them from going on without a
    // template.
    ASSERT_TRUE(ui->scoreHolder) << error.ToString();
    ui->scoreCanvas = Obj("Scores");
  }
  stage::Object* Obj(const std::string& name, stage::Object* parent = nullptr) {
    return engine.scene().CreateObject(name, parent ? parent : canvas);
  }
  stage::Text* TextAt(stage::Object* parent, const std::string& name) {
    return Obj(name, parent)->AddBehaviour<stage::Text>();
  }
  stage::Image* ImageAt(stage::Object* parent, const std::string& name) {
    return Obj(name, parent)->AddBehaviour<stage::Image>();
  }
  // Both values are stored before the step because the controller's set-up runs inside it. Setting
  // them afterwards would leave the first screen showing the old level and balance.
  void Start(int level, float coins) {
    engine.prefs().SetInt("level", level);
    engine.prefs().SetFloat("coinsfloat", coins);
    engine.Step(kDt);
  }
  // The cast is unchecked, so it relies on the engine running with the scripted services. The same
  // holds for sdk() below.
  stage::ScriptedAnalytics& progression() {
    return static_cast<stage::ScriptedAnalytics&>(engine.analytics());
  }
  stage::ScriptedPublisher& sdk() { return static_cast<stage::ScriptedPublisher&>(engine.publisher()); }
  // Reads the object's own active flag, so a child of a hidden panel can still count as shown. The
  // object must not be null.
  bool Shown(stage::Object* o) { return o->activeSelf(); }

  // Both point to objects made through the engine's scene; the fixture does not delete them.
  stage::Object* canvas = nullptr;
  UIController* ui = nullptr;
};

TEST_F(UIControllerTest, FirstLevelShowsLevelOneAndNoUpgradeButton) {
  // 5000 coins would pay for either upgrade (100 and 200), so the buttons are hidden because of
  // the level and not because of the balance.
  Start(0, 5000);
  EXPECT_TRUE(ui->isFirstTap);
  EXPECT_TRUE(Shown(ui->mainPanel));
  EXPECT_FALSE(Shown(ui->inGamePanel));
  EXPECT_FALSE(Shown(ui->coinObjectFinishGame));
  EXPECT_EQ(ui->levelText[0]->text, "level 1");
  // This text belongs to the hidden in-game panel: the balance is written to every text in the
  // list, whether or not its panel is showing.
  EXPECT_EQ(ui->coinTMPROList[1]->text, "5K");
  for (stage::Object* o : {ui->upgradeMoneyAtStart, ui->rewardedMoneyAtStart, ui->upgradeInComeEnd,
                           ui->rewardedInComeEnd, ui->exitShowRoomBT, ui->exitCollectionBt, ui->byNewBoxAdBt})
    EXPECT_FALSE(Shown(o)) << o->name();
  // The collection button depends on the stored "firstKeep" value, which this test leaves unset.
  EXPECT_FALSE(Shown(ui->collectionBt));
}

TEST(UIControllerStartScreen, ShowroomButtonFromTheFifthLevelAndCollectionAfterAKeep) {
  struct Case {
    int level;
    std::int64_t metaButton;
    bool shown;
  };
  // A huge META_BUTTON means no showroom button, not its low 32 bits (1 and 5 here).
  const Case cases[] = {{3, 5, false},
                        {4, 5, true},
                        {4, (std::int64_t{1} << 32) + 1, false},
                        {4, (std::int64_t{1} << 32) + 5, false},
                        {4, INT64_MAX, false},
                        {0, -3, true}};
  // Each case gets a fresh engine and a DVR reset, so no remote value or stored level carries
  // over. The value is compared with the displayed level: stored 4 is level 5 and reaches a
  // META_BUTTON of 5, while stored 3 is level 4 and does not. A negative value is reached by the
  // first level already.
  for (auto [level, metaButton, shown] : cases) {
    kicks::DVR::ResetForTests();
    stage::Engine engine;
    static_cast<stage::ScriptedPublisher&>(engine.publisher()).remote["I_META_BUTTON"] = metaButton;
    engine.prefs().SetInt("level", level);
    engine.prefs().SetInt("firstKeep", 1);
    stage::Object* root = engine.scene().CreateObject("Canvas");
    auto* ui = root->AddBehaviour<UIController>();
    ui->showRoomBT = engine.scene().CreateObject("ShowRoomBT", root);
    ui->collectionBt = engine.scene().CreateObject("CollectionBt", root);
    // Hidden beforehand, so that finding it active after the step proves the set-up turned it on.
    ui->collectionBt->SetActive(false);
    engine.Step(kDt);
    EXPECT_EQ(ui->showRoomBT->activeSelf(), shown)
        << "stored level " << level << ", META_BUTTON " << metaButton;
    EXPECT_TRUE(ui->collectionBt->activeSelf());
  }
}

TEST_F(UIControllerTest, UpgradeButtonStates) {
  struct Case {
    float coins;
    bool coinVariant;
  };
  // The next price is 100 and a balance equal to it is enough: 100 coins offer the coin purchase,
  // 99 offer the advertisement. No frame is run, so the method has to read the stored balance when
  // it is called.
  for (const Case c : {Case{100, true}, Case{99, false}}) {
    engine.prefs().SetFloat("coinsfloat", c.coins);
    ui->AddMoneyButtonAtStart();
    EXPECT_EQ(ui->canClickAddMoneyAtStart, c.coinVariant) << c.coins;
    EXPECT_EQ(Shown(ui->upgradeMoneyAtStart), c.coinVariant);
    EXPECT_EQ(Shown(ui->rewardedMoneyAtStart), !c.coinVariant);
    EXPECT_EQ(Shown(ui->costAddMoneyAtStartTMPRO->object().parent()), c.coinVariant);
  }
}

TEST_F(UIControllerTest, UpgradeTextsShowTheNextLevel) {
  Start(2, 0);
  EXPECT_EQ(ui->valueAddMoneyAtStartTMPRO[0]->text, "20");
  EXPECT_EQ(ui->costAddMoneyAtStartTMPRO->text, "100");
  EXPECT_EQ(ui->valueIncomeAtSellTMPRO[0]->text, "X 1.2");
  EXPECT_EQ(ui->costIncomeAtSellTMPRO->text, "200");
  EXPECT_TRUE(Shown(ui->rewardedInComeEnd));
  // With no coins the button offers the advertisement, and the holder of the value text is hidden
  // even though the text itself was filled in.
  EXPECT_FALSE(Shown(ui->valueIncomeAtSellTMPRO[0]->object().parent()));
}

TEST_F(UIControllerTest, TwoCoinPurchasesALevelThenTheAdvertisement) {
  Start(2, 10000);
  ui->OnClickAdditionMoneyAtStartButton();  // pays 100
  // The balance goes from 10000 to 9900 and then 9700. The advertisement is offered next although
  // 9700 coins would cover another purchase, because the count of coin purchases has reached two.
  ui->OnClickAdditionMoneyAtStartButton();  // pays 200
  EXPECT_EQ(GamePreferences::GetAdditionMoneyLevel(), 2);
  EXPECT_EQ(GamePreferences::GetGameCoins(), 9700.0f);
  EXPECT_EQ(ui->coinTMPROList[0]->text, "9.7K");
  EXPECT_EQ(ui->rewardedAtStartCount, 2);
  EXPECT_FALSE(ui->canClickAddMoneyAtStart);
  EXPECT_TRUE(Shown(ui->rewardedMoneyAtStart));
  EXPECT_FALSE(Shown(ui->upgradeMoneyAtStart));

  ui->OnClickAdditionMoneyAtStartButton();  // not offered: nothing happens
  EXPECT_EQ(GamePreferences::GetAdditionMoneyLevel(), 2);
  EXPECT_EQ(GamePreferences::GetGameCoins(), 9700.0f);

  // This purchase costs 200, hence the 9500 below, and raises the resell counter to 1. Without it
  // the check that the counter is 0 would pass even if the advertisement reset only its own.
  ui->OnClickIncomeSellingAtEndButton();
  ui->OnClickAdditionMoneyAD();  // both counters restart, no coins move
  EXPECT_EQ(GamePreferences::GetAdditionMoneyLevel(), 3);
  EXPECT_EQ(GamePreferences::GetGameCoins(), 9500.0f);
  EXPECT_EQ(ui->rewardedAtStartCount, 0);
  EXPECT_EQ(ui->rewardedAdditionakCount, 0);
  EXPECT_TRUE(Shown(ui->upgradeMoneyAtStart));
}

TEST_F(UIControllerTest, TheResellAdvertisementRestartsOnlyItsOwnCounter) {
  Start(2, 10000);
  // One start money purchase leaves that counter at 1. It must still be 1 after the resell
  // advertisement, unlike the start money advertisement, which clears both counters.
  ui->OnClickAdditionMoneyAtStartButton();
  ui->OnClickIncomeSellingAtEndButton();
  ui->OnClickIncomeSellingAtEndButton();
  EXPECT_EQ(ui->rewardedAdditionakCount, 2);
  EXPECT_TRUE(Shown(ui->rewardedInComeEnd));
  ui->OnClickIncomeSellingAtEndADS();
  // Two levels were paid with coins and the third came from the advertisement.
  EXPECT_EQ(GamePreferences::GetResellPriceLevel(), 3);
  EXPECT_EQ(ui->rewardedAdditionakCount, 0);
  EXPECT_EQ(ui->rewardedAtStartCount, 1);
  EXPECT_TRUE(Shown(ui->upgradeInComeEnd));
  EXPECT_EQ(ui->valueIncomeAtSellTMPRO[0]->text, "X 1.5");  // level 4: 1.2 + 3 steps of 0.1
}

TEST_F(UIControllerTest, AdvertisementRequestsAreTracked) {
  Start(5, 0);
  ui->AdditionMoneyAd();
  ui->IncomeSellingAds();
  // The exact count also shows that the start with an empty balance sent no design event of its
  // own.
  ASSERT_EQ(sdk().designEvents.size(), 2u);
  EXPECT_EQ(sdk().designEvents[0].first, "Rewarded:AdditionMoney_:Taken");
  EXPECT_EQ(sdk().designEvents[1].first, "Rewarded:SellingIncome_:Taken");
}

TEST_F(UIControllerTest, UnaffordableUpgradesAreGreyedOut) {
  // 150 lies between the two next prices, 100 and 200, so one call has to leave the first button
  // alone and grey out the second.
  Start(2, 150);  // start money affordable, resell income not
  ui->CheckToDisableButtonAtStart();
  EXPECT_EQ(ui->resellPriceImagesList[0]->sprite, "grey_income");
  EXPECT_FALSE(ui->incomeAtSellWatchTransform->GetBehaviour<stage::Button>()->enabled());
  EXPECT_TRUE(Shown(ui->rewardedInComeEnd));
  EXPECT_FALSE(Shown(ui->upgradeInComeEnd));
  EXPECT_EQ(ui->addMoneyImagesList[0]->sprite, "");
  EXPECT_TRUE(Shown(ui->upgradeMoneyAtStart));
  EXPECT_FALSE(Shown(ui->rewardedMoneyAtStart));
  // Only the upgrade that cannot be paid for is reported as suggested. A second event would mean
  // the affordable one was reported too.
  ASSERT_EQ(sdk().designEvents.size(), 1u);
  EXPECT_EQ(sdk().designEvents[0].first, "Rewarded:EndSellPriceUpgrade:Suggested");
}

TEST_F(UIControllerTest, ATapOnAButtonDoesNotStartTheRun) {
  // The button is anchored to all four corners with no extra size, so it covers the screen and any
  // tap lands on it.
  stage::Object* button = Obj("WholeScreenButton");
  auto* rect = button->AddBehaviour<stage::UiRect>();
  rect->anchorMin = {0, 0};
  rect->anchorMax = {1, 1};
  rect->sizeDelta = {0, 0};
  button->AddBehaviour<stage::Button>();
  Start(0, 0);

  const stage::Vec2 centre(engine.screenWidth() / 2.0f, engine.screenHeight() / 2.0f);
  engine.input().PointerDown(centre);
  engine.Step(kDt);
  EXPECT_EQ(engine.ui().currentSelected(), button);
  EXPECT_TRUE(ui->isFirstTap);
  // The pointer is released before the next press, so that the second PointerDown counts as a new
  // tap.
  engine.input().PointerUp(centre);
  engine.Step(kDt);

  // The button is hidden and the selection cleared as well, so that neither can hold back the
  // second tap at the same point.
  button->SetActive(false);
  engine.ui().SetSelected(nullptr);
  engine.input().PointerDown(centre);
  engine.Step(kDt);
  // The tap is used up at once but the run begins only after a delay. In between, isFirstTap and
  // isGameOn are both false.
  EXPECT_FALSE(ui->isFirstTap);
  EXPECT_FALSE(kicks::GameManager::instance->isGameOn);
  StepFor(0.25f);  // 0.2 s of real time
  EXPECT_TRUE(kicks::GameManager::instance->isGameOn);
  EXPECT_FALSE(Shown(ui->mainPanel));
  EXPECT_TRUE(Shown(ui->inGamePanel));
  ASSERT_FALSE(progression().events.empty());
  EXPECT_EQ(progression().events.back().status, "start");
  // Analytics names carry the stored index, so the level displayed as "level 1" is reported as
  // Level0.
  EXPECT_EQ(progression().events.back().name, "Level0");
}

TEST_F(UIControllerTest, TheShoeSizePanelHoldsTheFirstTap) {
  Start(0, 0);
  ui->OpenShoeSize();
  EXPECT_FALSE(Shown(ui->mainPanel));
  EXPECT_TRUE(Shown(ui->shoesSize_Panel));
  // The main panel is hidden and this tap meets no button, so it is the open shoe size panel that
  // keeps the run from starting.
  engine.input().PointerDown({10, 10});
  engine.Step(kDt);
  EXPECT_TRUE(ui->isFirstTap);
  engine.input().PointerUp({10, 10});
  ui->CloseShoeSize();
  EXPECT_TRUE(Shown(ui->mainPanel));
  EXPECT_FALSE(ui->isInShoeSize);
}

TEST_F(UIControllerTest, FloatingScoreTexts) {
  ASSERT_NO_FATAL_FAILURE(UseScoreTemplate());
  ui->positiveColor = stage::Color(0, 1, 0, 1);
  ui->negativeColor = stage::Color(1, 0, 0, 1);
  Start(0, 0);
  auto* player = engine.scene().CreateObject("Player")->AddBehaviour<kicks::PlayerController>();
  // With a single reaction in the list, the text of a negative score is the same whichever entry
  // is picked.
  player->reactionsString = {"Oops!"};

  // The newest score is the last child of the canvas, so this has to be called again after each
  // score.
  auto last = [&] { return ui->scoreCanvas->children().back()->child(0)->GetBehaviour<stage::Text>(); };
  ui->ShowScore(-50, {0, 0, 5});
  EXPECT_EQ(last()->text, "Oops!\n-50$");
  EXPECT_EQ(last()->color, ui->negativeColor);
  ui->ShowScore(20, {0, 0, 5});
  EXPECT_EQ(last()->text, "+20$");
  EXPECT_EQ(last()->color, ui->positiveColor);
  ui->ShowScore(1500, {0, 0, 5});
  EXPECT_EQ(last()->text, "+1.5K$");
  ui->ShowMultScore(2, {0, 0, 5});
  EXPECT_EQ(last()->text, "X2$");
  ui->ShowMultScore(-2, {0, 0, 5});
  // A negative multiplier is shown as a division: -2 becomes ÷2, without a minus sign and with the
  // reaction line in front.
  EXPECT_EQ(last()->text, "Oops!\n\u00F72$");
  EXPECT_EQ(last()->color, ui->negativeColor);
  // No frame runs between the five calls, so no hidden copy is added and the canvas holds exactly
  // one object per score.
  EXPECT_EQ(ui->scoreCanvas->children().size(), 5u);
}

// A quiet moment copies the next score ahead, hidden at the canvas's end; the next score shows
// that copy, and scores still stack in the order they showed.
TEST_F(UIControllerTest, FloatingScoreIsCopiedAheadAndShownInOrder) {
  ASSERT_NO_FATAL_FAILURE(UseScoreTemplate());
  Start(0, 0);
  for (int i = 0; i < 10; ++i) engine.Step(kDt);
  // Bound by reference so that the later size checks see the canvas's current children without
  // fetching the list again.
  const auto& scores = ui->scoreCanvas->children();
  ASSERT_EQ(scores.size(), 1u);
  stage::Object* ahead = scores[0];
  EXPECT_FALSE(ahead->activeSelf());
  ui->ShowScore(20, {0, 0, 5});
  // The size is still 1, so the score used the waiting copy and did not add an object.
  ASSERT_EQ(scores.size(), 1u);
  EXPECT_TRUE(ahead->activeSelf());
  EXPECT_EQ(ahead->child(0)->GetBehaviour<stage::Text>()->text, "+20$");
  // Right after a score nothing is copied; the one that shows at once is made then.
  engine.Step(kDt);
  ASSERT_EQ(scores.size(), 1u);
  ui->ShowScore(30, {0, 0, 5});
  ASSERT_EQ(scores.size(), 2u);
  EXPECT_TRUE(scores[1]->activeSelf());
  // Ten frames without a score are enough for the next copy to be made, while the single frame
  // above was not.
  for (int i = 0; i < 10; ++i) engine.Step(kDt);
  ASSERT_EQ(scores.size(), 3u);
  EXPECT_FALSE(scores[2]->activeSelf());
  ui->ShowMultScore(2, {0, 0, 5});
  EXPECT_TRUE(scores[2]->activeSelf());
  EXPECT_EQ(scores[2]->child(0)->GetBehaviour<stage::Text>()->text, "X2$");
}

TEST_F(UIControllerTest, LeavingTheForcedLevelSchedulesTheShowroomAndAdvances) {
  Start(3, 0);
  // Switched on by hand so that finding it hidden later shows that leaving the level did it.
  ui->watchValuesParent->SetActive(true);
  ui->ShowNext();
  EXPECT_FALSE(kicks::GameManager::instance->isGameOn);
  // ShowNext() ends the run at once, but the panel, the stored values and the analytics event are
  // checked after one more frame.
  engine.Step(kDt);
  EXPECT_FALSE(Shown(ui->watchValuesParent));
  EXPECT_EQ(GamePreferences::GetIfIsForceMeta(), 1);
  EXPECT_EQ(GamePreferences::GetLevel(), 4);
  ASSERT_FALSE(progression().events.empty());
  EXPECT_EQ(progression().events.back().status, "complete");
  EXPECT_EQ(progression().events.back().name, "Level3");  // sent before the index moved on
  StepFor(0.15f);
  EXPECT_EQ(engine.sceneName(), "level");
}

// The visit is scheduled once: after it happened (2), a later run whose META_FORCED names a
// later level schedules no second one; one already scheduled (1) stays as it is.
TEST_F(UIControllerTest, TheForcedVisitIsScheduledOnceWhateverMetaForcedBecomes) {
  // A value of 6 matches stored level 5, displayed as 6. Only the stored 2 below can prevent the
  // visit from being scheduled again.
  sdk().remote["I_META_FORCED"] = std::int64_t{6};
  engine.prefs().SetInt("isforceMeta", 2);
  Start(5, 0);
  ui->ShowNext();
  engine.Step(kDt);
  EXPECT_EQ(GamePreferences::GetIfIsForceMeta(), 2);
  EXPECT_EQ(GamePreferences::GetLevel(), 6);
}

// Integer tuning is compared as the 64-bit value it is: 2^32 + 6 is not 6.
TEST_F(UIControllerTest, AForcedLevelBeyond32BitsNeverComes) {
  // The low 32 bits are 6, which is exactly the displayed number of stored level 5. A comparison
  // cut down to 32 bits would force the showroom here.
  sdk().remote["I_META_FORCED"] = (std::int64_t{1} << 32) + 6;
  Start(5, 0);
  ui->ShowNext();
  engine.Step(kDt);
  EXPECT_EQ(GamePreferences::GetIfIsForceMeta(), 0);
}

TEST_F(UIControllerTest, OtherLevelsDoNotForceTheShowroom) {
  Start(2, 0);
  ui->ShowNext();
  engine.Step(kDt);
  EXPECT_EQ(GamePreferences::GetIfIsForceMeta(), 0);
  EXPECT_EQ(GamePreferences::GetLevel(), 3);
}

TEST_F(UIControllerTest, LoadNextLevelAdvancesAtOnce) {
  auto* globals = engine.scene().CreateObject("Globals")->AddBehaviour<kicks::GlobalVariables>();
  globals->saveLevel = true;
  Start(6, 0);
  ui->LoadNextLevel();
  // No frame is stepped after the call, so both the flag and the stored level must change inside
  // LoadNextLevel() itself.
  EXPECT_FALSE(globals->saveLevel);
  EXPECT_EQ(GamePreferences::GetLevel(), 7);
}

TEST_F(UIControllerTest, ShowRestartHidesTheRunPanelAfterItsDelay) {
  ui->timeToShowLossUI = 0.5f;
  Start(1, 0);
  // The set-up frame hides this panel, so it is shown again here to give the delayed hiding
  // something to do.
  ui->inGamePanel->SetActive(true);
  kicks::GameManager::instance->isGameOn = true;
  ui->ShowRestart();
  EXPECT_FALSE(kicks::GameManager::instance->isGameOn);
  // The two waits lie on either side of the 0.5 s delay: the panel is still up after 0.4 s and
  // gone after 0.55 s.
  StepFor(0.4f);
  EXPECT_TRUE(Shown(ui->inGamePanel));
  StepFor(0.15f);
  EXPECT_FALSE(Shown(ui->inGamePanel));
}

// The review prompt opens at its displayed level, and the way into that level asks for no
// interstitial, even when the countdown would allow one.
TEST(UIControllerReviewPrompt, OpensAtItsLevelAndNoInterstitialOnTheWayThere) {
  struct Case {
    int storedLevel;
    bool reviewRequested;
    bool interstitialOnLeaving;
  };
  // The prompt level is 6 as displayed, which is stored level 5. Stored 5 is already there, so it
  // asks for the review and may show an interstitial on leaving. Stored 4 leads into the prompt
  // level, so its interstitial is held back. Stored 3 leads to displayed level 5 and shows one as
  // usual.
  for (const Case c : {Case{5, true, true}, Case{4, false, false}, Case{3, false, true}}) {
    stage::Engine engine{kicks::test::FlowAssets()};
    engine.prefs().SetInt("level", c.storedLevel);
    auto& scene = engine.scene();
    auto* ads = scene.CreateObject("Ads")->AddBehaviour<kicks::PexaAdsManager>();
    scene.CreateObject("RateReview")->AddBehaviour<kicks::RateReview>()->showRateReviewLevel = 6;
    auto* ui = scene.CreateObject("Canvas")->AddBehaviour<UIController>();
    engine.Step(kDt);
    auto& review = static_cast<stage::ScriptedReview&>(engine.review());
    EXPECT_EQ(review.requests, c.reviewRequested ? 1 : 0) << "stored level " << c.storedLevel;

    // Set after the set-up frame so that the countdown allows an interstitial in each case.
    // Whether one appears then depends on the review rule alone.
    ads->AdsTimer = 0;
    ads->canShowInterstetial = true;
    ui->NextLevel();
    auto& sdk = static_cast<stage::ScriptedPublisher&>(engine.publisher());
    int interstitials = 0;
    for (const auto& call : sdk.calls)
      if (call.what == "interstitial") {
        ++interstitials;
        // The placement carries the stored index of the level being left, not that of the one
        // being entered.
        EXPECT_EQ(call.placement, "Level_" + std::to_string(c.storedLevel));
      }
    EXPECT_EQ(interstitials, c.interstitialOnLeaving ? 1 : 0) << "stored level " << c.storedLevel;
  }
}

}  // namespace
