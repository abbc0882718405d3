// The end of a run: which box this level fills, the finish line and the display stand, keeping
// the shoes in a slot (with the box's value counting up), repairing them first, and selling.
#include <string>

#include "core/Instance.h"

#include "core/GameManager.h"
#include "core/GamePreferences.h"
#include "core/SaveManager.h"
#include "economy/UIController.h"
#include "economy/WatchValueController.h"
#include "meta/ClosetController.h"
#include "meta/ClosetHolderController.h"
#include "meta/RoomController.h"
#include "meta/RoomItemController.h"
#include "runner/CameraController.h"
#include "runner/PlayerController.h"
#include "runner/Rotate.h"
#include "runner/WatchBoxPosController.h"
#include "runner/WatchInfo.h"
#include "services/Analytics.h"
#include "services/SoundManager.h"
#include "stage/debug.h"
#include "stage/engine.h"
#include "stage/scene.h"
#include "stage/tween.h"
#include "stage/ui.h"

namespace kicks {

namespace {

// Gives a borrowed pointer to the closet's own slot list, or null when the holder, the index, the
// closet object or its ClosetController is missing. Callers must test for null.
const std::vector<stage::Object*>* ClosetSlots(int idBox) {
  ClosetHolderController* holder = ClosetHolderController::instance;
  if (!holder || idBox < 0 || idBox >= static_cast<int>(holder->closetTransformList.size())) return nullptr;
  stage::Object* closet = holder->closetTransformList[static_cast<std::size_t>(idBox)];
  auto* slots = closet ? closet->GetBehaviour<ClosetController>() : nullptr;
  return slots ? &slots->positionsTransformList : nullptr;
}

int ClosetCount() {
  return ClosetHolderController::instance
             ? static_cast<int>(ClosetHolderController::instance->closetTransformList.size())
             : 0;
}

bool IsUnlocked(int box) { return SaveManager::CheckUnlockBox(box); }

void PlaySound(const char* name) { Send(&SoundManager::PlaySound, name); }

}  // namespace

// ======== boxes ========

// A box that does not exist counts as full, so the walk below moves to one that does.
bool PlayerController::CheckIfBoxIsFull(int idBox) {
  const std::vector<stage::Object*>* slots = ClosetSlots(idBox);
  if (!slots) return true;
  const int slotCount = static_cast<int>(slots->size());
  int occupied = 0;
  for (int s = 0; s < slotCount; ++s)
    if (SaveManager::ReadSlot(idBox, s).activated == 1) ++occupied;
  return occupied >= slotCount;
}

// Settles which box this level fills, then brings the visible closet, the slot list and the loaded
// shoes in line with it. It can be run again whenever the saved box or the unlocks change.
void PlayerController::CheckTheRightBox() {
  noMoreSpace = false;
  currentBoxID = GamePreferences::GetBoxIDToUseInLevel();

  // The saved box wins while it has room. Otherwise the first unlocked box with a free slot is
  // taken and saved: with 0 and 1 full and 2 unlocked and free, the level moves to box 2.
  if (CheckIfBoxIsFull(currentBoxID)) {
    const int count = ClosetCount();
    for (int b = 0; b < count; ++b) {
      const bool unlocked = IsUnlocked(b);
      const bool full = CheckIfBoxIsFull(b);
      const bool last = b == count - 1;
      if (unlocked && !full) {
        currentBoxID = b;
        GamePreferences::SetBoxIDToUseInLevel(b);
        break;
      }
      // The verdict falls on the last index, reached only if no box before it ended the loop. The
      // last box's lock then decides moreClosetExist.
      if (unlocked && full && last) {
        noMoreSpace = true;
        moreClosetExist = false;
        stage::Debug::LogWarning("all boxes are full");
      } else if (!unlocked && last) {
        stage::Debug::LogWarning("No empty box is unlocked ");
        currentBoxID = GamePreferences::GetBoxIDToUseInLevel();
        noMoreSpace = true;
        moreClosetExist = true;
        stage::Debug::Log("we need new closet and it exist");
      }
    }
  }

  if (ClosetHolderController* holder = ClosetHolderController::instance) {
    for (std::size_t i = 0; i < holder->closetTransformList.size(); ++i)
      if (stage::Object* closet = holder->closetTransformList[i])
        closet->SetActive(static_cast<int>(i) == currentBoxID);
  }
  // Cleared first, so a box without a closet leaves an empty list and not the slots of the
  // previous box.
  inBoxPosTransform.clear();
  if (const std::vector<stage::Object*>* slots = ClosetSlots(currentBoxID)) inBoxPosTransform = *slots;
  Send(&SaveManager::LoadWatchInBox, currentBoxID);
}

void PlayerController::SetNewClosetByAds() {
  noMoreSpace = false;
  const int count = ClosetCount();
  for (int b = 0; b < count; ++b) {
    if (IsUnlocked(b) || CheckIfBoxIsFull(b)) continue;
    // The unlock and the box in use are one write: never a box in use that was not bought.
    GamePreferences::Transaction tx;
    currentBoxID = b;
    GamePreferences::SetBoxIDToUseInLevel(b);
    // The box id names a closet; a cosmetic with the same display id is another thing.
    bool bought = false;
    if (const RoomController* room = Singleton<RoomController>()) {
      const std::vector<stage::Object*>& closets = room->closets;
      RoomItemController* item =
          static_cast<std::size_t>(b) < closets.size() && closets[static_cast<std::size_t>(b)]
              ? closets[static_cast<std::size_t>(b)]->GetBehaviour<RoomItemController>()
              : nullptr;
      if (item && !item->isCosemtic && item->ID == b) {
        item->BuyObject(true);
        item->SetSelect();
        item->SetSelected();
        bought = true;
      }
    }
    // Without the showroom's item for this box the advertisement still pays: unlock it here.
    if (!bought) SaveManager::SavelockedBox(b);
    break;
  }
  CheckTheRightBox();
}

void PlayerController::NewWatchBoxUnlocked() {
  if (newWatchBoxTransform) newWatchBoxTransform->SetActive(true);
  for (stage::Object* part : oldBoxCubesTransformList)
    if (part) part->SetActive(false);
}

// ======== finish line ========

void PlayerController::PlayerReachFinish() {
  isGamePaused = true;
  if (newShoe)
    if (stage::Object* second = newShoe->child(1)) second->SetActive(false);
  if (text_ShoeSize) text_ShoeSize->object().SetActive(false);

  With<CameraController>([](CameraController& camera) {
    camera.allowFollow = false;
    camera.CenterCameraOnTarget();
  });
  Send(&GameManager::VibrateHeavy);
  // The runner's figure steps aside, to the edge of the track on its own side, so that it does
  // not stand between the camera and the shoes on their stand (the runner itself stays put).
  if (rotationSkin) {
    const float x = transform().position().x;
    const float edge = x < 0 ? minX + 0.2f : maxX - 0.2f;
    stage::LocalMoveAxis(rotationSkin->transform(), 0, edge - x, 0.4f).SetEase(stage::Ease::OutQuad);
    if (stage::Object* shadow = object().Find("Shadow"))
      stage::LocalMoveAxis(shadow->transform(), 0, edge - x, 0.4f).SetEase(stage::Ease::OutQuad);
  }

  auto openPanel = [this] {
    if (watchFinishTransform)
      if (auto* turntable = watchFinishTransform->GetBehaviour<Rotate>()) turntable->SetEnabled(true);
    Send(&UIController::TurnOnOffFinishPanelInGame, true);
  };
  if (watchFinishTransform) {
    stage::Transform& stand = watchFinishTransform->transform();
    const stage::Vec3 p = stand.position();
    stand.SetPosition({0, p.y, p.z});
  }
  if (watchFinishTransform && newShoe) {
    stage::Transform& stand = watchFinishTransform->transform();
    stage::Transform& shoe = newShoe->transform();
    shoe.SetParent(&stand, true);
    shoe.SetRotation(stage::Quat(1, 0, 0, 0));
    stage::LocalMoveTo(shoe, {-1.22f, 0, 0}, 0.5f).SetEase(stage::Ease::Linear);
    stage::LocalRotateTo(shoe, {0, 0, 0}, 0.5f).SetEase(stage::Ease::Linear).OnComplete(openPanel);
  } else {
    // No shoe to show (a variant without a template): the run still has to end in the panel.
    openPanel();
  }

  With<Analytics>([this](Analytics& analytics) {
    if (WatchComponent* entry = CatalogueEntry(currentWatchID))
      analytics.TrackEvent(entry->shoesName, static_cast<float>(GamePreferences::GetLevel()));
  });
  SetAnalyticsShoeColor();
  if (priceTag) priceTag->SetActive(false);
}

// ======== keeping, repairing, selling ========

void PlayerController::PlayerKeepWatch() {
  PlaySound("Keep");
  const WatchInfo* info = newShoe ? newShoe->GetBehaviour<WatchInfo>() : nullptr;
  if (!info || !SaveManager::instance) {
    stage::Debug::LogWarning("No shoe to keep");
    Send(&UIController::ShowNext);
    return;
  }

  const int slot = SaveManager::instance->SaveWatchInBox();
  if (slot < 0) {
    // Nothing was stored: the shoe is not counted in the box value nor in the collection.
    stage::Debug::LogWarning("Box " + std::to_string(currentBoxID) +
                             " has no free slot; the shoe was not kept");
    Send(&UIController::ShowNext);
    return;
  }
  stage::Object* anchor = nullptr;
  // The slot number comes from SaveManager while the list was copied in CheckTheRightBox, so it is
  // checked against the list before use.
  if (slot >= 0 && slot < static_cast<int>(inBoxPosTransform.size()) &&
      inBoxPosTransform[static_cast<std::size_t>(slot)]) {
    auto* pos = inBoxPosTransform[static_cast<std::size_t>(slot)]->GetBehaviour<WatchBoxPosController>();
    if (stage::Object* anchors = pos ? pos->watchesPrefabPositionParent : nullptr) {
      for (stage::Object* a : anchors->children()) {
        const auto* anchorInfo = a->GetBehaviour<WatchInfo>();
        // An anchor made for this very model is preferred; failing that, the first one serves.
        if (anchorInfo && anchorInfo->id == info->id) {
          anchor = a;
          break;
        }
      }
      if (!anchor) anchor = anchors->child(0);
    }
  }

  if (anchor) {
    stage::Transform& shoe = newShoe->transform();
    shoe.SetParent(&anchor->transform(), true);
    stage::LocalMoveTo(shoe, {0, 0, 0}, 0.3f).SetEase(stage::Ease::Linear);
    stage::LocalRotateTo(shoe, {0, 0, 0}, 0.3f).SetEase(stage::Ease::Linear);
    // The three tweens run together for 0.3 seconds. Only the scale carries the callback, so the
    // money is added to the box value once.
    stage::ScaleTo(shoe, 1.0f, 0.3f).SetEase(stage::Ease::Linear).OnComplete([this] {
      ShowValueOfAllWtaches();
    });
  } else {
    // The record is written; without a slot to fly to, go straight to the count-up.
    stage::Debug::LogWarning("Box " + std::to_string(currentBoxID) + " has no slot " + std::to_string(slot) +
                             " to show the kept shoe");
    ShowValueOfAllWtaches();
  }

  Send(&CameraController::MoveToBox);
  // Reached only after a slot was stored. The info pointer is still valid here because the shoe
  // was reparented, not destroyed.
  GamePreferences::SetShoesCollection(info->id, info->shapeValue);
  GamePreferences::SetFirstKeep();
}

void PlayerController::ShowValueOfAllWtaches() {
  oldWatchesValue = GamePreferences::GetValueAtEndingBox();
  UIController* ui = UIController::instance;
  if (ui) {
    if (ui->watchesValueTMPRO) ui->watchesValueTMPRO->text = GamePreferences::FloatText(oldWatchesValue);
    // Beside the total that counts up: what this pair adds to it.
    if (stage::Object* added = ui->watchValuesParent ? ui->watchValuesParent->Find("Added") : nullptr)
      if (auto* t = added->GetBehaviour<stage::Text>())
        t->text = "+$" + GamePreferences::FormatNumberText(static_cast<float>(moneyInGame)) + " this pair";
    ui->TurnOnOffWatchValueUI(true);
  }
  // Stored before the count-up, so leaving mid-animation loses nothing.
  const float newValue = oldWatchesValue + static_cast<float>(moneyInGame);
  GamePreferences::SetValueAtEndingBox(newValue);

  stage::To(
      &object(), [this] { return oldWatchesValue; }, [this](float v) { oldWatchesValue = v; }, newValue, 1.0f)
      .SetEase(stage::Ease::Linear)
      .OnUpdate([this] { UpdateWatchesValueAtEnd(); })
      .OnComplete([] { Send(&UIController::ShowNext); });

  Send(&WatchValueController::UpdateArrow, newValue);
}

void PlayerController::UpdateWatchesValueAtEnd() {
  UIController* ui = UIController::instance;
  if (!ui || !ui->watchesValueTMPRO) return;
  // Fractions from the tween are cut off, so 1234.7 is shown as 1234.
  const int shown = static_cast<int>(oldWatchesValue);
  ui->watchesValueTMPRO->text = "$" + GamePreferences::FormatNumberText(static_cast<float>(shown));
}

// Hides the spoiled looks and clears both flags before PlayerKeepWatch, so the shoe is already
// repaired when it is saved.
void PlayerController::FixAndKeepShoes() {
  std::vector<stage::Object*> spoiled;
  FindTagged(newShoe, "Mud", spoiled);
  FindTagged(newShoe, "Trush", spoiled);
  stage::Object* standFirst = watchFinishTransform ? watchFinishTransform->child(0) : nullptr;
  // Without a shoe the list is empty, which is why newShoe needs no test inside the loop. Effects
  // are spawned once per hidden look.
  for (stage::Object* look : spoiled) {
    look->SetActive(false);
    if (cleaningParticles && standFirst)
      engine().scene().Instantiate(cleaningParticles, standFirst->transform().position(),
                                   stage::Quat(1, 0, 0, 0));
    if (rarePart)
      engine().scene().Instantiate(rarePart, newShoe->transform().position(), stage::Quat(1, 0, 0, 0),
                                   newShoe);
  }
  PlaySound("Repair");
  isDurty = false;
  isGreenSmell = false;
  PlayerKeepWatch();
}

// Shrinks the shoe away whatever the argument says. The object is hidden, not destroyed, and
// newShoe goes on pointing to it.
void PlayerController::TurnOnOffWatch(bool /*b*/) {
  if (!newShoe) return;
  // The callback holds this shoe itself, so it hides the one that shrank even if newShoe has
  // changed within the 0.3 seconds.
  stage::Object* shoe = newShoe;
  stage::ScaleTo(shoe->transform(), 0.0f, 0.3f).SetEase(stage::Ease::Linear).OnComplete([shoe] {
    shoe->SetActive(false);
  });
}

void PlayerController::GoToMyCollection() {
  // While this is set, Update leaves the runner where it stands and RunProgress hides the progress
  // bar.
  isCollectionView = true;
  if (collection) collection->SetActive(true);
}

void PlayerController::ExitCollection() {
  isCollectionView = false;
  if (collection) collection->SetActive(false);
}

}  // namespace kicks
