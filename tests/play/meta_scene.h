// The real level scene opened in one of its meta places, for the frame benchmarks and the
// allocation test: the showroom with the walker circling on the spot, the collection with the
// wall being dragged.
#pragma once

#include <cmath>

#include "core/DVR.h"
#include "economy/UIController.h"
#include "meta/CharacterMovement.h"
#include "stage/engine.h"
#include "stage/ui.h"

namespace kicks::meta_scene {

inline constexpr float kFrame = 1.0f / 60;

/// Loads the level and walks into the showroom through its button; true once the walker moves.
inline bool OpenShowRoom(stage::Engine& engine) {
  if (!engine.LoadSceneNow("level")) return false;
  for (int i = 0; i < 5; ++i) engine.Step(kFrame);
  if (!UIController::instance) return false;
  UIController::instance->GoToShowRoom(true);
  for (int i = 0; i < 70; ++i) engine.Step(kFrame);
  return CharacterMovement::instance && CharacterMovement::instance->allowMovement &&
         UIController::instance->metaPlace == UIController::MetaPlace::ShowRoom;
}

/// Loads the level and opens the collection.
inline bool OpenCollection(stage::Engine& engine) {
  if (!engine.LoadSceneNow("level")) return false;
  for (int i = 0; i < 5; ++i) engine.Step(kFrame);
  if (!UIController::instance) return false;
  UIController::instance->GoToCollection();
  for (int i = 0; i < 5; ++i) engine.Step(kFrame);
  return UIController::instance->metaPlace == UIController::MetaPlace::Collection;
}

/// Holds the stick and turns it once every two seconds, so the walker walks a small circle.
class Circler {
 public:
  explicit Circler(stage::Engine& engine) : engine_(engine) {}
  void BeforeStep() {
    const stage::Vec2 origin(engine_.screenWidth() * 0.5f, engine_.screenHeight() * 0.3f);
    if (!down_) {
      engine_.input().PointerDown(origin);
      down_ = true;
      return;
    }
    angle_ += 3.14159265f * kFrame;
    engine_.input().PointerMove(origin + 60.0f * stage::Vec2(std::cos(angle_), std::sin(angle_)));
  }

 private:
  stage::Engine& engine_;
  bool down_ = false;
  float angle_ = 0;
};

/// Drags the wall up and down by a hand's breadth, over and over.
class Scroller {
 public:
  explicit Scroller(stage::Engine& engine) : engine_(engine) {}
  void BeforeStep() {
    const float x = engine_.screenWidth() * 0.5f, y = engine_.screenHeight() * 0.4f;
    if (!down_) {
      engine_.input().PointerDown({x, y});
      down_ = true;
      return;
    }
    t_ += kFrame;
    engine_.input().PointerMove({x, y + 80.0f * std::sin(t_ * 3.0f)});
  }

 private:
  stage::Engine& engine_;
  bool down_ = false;
  float t_ = 0;
};

}  // namespace kicks::meta_scene
