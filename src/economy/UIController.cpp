#include "economy/UIController.h"

#include "core/Instance.h"

#include "economy/UIHelpers.h"

#include <cstdint>

#include "core/DVR.h"
#include "core/GameManager.h"
#include "core/GamePreferences.h"
#include "core/GlobalVariables.h"
#include "economy/UpgradeManager.h"
#include "runner/CameraController.h"
#include "runner/PlayerController.h"
#include "services/Analytics.h"
#include "services/PexaAdsManager.h"
#include "services/RateReview.h"
#include "services/SettingsUI.h"
#include "services/SoundManager.h"
#include "stage/engine.h"
#include "stage/fields.h"
#include "stage/random.h"
#include "stage/render.h"
#include "stage/scene.h"
#include "stage/tween.h"
#include "stage/ui.h"

namespace kicks {

using namespace ui;

namespace {

// An object without a parent is left alone; the object's own active state is not touched.
void ShowParent(stage::Object* o, bool on) {
  if (o && o->parent()) o->parent()->SetActive(on);
}

// Tuning variables are 64-bit; the game compares their low 32 bits with level numbers.

// ---- the review prompt ----
/// Displayed level number at which the review prompt shows; -1 when none is scheduled.
int RateReviewLevel() { return RateReview::instance ? RateReview::instance->showRateReviewLevel : -1; }
void ShowRateReview() { Send(&RateReview::ShowRateReview); }

}  // namespace

void UIController::Fields(stage::FieldSet& f) {
  // level interface
  f("mainPanel", mainPanel);
  f("inGamePanel", inGamePanel);
  f("levelText", levelText);
  f("coinTMPROList", coinTMPROList);
  f("coinObjectFinishGame", coinObjectFinishGame);
  f("timeToShowLossUI", timeToShowLossUI);
  f("showRoomBT", showRoomBT);
  f("collectionBt", collectionBt);
  f("exitShowRoomBT", exitShowRoomBT);
  f("exitCollectionBt", exitCollectionBt);
  f("byNewBoxAdBt", byNewBoxAdBt);
  f("shoesSize_Panel", shoesSize_Panel);
  f("scoreCanvas", scoreCanvas);
  f("scoreHolder", scoreHolder);
  f("positiveColor", positiveColor);
  f("negativeColor", negativeColor);
  f("addMoneyAtStartTransform", addMoneyAtStartTransform);
  f("addMoneyImagesList", addMoneyImagesList);
  f("addMoneyGreySpriteList", addMoneyGreySpriteList);
  f("valueAddMoneyAtStartTMPRO", valueAddMoneyAtStartTMPRO);
  f("costAddMoneyAtStartTMPRO", costAddMoneyAtStartTMPRO);
  f("upgradeMoneyAtStart", upgradeMoneyAtStart);
  f("rewardedMoneyAtStart", rewardedMoneyAtStart);
  f("incomeAtSellWatchTransform", incomeAtSellWatchTransform);
  f("resellPriceImagesList", resellPriceImagesList);
  f("resellPriceGreySpriteList", resellPriceGreySpriteList);
  f("valueIncomeAtSellTMPRO", valueIncomeAtSellTMPRO);
  f("costIncomeAtSellTMPRO", costIncomeAtSellTMPRO);
  f("upgradeInComeEnd", upgradeInComeEnd);
  f("rewardedInComeEnd", rewardedInComeEnd);
  // finish panel
  f("finishPanelInGame", finishPanelInGame);
  f("keepButton", keepButton);
  f("sellButton", sellButton);
  f("fixBt", fixBt);
  f("grayFix", grayFix);
  f("uHaveItTextObject", uHaveItTextObject);
  f("newWatchBanner", newWatchBanner);
  f("percentageNewWatch", percentageNewWatch);
  f("extendedBoxPanel", extendedBoxPanel);
  f("buyExtendedBoxBt", buyExtendedBoxBt);
  f("sellExtended", sellExtended);
  f("spinner", spinner);
  f("moneyAnimParent", moneyAnimParent);
  f("finalMoneyAnimTransform", finalMoneyAnimTransform);
  f("watchValuesParent", watchValuesParent);
  f("watchesValueTMPRO", watchesValueTMPRO);
  f("confettiObject", confettiObject);
  f("unlockObject", unlockObject);
  f("unlockPercentageTMPRO", unlockPercentageTMPRO);
  f("awesomeObject", awesomeObject);
  f("nextButtonUnlockObject", nextButtonUnlockObject);
  f("newWatchUnlockedObject", newWatchUnlockedObject);
  f("mainClockToUnlockImage", mainClockToUnlockImage);
  f("blackUnlockWatchImage", blackUnlockWatchImage);
  // meta navigation
  f("loaderPanel", loaderPanel);
  f("endingPlatformTransform", endingPlatformTransform);
  f("floatingJoystick", floatingJoystick);
}

void UIController::Awake() { SetSingleton(this); }

void UIController::OnDestroy() { ClearSingleton(this); }

// ======== set-up ========

void UIController::Start() {
  scoreFrame_ = time().frameCount;
  const int level = StoredLevel();
  DVR::EnsureLoaded();

  // The showroom is in the scene from the start, so that its walker and items wake with it;
  // it shows only while the player is there.
  Show(endingPlatformTransform, false);
  // A forced showroom visit replaces the start panel (and leaves isFirstTap false).
  if (GamePreferences::GetIfIsForceMeta() == 1) {
    GoToShowRoom(false);
  } else {
    isFirstTap = true;
    Show(mainPanel, true);
    Show(inGamePanel, false);
    Show(coinObjectFinishGame, false);
  }
  // The level number, the coin balance and the two upgrade buttons' prices.
  for (stage::Text* t : levelText) SetText(t, "level " + std::to_string(level + 1));
  SetCoinTexts();
  AddMoneyButtonAtStart();
  IncomeSellingAtEnd();
  // The showroom button from the level that opens it, the collection button once a shoe was kept.
  Show(showRoomBT, std::int64_t{level} + 1 >= DVR::META_BUTTON);
  Show(collectionBt, GamePreferences::GetFirstKeep() >= 1);
  // The review prompt at its level.
  if (RateReviewLevel() == level + 1) ShowRateReview();
  // The first two levels show no upgrade buttons.
  if (level == 0 || level == 1) {
    Show(rewardedMoneyAtStart, false);
    Show(rewardedInComeEnd, false);
    Show(upgradeMoneyAtStart, false);
    Show(upgradeInComeEnd, false);
  }
  // The exit buttons of the showroom and the collection, and the bigger box's offer, hidden.
  Show(exitCollectionBt, false);
  Show(exitShowRoomBT, false);
  Show(byNewBoxAdBt, false);
}

// ======== first tap and the start of the run ========

bool UIController::IsPointerOverUIObject() { return engine().ui().currentSelected() != nullptr; }

void UIController::Update() {
  const bool inShowRoom = PlayerController::instance && PlayerController::instance->isShowRoom;
  // A button that was just pressed keeps the selection, so the press that hit it does not
  // also start the run.
  if (!IsPointerOverUIObject() && !inShowRoom && !isInShoeSize && engine().input().GetPointerDown() &&
      isFirstTap) {
    StartTheGame();
    isFirstTap = false;
  }
  PrepareScoreText();
}

// A few frames after a score shows (its gate's frame and the shoe swap's follow-up are busy),
// the next one is copied and hidden. It is the canvas's last child, where a copy made at the
// gate would go: scores that overlap still draw in the order they showed.
void UIController::PrepareScoreText() {
  constexpr int kQuietFrames = 8;
  if (nextScore_ || !scoreHolder || !scoreCanvas || time().frameCount - scoreFrame_ < kQuietFrames) return;
  nextScore_ =
      engine().scene().Instantiate(scoreHolder, stage::Vec3(0, 0, 0), stage::Quat(1, 0, 0, 0), scoreCanvas);
  if (nextScore_) nextScore_->SetActive(false);
}

void UIController::StartTheGame() { StartRoutine("StartGameCoroutine", StartGameCoroutine()); }

stage::Routine UIController::StartGameCoroutine() {
  co_await stage::RealSeconds(0.2f);
  Send(&CameraController::MoveToIngame);
  With<GameManager>([](GameManager& game) { game.isGameOn = true; });
  Show(mainPanel, false);
  Show(inGamePanel, true);
  Send(&Analytics::GameStartLevel, StoredLevel());
  Send(&PlayerController::StartPlayer);
}

// ======== upgrade buttons ========

bool UIController::AdditionMoneyAffordable() const {
  // Without an UpgradeManager nothing counts as affordable, so the button set-up falls back to the
  // advertisement. Otherwise the price is that of the level after the stored one, and having
  // exactly that many coins is enough.
  if (!UpgradeManager::instance) return false;
  const int price =
      UpgradeManager::instance->GetAdditionMoneyCost(GamePreferences::GetAdditionMoneyLevel() + 1);
  return GamePreferences::GetGameCoins() >= static_cast<float>(price);
}

bool UIController::IncomeSellingAffordable() const {
  if (!UpgradeManager::instance) return false;
  const int price = UpgradeManager::instance->GetResellPriceCost(GamePreferences::GetResellPriceLevel() + 1);
  return GamePreferences::GetGameCoins() >= static_cast<float>(price);
}

void UIController::UpdateAddMoneyButtonTexts(bool NextLevel) {
  if (!UpgradeManager::instance) return;
  // The value and the cost are read for the same level. True previews the next purchase; false
  // passes -1, the argument the purchase handler also uses right after raising the level.
  const int level = NextLevel ? GamePreferences::GetAdditionMoneyLevel() + 1 : -1;
  const std::string value = GamePreferences::FormatNumberText(
      static_cast<float>(UpgradeManager::instance->GetAdditionMoneyValue(level)));
  for (stage::Text* t : valueAddMoneyAtStartTMPRO) SetText(t, value);
  SetText(costAddMoneyAtStartTMPRO, GamePreferences::FormatNumberText(static_cast<float>(
                                        UpgradeManager::instance->GetAdditionMoneyCost(level))));
}

void UIController::UpdateIncomeSeelingAtEndText(bool NextLevel) {
  if (!UpgradeManager::instance) return;
  const int level = NextLevel ? GamePreferences::GetResellPriceLevel() + 1 : -1;
  const std::string value =
      "X " + GamePreferences::FloatText(UpgradeManager::instance->GetResellPriceValue(level));
  for (stage::Text* t : valueIncomeAtSellTMPRO) SetText(t, value);
  SetText(costIncomeAtSellTMPRO, GamePreferences::FormatNumberText(static_cast<float>(
                                     UpgradeManager::instance->GetResellPriceCost(level))));
}

void UIController::AddMoneyButtonAtStart() {
  UpdateAddMoneyButtonTexts(true);
  // The price label's parent is switched along with the button, so no coin price stays visible
  // beside the advertisement offer.
  stage::Object* priceHolder =
      costAddMoneyAtStartTMPRO ? costAddMoneyAtStartTMPRO->object().parent() : nullptr;
  // Two coin purchases a level; after that the button offers the advertisement.
  if (AdditionMoneyAffordable() && rewardedAtStartCount <= 1) {
    canClickAddMoneyAtStart = true;
    Show(priceHolder, true);
    Show(rewardedMoneyAtStart, false);
    Show(upgradeMoneyAtStart, true);
  } else {
    canClickAddMoneyAtStart = false;
    Show(rewardedMoneyAtStart, true);
    Show(upgradeMoneyAtStart, false);
    Show(priceHolder, false);
  }
}

void UIController::IncomeSellingAtEnd() {
  UpdateIncomeSeelingAtEndText(true);
  // Uses its own counter, so purchases of the other upgrade do not use up this one's allowance.
  if (IncomeSellingAffordable() && rewardedAdditionakCount <= 1) {
    canClickIncomeAtSell = true;
    ShowParent(incomeAtSellWatchTransform, true);
    // Here the parents of the value labels are switched, where the starting money button switches
    // the parent of its price.
    for (stage::Text* t : valueIncomeAtSellTMPRO)
      if (t) ShowParent(&t->object(), true);
    Show(rewardedInComeEnd, false);
    Show(upgradeInComeEnd, true);
  } else {
    canClickIncomeAtSell = false;
    for (stage::Text* t : valueIncomeAtSellTMPRO)
      if (t) ShowParent(&t->object(), false);
    Show(rewardedInComeEnd, true);
    Show(upgradeInComeEnd, false);
  }
}

void UIController::OnClickAdditionMoneyAtStartButton() {
  if (!canClickAddMoneyAtStart || !UpgradeManager::instance) return;
  UpgradeManager& upgrades = *UpgradeManager::instance;
  {
    // The coins and the level they buy are one write.
    GamePreferences::Transaction tx;
    GamePreferences::SubtractGameCoins(
        static_cast<float>(upgrades.GetAdditionMoneyCost(GamePreferences::GetAdditionMoneyLevel() + 1)));
    upgrades.IncreaseAdditionMoneyLevel();
  }
  PlaySound("Upgrade");
  SetCoinTexts();
  With<PlayerController>(
      [&](PlayerController& player) { player.UpdateMoneyInGameUpgrade(upgrades.GetAdditionMoneyValue(-1)); });
  UpdateAddMoneyButtonTexts(false);
  canClickAddMoneyAtStart = AdditionMoneyAffordable();
  Send(&PlayerController::CheckToUpdateWatch, nullptr);
  rewardedAtStartCount++;
  AddMoneyButtonAtStart();
  IncomeSellingAtEnd();
}

void UIController::OnClickIncomeSellingAtEndButton() {
  if (!canClickIncomeAtSell || !UpgradeManager::instance) return;
  UpgradeManager& upgrades = *UpgradeManager::instance;
  {
    GamePreferences::Transaction tx;
    GamePreferences::SubtractGameCoins(
        static_cast<float>(upgrades.GetResellPriceCost(GamePreferences::GetResellPriceLevel() + 1)));
    upgrades.IncreaseResellPriceLevel();
  }
  SetCoinTexts();
  PlaySound("Upgrade");
  UpdateIncomeSeelingAtEndText(false);
  canClickIncomeAtSell = IncomeSellingAffordable();
  rewardedAdditionakCount++;
  AddMoneyButtonAtStart();
  IncomeSellingAtEnd();
}

void UIController::AdditionMoneyAd() {
  RequestRewardedAd(Reward::AdditionMoney, "AdditionMoney_" + std::to_string(StoredLevel()));
  // Sent right after the request, without waiting for a result, so the event counts advertisements
  // asked for rather than rewards paid.
  Send(&Analytics::TrackAdTaken, "AdditionMoney_");
}

void UIController::IncomeSellingAds() {
  RequestRewardedAd(Reward::IncomeSelling, "SellingIncome_" + std::to_string(StoredLevel()));
  Send(&Analytics::TrackAdTaken, "SellingIncome_");
}

void UIController::OnClickAdditionMoneyAD() {
  rewardedAtStartCount = 0;
  rewardedAdditionakCount = 0;
  if (!UpgradeManager::instance) return;
  UpgradeManager::instance->IncreaseAdditionMoneyLevel();
  With<PlayerController>([](PlayerController& player) {
    player.UpdateMoneyInGameUpgrade(UpgradeManager::instance->GetAdditionMoneyValue(-1));
    player.CheckToUpdateWatch(nullptr);
  });
  UpdateAddMoneyButtonTexts(false);
  AddMoneyButtonAtStart();
}

void UIController::OnClickIncomeSellingAtEndADS() {
  rewardedAdditionakCount = 0;
  if (!UpgradeManager::instance) return;
  // The level rises without any coins being subtracted, and the redraw then offers the level after
  // it.
  UpgradeManager::instance->IncreaseResellPriceLevel();
  UpdateIncomeSeelingAtEndText(false);
  canClickIncomeAtSell = IncomeSellingAffordable();
  IncomeSellingAtEnd();
}

namespace {

// Greys an unaffordable upgrade button: grey sprites, its idle tweens stopped, its button off.
void GreyOut(const std::vector<stage::Image*>& images, const std::vector<std::string>& greySprites,
             stage::Object* button) {
  // Stops at the shorter list, so images without a matching grey sprite keep their look.
  for (std::size_t i = 0; i < images.size() && i < greySprites.size(); ++i)
    if (images[i]) images[i]->sprite = greySprites[i];
  if (!button) return;
  // The tweens are stopped so that a disabled button no longer moves as if it invited a press.
  stage::Kill(button, false);
  if (auto* b = button->GetBehaviour<stage::Button>()) b->SetEnabled(false);
}

}  // namespace

void UIController::CheckToDisableButtonAtStart() {
  // Looks at affordability alone and ignores the purchase counters, unlike the two button set-up
  // methods. The greying goes one way: the affordable branch swaps the visible button but does not
  // restore sprites or enable the button again.
  if (!IncomeSellingAffordable()) {
    GreyOut(resellPriceImagesList, resellPriceGreySpriteList, incomeAtSellWatchTransform);
    Show(rewardedInComeEnd, true);
    Show(upgradeInComeEnd, false);
    Send(&Analytics::TrackSuggestedAd, "EndSellPriceUpgrade");
  } else {
    Show(rewardedInComeEnd, false);
    Show(upgradeInComeEnd, true);
  }
  const bool addAffordable = AdditionMoneyAffordable();
  if (!addAffordable) {
    GreyOut(addMoneyImagesList, addMoneyGreySpriteList, addMoneyAtStartTransform);
    Send(&Analytics::TrackSuggestedAd, "StartPriceUpgrade");
  }
  Show(rewardedMoneyAtStart, !addAffordable);
  Show(upgradeMoneyAtStart, addAffordable);
}

// ======== coins and floating scores ========

void UIController::SetCoinTexts() {
  const std::string text = GamePreferences::FormatNumberText(GamePreferences::GetGameCoins());
  for (stage::Text* t : coinTMPROList) SetText(t, text);
}

void UIController::UpdateCoinsUI() { SetCoinTexts(); }

stage::Text* UIController::SpawnScoreText(const stage::Vec3& Position) {
  if (!scoreHolder) return nullptr;
  stage::Camera* camera = engine().mainCamera();
  const stage::Vec3 screen = camera ? camera->WorldToScreenPoint(Position) : Position;
  scoreFrame_ = time().frameCount;
  stage::Object* copy = nextScore_;
  nextScore_ = nullptr;
  if (copy)
    copy->SetActive(true);
  else
    copy =
        engine().scene().Instantiate(scoreHolder, stage::Vec3(0, 0, 0), stage::Quat(1, 0, 0, 0), scoreCanvas);
  if (!copy) return nullptr;
  if (auto* rect = copy->GetBehaviour<stage::UiRect>())
    rect->SetScreenPosition(stage::Vec2(screen.x, screen.y));
  stage::Object* first = copy->child(0);
  return first ? first->GetBehaviour<stage::Text>() : nullptr;
}

namespace {

std::string RandomReaction(stage::Engine& engine) {
  if (!PlayerController::instance) return "";
  const auto& reactions = PlayerController::instance->reactionsString;
  // An empty list gives an empty text, which also keeps the random index from being drawn from an
  // empty range. The score label then starts with a blank line.
  if (reactions.empty()) return "";
  return reactions[static_cast<std::size_t>(engine.random().Range(0, static_cast<int>(reactions.size())))];
}

}  // namespace

void UIController::ShowScore(int Value, const stage::Vec3& Position) {
  stage::Text* text = SpawnScoreText(Position);
  if (!text) return;
  // Zero takes the positive branch and gets a plus sign. A negative value is formatted with its
  // own sign, so no minus is added here.
  if (Value < 0) {
    text->color = negativeColor;
    text->text =
        RandomReaction(engine()) + "\n" + GamePreferences::FormatNumberText(static_cast<float>(Value)) + "$";
  } else {
    text->color = positiveColor;
    text->text = "+" + GamePreferences::FormatNumberText(static_cast<float>(Value)) + "$";
  }
}

void UIController::ShowMultScore(float Value, const stage::Vec3& Position) {
  stage::Text* text = SpawnScoreText(Position);
  if (!text) return;
  if (Value >= 0) {
    text->color = positiveColor;
    text->text = "X" + GamePreferences::FloatText(Value) + "$";
  } else {
    // A negative factor is a division by its magnitude.
    text->color = negativeColor;
    // A factor of -2 is shown as a division sign followed by the text for 2; the sign is dropped
    // because the symbol already says it. A factor of 0 takes the other branch and is shown as a
    // multiplication.
    text->text = RandomReaction(engine()) + "\n\u00F7" + GamePreferences::FloatText(-Value) + "$";
  }
}

// ======== shoe size panel ========

void UIController::OpenShoeSize() {
  isInShoeSize = true;
  Show(mainPanel, false);
  Show(shoesSize_Panel, true);
  Send(&SettingsUI::ShowCog, false);  // it would stand on the card's corner
}

void UIController::CloseShoeSize() {
  Show(shoesSize_Panel, false);
  Show(mainPanel, true);
  Send(&SettingsUI::ShowCog, true);
  isInShoeSize = false;
}

// ======== leaving the level ========

void UIController::ShowRestart() { StartRoutine("ShowRestartCoroutine", ShowRestartCoroutine()); }

stage::Routine UIController::ShowRestartCoroutine() {
  With<GameManager>([](GameManager& game) { game.isGameOn = false; });
  co_await stage::Seconds(timeToShowLossUI);
  Show(inGamePanel, false);
}

// A level that prepared an unlock step shows it first, once; its next button comes back here.
void UIController::ShowNext() {
  if (unlockPanelPending && unlockObject) {
    unlockPanelPending = false;
    With<GameManager>([](GameManager& game) { game.isGameOn = false; });
    ShowUnlockPanel();
    return;
  }
  StartRoutine("ShowNextCoroutine", ShowNextCoroutine());
}

stage::Routine UIController::ShowNextCoroutine() {
  With<GameManager>([](GameManager& game) { game.isGameOn = false; });
  co_await stage::Seconds(0);
  TurnOnOffWatchValueUI(false);
  DVR::EnsureLoaded();
  // The visit is scheduled once: a stored 1 stays due whatever META_FORCED says in a later run,
  // and after the visit (2) a META_FORCED moved to a later level schedules none again.
  if (std::int64_t{StoredLevel()} + 1 == DVR::META_FORCED && GamePreferences::GetIfIsForceMeta() == 0)
    GamePreferences::SetForceMeta(1);
  NextLevelNow();
}

void UIController::NextLevelNow() { NextLevel(); }

void UIController::NextLevel() {
  const int level = StoredLevel();
  // The next level opens the review prompt; no advertisement on the way there.
  if (RateReviewLevel() != level + 2) ShowInterstitialAd("Level_" + std::to_string(level));
  // Reported with the stored index of the level just finished, so it has to precede the hand-over
  // to GameManager.
  Send(&Analytics::GameEndLevel, level, 0);
  Send(&GameManager::NextLevel, 0.1f);
}

void UIController::RestartLevel() { Send(&GameManager::RestartLevel, 0.1f); }

void UIController::LoadNextLevel() {
  With<GlobalVariables>([](GlobalVariables& globals) { globals.saveLevel = false; });
  GamePreferences::SetLevel(StoredLevel() + 1);
  const std::string& active = engine().sceneName();
  engine().LoadScene(active.empty() ? std::string("level") : active);
}

}  // namespace kicks
