// The bot between runs: a visit to the showroom (the targets it picks and what it does at each),
// to the collection wall and to the shoe size wheel, and the choice of visit from the start panel.
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "Bot.h"
#include "BotHelpers.h"
#include "core/GamePreferences.h"
#include "economy/UIController.h"
#include "meta/CharacterMovement.h"
#include "meta/GalleryController.h"
#include "meta/RoomController.h"
#include "meta/RoomExtraController.h"
#include "meta/RoomItemController.h"
#include "stage/engine.h"
#include "stage/scene.h"
#include "stage/ui.h"

namespace app {

using bot::ClickIfShown;
using kicks::UIController;

namespace {

// Simulated frames per second, matching the 1/60 s step of PlayLevel. Every wait below is a count
// of frames, so 8 * kSeconds is 480 frames whatever the wall clock says.
constexpr int kSeconds = 60;  // frames

// Depth-first search that tests `root` itself first and also goes through inactive objects, so a
// caller has to check visibility separately, as ClickIfShown does. A null root gives null, which
// lets callers pass a panel pointer unchecked.
stage::Object* FindNamed(stage::Object* root, const std::string& name) {
  if (!root) return nullptr;
  if (root->name() == name) return root;
  for (stage::Object* c : root->children())
    if (stage::Object* o = FindNamed(c, name)) return o;
  return nullptr;
}

}  // namespace

// Fills targets_ with the places worth walking to, judged once from the coins and item states at
// that moment. Without a walker or a room the list stays empty, and ShowRoomStep then heads
// straight for the exit.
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
        // One owned item is enough to try selecting, so only the first in room order is queued.
        // The flag is raised outside the condition and stays up for the rest of the loop.
        if (!selecting) targets_.push_back(&item->object());
        selecting = true;
        break;
      case kicks::roomItemStatus::Ads:
        // At most one advertisement item is queued per visit, and none for a player who closes
        // cards early or has already given up on one during this level.
        if (!watching && !closeAdsEarly && !gaveUpOnAd_) targets_.push_back(&item->object());
        watching = true;
        break;
      default:
        break;
    }
  }
  // The cash machine is visited in alternating blocks of five levels: startLevel_ 0 to 4 gives 0
  // and goes, 5 to 9 gives 1 and does not, 10 to 14 goes again.
  if (kicks::RoomExtraController* atm = kicks::RoomExtraController::instance)
    if (atm->object().activeInHierarchy() && (startLevel_ / 5) % 2 == 0) targets_.push_back(&atm->object());
  for (stage::Object* pile : engine_.scene().FindAllWithTag("CashPile"))
    if (pile->activeInHierarchy()) targets_.push_back(pile);
  // Nearest first, from wherever the walker will be.
  stage::Vec3 at = walker->transform().position();
  // Selection sort in which the reference point moves along: each round picks the target closest
  // to the one chosen before, not to the walker's start. On a line with the walker at 0 and
  // targets at 3, -4 and 5, the order is 3, 5, -4, because 5 is only 2 away from 3.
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

// One frame of the showroom visit. It needs a live UIController, which InMeta has checked. While
// the walker may move, the bot takes a target, walks to it, waits there for an outcome and drops
// it; once the targets run out or the time is up, the exit becomes the target. Setting visit_ to
// None is what tells InMeta that the visit has ended.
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
      // If the click has not moved the game out of the showroom, for instance because the button
      // is hidden, the exit is called directly.
      if (ui->metaPlace == Place::ShowRoom) ui->ExitRoomUIPanel();
    }
    return;
  }
  // After two minutes the remaining targets are abandoned, and clearing target_ makes the block
  // below choose the exit in this same frame. The exiting_ test keeps this from running again.
  // Thirty seconds later the walk is given up too and the button is tried every frame.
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
    // Chosen once per visit, even when the result is empty; otherwise finished targets would be
    // queued again.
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
    // Progress counters belong to one target, so they start afresh with it. The largest float as
    // best distance makes any first measurement count as closer.
    targetFrames_ = 0;
    arrivedFrames_ = 0;
    walkTarget_ = nullptr;
    sinceCloser_ = 0;
    bestDistance_ = std::numeric_limits<float>::max();
    coinsAtTarget_ = kicks::GamePreferences::GetGameCoins();
  }
  ++targetFrames_;
  const bool arrived = WalkInto(*target_);
  // Lets go of the stick and frees target_, so the next frame picks another. The message is built
  // by the caller before this runs, which is why it can still use target_->name().
  auto done = [this](const std::string& what) {
    ReleaseStick();
    if (!what.empty()) metaEvents_.push_back(what);
    target_ = nullptr;
  };
  if (!arrived) {
    // Ten seconds without getting closer ends the attempt. An ordinary target is reported and
    // dropped; on the way out the button is tried instead, and the exit is looked up again next
    // frame.
    if (sinceCloser_ > 10 * kSeconds) {
      if (exiting_) ClickIfShown(ui->exitShowRoomBT);
      done(exiting_ ? "" : "could not reach " + target_->name());
    }
    return;
  }
  if (exiting_) return;  // the exit volume does the rest
  // The baseline is taken again on the first frame of standing there, so coins gained or spent on
  // the walk do not count as payment. Arriving with 500 and stopping at 120 reports 380 paid.
  if (arrivedFrames_++ == 0) coinsAtTarget_ = kicks::GamePreferences::GetGameCoins();
  // The status is read every frame, since it can change while the walker stands on the item: a
  // purchase moves it from CanBuy to another case. arrivedFrames_ runs on through such a change,
  // so each limit counts from the arrival.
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

// Runs on a fixed timetable of metaFrames_: press at frame 60, drag until 120, release at 121,
// press the exit at 180, give up after 360. The start screen is not taken for an exit on frame 1,
// the frame in which the visit was opened.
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
  // The pointer moves 4 pixels further each frame, ending 240 pixels from where it was pressed at
  // frame 120.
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

// Spins the size wheel by a drag, saves, and waits for the panel to close, reporting the size
// shown in the gallery's text or "?" if there is none. Without a wheel the drag is skipped, but
// saving and the time limit still apply.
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
    // Pressed at frame 30, then dragged left by 6 pixels a frame up to 180 at frame 60, and
    // released on the next.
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

// Called by BeforeStep until the run is tapped to start; while it returns true, AtStart is held
// back. It first notices or opens a visit, then gives the current one a single step.
bool Bot::InMeta() {
  UIController* ui = UIController::instance;
  if (!ui) return false;
  using Place = UIController::MetaPlace;
  if (visit_ == Visit::None) {
    // The game can open the showroom by itself, so this is tested before the plan. A planned visit
    // sets visit_ below and does not pass here. When a forced visit ends, metaDone_ is set, and
    // the planned one is dropped for this level.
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
      // Set whether or not the button answered, so a planned visit gets one attempt per level and
      // a missing button cannot hold up the run.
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
    // AtStart buys upgrades at frame 20 and taps at frame 40 exactly, so the count has to restart
    // for both to happen after the visit.
    frame_ = 0;  // the start panel is new to the bot again
    return false;
  }
  return true;
}

}  // namespace app
