// The level interface's way between the start screen and the showroom.
#include "economy/UIController.h"

#include "stage/debug.h"

namespace kicks {

namespace {
void Show(stage::Object* o, bool on) {
  if (o) o->SetActive(on);
}
}  // namespace

// First version: the showroom is not in the game yet. Keep the player on the start screen,
// ready to tap, so a due forced visit does not leave the level without a way to start.
void UIController::GoToShowRoom(bool FromButton) {
  stage::Debug::Log(std::string("The showroom is not available yet") +
                    (FromButton ? "" : " (forced visit skipped)"));
  isFirstTap = true;
  Show(mainPanel, true);
  Show(inGamePanel, false);
  Show(coinObjectFinishGame, false);
}

void UIController::RoomUIPanel() {
  Show(finishPanelInGame, false);
  Show(coinObjectFinishGame, true);
  Show(watchValuesParent, false);
}

void UIController::ExitRoomUIPanel() {
  // wired by the navigation work
}

}  // namespace kicks
