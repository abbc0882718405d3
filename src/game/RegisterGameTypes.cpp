// Every behaviour of the game and every method its buttons may call, by name. A behaviour or a
// button method left out of this list makes content naming it fail to load
// (tests/app/registration_test.cpp loads all of assets/ to catch that).
#include "game/RegisterGameTypes.h"

#include "core/EngineImports.h"
#include "core/GameManager.h"
#include "core/GlobalVariables.h"
#include "core/SaveManager.h"
#include "economy/SpineTradeValueMultiply.h"
#include "economy/UIController.h"
#include "economy/UpgradeManager.h"
#include "economy/WatchOwnPercent.h"
#include "economy/WatchValueController.h"
#include "meta/CharacterMovement.h"
#include "meta/ClosetController.h"
#include "meta/ClosetHolderController.h"
#include "meta/CollectionController.h"
#include "meta/CollectionFollowObj.h"
#include "meta/GalleryController.h"
#include "meta/GalleryItem.h"
#include "meta/RoomController.h"
#include "meta/RoomExtraController.h"
#include "meta/RoomGate.h"
#include "meta/RoomItemController.h"
#include "meta/RoomRewardController.h"
#include "meta/ShelfController.h"
#include "meta/ShowRoomHint.h"
#include "runner/BonusGateController.h"
#include "runner/CameraController.h"
#include "runner/FootStep.h"
#include "runner/GateController.h"
#include "runner/GateMultController.h"
#include "runner/LevelGenerator.h"
#include "runner/LevelInfo.h"
#include "runner/ObstacleController.h"
#include "runner/OffWhiteParticlesController.h"
#include "runner/PlayerController.h"
#include "runner/Rotate.h"
#include "runner/RunProgress.h"
#include "runner/ScoreController.h"
#include "runner/SkidMarksMaker.h"
#include "runner/SwipeHint.h"
#include "runner/UILookatCamera.h"
#include "runner/WatchBoxPosController.h"
#include "runner/WatchInfo.h"
#include "runner/WiggleButtons.h"
#include "services/Analytics.h"
#include "services/BannerShift.h"
#include "services/PexaAdsManager.h"
#include "services/RateReview.h"
#include "services/SettingsUI.h"
#include "services/SoundController.h"
#include "services/SoundManager.h"
#include "stage/actions.h"
#include "stage/engine.h"
#include "stage/registry.h"

namespace kicks {

// Takes the engine's own behaviours first, then the engine binding, then the game's types, grouped
// largely by their include folders. A behaviour needs one STAGE_REGISTER line, and a method that a
// button calls needs a further line naming both its class and itself.
void RegisterGameTypes() {
  stage::RegisterBuiltins();
  // Only the address of BindEngine is handed over here; it runs later, when an engine starts.
  stage::Engine::AddBinding(&BindEngine);

  STAGE_REGISTER(GameManager);
  STAGE_REGISTER(GlobalVariables);
  STAGE_REGISTER(SaveManager);

  STAGE_REGISTER(BonusGateController);
  STAGE_REGISTER(CameraController);
  STAGE_REGISTER(FootStep);
  STAGE_REGISTER(GateController);
  STAGE_REGISTER(GateMultController);
  STAGE_REGISTER(LevelGenerator);
  STAGE_REGISTER(LevelInfo);
  STAGE_REGISTER(ObstacleController);
  STAGE_REGISTER(OffWhiteParticlesController);
  STAGE_REGISTER(PlayerController);
  STAGE_REGISTER(Rotate);
  STAGE_REGISTER(RunProgress);
  STAGE_REGISTER(ScoreController);
  STAGE_REGISTER(SkidMarksMaker);
  STAGE_REGISTER(SwipeHint);
  STAGE_REGISTER(UILookatCamera);
  STAGE_REGISTER(WatchBoxPosController);
  STAGE_REGISTER(WatchInfo);
  STAGE_REGISTER(WiggleButtons);

  // Entries with STAGE_ACTION are for methods that a button calls without an argument; those
  // taking a value use STAGE_ACTION_ARG, which also names the value's type.
  STAGE_REGISTER(SpineTradeValueMultiply);
  STAGE_ACTION(SpineTradeValueMultiply, OnClickClaimButton);
  STAGE_ACTION(SpineTradeValueMultiply, OnClickNoThanks);
  STAGE_REGISTER(UIController);
  STAGE_ACTION(UIController, StartTheGame);
  STAGE_ACTION(UIController, OnClickAdditionMoneyAtStartButton);
  STAGE_ACTION(UIController, OnClickIncomeSellingAtEndButton);
  STAGE_ACTION(UIController, AdditionMoneyAd);
  STAGE_ACTION(UIController, IncomeSellingAds);
  // This action belongs to RoomController, whose own STAGE_REGISTER line stands further down among
  // the room behaviours.
  STAGE_ACTION(RoomController, CheckItemPrices);
  STAGE_ACTION(UIController, CheckToDisableButtonAtStart);
  STAGE_ACTION(UIController, OpenShoeSize);
  STAGE_ACTION(UIController, CloseShoeSize);
  STAGE_ACTION(UIController, ShowRestart);
  STAGE_ACTION(UIController, ShowNext);
  STAGE_ACTION(UIController, NextLevel);
  STAGE_ACTION(UIController, RestartLevel);
  STAGE_ACTION(UIController, LoadNextLevel);
  STAGE_ACTION(UIController, OnClickSellWatchButton);
  STAGE_ACTION(UIController, OnClickKeepWatchButton);
  STAGE_ACTION(UIController, FixAndKeepShoes);
  STAGE_ACTION(UIController, OnClickBuyExtendedBox);
  STAGE_ACTION(UIController, OnClickSkipExtendedBox);
  STAGE_ACTION(UIController, UnlockNewBoxButton);
  STAGE_ACTION(UIController, OnClickByClosetByAds);
  STAGE_ACTION(UIController, ShowUnlockPanel);
  STAGE_ACTION(UIController, OnClickNextUnlockButton);
  STAGE_ACTION(UIController, ShowConfettiParticles);
  // No button action is listed for UpgradeManager. Its two Increase methods store a higher level
  // without taking coins, so a button bound straight to them would give the upgrade away; payment
  // has to happen in the caller.
  STAGE_REGISTER(UpgradeManager);
  STAGE_REGISTER(WatchOwnPercent);
  STAGE_REGISTER(WatchValueController);

  STAGE_REGISTER(CharacterMovement);
  // Despite the name, the argument is the state to set, not a flip: true lets the walker move, and
  // false makes its Update return at once, which also stops gravity and the blend updates.
  STAGE_ACTION_ARG(CharacterMovement, ToggleMovement, bool);
  // The argument picks the animation blend's base. With true the blend is 1 standing and 1.5
  // walking; with false it is 0 and 0.5.
  STAGE_ACTION_ARG(CharacterMovement, ToggleIsHandling, bool);
  STAGE_REGISTER(ClosetController);
  STAGE_REGISTER(ClosetHolderController);
  STAGE_REGISTER(CollectionController);
  STAGE_REGISTER(CollectionFollowObj);
  STAGE_REGISTER(GalleryController);
  STAGE_ACTION(GalleryController, ChangeToUS);
  STAGE_ACTION(GalleryController, ChangeToUK);
  STAGE_ACTION(GalleryController, Save);
  STAGE_REGISTER(GalleryItem);
  STAGE_REGISTER(RoomController);
  STAGE_REGISTER(ShowRoomHint);
  // CharacterMovement finds this behaviour, RoomItemController and RoomRewardController on the
  // objects whose trigger volumes the walker touches, after comparing tags. They are driven by
  // walking rather than by buttons, so they have type entries and no actions.
  STAGE_REGISTER(RoomExtraController);
  STAGE_REGISTER(RoomGate);
  STAGE_REGISTER(RoomItemController);
  STAGE_REGISTER(RoomRewardController);
  STAGE_REGISTER(ShelfController);
  STAGE_ACTION(ShelfController, RareShoesAds);
  // The remaining UIController actions are kept here with the room and collection behaviours; the
  // class itself is registered above, so look in both places when changing its button methods.
  STAGE_ACTION_ARG(UIController, GoToShowRoom, bool);
  // Buttons are not the only way in: CharacterMovement also calls this method when the walker
  // enters a volume tagged NextLevelTrigger, so a change to it affects both.
  STAGE_ACTION(UIController, ExitRoomUIPanel);
  STAGE_ACTION(UIController, GoToCollection);
  STAGE_ACTION(UIController, ExitCollections);
  STAGE_ACTION(UIController, RareShoes);

  STAGE_REGISTER(Analytics);
  STAGE_REGISTER(BannerShift);
  // Advertisement requests from the interface go through the helpers in economy/UIHelpers.h, which
  // use this class's Instance; while there is none, RewardedAdReady answers false.
  STAGE_REGISTER(PexaAdsManager);
  STAGE_REGISTER(RateReview);
  STAGE_REGISTER(SettingsUI);
  STAGE_ACTION(SettingsUI, ToggleSettings);
  STAGE_ACTION(SettingsUI, ToggleVibration);
  STAGE_ACTION(SettingsUI, ToggleSound);
  STAGE_ACTION(SettingsUI, ShowGDPR);
  STAGE_REGISTER(SoundController);
  STAGE_REGISTER(SoundManager);
}

}  // namespace kicks
