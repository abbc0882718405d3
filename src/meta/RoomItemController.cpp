#include "meta/RoomItemController.h"

#include "core/Instance.h"

#include <algorithm>
#include <cmath>

#include "core/GamePreferences.h"
#include "core/SaveManager.h"
#include "economy/UIController.h"
#include "meta/RoomController.h"
#include "runner/Rotate.h"
#include "runner/WatchBoxPosController.h"
#include "services/PexaAdsManager.h"
#include "services/SoundManager.h"
#include "stage/engine.h"
#include "stage/scene.h"
#include "stage/ui.h"

namespace kicks {

namespace {

void Show(stage::Object* o, bool on) {
  if (o) o->SetActive(on);
}

void Play(const std::string& name) { Send(&SoundManager::PlaySound, name); }

}  // namespace

void RoomItemController::Fields(stage::FieldSet& f) {
  f("isCosemtic", isCosemtic);
  f("status", status);
  f("objectLink", objectLink);
  f("locked", locked);
  f("unlocked", unlocked);
  f("ADDID", ADDID);
  f("ID", ID);
  f("allShoes", allShoes);
  f("price_Holder", price_Holder);
  f("ads_Holder", ads_Holder);
  f("select_Holder", select_Holder);
  f("selected_Holder", selected_Holder);
  f("price", price);
  f("price_Text", price_Text);
  f("filler", filler);
  f("isRotating", isRotating);
  f("rotationScript", rotationScript);
  f("particle_Appear", particle_Appear);
  f("appear_Location", appear_Location);
  f("loadTimer", loadTimer);
}

bool RoomItemController::Validate(std::string& why) const {
  // The paid share is 1 - requiredMoney / price, and a price of 0 would make the item free.
  if (price <= 0) {
    why = "price must be above 0 (is " + std::to_string(price) + ")";
    return false;
  }
  return true;
}

// ---- start-up ---------------------------------------------------------------------------------

void RoomItemController::Start() {
  // 1. Every face of the pad hidden; the state below shows the one that applies.
  Show(price_Holder, false);
  Show(ads_Holder, false);
  Show(select_Holder, false);
  Show(selected_Holder, false);

  SaveManager* save = SaveManager::instance;
  if (isCosemtic) {
    // 2. Cosmetic.
    const bool bought = save && save->IsWallWatchUnlocked(ID);
    if (bought)
      BuyObject(false);
    else if (objectLink)
      objectLink->SetMaterial(locked);
    EnableRotation(bought);
  } else if (save && save->CheckUnlockBox(ID)) {
    // 3. Closet, bought.
    EnableRotation(true);
    BuyObject(false);
    if (GamePreferences::GetBoxIDToUseInLevel() == ID) SetSelected();
  } else {
    if (objectLink) objectLink->SetMaterial(locked);
    EnableRotation(false);
  }

  // 4. A locked item shows how it is bought.
  if (status == roomItemStatus::Ads) {
    Show(ads_Holder, true);
  } else if (status == roomItemStatus::CanBuy) {
    Show(price_Holder, true);
    LoadRequiredMoney();
    SetFill(PaidShare());
  }
  // 5.
  if (price_Text) price_Text->text = GamePreferences::FormatNumberText(static_cast<float>(requiredMoney));
}

// ---- hold fill ----------------------------------------------------------------------------------

void RoomItemController::ActivateFiller() {
  if (status == roomItemStatus::Selected || isFilling) return;
  // A cash item is bought only by paying: its fill shows the paid share, not a hold.
  if (status == roomItemStatus::CanBuy) return;
  isFilling = true;
  fillTween_.Kill();
  if (!filler) return;
  fillTween_ = stage::FillTo(*filler, 1, loadTimer).SetEase(stage::Ease::Linear).OnComplete([this] {
    switch (status) {
      case roomItemStatus::Select:
        SetSelected();
        Play("Select");
        isFilling = false;
        break;
      case roomItemStatus::Ads:
        BuyObjectAds();  // isFilling stays set until the walker moves or leaves
        break;
      case roomItemStatus::CanBuy:
        // Turned into a cash item during the hold: nothing was paid, nothing is bought.
        isFilling = false;
        SetFill(PaidShare());
        return;
      default:
        isFilling = false;
        break;
    }
    SetFill(0);
  });
}

void RoomItemController::DeactivateFiller() {
  if (status == roomItemStatus::CanBuy) return;  // the fill shows the paid share
  fillTween_.Kill();
  SetFill(0);
  isFilling = false;
}

// ---- cash payment -------------------------------------------------------------------------------

void RoomItemController::RemoveRequired(int moneyDeducted) {
  // 1.
  if (requiredMoney <= 0 || moneyDeducted <= 0) return;
  // 2. Pay what the balance really lost: a refused subtraction (balance too low) or a balance
  //    too large for the step to change it in float pays nothing, and never more than is left.
  const int amount = std::min(moneyDeducted, requiredMoney);
  const float before = GamePreferences::GetGameCoins();
  GamePreferences::SubtractGameCoins(static_cast<float>(amount));
  const float lost = before - GamePreferences::GetGameCoins();
  const int paid = std::clamp(static_cast<int>(std::lround(lost)), 0, amount);
  if (paid == 0) return;
  requiredMoney -= paid;
  // 3.
  SetFill(PaidShare());
  // 4.
  Send(&SaveManager::SavelockedBoxMoneyStatus, ID, requiredMoney);
  Send(&UIController::UpdateCoinsUI);
  if (price_Text) price_Text->text = GamePreferences::FormatNumberText(static_cast<float>(requiredMoney));
  // 5.
  if (requiredMoney == 0) BuyObject(true);
}

// ---- state changes ------------------------------------------------------------------------------

void RoomItemController::BuyObject(bool Pay) {
  // 1.
  if (Pay) {
    ShowAppearEffect();
    Play("Unlock");
  }
  // 2.
  if (objectLink) objectLink->SetMaterial(unlocked);
  SetSelect();
  if (isRotating) EnableRotation(true);
  // 3.
  SaveBought();
}

void RoomItemController::SetSelect() {
  if (isCosemtic) {
    SetCosmetic();
    return;
  }
  status = roomItemStatus::Select;
  Show(price_Holder, false);
  Show(ads_Holder, false);
  Show(select_Holder, true);
  Show(selected_Holder, false);
}

void RoomItemController::SetCosmetic() {
  status = roomItemStatus::Cosmetic;
  // Only the pad goes; the item behind objectLink stays, unlocked.
  object().SetActive(false);
}

void RoomItemController::SetSelected() {
  GamePreferences::SetBoxIDToUseInLevel(ID);
  status = roomItemStatus::Selected;
  Show(price_Holder, false);
  Show(ads_Holder, false);
  Show(select_Holder, false);
  Show(selected_Holder, true);
  Send(&RoomController::CheckSelected, this);
}

void RoomItemController::BuyObjectAds() {
  const std::string name = objectLink ? objectLink->object().name() : std::string();
  With<PexaAdsManager>([&](PexaAdsManager& ads) {
    ads.ShowRewardedAd(ADDID, "RoomItem_" + name + "_LEVEL_" + std::to_string(GamePreferences::GetLevel()));
  });
}

void RoomItemController::AfterRewaredReward() {
  ShowAppearEffect();
  Play("Unlock");
  isFilling = false;
  if (objectLink) objectLink->SetMaterial(unlocked);
  SetSelect();
  if (isRotating) EnableRotation(true);
  SaveBought();
}

void RoomItemController::SetAds() {
  if (status != roomItemStatus::CanBuy) return;
  status = roomItemStatus::Ads;
  Show(price_Holder, false);
  Show(ads_Holder, true);
}

void RoomItemController::SetPrice() {
  // Bought items never go back to sale: a bought cosmetic is final like a bought closet.
  if (status == roomItemStatus::Select || status == roomItemStatus::Selected ||
      status == roomItemStatus::Cosmetic)
    return;
  const bool fromAds = status == roomItemStatus::Ads;
  status = roomItemStatus::CanBuy;
  Show(price_Holder, true);
  Show(ads_Holder, false);
  // An item that started as an advertisement item never loaded its cash price; without it the
  // cash stream could not pay for it.
  if (fromAds && requiredMoney <= 0) {
    LoadRequiredMoney();
    SetFill(PaidShare());
    if (price_Text) price_Text->text = GamePreferences::FormatNumberText(static_cast<float>(requiredMoney));
  }
}

// ---- helpers ------------------------------------------------------------------------------------

void RoomItemController::LoadRequiredMoney() {
  SaveManager* save = SaveManager::instance;
  requiredMoney = save && save->CheckBoxSavedStatusPrice(ID) ? save->CheckBoxDeductedPrice(ID) : price;
}

void RoomItemController::SetFill(float amount) {
  if (filler) filler->fillAmount = amount;
}

float RoomItemController::PaidShare() const {
  return price > 0 ? 1.0f - static_cast<float>(requiredMoney) / static_cast<float>(price) : 0.0f;
}

void RoomItemController::ShowAppearEffect() {
  if (!particle_Appear || !appear_Location) return;
  engine().scene().Instantiate(particle_Appear, appear_Location->transform().position(),
                               particle_Appear.root()->transform().rotation());
}

void RoomItemController::EnableRotation(bool on) {
  if (isRotating && rotationScript) rotationScript->SetEnabled(on);
}

void RoomItemController::SaveBought() {
  SaveManager* save = SaveManager::instance;
  if (!save) return;
  if (isCosemtic)
    save->SaveUnlockedWallWatches(ID);
  else
    save->SavelockedBox(ID);
}

}  // namespace kicks
