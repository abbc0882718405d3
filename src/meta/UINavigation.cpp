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
#include "services/SoundManager.h"
#include "stage/debug.h"
#include "stage/tween.h"
#include "stage/ui.h"

namespace kicks {

using namespace ui;

// ---- the showroom ---------------------------------------------------------------------------

void UIController::GoToShowRoom(bool FromButton) {
  if (metaPlace != MetaPlace::StartScreen) {
    stage::Debug::Log("GoToShowRoom ignored: the way to another place is under way");
    return;
  }
  metaPlace = MetaPlace::EnteringShowRoom;
  // 1.
  if (FromButton) TrackLevelEvent("Shop_Clicked");

  stage::Image* fade = loaderPanel ? loaderPanel->GetBehaviour<stage::Image>() : nullptr;
  // 4.-5., run once the screen is dark.
  auto arrive = [this, fade] {
    Show(endingPlatformTransform, true);
    Send(&CameraController::MoveToEndGame);
    Show(mainPanel, false);
    Show(inGamePanel, true);
    Show(exitShowRoomBT, true);
    PlaySound("ShopMusic");
    metaPlace = MetaPlace::ShowRoom;
    if (!fade) {
      Show(loaderPanel, false);
      return;
    }
    stage::FadeTo(*fade, 0, 0.5f).OnComplete([this] { Show(loaderPanel, false); });
  };
  // 3.
  auto darken = [this, fade, arrive] {
    With<PlayerController>([](PlayerController& player) { player.isShowRoom = true; });
    Show(loaderPanel, true);
    if (!fade) {
      arrive();
      return;
    }
    stage::FadeTo(*fade, 1, 0.5f).OnComplete(arrive);
  };
  // 2.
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
  // 1.-3.
  StopSound("ShopMusic");
  With<PlayerController>([](PlayerController& player) { player.isShowRoom = false; });
  Show(inGamePanel, false);
  Show(exitShowRoomBT, false);
  Show(endingPlatformTransform, false);
  // 4. A zoom volume left the camera zoomed: the start view comes back unzoomed.
  With<CameraController>([](CameraController& camera) {
    camera.ResetZoom();
    camera.MoveCameraToStart();
  });
  // 5.
  Send(&PlayerController::CheckTheRightBox);
  // 6.-7.
  isFirstTap = true;
  AddMoneyButtonAtStart();
  IncomeSellingAtEnd();
  // 8.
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
  // 1.-5.
  Send(&CameraController::MoveToCollection);
  Show(mainPanel, false);
  Show(inGamePanel, false);
  PlaySound("ShopMusic");
  TrackLevelEvent("Collection_Clicked");
  Show(exitCollectionBt, true);
  isFirstTap = false;
}

void UIController::ExitCollections() {
  if (metaPlace != MetaPlace::Collection) {
    stage::Debug::Log("ExitCollections ignored: the collection is not open");
    return;
  }
  metaPlace = MetaPlace::StartScreen;
  // 1.-3.
  StopSound("ShopMusic");
  PlayerController* player = PlayerController::instance;
  if (player) {
    player->isShowRoom = false;
    player->isCollectionView = false;
  }
  Show(inGamePanel, false);
  // 4.-5.
  Send(&CameraController::MoveCameraToStart);
  if (player) player->ExitCollection();
  // 6.-7.
  isFirstTap = true;
  Show(exitCollectionBt, false);
  if (player && player->collectionObjFollow)
    stage::LocalMoveTo(player->collectionObjFollow->transform(), {0, 0, 0}, 0.001f);
}

void UIController::RareShoes() { stage::Debug::Log("ss"); }

}  // namespace kicks
