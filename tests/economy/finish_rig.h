// The end of a level, built in code: the managers the finish panel talks to, a bare runner
// carrying one shoe on display, the level interface with its finish panel, the spin wheel and
// the advertisement manager on the scripted SDK. Set the case up, then Start() runs the set-up
// frame and Open() opens the finish panel as the runner does at the stand.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/DVR.h"
#include "core/GamePreferences.h"
#include "core/SaveManager.h"
#include "economy/SpineTradeValueMultiply.h"
#include "economy/UIController.h"
#include "economy/UpgradeManager.h"
#include "economy/WatchOwnPercent.h"
#include "runner/PlayerController.h"
#include "runner/WatchBoxPosController.h"
#include "runner/WatchInfo.h"
#include "services/Analytics.h"
#include "services/PexaAdsManager.h"
#include "services/SoundManager.h"
#include "stage/engine.h"
#include "stage/prefs.h"
#include "stage/scene.h"
#include "stage/services.h"
#include "stage/services_scripted.h"
#include "stage/time.h"
#include "stage/ui.h"

namespace kicks::test {

inline constexpr float kFinishDt = 1.0f / 60;

class FinishRig {
 public:
  static constexpr int kShoeId = 2;
  static constexpr int kPieces = 8;

  FinishRig() {
    DVR::ResetForTests();
    stage::Scene& scene = engine.scene();
    scene.CreateObject("Analytics")->AddBehaviour<Analytics>();
    scene.CreateObject("Sounds")->AddBehaviour<SoundManager>();
    upgrades = scene.CreateObject("Upgrades")->AddBehaviour<UpgradeManager>();
    upgrades->additionMoney = {{10, 0}};
    upgrades->resellPrice = {{1.0f, 0}};
    ads = scene.CreateObject("PexaAdsManager")->AddBehaviour<PexaAdsManager>();

    // The runner: a bare one carrying model kShoeId, plus the box storage that reads it.
    stage::Object* runner = scene.CreateObject("Player");
    player = runner->AddBehaviour<PlayerController>();
    player->watcheComponentsList.resize(4);
    for (int i = 0; i < 4; ++i) player->watcheComponentsList[i].id = i;
    player->currentWatchID = kShoeId;
    shoe = scene.CreateObject("Shoe", runner);
    shoe->AddBehaviour<WatchInfo>()->id = kShoeId;
    player->newShoe = shoe;
    auto* save = scene.CreateObject("SaveManager")->AddBehaviour<SaveManager>();
    save->_playerController = player;

    canvas = scene.CreateObject("Canvas");
    canvas->AddBehaviour<stage::Canvas>();
    canvas->AddBehaviour<stage::UiRect>();
    ui = canvas->AddBehaviour<UIController>();
    ui->mainPanel = Node("MainPanel");
    ui->inGamePanel = Node("InGamePanel");
    ui->coinTMPROList = {TextAt(canvas, "Coins")};
    stage::Object* finishCoins = Node("FinishCoins", canvas, {1, 1}, {-200, -80});
    ui->coinObjectFinishGame = finishCoins;
    ui->finalMoneyAnimTransform = Node("Coin", finishCoins, {0.5f, 0.5f}, {-100, 0});

    stage::Object* panel = Node("FinishPanel");
    ui->finishPanelInGame = panel;
    ui->keepButton = Node("Keep", panel, {0.5f, 0}, {250, 260});
    ui->sellButton = Node("Sell", panel, {0.5f, 0}, {-250, 260})->AddBehaviour<stage::Button>();
    ui->fixBt = Node("Fix", panel, {0.5f, 0}, {250, 260}, false);
    ui->grayFix = Node("GrayFix", panel, {0.5f, 0}, {250, 260}, false);
    ui->uHaveItTextObject = Node("YouHaveIt", panel, {0.5f, 0.5f}, {0, 0}, false);
    ui->newWatchBanner = Node("NewShoe", panel, {0.5f, 1}, {0, -300}, false);
    ui->percentageNewWatch = Node("OwnPercent", panel, {0.5f, 1}, {0, -450}, false);
    ui->extendedBoxPanel = Node("ExtendedBox", panel, {0.5f, 0.5f}, {0, 0}, false);
    ui->sellExtended =
        Node("Sell", ui->extendedBoxPanel, {0.5f, 0.5f}, {-170, -200})->AddBehaviour<stage::Button>();
    ui->byNewBoxAdBt = Node("NewCloset", ui->extendedBoxPanel, {0.5f, 0.5f}, {0, 0}, false);
    panel->SetActive(false);
    // The scene binds these buttons by name; here they are wired by hand.
    ui->sellButton->onClick.Connect([this] { ui->OnClickSellWatchButton(); });
    ui->sellExtended->onClick.Connect([this] { ui->UnlockNewBoxButton(); });

    ui->spinner = Node("Spinner", canvas, {0.5f, 0.5f}, {0, 0}, false);
    wheel = canvas->AddBehaviour<SpineTradeValueMultiply>();
    wheel->speedOfSpin = 2;
    wheel->timeToShowNoThanksButton = 2;
    wheel->arrowParentTransform = Node("Needle", ui->spinner);
    wheel->valueList = {2, 3, 4, 5, 2, 3, 4, 5};
    for (int i = 0; i < 8; ++i)
      wheel->valueTMPROList.push_back(TextAt(ui->spinner, "Label" + std::to_string(i)));
    wheel->tradeMoneyValue = TextAt(ui->spinner, "Trade");
    wheel->noThanksButton = Node("NoThanks", ui->spinner, {0.5f, 0}, {0, 160}, false);
    wheel->afterMultiPlayMoney = Node("After", ui->spinner, {0.5f, 0.5f}, {0, -300}, false);
    wheel->tradeMoneyAfterMultiplyValue = TextAt(wheel->afterMultiPlayMoney, "Amount");

    ui->moneyAnimParent = Node("MoneyPieces", canvas, {0.5f, 0.5f}, {0, 0}, false);
    for (int i = 0; i < kPieces; ++i)
      Node("Piece" + std::to_string(i), ui->moneyAnimParent, {0.5f, 0.5f}, {0, 0}, false);

    own = canvas->AddBehaviour<WatchOwnPercent>();
    own->infoText = TextAt(ui->percentageNewWatch, "Info");
    own->watchedPercentage = {{kShoeId, 12.5f}};
  }

  stage::Object* Node(const std::string& name, stage::Object* parent = nullptr, stage::Vec2 anchor = {0, 0},
                      stage::Vec2 pos = {0, 0}, bool active = true) {
    stage::Object* o = engine.scene().CreateObject(name, parent ? parent : canvas);
    auto* r = o->AddBehaviour<stage::UiRect>();
    r->anchorMin = r->anchorMax = anchor;
    r->anchoredPosition = pos;
    if (!parent && anchor == stage::Vec2(0, 0) && pos == stage::Vec2(0, 0)) {
      r->anchorMax = {1, 1};
      r->sizeDelta = {0, 0};
    }
    o->SetActive(active);
    return o;
  }
  stage::Text* TextAt(stage::Object* parent, const std::string& name) {
    return Node(name, parent, {0.5f, 0.5f})->AddBehaviour<stage::Text>();
  }

  // ---- the case ----
  void SetResellFactor(float factor) { upgrades->resellPrice = {{factor, 0}}; }
  /// The player has seen these shoes before (sold or kept them once).
  void MarkSeen() { engine.prefs().SetInt(SaveManager::SeenKey(kShoeId, 0), 1); }
  /// A slot of the box in use holds these shoes (call after Start: the runner's set-up
  /// chooses the box and empties the slot list).
  void StoreInBox() {
    stage::Object* slot = engine.scene().CreateObject("Slot");
    engine.scene().CreateObject("Anchors", slot);
    auto* pos = slot->AddBehaviour<WatchBoxPosController>();
    pos->isEmpty = false;
    pos->activatedId = kShoeId;
    player->inBoxPosTransform = {slot};
  }
  void Start(int level = 0, float coins = 0) {
    engine.prefs().SetInt("level", level);
    engine.prefs().SetFloat("coinsfloat", coins);
    engine.Step(kFinishDt);
  }
  void Open() {
    ui->TurnOnOffFinishPanelInGame(true);
    engine.Step(kFinishDt);
  }
  void StepFor(float seconds) {
    const int frames = static_cast<int>(std::lround(seconds / kFinishDt));
    for (int i = 0; i < frames; ++i) engine.Step(kFinishDt);
  }

  float Coins() { return GamePreferences::GetGameCoins(); }
  bool Shown(stage::Object* o) const { return o && o->activeSelf(); }
  stage::ScriptedPublisher& sdk() { return static_cast<stage::ScriptedPublisher&>(engine.publisher()); }
  int Calls(const std::string& what) const {
    int n = 0;
    for (const auto& c : const_cast<FinishRig*>(this)->sdk().calls) n += c.what == what ? 1 : 0;
    return n;
  }
  /// Value of the last design event named `name`; NaN when none was sent.
  float DesignEvent(const std::string& name) {
    float v = std::nanf("");
    for (const auto& [n, value] : sdk().designEvents)
      if (n == name) v = value;
    return v;
  }
  stage::UiRect& Rect(stage::Object* o) { return *o->GetBehaviour<stage::UiRect>(); }

  stage::Engine engine;
  stage::Object* canvas = nullptr;
  stage::Object* shoe = nullptr;
  UIController* ui = nullptr;
  UpgradeManager* upgrades = nullptr;
  PlayerController* player = nullptr;
  PexaAdsManager* ads = nullptr;
  SpineTradeValueMultiply* wheel = nullptr;
  WatchOwnPercent* own = nullptr;
};

}  // namespace kicks::test
