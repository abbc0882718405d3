#include "meta/RoomItemController.h"

#include "core/Instance.h"

#include <algorithm>
#include <cmath>

#include "core/GamePreferences.h"
#include "core/SaveManager.h"
#include "economy/UIController.h"
#include "meta/RoomController.h"
#include "meta/ShowRoomHint.h"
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
  f("requiredMoney", requiredMoney);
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
  if (requiredMoney < 0 || requiredMoney > price) {
    why = "requiredMoney must be from 0 to the price (is " + std::to_string(requiredMoney) + ")";
    return false;
  }
  return true;
}

// ---- start-up ---------------------------------------------------------------------------------

void RoomItemController::Start() {
  // Every face of the pad hidden; the state below shows the one that applies.
  Show(price_Holder, false);
  Show(ads_Holder, false);
  Show(select_Holder, false);
  Show(selected_Holder, false);

  SaveManager* save = SaveManager::instance;
  if (isCosemtic) {
    // A cosmetic: bought or locked.
    const bool bought = save && save->IsWallWatchUnlocked(ID);
    if (bought)
      BuyObject(false);
    else if (objectLink)
      objectLink->SetMaterial(locked);
    EnableRotation(bought);
  } else if (save && save->CheckUnlockBox(ID)) {
    // A closet, bought (and selected when it is the box in use).
    EnableRotation(true);
    BuyObject(false);
    if (GamePreferences::GetBoxIDToUseInLevel() == ID) SetSelected();
  } else {
    if (objectLink) objectLink->SetMaterial(locked);
    EnableRotation(false);
  }

  // A locked item shows how it is bought.
  if (status == roomItemStatus::Ads) {
    Show(ads_Holder, true);
  } else if (status == roomItemStatus::CanBuy) {
    Show(price_Holder, true);
    LoadRequiredMoney();
    SetFill(PaidShare());
  }
  // The price still to pay.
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
  // Nothing left to pay, or nothing paid.
  if (requiredMoney <= 0 || moneyDeducted <= 0) return;
  // The coins, the amount left and the purchase reach the store together or not at all.
  GamePreferences::Transaction tx;
  // Pay what the balance really lost. A refused subtraction (balance too low) pays nothing.
  // A balance past 2^24 can only lose whole steps of its own resolution, at least the amount
  // asked: all of it counts, so 1-coin steps from 40 million coins still pay 4 each, and the
  // last step, rounded up, pays what is left.
  const int amount = std::min(moneyDeducted, requiredMoney);
  const float before = GamePreferences::GetGameCoins();
  GamePreferences::SubtractGameCoins(static_cast<float>(amount));
  const double lost = static_cast<double>(before) - static_cast<double>(GamePreferences::GetGameCoins());
  const long long paid = std::min(std::llround(lost), static_cast<long long>(requiredMoney));
  if (paid <= 0) return;
  requiredMoney -= static_cast<int>(paid);
  // The fill shows the share paid.
  SetFill(PaidShare());
  // What is left is stored and shown, with the coin balance.
  Send(&SaveManager::SavelockedBoxMoneyStatus, ID, requiredMoney);
  Send(&UIController::UpdateCoinsUI);
  if (price_Text) price_Text->text = GamePreferences::FormatNumberText(static_cast<float>(requiredMoney));
  // Paid in full: bought.
  if (requiredMoney == 0) BuyObject(true);
}

// ---- state changes ------------------------------------------------------------------------------

void RoomItemController::BuyObject(bool Pay) {
  // A purchase shows its effect and plays the unlock sound.
  if (Pay) {
    ShowAppearEffect();
    Play("Unlock");
    Send(&ShowRoomHint::Celebrate, *this);
  }
  // The item looks unlocked and becomes selectable.
  if (objectLink) objectLink->SetMaterial(unlocked);
  SetSelect();
  if (isRotating) EnableRotation(true);
  // Stored as bought.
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
  GamePreferences::Transaction tx;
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
  // An item that started as an advertisement item never loaded its cash price (its
  // requiredMoney is the label's scene value); without it the cash stream could not pay for it.
  if (fromAds) {
    LoadRequiredMoney();
    SetFill(PaidShare());
    if (price_Text) price_Text->text = GamePreferences::FormatNumberText(static_cast<float>(requiredMoney));
  }
}

// ---- helpers ------------------------------------------------------------------------------------

void RoomItemController::LoadRequiredMoney() {
  SaveManager* save = SaveManager::instance;
  if (!save || !save->CheckBoxSavedStatusPrice(ID)) {
    requiredMoney = price;
    return;
  }
  // An item not bought has between 1 coin and its price left to pay: more would charge above the
  // price, nothing or less would leave it unbuyable for ever.
  requiredMoney = GamePreferences::ReadInRange(SaveManager::BoxDeductedPriceKey(ID), price, 1, price);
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
