// The finish panel of the level interface: the panel the runner opens at the finish, the value
// display of the kept shoes, the unlock panel's data and the closet granted by advertisement.
#include "economy/UIController.h"

#include "runner/PlayerController.h"
#include "stage/ui.h"

namespace kicks {

namespace {
void Show(stage::Object* o, bool on) {
  if (o) o->SetActive(on);
}
}  // namespace

// First version: opens and closes the panel. Choosing the offers (new shoe, duplicate, repair,
// full box) arrives with the rest of the finish panel.
void UIController::TurnOnOffFinishPanelInGame(bool b) { Show(finishPanelInGame, b); }

void UIController::TurnOnOffWatchValueUI(bool b) { Show(watchValuesParent, b); }

void UIController::SetUnlockPanel(const std::string& _mainWatchSprite, const std::string& _blackWatchSprite,
                                  float _startValue, float _endValue) {
  if (mainClockToUnlockImage) mainClockToUnlockImage->sprite = _mainWatchSprite;
  if (blackUnlockWatchImage) blackUnlockWatchImage->sprite = _blackWatchSprite;
  percentageOfStart = _startValue;
  percentageOfEnd = _endValue;
}

void UIController::BuyClosetByAds() {
  if (PlayerController::instance) PlayerController::instance->SetNewClosetByAds();
  Show(uHaveItTextObject, false);
  Show(extendedBoxPanel, false);
  Show(finishPanelInGame, false);
  Show(mainPanel, false);
  if (PlayerController::instance) PlayerController::instance->PlayerKeepWatch();
}

}  // namespace kicks
