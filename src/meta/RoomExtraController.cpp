/*
 * Picks a payout from the level once, in Start, and offers it through a timed hold. ActivateFiller
 * runs the fill; when that completes, the listed objects are hidden and a rewarded advertisement
 * is requested. GiveReward is separate from the hold and pays the amount chosen in Start.
 * isFilling blocks a second request until DeactivateFiller clears it, after which a new hold can
 * begin.
 */
#include "meta/RoomExtraController.h"

#include "core/Instance.h"

#include "core/GamePreferences.h"
#include "economy/UIController.h"
#include "services/PexaAdsManager.h"
#include "services/RewardId.h"
#include "services/SoundManager.h"
#include "stage/fields.h"
#include "stage/render.h"
#include "stage/ui.h"

namespace kicks {

void RoomExtraController::Fields(stage::FieldSet& f) {
  f("activeDeactiveObjects", activeDeactiveObjects);
  f("priceByLevel", priceByLevel);
  f("filler", filler);
  f("text_ATM", text_ATM);
  f("loadTimer", loadTimer);
}

bool RoomExtraController::Validate(std::string& why) const {
  if (priceByLevel.empty()) {
    why = "priceByLevel needs at least one row (its last row pays every later level)";
    return false;
  }
  return true;
}

void RoomExtraController::Awake() { SetSingleton(this); }

void RoomExtraController::OnDestroy() { ClearSingleton(this); }

void RoomExtraController::Start() {
  // The displayed level number.
  const int n = GamePreferences::GetLevel() + 1;
  // The price: the first row that covers the level.
  bool matched = false;
  // The first match wins, so rows must rise by value. With rows of value 5 and 10, stored level 5
  // is displayed as 6 and takes the second row.
  for (const UpgradeComponent& row : priceByLevel)
    if (row.value >= static_cast<float>(n)) {
      randomPrice = static_cast<int>(row.price);
      matched = true;
      break;
    }
  // Past the table, or a row that pays nothing: the last row.
  if ((!matched || randomPrice == 0) && !priceByLevel.empty())
    randomPrice = static_cast<int>(priceByLevel.back().price);
  // The cash machine shows what it pays.
  if (text_ATM) text_ATM->text = "+" + GamePreferences::FormatNumberText(static_cast<float>(randomPrice));
}

void RoomExtraController::ActivateFiller() {
  if (isFilling) return;
  isFilling = true;
  fillTween_.Kill();
  if (!filler) return;
  fillTween_ = stage::FillTo(*filler, 1, loadTimer).SetEase(stage::Ease::Linear).OnComplete([this] {
    for (stage::Object* o : activeDeactiveObjects)
      if (o) o->SetActive(false);
    With<PexaAdsManager>([](PexaAdsManager& ads) {
      ads.ShowRewardedAd(Reward::CashMachine,
                         "ATMCollected_LEVEL_" + std::to_string(GamePreferences::GetLevel()));
    });
    SetFill(0);  // isFilling stays set until the walker leaves
  });
}

void RoomExtraController::DeactivateFiller() {
  // Killed before the reset, so a running fill cannot write over the zero.
  fillTween_.Kill();
  SetFill(0);
  isFilling = false;
}

void RoomExtraController::GiveReward() {
  Send(&SoundManager::PlaySound, "Sell");
  // Copied to a local so the callback captures the amount itself, not this object.
  const int coins = randomPrice;
  With<UIController>([coins](UIController& ui) { ui.AnimateMoney(coins); });
}

void RoomExtraController::SetFill(float amount) {
  if (filler) filler->fillAmount = amount;
}

}  // namespace kicks
