/*
 * Turns requests from the game into publisher SDK calls and the SDK's answers back into game
 * effects, with a few flags carrying the state between them. A rewarded request stores its id and
 * opens a reward; the rewarded event pays it, while a close, a failure or a timeout ends it
 * unpaid, and the first of these to take effect settles it. Interstitials go from request through
 * open to close, and Update supplies the ending when the SDK stays silent. Start has to run first,
 * since it loads the countdown and connects the events.
 */
#include "services/PexaAdsManager.h"

#include "core/Instance.h"

#include <cstdint>

#include "core/DVR.h"
#include "core/GamePreferences.h"
#include "economy/SpineTradeValueMultiply.h"
#include "economy/UIController.h"
#include "meta/CollectionController.h"
#include "meta/RoomController.h"
#include "meta/RoomExtraController.h"
#include "runner/PlayerController.h"
#include "services/Analytics.h"
#include "services/RewardId.h"
#include "services/SoundManager.h"
#include "stage/engine.h"
#include "stage/fields.h"
#include "stage/services.h"
#include "stage/time.h"

namespace kicks {

void PexaAdsManager::Fields(stage::FieldSet& f) {
  f("rewardedAnswerTimeout", rewardedAnswerTimeout);
  f("interstitialAnswerTimeout", interstitialAnswerTimeout);
}

void PexaAdsManager::Awake() {
  // duplicate_ makes Start and Update return at once, so the copy does not connect itself to the
  // SDK events before it goes.
  if (Instance && Instance != this) {
    duplicate_ = true;
    stage::Destroy(&object());
    return;
  }
  SetSingleton(this);
  engine().KeepAcrossLoads(&object());
}

void PexaAdsManager::Start() {
  if (duplicate_) return;
  ResetTimer(false);
  Connect();
  InitiateBannerAd();
}

void PexaAdsManager::OnDestroy() {
  Disconnect();
  ClearSingleton(this);
}

// The callbacks capture this, so they must be removed before the object goes. The slot numbers
// kept here are what Disconnect needs for that, and their order must match there.
void PexaAdsManager::Connect() {
  if (connected_) return;
  connected_ = true;
  stage::Publisher& sdk = engine().publisher();
  rewardedSlots_[0] =
      sdk.onRewardedRewarded.Connect([this](const std::string& p) { OnRewardedVideoAdRewardedEvent(p); });
  rewardedSlots_[1] =
      sdk.onRewardedShowFailed.Connect([this](const std::string& p) { OnRewardedVideoAdShowFailedEvent(p); });
  rewardedSlots_[2] =
      sdk.onRewardedClosed.Connect([this](const std::string& p) { OnRewardedVideoAdCloseEvent(p); });
  rewardedSlots_[3] =
      sdk.onRewardedStarted.Connect([this](const std::string& p) { OnRewardedVideoAdStartedEvent(p); });
  interstitialSlots_[0] =
      sdk.onInterstitialOpened.Connect([this](const std::string& p) { OnInterstitialAdOpenEvent(p); });
  interstitialSlots_[1] =
      sdk.onInterstitialClosed.Connect([this](const std::string& p) { OnInterstitialAdClosedEvent(p); });
}

void PexaAdsManager::Disconnect() {
  stage::Publisher& sdk = engine().publisher();
  // The banner event has its own flag because InitiateBannerAd is public and can connect it
  // without Connect having run.
  if (bannerInitiated_) sdk.onBannerLoaded.Disconnect(bannerSlot_);
  if (!connected_) return;
  connected_ = false;
  sdk.onRewardedRewarded.Disconnect(rewardedSlots_[0]);
  sdk.onRewardedShowFailed.Disconnect(rewardedSlots_[1]);
  sdk.onRewardedClosed.Disconnect(rewardedSlots_[2]);
  sdk.onRewardedStarted.Disconnect(rewardedSlots_[3]);
  sdk.onInterstitialOpened.Disconnect(interstitialSlots_[0]);
  sdk.onInterstitialClosed.Disconnect(interstitialSlots_[1]);
}

// ======== interstitial pacing ========

void PexaAdsManager::ResetTimer(bool /*isAfterReawrded*/) {
  // The tuning must be loaded before its values are read. canShowInterstetial is not touched here;
  // it keeps its value until Update gets past the level test again.
  DVR::EnsureLoaded();
  AdsTimerSettings = static_cast<float>(DVR::INTERSTITIAL_INTERVAL);
  AdsTimer = AdsTimerSettings;
  AdsAfterLevel = DVR::Saturated32(DVR::INT_LEVEL_START);
}

void PexaAdsManager::Update() {
  if (duplicate_) return;

  // An SDK that never answers must not hold the game: the silences run in real time, since
  // an open interstitial has stopped game time.
  const float real = time().unscaledDeltaTime;
  if (isShowingRV && !rewardedOnScreen_) {
    rewardedSilence_ += real;
    if (rewardedSilence_ >= rewardedAnswerTimeout) EndRewardedWithoutReward();
  }
  // The count restarts when the advertisement opens, so the wait and the viewing each get the full
  // limit: with 60, one that opens 20 seconds after the request is ended 80 seconds after it.
  if (isShowingInterstetial) {
    interstitialSilence_ += real;
    if (interstitialSilence_ >= interstitialAnswerTimeout) EndInterstitial();
  }

  // With AdsAfterLevel at 2, a stored level of 0 gives 1 and returns, while a stored 1 gives 2 and
  // counts down. This test must stay below the silence checks, or they would not run on the early
  // levels.
  if (GamePreferences::GetLevel() + 1 < AdsAfterLevel) return;
  // Scaled time, so the countdown stands still while PauseGame holds the game.
  if (AdsTimer > 0) AdsTimer -= time().deltaTime;
  canShowInterstetial = AdsTimer <= 0;
}

void PexaAdsManager::ShowInterstitialAd(const std::string& placement) {
  if (!canShowInterstetial || isShowingRV || isShowingInterstetial) return;
  // Set before the SDK call, so an answer that arrives during the call is not overwritten
  // afterwards.
  isShowingInterstetial = true;
  interstitialSilence_ = 0;
  engine().publisher().ShowInterstitial(placement);
}

void PexaAdsManager::OnInterstitialAdOpenEvent(const std::string& /*placement*/) {
  interstitialSilence_ = 0;
  PauseGame();
  ResetTimer(false);
}

void PexaAdsManager::OnInterstitialAdClosedEvent(const std::string& /*placement*/) { EndInterstitial(); }

// Serves both the close event and the timeout. A close that arrives after the timeout runs it
// again and reloads the countdown once more.
void PexaAdsManager::EndInterstitial() {
  ResumeGame();
  ResetTimer(false);
  isShowingInterstetial = false;
  interstitialSilence_ = 0;
}

void PexaAdsManager::PauseGame() { engine().time().timeScale = 0; }
void PexaAdsManager::ResumeGame() { engine().time().timeScale = 1; }

// ======== rewarded advertisements ========

void PexaAdsManager::ShowRewardedAd(int GiftID, const std::string& placement) {
  // Only the latest request counts; an earlier one that is still open is simply replaced.
  currentGiftID = GiftID;
  // rewardedOnScreen_ is left alone: if an advertisement is already up it stays true, so Update
  // does not time the new request.
  isShowingRV = true;
  rewardOpen_ = true;
  rewardedSilence_ = 0;
  engine().publisher().ShowRewardedAd(placement);
}

bool PexaAdsManager::IsRewardedAdReady() { return engine().publisher().IsRewardedAdReady(); }

void PexaAdsManager::OnRewardedVideoAdStartedEvent(const std::string& /*placement*/) {
  isShowingRV = true;
  rewardedOnScreen_ = true;
  rewardedSilence_ = 0;
}

void PexaAdsManager::OnRewardedVideoAdRewardedEvent(const std::string& /*placement*/) {
  // A request pays once; a reward for a request that already ended (or for none) pays nothing,
  // so a stray or repeated event cannot grant twice.
  if (rewardOpen_) {
    // Cleared before the handler runs, so an event raised from inside it cannot pay the same
    // request again.
    rewardOpen_ = false;
    DispatchReward(currentGiftID);
  }
  // A paid reward also puts the next interstitial off by a full interval; an unpaid ending leaves
  // the countdown as it is.
  ResetTimer(true);
  isShowingRV = false;
  rewardedOnScreen_ = false;
  ResumeGame();
}

// The reward has to be reported before the close. A close that comes first ends the request
// unpaid, and a reward after it finds rewardOpen_ false and grants nothing.
void PexaAdsManager::OnRewardedVideoAdCloseEvent(const std::string& /*placement*/) {
  EndRewardedWithoutReward();
}

void PexaAdsManager::OnRewardedVideoAdShowFailedEvent(const std::string& /*placement*/) {
  // A request made while an advertisement is on screen cannot show; the one on screen still
  // answers, and pays the latest request.
  if (rewardedOnScreen_) return;
  EndRewardedWithoutReward();
}

void PexaAdsManager::EndRewardedWithoutReward() {
  isShowingRV = false;
  rewardedOnScreen_ = false;
  rewardedSilence_ = 0;
  ResumeGame();
  if (!rewardOpen_) return;  // the close that follows a paid reward
  rewardOpen_ = false;
  DispatchNotRewarded(currentGiftID);
}

void PexaAdsManager::DispatchReward(int id) {
  switch (id) {
    case Reward::AdditionMoney:
      Send(&UIController::OnClickAdditionMoneyAD);
      return;
    case Reward::IncomeSelling:
      Send(&UIController::OnClickIncomeSellingAtEndADS);
      return;
    case Reward::ShoeSize:
      Send(&SoundManager::PlaySound, "Keep");
      Send(&PlayerController::UpdateShoeSize);
      Send(&UIController::CloseShoeSize);
      return;
    case Reward::SpinMultiplier:
      Send(&SpineTradeValueMultiply::ClaimButtonClicked);
      return;
    case Reward::Repair:
      Send(&PlayerController::FixAndKeepShoes);
      return;
    case Reward::NewCloset:
      Send(&UIController::BuyClosetByAds);
      return;
    default:
      DispatchMetaReward(id);
      return;
  }
}

// Ranged ids are passed on so the receiver can tell the items apart: 5 reaches RoomController as 5
// and 19 reaches CollectionController as 19. The cash machine's 15 lies between the ranges and is
// sent without an argument.
void PexaAdsManager::DispatchMetaReward(int id) {
  if (id >= Reward::RoomItemFirst && id <= Reward::RoomItemLast) {
    Send(&RoomController::GiveRewarded, id);
  } else if (id == Reward::CashMachine) {
    Send(&RoomExtraController::GiveReward);
  } else if (id >= Reward::RareShoesFirst && id <= Reward::RareShoesLast) {
    Send(&CollectionController::GiveRewarded, id);
  }
  // Any other id has no handler.
}

void PexaAdsManager::DispatchNotRewarded(int id) {
  // The repair and the new closet are offered by the finish panel, which hides while the
  // advertisement plays; without a reward the player gets the panel back to retry or sell.
  if (id == Reward::Repair || id == Reward::NewCloset) Send(&UIController::ReopenFinishPanel);
}

void PexaAdsManager::SuggestRewardedAd(const std::string& suggestedRVName) {
  // For "Repair" this sends "W0:RV:Repair:Suggested", a different name from the
  // "Rewarded:Repair:Suggested" that Analytics::TrackSuggestedAd builds.
  With<Analytics>([&](Analytics& a) { a.TrackEvent("W0:RV:" + suggestedRVName + ":Suggested"); });
}

void PexaAdsManager::ShowGDPR() {}

// ======== banner ========

void PexaAdsManager::InitiateBannerAd() {
  if (bannerInitiated_) return;
  bannerInitiated_ = true;
  stage::Publisher& sdk = engine().publisher();
  // Connected before LoadBanner, so a load that finishes at once is still heard.
  bannerSlot_ = sdk.onBannerLoaded.Connect([this](const std::string& p) { OnBannerAdLoadedEvent(p); });
  DVR::EnsureLoaded();
  bannerIsBottom = DVR::BANNER_BOTTOM;
  sdk.LoadBanner(stage::BannerSize::Banner, bannerIsBottom, stage::Color(0, 0, 0, 0), "");
}

void PexaAdsManager::OnBannerAdLoadedEvent(const std::string& placement) {
  engine().publisher().ShowBanner(placement);
}

void PexaAdsManager::ShowBannerAd() { engine().publisher().ShowBanner(""); }
void PexaAdsManager::HideBannerAd() { engine().publisher().HideBanner(); }

}  // namespace kicks
