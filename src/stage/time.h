// Frame timing. The engine fills this in at the start of every Step; behaviours read it
// through Behaviour::time(). Nothing in the engine reads a clock: time is handed in.
#pragma once

namespace stage {

struct Time {
  float deltaTime = 0;           // scaled seconds of this frame (fixedDeltaTime inside FixedUpdate)
  float unscaledDeltaTime = 0;   // real seconds of this frame
  float timeScale = 1;           // 0 pauses scaled time
  float fixedDeltaTime = 0.02f;  // seconds of scaled time per fixed step
  float time = 0;                // scaled seconds since start
  float unscaledTime = 0;        // real seconds since start
  float realtimeSinceStartup = 0;
  int frameCount = 0;
  int targetFrameRate = -1;  // frames per second the desktop paces to; -1 means 60
  bool inFixedStep = false;
  int maxFixedStepsPerFrame = 8;  // keeps a long frame from spiralling
};

}  // namespace stage
