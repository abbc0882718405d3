// The finish panel of the level interface: the offers for the shoes on display (sell, keep,
// repair, a bigger box or a new closet), the sale through the spin wheel, the money animation
// that pays coins once, the value display of the kept shoes and the unlock panel.
#include <algorithm>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include "core/Instance.h"

#include "core/GamePreferences.h"
#include "core/SaveManager.h"
#include "economy/SpineTradeValueMultiply.h"
#include "economy/UIController.h"
#include "economy/UIHelpers.h"
#include "economy/UpgradeManager.h"
#include "economy/WatchOwnPercent.h"
#include "runner/PlayerController.h"
#include "services/Analytics.h"
#include "services/PexaAdsManager.h"
#include "services/SettingsUI.h"
#include "services/SoundManager.h"
#include "stage/debug.h"
#include "stage/engine.h"
#include "stage/random.h"
#include "stage/tween.h"
#include "stage/ui.h"

namespace kicks {

using namespace ui;

namespace {

stage::Object* ObjectOf(stage::Button* b) { return b ? &b->object() : nullptr; }

// Interface elements are placed by their rect; anything else by its transform.
void SetLocalX(stage::Object* o, float x) {
  if (!o) return;
  if (auto* rect = o->GetBehaviour<stage::UiRect>()) {
    rect->anchoredPosition.x = x;
  } else {
    stage::Vec3 p = o->transform().localPosition();
    o->transform().SetLocalPosition({x, p.y, p.z});
  }
}

// The sell button standing alone in the middle.
void CentreAndEnlarge(stage::Object* o) {
  if (!o) return;
  SetLocalX(o, 0);
  o->transform().SetLocalScale(o->transform().localScale() * 1.2f);
}

// Adds coins unless the result would not be a finite balance: a broken tuning value or table
// must never turn the player's savings into NaN or infinity.
void AddCoinsSafely(float coins) {
  const float balance = GamePreferences::GetGameCoins();
  if (!std::isfinite(coins) || !std::isfinite(balance + coins)) {
    stage::Debug::LogWarning("coins not paid: the amount is not a finite number");
    return;
  }
  GamePreferences::AddGameCoins(coins);
}

// ---- money pieces ----

stage::Vec2 AnchoredPositionAt(stage::UiRect& rect, const stage::Vec2& screenPx) {
  const stage::Vec2 keep = rect.anchoredPosition;
  rect.SetScreenPosition(screenPx);
  const stage::Vec2 out = rect.anchoredPosition;
  rect.anchoredPosition = keep;
  return out;
}

stage::Tween MoveRect(stage::UiRect& rect, const stage::Vec2& end, float duration) {
  return stage::AnchorTo(rect, end, duration);
}

void ResetPiece(stage::Object& piece) {
  if (auto* rect = piece.GetBehaviour<stage::UiRect>()) rect->anchoredPosition = {0, 0};
  piece.transform().SetLocalPosition({0, 0, 0});
}

}  // namespace

// ======== opening the panel and choosing the offers ========

namespace {

void SetText(stage::Object* root, const std::string& path, const std::string& text) {
  if (!root) return;
  if (stage::Object* o = root->Find(path))
    if (auto* t = o->GetBehaviour<stage::Text>()) t->text = text;
}

// The panel's numbers: the price the run reached, the coins SELL pays now (through the resell
// factor; a sale through the wheel can multiply them up to its best sector) and what KEEP adds
// to the closet's value.
void ShowFinishNumbers(UIController& ui, int money) {
  const float factor = UpgradeManager::instance ? UpgradeManager::instance->GetResellPriceValue(-1) : 1.0f;
  const auto coins = static_cast<float>(static_cast<std::int64_t>(factor * static_cast<float>(money)));
  const std::string price = GamePreferences::FormatNumberText(static_cast<float>(money));
  SetText(ui.finishPanelInGame, "Price/Amount", "$" + price);
  stage::Object* sell = ObjectOf(ui.sellButton);
  SetText(sell, "Pays/Amount", "+" + GamePreferences::FormatNumberText(coins));
  int best = 1;
  if (SpineTradeValueMultiply* wheel = SpineTradeValueMultiply::instance)
    for (int v : wheel->valueList) best = std::max(best, v);
  if (stage::Object* bonus = sell ? sell->Find("Bonus") : nullptr) {
    bonus->SetActive(ui.shoesNotExist && best > 1);
    SetText(bonus, "Text", "UP TO X" + std::to_string(best));
  }
  SetText(ui.keepButton, "Adds", "+$" + price + " closet");
}

}  // namespace

void UIController::TurnOnOffFinishPanelInGame(bool b) {
  Show(finishPanelInGame, b);
  // The offers belong to an opening panel; hiding it must not record the shoes again.
  if (!b) return;
  SaveManager* save = SaveManager::instance;
  PlayerController* player = PlayerController::instance;
  if (!save || !player) return;
  const bool spoiled = player->isDurty || player->isGreenSmell;
  // The repair goes through an advertisement; without one ready it is shown greyed.
  auto offerRepair = [this] {
    const bool ready = RewardedAdReady();
    Show(fixBt, ready);
    Show(grayFix, !ready);
  };

  if (save->CheckIfNewWatchAndSaveIt()) {
    if (spoiled) {
      Show(keepButton, false);
      offerRepair();
    } else {
      Show(newWatchBanner, true);
      Show(percentageNewWatch, true);
      Send(&WatchOwnPercent::SetWatchPercentage);
      shoesNotExist = true;
      Show(fixBt, false);
    }
  }

  if (save->CheckIfWatchCanBeAdded()) {
    if (player->noMoreSpace) {
      ShowFullBoxOffer();
      Show(uHaveItTextObject, false);
      if (player->moreClosetExist) Show(byNewBoxAdBt, true);
    } else if (spoiled) {
      Show(keepButton, false);
      offerRepair();
    }
    ShowFinishNumbers(*this, player->moneyInGame);
    return;
  }

  // The same shoes are stored already: they can only be sold, at once, without the wheel.
  Show(keepButton, false);
  if (player->noMoreSpace) {
    ShowFullBoxOffer();
    Show(uHaveItTextObject, false);
    SetLocalX(ObjectOf(sellExtended), 0);
  } else {
    Show(uHaveItTextObject, true);
  }
  CentreAndEnlarge(ObjectOf(sellButton));
  GamePreferences::AddShoeDuplicate();
  With<Analytics>([](Analytics& analytics) {
    analytics.TrackEvent("ShoeDuplicate: level_" + std::to_string(StoredLevel()));
  });
  shoesNotExist = false;
  Show(fixBt, false);
  Show(percentageNewWatch, false);
  ShowFinishNumbers(*this, player->moneyInGame);
}

// ======== the choices ========

void UIController::OnClickSellWatchButton() {
  SpineTradeValueMultiply* wheel = SpineTradeValueMultiply::instance;
  // Without the wheel in the scene the sale goes on unmultiplied rather than stopping here.
  if (!shoesNotExist || !wheel) {
    SellWatch(1);
    return;
  }
  Show(finishPanelInGame, false);
  Show(spinner, true);
  wheel->StartSpine(PlayerController::instance ? PlayerController::instance->moneyInGame : 1);
}

void UIController::OnClickKeepWatchButton() {
  Show(finishPanelInGame, false);
  Send(&PlayerController::PlayerKeepWatch);
}

// The panel hides before the request: an advertisement that answers at once without paying
// brings it back (ReopenFinishPanel), and that must not be undone here.
void UIController::FixAndKeepShoes() {
  Show(finishPanelInGame, false);
  RequestRewardedAd(Reward::Repair, "FixItButton_Level_" + std::to_string(StoredLevel()));
}

// The bigger box is bought once: after it the offer shows the other ways out of a full box
// only, and a late second press charges nothing.
void UIController::ShowFullBoxOffer() {
  Show(extendedBoxPanel, true);
  Show(buyExtendedBoxBt, GamePreferences::GetIfExtendedBox() < 1);
}

void UIController::OnClickBuyExtendedBox() {
  if (GamePreferences::GetIfExtendedBox() < 1) {
    GamePreferences::Transaction tx;
    GamePreferences::SetIfExtendedBox(1);
    // Below 5000 coins the box comes free.
    GamePreferences::SubtractGameCoins(5000);
  }
  Show(extendedBoxPanel, false);
  Send(&PlayerController::NewWatchBoxUnlocked);
  UpdateCoinsUI();
  Show(finishPanelInGame, false);
  TurnOnOffFinishPanelInGame(true);
}

void UIController::OnClickSkipExtendedBox() {
  Show(extendedBoxPanel, false);
  Show(keepButton, false);
  Show(uHaveItTextObject, true);
  CentreAndEnlarge(ObjectOf(sellButton));
}

void UIController::UnlockNewBoxButton() {
  Show(extendedBoxPanel, false);
  OnClickSellWatchButton();
}

void UIController::OnClickByClosetByAds() {
  Show(finishPanelInGame, false);
  RequestRewardedAd(Reward::NewCloset, "Buy_Closet_By_Ads_" + std::to_string(StoredLevel()));
}

void UIController::BuyClosetByAds() {
  Send(&PlayerController::SetNewClosetByAds);
  Show(uHaveItTextObject, false);
  Show(extendedBoxPanel, false);
  Show(finishPanelInGame, false);
  Show(mainPanel, false);
  Send(&PlayerController::PlayerKeepWatch);
}

void UIController::ReopenFinishPanel() {
  Show(finishPanelInGame, true);
  // An advertisement that could not be shown is not offered again until one is ready.
  if (fixBt && fixBt->activeSelf() && !RewardedAdReady()) {
    Show(fixBt, false);
    Show(grayFix, true);
  }
}

// ======== selling and the money animation ========

namespace {

// Every piece scatters, then flies to the coin counter; the first one to arrive pays, once
// for this animation, whichever animation the later pieces belong to.
void FlyMoney(UIController& ui, const std::function<void()>& pay) {
  ui.lastPieceOfMoney = true;
  const int serial = ++ui.moneyAnimationSerial;
  auto owed = std::make_shared<bool>(true);
  UIController* owner = &ui;
  auto arrive = [owner, serial, owed, pay](stage::Object* piece) {
    piece->SetActive(false);
    ResetPiece(*piece);
    if (!*owed) return;
    *owed = false;
    if (owner->moneyAnimationSerial == serial) owner->lastPieceOfMoney = false;
    pay();
  };

  Show(ui.coinObjectFinishGame, true);
  Show(ui.moneyAnimParent, true);
  const std::vector<stage::Object*> pieces =
      ui.moneyAnimParent ? ui.moneyAnimParent->children() : std::vector<stage::Object*>();
  if (pieces.empty()) {
    // Nothing to fly: pay at once, or the sale would never move on to the next level.
    *owed = false;
    ui.lastPieceOfMoney = false;
    pay();
    return;
  }

  stage::Random& random = ui.engine().random();
  for (stage::Object* piece : pieces) {
    stage::Transform& t = piece->transform();
    t.SetLocalScale({0, 0, 0});
    const float dx = random.Range(-350.0f, 350.0f);
    const float dy = random.Range(-300.0f, 300.0f);
    piece->SetActive(true);
    stage::ScaleTo(t, 1.0f, 0.15f).SetEase(stage::Ease::Linear);

    auto flyHome = [owner, piece, arrive] {
      stage::Object* target = owner->finalMoneyAnimTransform;
      auto* rect = piece->GetBehaviour<stage::UiRect>();
      auto* targetRect = target ? target->GetBehaviour<stage::UiRect>() : nullptr;
      if (rect && targetRect) {
        MoveRect(*rect, AnchoredPositionAt(*rect, targetRect->screenPosition()), 0.5f)
            .SetEase(stage::Ease::OutQuart)
            .SetDelay(0.45f);
      } else if (target) {
        stage::MoveTo(piece->transform(), target->transform().position(), 0.5f)
            .SetEase(stage::Ease::OutQuart)
            .SetDelay(0.45f);
      }
      stage::ScaleTo(piece->transform(), 0.0f, 0.5f)
          .SetEase(stage::Ease::Linear)
          .SetDelay(0.45f)
          .OnComplete([arrive, piece] { arrive(piece); });
    };

    if (auto* rect = piece->GetBehaviour<stage::UiRect>()) {
      MoveRect(*rect, rect->anchoredPosition + stage::Vec2(dx, dy), 0.4f)
          .SetEase(stage::Ease::OutQuart)
          .OnComplete(flyHome);
    } else {
      const stage::Vec3 p = t.position();
      stage::MoveTo(t, {p.x + dx, p.y + dy, p.z}, 0.4f).SetEase(stage::Ease::OutQuart).OnComplete(flyHome);
    }
  }
}

}  // namespace

void UIController::SellWatch(float mult) {
  PlaySound("Sell");
  Show(finishPanelInGame, false);
  Send(&PlayerController::TurnOnOffWatch, false);
  FlyMoney(*this, [this, mult] {
    const int money = PlayerController::instance ? PlayerController::instance->moneyInGame : 0;
    const float factor = UpgradeManager::instance ? UpgradeManager::instance->GetResellPriceValue(-1) : 1.0f;
    const float coins = UpgradeManager::SaleCoins(factor, money, isBonusMoney, mult);
    AddCoinsSafely(coins);
    UpdateCoinsUI();
    const std::string level = std::to_string(StoredLevel());
    TrackEvent("MoneyCollected_NoBonus:level_" + level, static_cast<float>(money));
    TrackEvent("MoneyCollected:level_" + level, coins);
    ShowNext();
  });
  Show(mainPanel, false);
}

void UIController::AnimateMoney(int value, std::function<void()> alongWithCoins) {
  FlyMoney(*this, [this, value, alongWithCoins = std::move(alongWithCoins)] {
    {
      GamePreferences::Transaction tx;
      AddCoinsSafely(static_cast<float>(value));
      if (alongWithCoins) alongWithCoins();
    }
    UpdateCoinsUI();
  });
}

// ======== value display and unlock panel ========

void UIController::TurnOnOffWatchValueUI(bool b) { Show(watchValuesParent, b); }

void UIController::SetUnlockPanel(const std::string& _mainWatchSprite, const std::string& _blackWatchSprite,
                                  float _startValue, float _endValue) {
  if (mainClockToUnlockImage) mainClockToUnlockImage->sprite = _mainWatchSprite;
  if (blackUnlockWatchImage) blackUnlockWatchImage->sprite = _blackWatchSprite;
  percentageOfStart = _startValue;
  percentageOfEnd = _endValue;
  unlockPanelPending = true;
}

void UIController::ShowUnlockPanel() {
  UpdateUnlockImageSprite();
  const float p = percentageOfEnd * 100;
  Show(unlockObject, true);
  Send(&SettingsUI::ShowCog, false);  // the card stands where the cog is
  stage::To(
      &object(), [this] { return percentageOfStart; }, [this](float v) { percentageOfStart = v; },
      percentageOfEnd, 0.45f)
      .OnUpdate([this] { UpdateUnlockImageSprite(); })
      .OnComplete([this, p] {
        if (percentageOfEnd != 1) {
          const int shown = std::isfinite(p) ? static_cast<int>(std::clamp(p, -1e9f, 1e9f)) : 0;
          if (unlockPercentageTMPRO) {
            unlockPercentageTMPRO->text = std::to_string(shown) + "% unlocked";
            unlockPercentageTMPRO->object().SetActive(true);
          }
        } else {
          Show(newWatchUnlockedObject, true);
          ShowUnlockedShoe();
        }
        Show(awesomeObject, true);
        Show(nextButtonUnlockObject, true);
      });
}

void UIController::UpdateUnlockImageSprite() {
  if (!blackUnlockWatchImage) return;
  const float dark = 1 - percentageOfStart;
  blackUnlockWatchImage->fillAmount = dark;
  // The overlay's pieces (a silhouette of the shoe) share one level across the height they span
  // together: each piece is dark up to where that level reaches across it, so the shoe fills
  // from the top as it unlocks.
  float lo = 0, hi = 0;
  bool any = false;
  for (stage::Object* c : blackUnlockWatchImage->object().children()) {
    const auto* r = c->GetBehaviour<stage::UiRect>();
    if (!r || !c->GetBehaviour<stage::Image>()) continue;
    const stage::Rect w = r->worldRect();
    lo = any ? std::min(lo, w.y) : w.y;
    hi = any ? std::max(hi, w.y + w.height) : w.y + w.height;
    any = true;
  }
  if (!any || hi <= lo) return;
  const float level = lo + dark * (hi - lo);
  for (stage::Object* c : blackUnlockWatchImage->object().children()) {
    auto* piece = c->GetBehaviour<stage::Image>();
    const auto* r = c->GetBehaviour<stage::UiRect>();
    if (!piece || !r) continue;
    const stage::Rect w = r->worldRect();
    piece->fillAmount = w.height > 0 ? std::clamp((level - w.y) / w.height, 0.0f, 1.0f) : 0.0f;
  }
}

// A shoe fully unlocked comes forward: a shine behind it and the shoe turning on the spot.
void UIController::ShowUnlockedShoe() {
  if (!mainClockToUnlockImage) return;
  stage::Object& shoe = mainClockToUnlockImage->object();
  if (stage::Object* shine = shoe.Find("Shine")) {
    shine->SetActive(true);
    stage::ScaleTo(shine->transform(), 1.08f, 0.6f)
        .SetEase(stage::Ease::InOutSine)
        .SetLoops(-1, stage::LoopType::Yoyo);
  }
  stage::ScaleTo(shoe.transform(), 1.15f, 0.35f).SetEase(stage::Ease::OutBack);
  stage::ScaleAxis(shoe.transform(), 0, -1.15f, 1.2f)
      .SetDelay(0.35f)
      .SetEase(stage::Ease::InOutSine)
      .SetLoops(-1, stage::LoopType::Yoyo);
}

// The panel stood in for the next-level sequence; its button takes the player on through the
// same sequence, so a forced showroom visit is scheduled from here too.
void UIController::OnClickNextUnlockButton() {
  Show(unlockObject, false);
  Send(&SettingsUI::ShowCog, true);
  ShowNext();
}

void UIController::ShowConfettiParticles() { Show(confettiObject, true); }

}  // namespace kicks
