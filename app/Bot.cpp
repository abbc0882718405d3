#include "Bot.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <ostream>
#include <sstream>
#include <string_view>

#include "CoinReport.h"
#include "core/GamePreferences.h"
#include "core/SaveManager.h"
#include "economy/UIController.h"
#include "meta/CharacterMovement.h"
#include "meta/GalleryController.h"
#include "meta/RoomController.h"
#include "meta/RoomExtraController.h"
#include "meta/RoomGate.h"
#include "meta/RoomItemController.h"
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
#include "stage/services.h"
#include "stage/services_desktop.h"
#include "stage/ui.h"

namespace app {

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

bool Shown(stage::Object* o) { return o && o->activeInHierarchy(); }

bool ClickIfShown(stage::Object* o) {
  if (!Shown(o)) return false;
  auto* b = o->GetBehaviour<stage::Button>();
  if (!b || !b->interactable) return false;
  b->Click();
  return true;
}

stage::BoxVolume* LiveVolume(stage::Object* o) {
  auto* v = o->GetBehaviour<stage::BoxVolume>();
  return v && v->isActiveAndEnabled() ? v : nullptr;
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

// ---- advertisements -------------------------------------------------------------------------------

void Bot::AnswerCards() {
  auto* pub = dynamic_cast<stage::DesktopPublisher*>(&engine_.publisher());
  if (!pub) return;
  switch (pub->card()) {
    case stage::DesktopPublisher::Card::None:
      return;
    case stage::DesktopPublisher::Card::Rewarded:
      if (closeAdsEarly || pub->cardRemaining() <= 0) {
        Record(closeAdsEarly ? "ad:closed-early" : "ad:watched");
        // A player who gave up on one advertisement does not ask for the next one.
        if (closeAdsEarly) gaveUpOnAd_ = true;
        pub->PressClose();
      }
      return;
    case stage::DesktopPublisher::Card::Interstitial:
      if (pub->cardRemaining() <= 0) {
        Record("interstitial");
        pub->PressClose();
      }
      return;
    case stage::DesktopPublisher::Card::Consent:
      pub->PressClose();
      return;
  }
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

// ---- between runs: showroom, collection, shoe size ------------------------------------------------

namespace {

constexpr int kSeconds = 60;  // frames

stage::Object* FindNamed(stage::Object* root, const std::string& name) {
  if (!root) return nullptr;
  if (root->name() == name) return root;
  for (stage::Object* c : root->children())
    if (stage::Object* o = FindNamed(c, name)) return o;
  return nullptr;
}

}  // namespace

void Bot::ReleaseStick() {
  if (!stickDown_) return;
  engine_.input().PointerUp();
  stickDown_ = false;
}

// The stick is pressed low in the middle of the screen, clear of the buttons, and pushed the
// full handle range along `dir`: up on the screen is world +z, right is +x.
void Bot::PushStick(stage::Vec2 dir) {
  UIController* ui = UIController::instance;
  if (!ui || !ui->floatingJoystick) return;
  const stage::Vec2 origin(float(engine_.screenWidth()) * 0.5f, float(engine_.screenHeight()) * 0.3f);
  if (!stickDown_) {
    engine_.input().PointerDown(origin);
    stickDown_ = true;
    return;
  }
  auto* rect = ui->floatingJoystick->GetBehaviour<stage::UiRect>();
  stage::Canvas* canvas = rect ? rect->canvas() : nullptr;
  const float scale = canvas ? canvas->scaleFactor() : 1.0f;
  engine_.input().PointerMove(origin + dir * ui->floatingJoystick->handleRange * scale);
}

namespace {

/// The doorway a showroom door blocks while shut: the collider's world bounds and the axis
/// one crosses it along (its thin side).
struct Doorway {
  stage::Vec3 lo, hi;
  bool alongX;
  bool shut;
};

std::vector<Doorway> Doorways() {
  std::vector<Doorway> out;
  kicks::RoomController* room = kicks::RoomController::instance;
  if (!room) return out;
  for (kicks::RoomGate* gate : room->gates) {
    stage::Object* c = gate ? gate->door_Collider : nullptr;
    auto* v = c ? c->GetBehaviour<stage::BoxVolume>() : nullptr;
    if (!v) continue;
    Doorway d;
    v->WorldBounds(d.lo, d.hi);
    d.alongX = d.hi.x - d.lo.x < d.hi.z - d.lo.z;
    d.shut = c->activeInHierarchy();
    out.push_back(d);
  }
  return out;
}

/// True when the doorway stands between a and b: they lie on either side of it, within its
/// span across.
bool Between(const Doorway& d, const stage::Vec3& a, const stage::Vec3& b) {
  const stage::Vec3 mid = (d.lo + d.hi) * 0.5f;
  if (d.alongX) return (a.x - mid.x) * (b.x - mid.x) < 0 && std::abs(b.z - mid.z) < 8;
  return (a.z - mid.z) * (b.z - mid.z) < 0 && std::abs(b.x - mid.x) < 8;
}

}  // namespace

void Bot::PlanDoorways(stage::Object& target) {
  waypoints_.clear();
  kicks::CharacterMovement* walker = kicks::CharacterMovement::instance;
  if (!walker) return;
  const stage::Vec3 me = walker->transform().position(), to = target.transform().position();
  for (const Doorway& d : Doorways()) {
    if (!Between(d, me, to)) continue;
    const stage::Vec3 mid = (d.lo + d.hi) * 0.5f;
    const float side = d.alongX ? (me.x < mid.x ? -1.0f : 1.0f) : (me.z < mid.z ? -1.0f : 1.0f);
    const stage::Vec2 across = d.alongX ? stage::Vec2(1.5f, 0) : stage::Vec2(0, 1.5f);
    waypoints_.push_back(stage::Vec2(mid.x, mid.z) + side * across);
    waypoints_.push_back(stage::Vec2(mid.x, mid.z) - side * across);
  }
}

bool Bot::BehindShutDoor(stage::Object& target) const {
  kicks::CharacterMovement* walker = kicks::CharacterMovement::instance;
  if (!walker) return false;
  for (const Doorway& d : Doorways())
    if (d.shut && Between(d, walker->transform().position(), target.transform().position())) return true;
  return false;
}

// Standing inside the target's trigger counts as there: a machine's body is solid, its volume
// reaches out in front of it, so the walker heads for the middle of the volume. Something in
// the way shows as no progress; the walker then steps aside, to one side and then further to
// the other, and heads on.
bool Bot::WalkInto(stage::Object& target) {
  kicks::CharacterMovement* walker = kicks::CharacterMovement::instance;
  if (!walker) return false;
  if (&target != walkTarget_) {
    walkTarget_ = &target;
    bestDistance_ = std::numeric_limits<float>::max();
    sinceCloser_ = 0;
    dodgeFrames_ = 0;
    dodges_ = 0;
    walkFrames_ = 0;
    checkDistance_ = std::numeric_limits<float>::max();
    PlanDoorways(target);
  }
  stage::Vec3 goal = target.transform().position();
  const stage::Vec3 me = walker->transform().position();
  // Through a doorway: its near side, then its far side.
  while (!waypoints_.empty() && glm::distance(waypoints_.front(), stage::Vec2(me.x, me.z)) < 0.6f)
    waypoints_.erase(waypoints_.begin());
  if (!waypoints_.empty()) {
    goal = {waypoints_.front().x, 0, waypoints_.front().y};
  } else if (stage::BoxVolume* v = LiveVolume(&target)) {
    stage::Vec3 lo, hi;
    v->WorldBounds(lo, hi);
    goal = (lo + hi) * 0.5f;
    const float m = 0.3f;
    if (me.x > lo.x + m && me.x < hi.x - m && me.z > lo.z + m && me.z < hi.z - m) {
      ReleaseStick();
      return true;
    }
  } else if (glm::distance(stage::Vec2(goal.x, goal.z), stage::Vec2(me.x, me.z)) < 0.5f) {
    ReleaseStick();
    return true;
  }
  stage::Vec2 d(goal.x - me.x, goal.z - me.z);
  const float distance = glm::length(d);
  d /= std::max(distance, 1e-4f);
  if (distance < bestDistance_ - 0.05f) {
    bestDistance_ = distance;
    sinceCloser_ = 0;
  } else {
    ++sinceCloser_;
  }
  // Every third of a second away from a step aside: less than a few centimetres nearer is stuck.
  if (dodgeFrames_ == 0 && ++walkFrames_ % 20 == 0) {
    if (checkDistance_ - distance < 0.3f) dodgeFrames_ = 40 * ++dodges_;
    checkDistance_ = distance;
  }
  if (dodgeFrames_ > 0) {
    --dodgeFrames_;
    const float side = dodges_ % 2 == 1 ? 1.0f : -1.0f;
    d = side * stage::Vec2(d.y, -d.x);
  }
  PushStick(d);
  return false;
}

void Bot::PickShowRoomTargets() {
  targets_.clear();
  kicks::CharacterMovement* walker = kicks::CharacterMovement::instance;
  kicks::RoomController* room = kicks::RoomController::instance;
  if (!walker || !room) return;
  const float coins = kicks::GamePreferences::GetGameCoins();
  bool selecting = false, watching = false;
  for (kicks::RoomItemController* item : room->items) {
    if (!item || !item->object().activeInHierarchy() || BehindShutDoor(item->object())) continue;
    switch (item->status) {
      case kicks::roomItemStatus::CanBuy:
        if (coins >= 1) targets_.push_back(&item->object());
        break;
      case kicks::roomItemStatus::Select:
        if (!selecting) targets_.push_back(&item->object());
        selecting = true;
        break;
      case kicks::roomItemStatus::Ads:
        if (!watching && !closeAdsEarly && !gaveUpOnAd_) targets_.push_back(&item->object());
        watching = true;
        break;
      default:
        break;
    }
  }
  if (kicks::RoomExtraController* atm = kicks::RoomExtraController::instance)
    if (atm->object().activeInHierarchy() && (startLevel_ / 5) % 2 == 0) targets_.push_back(&atm->object());
  for (stage::Object* pile : engine_.scene().FindAllWithTag("CashPile"))
    if (pile->activeInHierarchy()) targets_.push_back(pile);
  // Nearest first, from wherever the walker will be.
  stage::Vec3 at = walker->transform().position();
  for (std::size_t i = 0; i < targets_.size(); ++i) {
    std::size_t best = i;
    for (std::size_t j = i; j < targets_.size(); ++j)
      if (glm::distance(targets_[j]->transform().position(), at) <
          glm::distance(targets_[best]->transform().position(), at))
        best = j;
    std::swap(targets_[i], targets_[best]);
    at = targets_[i]->transform().position();
  }
  std::reverse(targets_.begin(), targets_.end());  // taken from the back
}

void Bot::ShowRoomStep() {
  UIController* ui = UIController::instance;
  kicks::CharacterMovement* walker = kicks::CharacterMovement::instance;
  using Place = UIController::MetaPlace;
  if (ui->metaPlace == Place::StartScreen) {
    // Back on the start panel (the exit volume or the button).
    ReleaseStick();
    metaEvents_.push_back("left the showroom");
    visit_ = Visit::None;
    return;
  }
  if (ui->metaPlace != Place::ShowRoom || !walker || !walker->allowMovement) {
    if (metaFrames_ > 8 * kSeconds) {
      // The room never let the walker go: leave by the button rather than wait for ever.
      metaEvents_.push_back("no walker, left by the button");
      ClickIfShown(ui->exitShowRoomBT);
      if (ui->metaPlace == Place::ShowRoom) ui->ExitRoomUIPanel();
    }
    return;
  }
  if (metaFrames_ > 120 * kSeconds && !exiting_) {
    metaEvents_.push_back("showroom time up");
    exiting_ = true;
    target_ = nullptr;
  }
  if (metaFrames_ > 150 * kSeconds) {
    ReleaseStick();
    ClickIfShown(ui->exitShowRoomBT);
    return;
  }
  if (!target_) {
    if (!picked_) {
      PickShowRoomTargets();
      picked_ = true;
    }
    if (!exiting_ && !targets_.empty()) {
      target_ = targets_.back();
      targets_.pop_back();
    } else {
      exiting_ = true;
      target_ = engine_.scene().FindWithTag("NextLevelTrigger");
      if (!target_) {
        ClickIfShown(ui->exitShowRoomBT);
        return;
      }
    }
    targetFrames_ = 0;
    arrivedFrames_ = 0;
    walkTarget_ = nullptr;
    sinceCloser_ = 0;
    bestDistance_ = std::numeric_limits<float>::max();
    coinsAtTarget_ = kicks::GamePreferences::GetGameCoins();
  }
  ++targetFrames_;
  const bool arrived = WalkInto(*target_);
  auto done = [this](const std::string& what) {
    ReleaseStick();
    if (!what.empty()) metaEvents_.push_back(what);
    target_ = nullptr;
  };
  if (!arrived) {
    if (sinceCloser_ > 10 * kSeconds) {
      if (exiting_) ClickIfShown(ui->exitShowRoomBT);
      done(exiting_ ? "" : "could not reach " + target_->name());
    }
    return;
  }
  if (exiting_) return;  // the exit volume does the rest
  if (arrivedFrames_++ == 0) coinsAtTarget_ = kicks::GamePreferences::GetGameCoins();
  if (auto* item = target_->GetBehaviour<kicks::RoomItemController>()) {
    switch (item->status) {
      case kicks::roomItemStatus::CanBuy:
        // Paying streams coins while the walker stands still; it ends with the purchase or the money.
        if (kicks::GamePreferences::GetGameCoins() < 1 || arrivedFrames_ > 20 * kSeconds) {
          const int paid = int(coinsAtTarget_ - kicks::GamePreferences::GetGameCoins());
          done(paid > 0 ? "paid " + std::to_string(paid) + " into " + target_->name()
                        : "no coins for " + target_->name());
        }
        return;
      case kicks::roomItemStatus::Ads:
        if (arrivedFrames_ > 12 * kSeconds) done("no ad for " + target_->name());
        return;
      case kicks::roomItemStatus::Select:
        // Bought just now (with cash or an advertisement) or earlier: hold still to use it.
        if (arrivedFrames_ > 15 * kSeconds) done("could not select " + target_->name());
        return;
      case kicks::roomItemStatus::Selected:
        done("selected " + target_->name());
        return;
      case kicks::roomItemStatus::Cosmetic:
        done("bought " + target_->name());
        return;
    }
  }
  if (target_ ==
      (kicks::RoomExtraController::instance ? &kicks::RoomExtraController::instance->object() : nullptr)) {
    if (arrivedFrames_ > 6 * kSeconds) done("cash machine");
    return;
  }
  done("cash pile");
}

void Bot::CollectionStep() {
  UIController* ui = UIController::instance;
  const float w = float(engine_.screenWidth()), h = float(engine_.screenHeight());
  auto& in = engine_.input();
  if (ui->metaPlace == UIController::MetaPlace::StartScreen && metaFrames_ > 1) {
    metaEvents_.push_back("left the collection");
    visit_ = Visit::None;
    return;
  }
  // Look at the wall, drag it up a little, and go back.
  if (metaFrames_ == kSeconds) in.PointerDown({w * 0.5f, h * 0.3f});
  if (metaFrames_ > kSeconds && metaFrames_ <= 2 * kSeconds)
    in.PointerMove({w * 0.5f, h * 0.3f + 4.0f * float(metaFrames_ - kSeconds)});
  if (metaFrames_ == 2 * kSeconds + 1) in.PointerUp();
  if (metaFrames_ == 3 * kSeconds) {
    metaEvents_.push_back("looked at the collection");
    ClickIfShown(ui->exitCollectionBt);
  }
  if (metaFrames_ > 6 * kSeconds) {
    metaEvents_.push_back("collection exit did not answer");
    visit_ = Visit::None;
  }
}

void Bot::ShoeSizeStep() {
  UIController* ui = UIController::instance;
  auto& in = engine_.input();
  if (!ui->isInShoeSize && metaFrames_ > 1) {
    std::string size = "?";
    if (kicks::GalleryController* g = kicks::GalleryController::instance)
      if (g->text_Input) size = g->text_Input->text;
    metaEvents_.push_back("shoe size " + size);
    visit_ = Visit::None;
    return;
  }
  stage::Gallery* wheel =
      ui->shoesSize_Panel ? ui->shoesSize_Panel->GetBehaviourInChildren<stage::Gallery>() : nullptr;
  auto* rect = wheel ? wheel->GetBehaviour<stage::UiRect>() : nullptr;
  if (rect) {
    const stage::Vec2 at = rect->screenPosition();
    if (metaFrames_ == kSeconds / 2) in.PointerDown(at);
    if (metaFrames_ > kSeconds / 2 && metaFrames_ <= kSeconds)
      in.PointerMove(at - stage::Vec2(6.0f * (float(metaFrames_) - float(kSeconds) / 2), 0));
    if (metaFrames_ == kSeconds + 1) in.PointerUp();
  }
  if (metaFrames_ == 3 * kSeconds) ClickIfShown(FindNamed(ui->shoesSize_Panel, "Save"));
  if (metaFrames_ > 12 * kSeconds) {
    // The advertisement did not pay: the size is stored, the panel is closed by hand.
    ClickIfShown(FindNamed(ui->shoesSize_Panel, "Close"));
    metaEvents_.push_back("shoe size saved without the ad");
    visit_ = Visit::None;
  }
}

bool Bot::InMeta() {
  UIController* ui = UIController::instance;
  if (!ui) return false;
  using Place = UIController::MetaPlace;
  if (visit_ == Visit::None) {
    if (ui->metaPlace == Place::EnteringShowRoom || ui->metaPlace == Place::ShowRoom) {
      visit_ = Visit::ShowRoom;
      metaEvents_.push_back(metaDone_ ? "showroom" : "forced showroom visit");
    } else if (!metaDone_ && plannedVisit != Visit::None && ui->isFirstTap && frame_ >= 10) {
      bool opened = false;
      switch (plannedVisit) {
        case Visit::ShowRoom:
          opened = ClickIfShown(ui->showRoomBT);
          break;
        case Visit::Collection:
          opened = ClickIfShown(ui->collectionBt);
          break;
        case Visit::ShoeSize:
          opened = ClickIfShown(ui->mainPanel ? ui->mainPanel->Find("ShoeSizeButton") : nullptr);
          break;
        case Visit::None:
          break;
      }
      metaDone_ = true;
      if (!opened) return false;
      visit_ = plannedVisit;
    } else {
      return false;
    }
    metaFrames_ = 0;
    target_ = nullptr;
    targets_.clear();
    exiting_ = false;
    picked_ = false;
  }
  ++metaFrames_;
  switch (visit_) {
    case Visit::ShowRoom:
      ShowRoomStep();
      break;
    case Visit::Collection:
      CollectionStep();
      break;
    case Visit::ShoeSize:
      ShoeSizeStep();
      break;
    case Visit::None:
      break;
  }
  if (visit_ == Visit::None) {
    metaDone_ = true;
    frame_ = 0;  // the start panel is new to the bot again
    return false;
  }
  return true;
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
