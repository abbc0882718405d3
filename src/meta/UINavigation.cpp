// The level interface's way between the start screen and the two meta places: the showroom
// (a one-second fade) and the collection (at once). Each place is entered only from the start
// screen and leaves only to it; `metaPlace` keeps presses that arrive mid-way (a second press,
// a press during the fade, a showroom press while the collection opens) from leaving the game
// between two places.
#include "core/GamePreferences.h"

#include "core/Instance.h"
#include "economy/UIController.h"
#include "economy/UIHelpers.h"
#include "meta/CharacterMovement.h"
#include "runner/CameraController.h"
#include "runner/PlayerController.h"
#include "services/Analytics.h"
#include "services/PexaAdsManager.h"
#include "services/SettingsUI.h"
#include "services/SoundManager.h"
#include "stage/debug.h"
#include "stage/tween.h"
#include "stage/ui.h"

namespace kicks {

using namespace ui;

namespace {

// The showroom uses the in-run panel for its joystick only: the run's header (level, progress,
// its coin counter, which the showroom's own counter would double) stays hidden there.
void ShowRunHeader(UIController& ui, bool on) {
  if (!ui.inGamePanel) return;
  const stage::Object* stick = ui.floatingJoystick ? &ui.floatingJoystick->object() : nullptr;
  for (stage::Object* c : ui.inGamePanel->children())
    if (c != stick) c->SetActive(on);
}

}  // namespace

// ---- the showroom ---------------------------------------------------------------------------

void UIController::GoToShowRoom(bool FromButton) {
  if (metaPlace != MetaPlace::StartScreen) {
    stage::Debug::Log("GoToShowRoom ignored: the way to another place is under way");
    return;
  }
  metaPlace = MetaPlace::EnteringShowRoom;
  // A press of the button is counted.
  if (FromButton) TrackLevelEvent("Shop_Clicked");

  stage::Image* fade = loaderPanel ? loaderPanel->GetBehaviour<stage::Image>() : nullptr;
  // Once the screen is dark: the showroom and its camera, its panels and music, then the fade
  // back in.
  auto arrive = [this, fade] {
    Show(endingPlatformTransform, true);
    Send(&CameraController::MoveToEndGame);
    Show(mainPanel, false);
    Show(inGamePanel, true);
    ShowRunHeader(*this, false);
    Send(&SettingsUI::ShowCog, false);
    Show(exitShowRoomBT, true);
    PlaySound("ShopMusic");
    metaPlace = MetaPlace::ShowRoom;
    if (!fade) {
      Show(loaderPanel, false);
      return;
    }
    stage::FadeTo(*fade, 0, 0.5f).OnComplete([this] { Show(loaderPanel, false); });
  };
  // The runner is marked as in the showroom and the screen fades to dark.
  auto darken = [this, fade, arrive] {
    With<PlayerController>([](PlayerController& player) { player.isShowRoom = true; });
    Show(loaderPanel, true);
    if (!fade) {
      arrive();
      return;
    }
    stage::FadeTo(*fade, 1, 0.5f).OnComplete(arrive);
  };
  // The fade panel starts from clear.
  if (!fade) {
    darken();
    return;
  }
  stage::FadeTo(*fade, 0, 0).OnComplete(darken);
}

void UIController::RoomUIPanel() {
  Show(finishPanelInGame, false);
  Show(coinObjectFinishGame, true);
  Show(watchValuesParent, false);
}

void UIController::ExitRoomUIPanel() {
  if (metaPlace != MetaPlace::ShowRoom) {
    stage::Debug::Log("ExitRoomUIPanel ignored: the showroom is not open");
    return;
  }
  metaPlace = MetaPlace::StartScreen;
  // The music stops, the runner leaves the showroom, and the showroom and its panels hide.
  StopSound("ShopMusic");
  With<PlayerController>([](PlayerController& player) { player.isShowRoom = false; });
  Show(inGamePanel, false);
  ShowRunHeader(*this, true);
  Send(&SettingsUI::ShowCog, true);
  Show(exitShowRoomBT, false);
  Show(endingPlatformTransform, false);
  // The camera back at the start view, unzoomed (a zoom volume may have left it zoomed).
  With<CameraController>([](CameraController& camera) {
    camera.ResetZoom();
    camera.MoveCameraToStart();
  });
  // The runner takes the box the showroom may have changed.
  Send(&PlayerController::CheckTheRightBox);
  // The start screen waits for its tap again, with the upgrade buttons brought up to date.
  isFirstTap = true;
  AddMoneyButtonAtStart();
  IncomeSellingAtEnd();
  // An interstitial for leaving the showroom.
  With<PexaAdsManager>([](PexaAdsManager& ads) {
    ads.ShowInterstitialAd("Meta_Level_" + std::to_string(GamePreferences::GetLevel()));
  });
}

// ---- the collection -------------------------------------------------------------------------

void UIController::GoToCollection() {
  if (metaPlace != MetaPlace::StartScreen) {
    stage::Debug::Log("GoToCollection ignored: the way to another place is under way");
    return;
  }
  metaPlace = MetaPlace::Collection;
  // The camera to the wall, the start and level panels hidden, the music, the event, the exit
  // button; the start screen no longer waits for its tap.
  Send(&CameraController::MoveToCollection);
  Show(mainPanel, false);
  Show(inGamePanel, false);
  PlaySound("ShopMusic");
  TrackLevelEvent("Collection_Clicked");
  Show(exitCollectionBt, true);
  Send(&SettingsUI::ShowCog, false);
  isFirstTap = false;
}

void UIController::ExitCollections() {
  if (metaPlace != MetaPlace::Collection) {
    stage::Debug::Log("ExitCollections ignored: the collection is not open");
    return;
  }
  metaPlace = MetaPlace::StartScreen;
  // The music stops, the runner leaves the showroom and the collection, the level panel hides.
  StopSound("ShopMusic");
  PlayerController* player = PlayerController::instance;
  if (player) {
    player->isShowRoom = false;
    player->isCollectionView = false;
  }
  Show(inGamePanel, false);
  // The camera back at the start view, the runner back from the wall.
  Send(&CameraController::MoveCameraToStart);
  if (player) player->ExitCollection();
  // The start screen waits for its tap again; the exit button hides and the wall's follower
  // returns to its place.
  isFirstTap = true;
  Show(exitCollectionBt, false);
  Send(&SettingsUI::ShowCog, true);
  if (player && player->collectionObjFollow)
    stage::LocalMoveTo(player->collectionObjFollow->transform(), {0, 0, 0}, 0.001f);
}

void UIController::RareShoes() { stage::Debug::Log("ss"); }

}  // namespace kicks
