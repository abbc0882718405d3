/*
 * Runs the multiplier wheel that stands between a sale's amount and the sale itself. StartSpine
 * stores the amount, starts an endless needle tween and opens the round, and Update previews the
 * sector under the needle. The round ends in ClaimButtonClicked, which sells with the multiplier
 * of the sector where the needle stopped, or in OnClickNoThanks, which sells at 1. Both test and
 * clear isSpinning_ before anything else, so the first one to run settles the sale.
 */
#include "economy/SpineTradeValueMultiply.h"

#include "core/Instance.h"

#include <cstdint>
#include <string>

#include "core/GamePreferences.h"
#include "economy/UIController.h"
#include "economy/UpgradeManager.h"
#include "services/PexaAdsManager.h"
#include "services/RewardId.h"
#include "services/SoundManager.h"
#include "stage/fields.h"
#include "stage/tween.h"
#include "stage/ui.h"

namespace kicks {

namespace {
void Show(stage::Object* o, bool on) {
  if (o) o->SetActive(on);
}
}  // namespace

void SpineTradeValueMultiply::Fields(stage::FieldSet& f) {
  f("tradeMoneyValue", tradeMoneyValue);
  f("speedOfSpin", speedOfSpin);
  f("arrowParentTransform", arrowParentTransform);
  f("valueTMPROList", valueTMPROList);
  f("valueList", valueList);
  f("timeToShowNoThanksButton", timeToShowNoThanksButton);
  f("noThanksButton", noThanksButton);
  f("afterMultiPlayMoney", afterMultiPlayMoney);
  f("tradeMoneyAfterMultiplyValue", tradeMoneyAfterMultiplyValue);
  f("claimCaption", claimCaption);
  f("claimCoins", claimCoins);
}

void SpineTradeValueMultiply::Awake() { SetSingleton(this); }

void SpineTradeValueMultiply::OnDestroy() { ClearSingleton(this); }

// While the needle turns, the claim button says what a claim would give at this moment: the
// sector's multiplier and the coins of the sale through it (resell factor x money x multiplier).
void SpineTradeValueMultiply::Update() {
  if (!isSpinning_ || !arrowParentTransform) return;
  // Here areaID is only the fallback and stays unchanged; the sector is settled by the claim.
  const int area = AreaForAngle(arrowParentTransform->transform().localEulerAngles().z, areaID);
  const int mult =
      area >= 0 && area < static_cast<int>(valueList.size()) ? valueList[static_cast<std::size_t>(area)] : 1;
  if (claimCaption) claimCaption->text = "\u25B6 CLAIM X" + std::to_string(mult);
  if (claimCoins) {
    const float factor = UpgradeManager::instance ? UpgradeManager::instance->GetResellPriceValue(-1) : 1.0f;
    // The integer cast drops part coins: factor 1.5, money 101 and multiplier 3 make 454.5, which
    // becomes 454.
    const float coins = static_cast<float>(
        static_cast<std::int64_t>(factor * moneyAfterTradingGame * static_cast<float>(mult)));
    claimCoins->text = "+" + GamePreferences::FormatNumberText(coins);
  }
}

void SpineTradeValueMultiply::StartSpine(int moneyFromTradeGame) {
  moneyAfterTradingGame = static_cast<float>(moneyFromTradeGame);
  if (tradeMoneyValue)
    tradeMoneyValue->text = GamePreferences::FormatNumberText(static_cast<float>(moneyFromTradeGame));
  // Hidden until the delayed call below shows the button and a claim shows the amount.
  Show(noThanksButton, false);
  Show(afterMultiPlayMoney, false);
  isSpinning_ = true;
  // Towards decreasing angles, so the needle meets the sectors in the order 0, 1, 2 ...
  if (arrowParentTransform)
    stage::LocalRotateTo(arrowParentTransform->transform(), {0, 0, -360}, speedOfSpin,
                         stage::RotateMode::LocalAxisAdd)
        .SetEase(stage::Ease::Linear)
        .SetLoops(-1, stage::LoopType::Restart);
  Invoke("TurnOnNoThanksButton", timeToShowNoThanksButton, [this] { TurnOnNoThanksButton(); });
  // A label with no matching multiplier keeps its text.
  for (std::size_t i = 0; i < valueTMPROList.size(); ++i)
    if (valueTMPROList[i] && i < valueList.size())
      valueTMPROList[i]->text = "X" + std::to_string(valueList[i]);
}

// Leaves the round open, so declining still works while the reward is pending. Without an ads
// manager the click does nothing.
void SpineTradeValueMultiply::OnClickClaimButton() {
  With<PexaAdsManager>([](PexaAdsManager& ads) {
    ads.ShowRewardedAd(Reward::SpinMultiplier,
                       "ClaimInSpinePanel_LEVEL_" + std::to_string(GamePreferences::GetLevel()));
  });
}

// An angle of 300 lies in [292.5, 337.5) and gives sector 1, centred on 315. Sector 0 wraps
// through zero, so 350 and 10 both belong to it, hence the "or" in the first test. Lower bounds
// are inclusive: 22.5 is sector 7. The angle must already be in range, since -45 would give 0 and
// not 1.
int SpineTradeValueMultiply::AreaForAngle(float a, int previous) {
  if (a < 22.5f || a >= 337.5f) return 0;
  if (a >= 292.5f && a < 337.5f) return 1;
  if (a >= 247.5f && a < 292.5f) return 2;
  if (a >= 202.5f && a < 247.5f) return 3;
  if (a >= 157.5f && a < 202.5f) return 4;
  if (a >= 112.5f && a < 157.5f) return 5;
  if (a >= 67.5f && a < 112.5f) return 6;
  if (a >= 22.5f && a < 67.5f) return 7;
  return previous;
}

void SpineTradeValueMultiply::ClaimButtonClicked() {
  if (!isSpinning_) return;
  isSpinning_ = false;
  // The needle is stopped before its angle is read, so the sector matches where it rests.
  if (arrowParentTransform) stage::Kill(arrowParentTransform, false);
  const float angle = arrowParentTransform ? arrowParentTransform->transform().localEulerAngles().z : 0.0f;
  areaID = AreaForAngle(angle, areaID);

  // A wheel with fewer multipliers than sectors sells the missing ones at 1.
  const bool known = areaID >= 0 && areaID < static_cast<int>(valueList.size());
  const int sectorValue = known ? valueList[static_cast<std::size_t>(areaID)] : 1;
  multiplayvalue = static_cast<float>(sectorValue);
  Show(afterMultiPlayMoney, true);
  // Money times multiplier, without the resell factor that Update's preview includes: 250 at X3
  // becomes 750.
  const std::int64_t product =
      static_cast<std::int64_t>(moneyAfterTradingGame) * static_cast<std::int64_t>(multiplayvalue);
  moneyAfterTradingGame = static_cast<float>(product);
  if (tradeMoneyAfterMultiplyValue)
    tradeMoneyAfterMultiplyValue->text = GamePreferences::FormatNumberText(moneyAfterTradingGame);

  UIController* ui = UIController::instance;
  // Set before SellWatch, so the flag is already in place when the sale runs.
  if (ui) ui->isBonusMoney = true;
  Send(&SoundManager::PlaySound, "ClainMoney");
  if (ui) {
    // The sale is handed the multiplier, not the product computed above.
    ui->SellWatch(static_cast<float>(sectorValue));
    if (ui->spinner) ui->spinner->SetActive(false);
  }
}

void SpineTradeValueMultiply::OnClickNoThanks() {
  if (!isSpinning_) return;
  isSpinning_ = false;
  if (arrowParentTransform) stage::Kill(arrowParentTransform, false);
  UIController* ui = UIController::instance;
  // Without the interface the round is closed already, but nothing is sold.
  if (!ui) return;
  ui->isBonusMoney = false;
  ui->SellWatch(1);
  if (ui->spinner) ui->spinner->SetActive(false);
}

void SpineTradeValueMultiply::TurnOnNoThanksButton() { Show(noThanksButton, true); }

}  // namespace kicks
