// The engine of a test whose code loads scenes: headless, over the small content in
// tests/fixtures/gameflow (a "level" scene holding a game manager), stepped at 60 frames a
// second.
#pragma once

#include <gtest/gtest.h>

#include "stage/engine.h"

namespace kicks::test {

inline constexpr float kFlowDt = 1.0f / 60;

inline stage::EngineOptions FlowAssets() {
  auto o = stage::EngineOptions::Headless();
  o.assetDir = KICKS_FIXTURE_DIR "/gameflow";
  return o;
}

class FlowTest : public ::testing::Test {
 protected:
  // Whole frames until `seconds` have passed; the slack keeps float sums from adding a frame.
  void StepFor(float seconds) {
    for (float t = 0; t < seconds - 1e-4f; t += kFlowDt) engine.Step(kFlowDt);
  }

  stage::Engine engine{FlowAssets()};
};

}  // namespace kicks::test
