// Behaviours of the demonstration scene (assets/scenes/demo.json), which shows the engine and
// the renderer at work where the game's own scene is not there: a box on a looping tween, a
// sphere counted through a trigger, a button that clicks and counts.
#include <string>

#include "RegisterAppTypes.h"
#include "game/RegisterGameTypes.h"
#include "stage/audio.h"
#include "stage/behaviour.h"
#include "stage/fields.h"
#include "stage/physics.h"
#include "stage/registry.h"
#include "stage/render.h"
#include "stage/tween.h"
#include "stage/ui.h"

namespace app {

/// Moves its object back and forth along one local axis, forever.
class DemoMover : public stage::Behaviour {
 public:
  int axis = 0;  // 0 x, 1 y, 2 z
  float distance = 3;
  float duration = 1.5f;  // seconds one way

  void Fields(stage::FieldSet& f) override {
    f("axis", axis);
    f("distance", distance);
    f("duration", duration);
  }
  void Start() override {
    if (axis < 0 || axis > 2) axis = 0;
    const float from = transform().localPosition()[axis];
    stage::LocalMoveAxis(transform(), axis, from + distance, duration)
        .SetEase(stage::Ease::InOutSine)
        .SetLoops(-1, stage::LoopType::Yoyo);
  }
};

/// Counts what enters its trigger volume and shows the count in the world.
class DemoTrigger : public stage::Behaviour {
 public:
  stage::TextMesh* counter = nullptr;
  int count = 0;

  void Fields(stage::FieldSet& f) override { f("counter", counter); }
  void Start() override { Show(); }
  void OnTriggerEnter(stage::Volume&) override {
    ++count;
    Show();
  }

 private:
  void Show() {
    if (counter) counter->text = "Passes: " + std::to_string(count);
  }
};

/// On the object of a Button: each click plays the object's AudioSource and updates a text.
class DemoButton : public stage::Behaviour {
 public:
  stage::Text* label = nullptr;
  int clicks = 0;

  void Fields(stage::FieldSet& f) override { f("label", label); }
  void Awake() override {
    // The button lives and dies with this object, so the connection never outlives it.
    if (auto* button = GetBehaviour<stage::Button>()) button->onClick.Connect([this] { OnClick(); });
  }

 private:
  void OnClick() {
    ++clicks;
    if (auto* sound = GetBehaviour<stage::AudioSource>()) sound->Play();
    if (label) label->text = "Clicked " + std::to_string(clicks) + (clicks == 1 ? " time" : " times");
  }
};

void RegisterAppTypes() {
  kicks::RegisterGameTypes();
  STAGE_REGISTER(DemoMover);
  STAGE_REGISTER(DemoTrigger);
  STAGE_REGISTER(DemoButton);
}

}  // namespace app
