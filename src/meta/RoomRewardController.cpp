#include "meta/RoomRewardController.h"

#include "core/Instance.h"

#include "core/DVR.h"
#include "core/GameManager.h"
#include "core/GamePreferences.h"
#include "economy/UIController.h"
#include "services/Analytics.h"
#include "services/SoundManager.h"
#include "stage/engine.h"
#include "stage/fields.h"
#include "stage/tween.h"

namespace kicks {

void RoomRewardController::Fields(stage::FieldSet& f) {
  f("cashPile", cashPile);
  f("amount", amount);
}

void RoomRewardController::Start() {
  DVR::EnsureLoaded();
  if (!DVR::META_CASH || GamePreferences::IsCashCollected()) {
    object().SetActive(false);
    return;
  }
  if (cashPile)
    stage::ScaleTo(cashPile->transform(), 1.1f, kPulseSeconds)
        .SetEase(stage::Ease::Linear)
        .SetLoops(-1, stage::LoopType::Yoyo);
}

void RoomRewardController::GiveReward() {
  if (collected_) return;
  collected_ = true;
  // The design event, with the level index.
  With<Analytics>([](Analytics& analytics) {
    analytics.TrackEvent("CashPile_Collected", static_cast<float>(GamePreferences::GetLevel()));
  });
  // The pile is marked collected in the same write as its coins, when they land: a game
  // killed on the way keeps neither, and the pile is there again at the next start.
  Send(&SoundManager::PlaySound, "Sell");
  const int coins = amount;
  With<UIController>([coins](UIController& ui) {
    ui.AnimateMoney(coins, [] { GamePreferences::SetCashCollected(); });
  });
  Send(&GameManager::VibrateHeavy);
  // The pile shrinks away turning, then its object hides (at once without a pile).
  if (!cashPile) {
    object().SetActive(false);
    return;
  }
  stage::Kill(cashPile);
  stage::ScaleTo(cashPile->transform(), 0.0f, kVanishSeconds);
  stage::LocalRotateTo(cashPile->transform(), stage::Vec3(0, 0, 350), kVanishSeconds).OnComplete([this] {
    object().SetActive(false);
  });
}

}  // namespace kicks
