// The level scene's screen interface: the start panel with the level number, the coins and the
// two upgrade buttons, the first tap that starts the run, the floating score texts, the shoe
// size panel and the way out of a level (next level or restart). The finish panel and the
// navigation to the showroom live on the same object; their methods are in
// UIFinishPanel.cpp and meta/UINavigation.cpp.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "stage/behaviour.h"
#include "stage/fields.h"
#include "stage/math.h"

namespace stage {
class Text;
class Image;
class Button;
class FloatingJoystick;
}  // namespace stage

namespace kicks {

class UIController : public stage::Behaviour {
 public:
  // ======== designer fields: level interface ========
  stage::Object* mainPanel = nullptr;
  stage::Object* inGamePanel = nullptr;
  std::vector<stage::Text*> levelText;
  std::vector<stage::Text*> coinTMPROList;
  stage::Object* coinObjectFinishGame = nullptr;
  /// Seconds of game time before the loss screen hides the in-run panel.
  float timeToShowLossUI = 1;
  stage::Object* showRoomBT = nullptr;
  stage::Object* collectionBt = nullptr;
  stage::Object* exitShowRoomBT = nullptr;
  stage::Object* exitCollectionBt = nullptr;
  stage::Object* byNewBoxAdBt = nullptr;
  stage::Object* shoesSize_Panel = nullptr;
  /// Parent of the floating score texts.
  stage::Object* scoreCanvas = nullptr;
  /// A floating score text; the text is on its first child.
  stage::Template scoreHolder;
  stage::Color positiveColor{0.2f, 0.85f, 0.3f, 1};
  stage::Color negativeColor{0.95f, 0.25f, 0.2f, 1};

  // money-at-start upgrade button
  stage::Object* addMoneyAtStartTransform = nullptr;
  std::vector<stage::Image*> addMoneyImagesList;
  std::vector<std::string> addMoneyGreySpriteList;
  std::vector<stage::Text*> valueAddMoneyAtStartTMPRO;
  /// Its parent object is the price holder.
  stage::Text* costAddMoneyAtStartTMPRO = nullptr;
  stage::Object* upgradeMoneyAtStart = nullptr;
  stage::Object* rewardedMoneyAtStart = nullptr;

  // resell-income upgrade button
  stage::Object* incomeAtSellWatchTransform = nullptr;
  std::vector<stage::Image*> resellPriceImagesList;
  std::vector<std::string> resellPriceGreySpriteList;
  std::vector<stage::Text*> valueIncomeAtSellTMPRO;
  stage::Text* costIncomeAtSellTMPRO = nullptr;
  stage::Object* upgradeInComeEnd = nullptr;
  stage::Object* rewardedInComeEnd = nullptr;

  // ======== designer fields: finish panel ========
  stage::Object* finishPanelInGame = nullptr;
  stage::Object* keepButton = nullptr;
  stage::Button* sellButton = nullptr;
  stage::Object* fixBt = nullptr;
  stage::Object* grayFix = nullptr;
  stage::Object* uHaveItTextObject = nullptr;
  stage::Object* newWatchBanner = nullptr;
  stage::Object* percentageNewWatch = nullptr;
  stage::Object* extendedBoxPanel = nullptr;
  /// The full-box offer's bigger-box choice; hidden once the bigger box is owned.
  stage::Object* buyExtendedBoxBt = nullptr;
  stage::Button* sellExtended = nullptr;
  stage::Object* spinner = nullptr;
  stage::Object* moneyAnimParent = nullptr;
  stage::Object* finalMoneyAnimTransform = nullptr;
  stage::Object* watchValuesParent = nullptr;
  /// Total value of the kept shoes, written by the runner at the finish.
  stage::Text* watchesValueTMPRO = nullptr;
  stage::Object* confettiObject = nullptr;
  stage::Object* unlockObject = nullptr;
  stage::Text* unlockPercentageTMPRO = nullptr;
  stage::Object* awesomeObject = nullptr;
  stage::Object* nextButtonUnlockObject = nullptr;
  stage::Object* newWatchUnlockedObject = nullptr;
  stage::Image* mainClockToUnlockImage = nullptr;
  /// Dark overlay over the locked part; its fill amount is 1 minus the progress.
  stage::Image* blackUnlockWatchImage = nullptr;

  // ======== designer fields: meta navigation ========
  /// Full-screen image used for the fade into the showroom.
  stage::Object* loaderPanel = nullptr;
  stage::Object* endingPlatformTransform = nullptr;
  stage::FloatingJoystick* floatingJoystick = nullptr;

  // ======== run-time state ========
  static inline UIController* instance = nullptr;
  bool canClickAddMoneyAtStart = false;
  bool canClickIncomeAtSell = false;
  /// Coin purchases of each upgrade since the scene loaded.
  int rewardedAtStartCount = 0;
  int rewardedAdditionakCount = 0;
  /// True while the next tap may start the run.
  bool isFirstTap = false;
  bool isInShoeSize = false;
  // finish panel
  float percentageOfStart = 0;
  float percentageOfEnd = 0;
  bool isBonusMoney = false;
  bool shoesNotExist = true;
  bool lastPieceOfMoney = true;
  /// Counts money animations; only the latest one's payment disarms lastPieceOfMoney.
  int moneyAnimationSerial = 0;
  /// SetUnlockPanel prepared the unlock panel and it has not been shown yet.
  bool unlockPanelPending = false;
  // meta navigation
  enum class MetaPlace { StartScreen, EnteringShowRoom, ShowRoom, Collection };
  /// Where the player is between runs; a place is entered only from the start screen.
  MetaPlace metaPlace = MetaPlace::StartScreen;

  void Fields(stage::FieldSet& f) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // ======== level interface (UIController.cpp) ========
  /// True when the interface's event system has a selected element.
  bool IsPointerOverUIObject();
  void StartTheGame();
  void AddMoneyButtonAtStart();
  void IncomeSellingAtEnd();
  void UpdateAddMoneyButtonTexts(bool NextLevel);
  void UpdateIncomeSeelingAtEndText(bool NextLevel);
  void OnClickAdditionMoneyAtStartButton();
  void OnClickIncomeSellingAtEndButton();
  void AdditionMoneyAd();
  void IncomeSellingAds();
  /// Reward id 0.
  void OnClickAdditionMoneyAD();
  /// Reward id 1.
  void OnClickIncomeSellingAtEndADS();
  void CheckToDisableButtonAtStart();
  void UpdateCoinsUI();
  /// Floating score texts at the screen point of a world position.
  void ShowScore(int Value, const stage::Vec3& Position);
  void ShowMultScore(float Value, const stage::Vec3& Position);
  void OpenShoeSize();
  void CloseShoeSize();
  void ShowRestart();
  void ShowNext();
  void NextLevelNow();
  void NextLevel();
  void RestartLevel();
  void LoadNextLevel();

  // ======== finish panel (UIFinishPanel.cpp) ========
  /// Opens the panel and chooses its offers for the shoes on display.
  void TurnOnOffFinishPanelInGame(bool b);
  /// Sells; shoes the player does not own yet go through the spin wheel first.
  void OnClickSellWatchButton();
  void OnClickKeepWatchButton();
  /// Requests the repair advertisement (reward id 17).
  void FixAndKeepShoes();
  void OnClickBuyExtendedBox();
  void OnClickSkipExtendedBox();
  /// The sell choice of the full-box offer.
  void UnlockNewBoxButton();
  /// Requests the new-closet advertisement (reward id 21).
  void OnClickByClosetByAds();
  /// Reward id 21.
  void BuyClosetByAds();
  /// The repair or new-closet advertisement ended without paying: the panel comes back with
  /// the offers it had, so the player can try again or sell.
  void ReopenFinishPanel();
  /// Sells with the money animation; `mult` counts only when isBonusMoney is set.
  void SellWatch(float mult);
  /// Pays `value` coins with the money animation. `alongWithCoins`, when given, makes its writes
  /// in the same store transaction as the coins (the mark of a one-time reward).
  void AnimateMoney(int value, std::function<void()> alongWithCoins = nullptr);
  void TurnOnOffWatchValueUI(bool b);
  void SetUnlockPanel(const std::string& _mainWatchSprite, const std::string& _blackWatchSprite,
                      float _startValue, float _endValue);
  void ShowUnlockPanel();
  void UpdateUnlockImageSprite();
  void OnClickNextUnlockButton();
  void ShowConfettiParticles();

  // ======== meta navigation (meta/UINavigation.cpp) ========
  void GoToShowRoom(bool FromButton);
  void RoomUIPanel();
  void ExitRoomUIPanel();
  void GoToCollection();
  void ExitCollections();
  void RareShoes();

 private:
  stage::Routine StartGameCoroutine();
  stage::Routine ShowRestartCoroutine();
  stage::Routine ShowNextCoroutine();
  void ShowFullBoxOffer();
  void ShowUnlockedShoe();
  bool AdditionMoneyAffordable() const;
  bool IncomeSellingAffordable() const;
  void SetCoinTexts();
  stage::Text* SpawnScoreText(const stage::Vec3& Position);
  void PrepareScoreText();
  // The next floating score, copied ahead on a quiet frame and hidden, so that the frame of a
  // gate only switches it on.
  stage::Object* nextScore_ = nullptr;
  int scoreFrame_ = 0;  // the frame the last score showed (or the scene started)
};

}  // namespace kicks
