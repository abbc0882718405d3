// The UIController methods that interface controls call by name (buttons in the scene).
#include "economy/UIController.h"
#include "stage/actions.h"

namespace kicks {

// Level interface.
STAGE_ACTION(UIController, StartTheGame);
STAGE_ACTION(UIController, OnClickAdditionMoneyAtStartButton);
STAGE_ACTION(UIController, OnClickIncomeSellingAtEndButton);
STAGE_ACTION(UIController, AdditionMoneyAd);
STAGE_ACTION(UIController, IncomeSellingAds);
STAGE_ACTION(UIController, CheckToDisableButtonAtStart);
STAGE_ACTION(UIController, OpenShoeSize);
STAGE_ACTION(UIController, CloseShoeSize);
STAGE_ACTION(UIController, ShowRestart);
STAGE_ACTION(UIController, ShowNext);
STAGE_ACTION(UIController, NextLevel);
STAGE_ACTION(UIController, RestartLevel);
STAGE_ACTION(UIController, LoadNextLevel);

}  // namespace kicks
