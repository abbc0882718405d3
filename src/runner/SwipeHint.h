// The first level's steering hint: a hand that swipes left and right over the track, from the
// start screen until the player's first drag of the run (or the run's end). Other levels do
// not show it.
#pragma once

#include "stage/behaviour.h"

namespace stage {
class UiRect;
}

namespace kicks {

class SwipeHint : public stage::Behaviour {
 public:
  stage::UiRect* hand = nullptr;  // the part that swipes; it swings about where it stands
  float swing = 220;              // canvas units to each side
  float swingSeconds = 0.8f;      // one way
  float dragShare = 0.02f;        // a drag this share of the screen's width ends the hint

  void Fields(stage::FieldSet& f) override;
  void Start() override;
  void Update() override;
  void Hide();

 private:
  bool pressed_ = false;  // the pointer went down and is held
  float pressX_ = 0;      // pixels, where it went down
  bool ran_ = false;      // a run has started since the hint was shown
};

}  // namespace kicks
