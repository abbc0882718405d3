// The run bot: the start panel, steering down the track, the finish choices, the frame and the
// summary line, and the entry points. The cards are answered in BotCards.cpp, the showroom
// walker walks in BotWalker.cpp, and the visits between runs are in BotMeta.cpp.
#include "Bot.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <ostream>
#include <sstream>
#include <string_view>

#include "BotHelpers.h"
#include "CoinReport.h"
#include "core/GamePreferences.h"
#include "core/SaveManager.h"
#include "economy/UIController.h"
#include "runner/GateController.h"
#include "runner/GateMultController.h"
#include "runner/LevelGenerator.h"
#include "runner/ObstacleController.h"
#include "runner/PlayerController.h"
#include "runner/WatchInfo.h"
#include "services/PexaAdsManager.h"
#include "stage/engine.h"
#include "stage/physics.h"
#include "stage/prefs.h"
#include "stage/scene.h"
#include "stage/ui.h"

namespace app {

using bot::ClickIfShown;
using bot::LiveVolume;
using bot::Shown;
using kicks::PlayerController;
using kicks::UIController;

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr float kLookAhead = 30;  // world units ahead that the bot plans for

constexpr std::string_view kTrackTags[] = {"Gate", "MultGate", "Yellow",  "Red",    "Pink",    "Obstacle",
                                           "Mud",  "Trush",    "Cleaner", "Perfum", "OffWhite"};

constexpr std::size_t kTrackTagCount = std::size(kTrackTags);

/// The active objects of every track tag, a list per tag in the order of kTrackTags, each in
/// scene order: what a FindAllWithTag per tag finds, in one walk of the scene rather than one
/// walk per tag (this runs every frame).
void CollectTrackObjects(stage::Object* o, std::vector<stage::Object*> (&byTag)[kTrackTagCount]) {
  if (!o->activeInHierarchy()) return;
  const std::string_view tag = o->tag();
  if (!tag.empty())
    for (std::size_t i = 0; i < kTrackTagCount; ++i)
      if (tag.size() == kTrackTags[i].size() && tag[0] == kTrackTags[i][0] && tag == kTrackTags[i]) {
        byTag[i].push_back(o);
        break;
      }
  for (stage::Object* c : o->children()) CollectTrackObjects(c, byTag);
}

/// How much the bot likes running into `o` with the runner in its current state. A bot that means
/// to repair its shoes at the finish goes looking for dirt.
float Utility(stage::Object& o, const PlayerController& p, bool wantDirty) {
  const float price = float(p.moneyInGame);
  const std::string& tag = o.tag();
  if (tag == "Gate") {
    auto* g = o.GetBehaviour<kicks::GateController>();
    return g ? float(g->isAdderGate ? g->gateValue : -g->gateValue) : 0.0f;
  }
  if (tag == "MultGate") {
    auto* g = o.GetBehaviour<kicks::GateMultController>();
    if (!g || g->gateValue <= 0) return 0;
    return g->multGate ? price * (g->gateValue - 1) : price * (1 / g->gateValue - 1);
  }
  if (tag == "Yellow" || tag == "Red" || tag == "Pink") return 1;
  if (tag == "Obstacle") {
    auto* ob = o.GetBehaviour<kicks::ObstacleController>();
    return -float(ob ? ob->value : 10) - 5;
  }
  if (tag == "Mud" || tag == "Trush") return wantDirty ? 20 : -0.3f * price - 10;
  if (tag == "Cleaner") return wantDirty ? -20 : p.isDurty ? 0.3f * price + 10 : 0.5f;
  if (tag == "Perfum") return wantDirty ? -20 : p.isGreenSmell ? 0.3f * price + 10 : 0.5f;
  if (tag == "OffWhite") return 8;
  return 0;
}

}  // namespace

void Bot::Tap(float x, float y) {
  auto& in = engine_.input();
  in.PointerDown({x, y});
  holding_ = true;
  pointerX_ = x;
}

void Bot::Record(const std::string& e) { events_.push_back(e); }

// ---- start panel --------------------------------------------------------------------------------

void Bot::AtStart() {
  UIController* ui = UIController::instance;
  if (!ui || !ui->isFirstTap) return;
  if (buyUpgrades && frame_ == 20) {
    // Spend coins on whichever upgrade is offered for coins, the cheaper first.
    if (ui->canClickAddMoneyAtStart && ClickIfShown(ui->upgradeMoneyAtStart)) Record("buy:start-money");
    if (ui->canClickIncomeAtSell && ClickIfShown(ui->upgradeInComeEnd)) Record("buy:income");
  }
  if (frame_ == 40 && !tapped_) {
    const float w = float(engine_.screenWidth()), h = float(engine_.screenHeight());
    Tap(w * 0.5f, h * 0.55f);
    tapped_ = true;
  }
}

// ---- steering ---------------------------------------------------------------------------------------

float Bot::PreferredX() {
  PlayerController* p = PlayerController::instance;
  const stage::Vec3 me = p->transform().position();
  // The nearest row ahead: every live track object within a metre of the nearest z.
  float rowZ = std::numeric_limits<float>::max();
  std::vector<stage::Object*> row;
  std::vector<stage::Object*> byTag[kTrackTagCount];
  // The track is the level the generator built; the rest of the scene (the showroom, the
  // collection, the interface) holds nothing to steer for.
  if (kicks::LevelGenerator::instance && kicks::LevelGenerator::instance->currentLevel)
    CollectTrackObjects(kicks::LevelGenerator::instance->currentLevel, byTag);
  else
    for (stage::Object* root : engine_.scene().roots()) CollectTrackObjects(root, byTag);
  for (const std::vector<stage::Object*>& tagged : byTag)
    for (stage::Object* o : tagged) {
      if (!o->activeInHierarchy() || !LiveVolume(o)) continue;
      const float z = o->transform().position().z;
      if (z < me.z + 0.5f || z > me.z + kLookAhead) continue;
      if (z < rowZ - 1) {
        rowZ = z;
        row.clear();
      }
      if (std::abs(z - rowZ) <= 1) row.push_back(o);
    }
  if (row.empty()) return me.x;
  // Candidate lanes: the two lane centres and every object's own x; each scores what it hits.
  std::vector<float> lanes = {-2.5f, 2.5f};
  for (stage::Object* o : row) lanes.push_back(o->transform().position().x);
  float bestX = me.x, best = -std::numeric_limits<float>::max();
  for (float x : lanes) {
    x = std::clamp(x, p->minX, p->maxX);
    float score = 0;
    for (stage::Object* o : row) {
      stage::Vec3 lo, hi;
      LiveVolume(o)->WorldBounds(lo, hi);
      if (x + 0.8f > lo.x && x - 0.8f < hi.x) score += Utility(*o, *p, choice_ == Choice::Repair);
    }
    // Prefer staying put on ties, so the runner does not wander.
    score -= 0.001f * std::abs(x - me.x);
    if (score > best) {
      best = score;
      bestX = x;
    }
  }
  return bestX;
}

void Bot::Steer() {
  PlayerController* p = PlayerController::instance;
  if (!p || !holding_) return;
  const float target = PreferredX();
  const float dx = target - p->transform().position().x;
  const float w = float(engine_.screenWidth());
  const float perPixel = p->platformWidth / w * p->screenToWorldRatio * p->sensitivity;
  if (perPixel <= 0) return;
  float px = std::clamp(dx / perPixel, -25.0f, 25.0f);  // a finger moves so far in a frame
  if (std::abs(px) < 0.5f) return;
  if (pointerX_ + px < 0 || pointerX_ + px > w) {
    // Off the edge of the screen: lift the finger and put it down in the middle again.
    engine_.input().PointerUp();
    engine_.input().PointerDown({w * 0.5f, float(engine_.screenHeight()) * 0.4f});
    pointerX_ = w * 0.5f;
    return;
  }
  pointerX_ += px;
  engine_.input().PointerMove({pointerX_, float(engine_.screenHeight()) * 0.4f});
}

// ---- finish -----------------------------------------------------------------------------------------

void Bot::AtFinish() {
  UIController* ui = UIController::instance;
  if (!ui) return;
  ++finishFrames_;
  if (finishFrames_ % 45 != 0) return;  // a person looks at the panel before pressing
  if (Shown(ui->spinner)) {
    // Without an advertisement to watch (--no-ads) the spin cannot be claimed.
    const bool adReady =
        kicks::PexaAdsManager::Instance && kicks::PexaAdsManager::Instance->IsRewardedAdReady();
    if (choice_ == Choice::SellNoSpin || gaveUpOnAd_ || !adReady) {
      if (ClickIfShown(ui->spinner->Find("NoThanks"))) decision_ = "sell, spin declined";
    } else if (ClickIfShown(ui->spinner->Find("Claim"))) {
      decision_ = "sell, spin claimed";
    }
    return;
  }
  if (Shown(ui->nextButtonUnlockObject)) {
    if (ClickIfShown(ui->nextButtonUnlockObject)) Record("unlock-panel");
    return;
  }
  if (!Shown(ui->finishPanelInGame)) return;
  if (Shown(ui->extendedBoxPanel)) {
    if (choice_ == Choice::BuyBigBox && !boughtBigBox_ &&
        ClickIfShown(ui->extendedBoxPanel->Find("Card/BuyBigBox"))) {
      boughtBigBox_ = true;
      decision_ = "bought the big box";
      return;
    }
    if ((choice_ == Choice::Keep || choice_ == Choice::Repair) && !gaveUpOnAd_ &&
        ClickIfShown(ui->byNewBoxAdBt)) {
      decision_ = "new closet by ad, keep";
      return;
    }
    if (ui->sellExtended && ClickIfShown(&ui->sellExtended->object())) {
      decision_ += decision_.empty() ? "sell (box full)" : ", sell (box full)";
    }
    return;
  }
  if (!gaveUpOnAd_ && (choice_ == Choice::Repair || choice_ == Choice::Keep || choice_ == Choice::Auto) &&
      ClickIfShown(ui->fixBt)) {
    decision_ = "repair and keep";
    return;
  }
  if ((choice_ == Choice::Keep || choice_ == Choice::Repair || choice_ == Choice::BuyBigBox) &&
      ClickIfShown(ui->keepButton)) {
    decision_ = "keep";
    return;
  }
  if (ui->sellButton && ClickIfShown(&ui->sellButton->object())) {
    if (decision_.empty()) decision_ = "sell";
  }
}

// ---- the frame ----------------------------------------------------------------------------------------

void Bot::BeforeStep() {
  ++frame_;
  AnswerCards();
  PlayerController* p = PlayerController::instance;
  if (!p) return;
  if (p->moneyInGame != lastPriceSeen_ && tapped_ && !finished_) {
    const int d = p->moneyInGame - lastPriceSeen_;
    if (lastPriceSeen_ != 0) Record((d > 0 ? "+" : "") + std::to_string(d) + "$");
    lastPriceSeen_ = p->moneyInGame;
  }
  if (!tapped_) {
    lastPriceSeen_ = p->moneyInGame;
    if (InMeta()) return;
    AtStart();
    return;
  }
  if (p->IsGamePaused()) {
    if (!finished_) {
      finished_ = true;
      lastPrice_ = p->moneyInGame;
      if (p->newShoe)
        if (auto* info = p->newShoe->GetBehaviour<kicks::WatchInfo>()) {
          const int at = p->GetWatchComponentListLocation(info->id);
          if (at < int(p->watcheComponentsList.size())) lastShoe_ = p->watcheComponentsList[at].shoesName;
        }
      if (p->isDurty) Record("dirty");
      if (p->isGreenSmell) Record("smelly");
      if (holding_) engine_.input().PointerUp();
      holding_ = false;
    }
    AtFinish();
    return;
  }
  Steer();
}

void Bot::BeginLevel(Choice choice) {
  choice_ = choice;
  gaveUpOnAd_ = false;
  boughtBigBox_ = false;
  frame_ = 0;
  tapped_ = holding_ = finished_ = false;
  finishFrames_ = 0;
  lastPriceSeen_ = lastPrice_ = 0;
  lastShoe_.clear();
  decision_.clear();
  events_.clear();
  metaEvents_.clear();
  visit_ = Visit::None;
  metaDone_ = false;
  stickDown_ = false;
  target_ = nullptr;
  targets_.clear();
  exiting_ = false;
  startLevel_ = kicks::GamePreferences::GetLevel();
}

bool Bot::LevelDone() const {
  // The next level waits on its start panel, or opened in the showroom (a forced visit).
  return kicks::GamePreferences::GetLevel() != startLevel_ && PlayerController::instance &&
         !PlayerController::instance->IsGamePaused() && UIController::instance &&
         (UIController::instance->isFirstTap ||
          UIController::instance->metaPlace != UIController::MetaPlace::StartScreen);
}

bool Bot::PlayLevel(Choice choice, int maxFrames) {
  BeginLevel(choice);
  for (int i = 0; i < maxFrames; ++i) {
    BeforeStep();
    engine_.Step(kFrame);
    if (LevelDone()) return true;
  }
  return false;
}

namespace {

// What the store holds right now, in raw numbers, so a run killed and started again can be
// checked against what it last reported: "stored level L coins C upgrades A/R slots S".
std::string StoredState(stage::Engine& engine) {
  int slots = 0;
  stage::PrefStore& prefs = engine.prefs();
  for (int b = 0; b < 16; ++b)
    for (int s = 0; s < 32; ++s) {
      const int k = prefs.GetInt(kicks::SaveManager::PosIndexKey(b, s), -1);
      if (k != -1 && prefs.GetInt(kicks::SaveManager::SlotKey(b, s, k, "_activated"), 0) == 1) ++slots;
    }
  std::ostringstream out;
  out << "stored level " << kicks::GamePreferences::GetLevel() << " coins "
      << CoinText(kicks::GamePreferences::GetGameCoins()) << " upgrades "
      << kicks::GamePreferences::GetAdditionMoneyLevel() << "/"
      << kicks::GamePreferences::GetResellPriceLevel() << " slots " << slots;
  return out.str();
}

}  // namespace

std::string Bot::Summary() const {
  std::ostringstream s;
  s << "level " << (startLevel_ + 1) << ": price " << lastPrice_ << "$, shoe "
    << (lastShoe_.empty() ? "-" : lastShoe_) << ", choice " << (decision_.empty() ? "-" : decision_)
    << ", coins " << kicks::GamePreferences::FormatNumberText(kicks::GamePreferences::GetGameCoins())
    << ", upgrades " << kicks::GamePreferences::GetAdditionMoneyLevel() << "/"
    << kicks::GamePreferences::GetResellPriceLevel() << ", events";
  if (events_.empty()) s << " -";
  for (const std::string& e : events_) s << " " << e;
  if (!metaEvents_.empty()) {
    s << "; between runs:";
    for (const std::string& e : metaEvents_) s << " " << e;
  }
  s << "; " << StoredState(engine_);
  return s.str();
}

Bot::Choice ChoiceForLevel(int index) {
  const Bot::Choice cycle[] = {Bot::Choice::SellWithSpin, Bot::Choice::Keep,      Bot::Choice::Repair,
                               Bot::Choice::SellNoSpin,   Bot::Choice::BuyBigBox, Bot::Choice::Auto};
  return cycle[index % 6];
}

void DriveForScreenshot(stage::Engine& engine, const Options& options) {
  static Bot* bot = nullptr;
  static int played = 0;
  if (!bot) {
    bot = new Bot(engine);  // lives as long as the one screenshot run of the process
    bot->plannedVisit = options.visit == "showroom"     ? Bot::Visit::ShowRoom
                        : options.visit == "collection" ? Bot::Visit::Collection
                        : options.visit == "size"       ? Bot::Visit::ShoeSize
                                                        : Bot::Visit::None;
    bot->BeginLevel(ChoiceForLevel(played));
  } else if (bot->LevelDone()) {
    bot->BeginLevel(ChoiceForLevel(++played));
  }
  bot->BeforeStep();
}

Bot::Visit VisitForLevel(int index) {
  if (index % 10 == 7) return Bot::Visit::ShoeSize;
  if (index % 5 == 2) return Bot::Visit::ShowRoom;
  if (index % 5 == 4) return Bot::Visit::Collection;
  return Bot::Visit::None;
}

int RunAutoplay(stage::Engine& engine, int levels, std::ostream& out) {
  Bot bot(engine);
  out << "autoplay: start, " << StoredState(engine) << std::endl;
  if (ReportingCoinWrites()) out << "meta: start " << MetaState(engine) << std::endl;
  for (int i = 0; i < levels; ++i) {
    bot.closeAdsEarly = i % 7 == 6;  // now and then a player gives up on an advertisement
    bot.plannedVisit = VisitForLevel(i);
    const bool done = bot.PlayLevel(ChoiceForLevel(i));
    out << bot.Summary() << std::endl;
    if (!done) {
      out << "autoplay: level " << (i + 1) << " did not end" << std::endl;
      return 1;
    }
  }
  return 0;
}

}  // namespace app
