// The start of a run on the real level scene, shared by the benchmarks that measure one.
#pragma once

#include "runner/PlayerController.h"
#include "stage/engine.h"

namespace kicks::bench {

inline constexpr float kFrame = 1.0f / 60;

/// Loads the level, taps away from the buttons and steps until the runner runs.
inline bool StartRun(stage::Engine& engine) {
  if (!engine.LoadSceneNow("level")) return false;
  for (int i = 0; i < 5; ++i) engine.Step(kFrame);
  engine.input().PointerDown({engine.screenWidth() * 0.5f, engine.screenHeight() * 0.55f});
  engine.Step(kFrame);
  engine.input().PointerUp();
  for (int i = 0; i < 20; ++i) engine.Step(kFrame);
  return kicks::PlayerController::instance != nullptr;
}

}  // namespace kicks::bench
