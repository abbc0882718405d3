// The drawing scale of the browser build: capped at two pixels per layout pixel, lowered while
// frames are slow, restored once they are fast, and settling where a device's speed changes
// with it. Frames are fed as fixed intervals; no clock is read.
#include "stage/render_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using stage::RenderScale;

// Runs `seconds` of frames whose interval depends on the scale drawn at; returns how often
// the scale changed.
int Play(RenderScale& s, float seconds, const std::function<float(float)>& interval) {
  int changes = 0;
  for (float t = 0; t < seconds;) {
    const float dt = interval(s.scale());
    t += dt;
    if (s.AddFrame(dt)) ++changes;
  }
  return changes;
}

TEST(RenderScale, StartsAtTheDeviceRatioCappedAtTwo) {
  const struct {
    float ratio, most, least;
  } cases[] = {{3, 2, 1},       {2.75f, 2, 1}, {2, 2, 1},
               {1.5f, 1.5f, 1}, {1, 1, 1},     {0.75f, 0.75f, 0.75f},
               {0, 1, 1},       {-2, 1, 1},    {std::numeric_limits<float>::quiet_NaN(), 1, 1}};
  for (const auto& c : cases) {
    RenderScale s;
    s.SetDeviceRatio(c.ratio);
    EXPECT_FLOAT_EQ(s.scale(), c.most) << c.ratio;
    EXPECT_FLOAT_EQ(s.most(), c.most) << c.ratio;
    EXPECT_FLOAT_EQ(s.least(), c.least) << c.ratio;
  }
}

TEST(RenderScale, SlowFramesLowerItToTheFloorAndFastOnesRestoreIt) {
  RenderScale s;
  s.SetDeviceRatio(3);
  // Ten frames a second, whatever the scale: down in steps to one pixel per layout pixel.
  EXPECT_GE(Play(s, 20, [](float) { return 0.1f; }), 4);
  EXPECT_FLOAT_EQ(s.scale(), 1.0f);
  EXPECT_EQ(Play(s, 20, [](float) { return 0.1f; }), 0) << "it stays on the floor";
  // Frames at the display's pace: back up to two.
  Play(s, 30, [](float) { return 1.0f / 60; });
  EXPECT_FLOAT_EQ(s.scale(), 2.0f);
  // Frames just inside the budget change nothing.
  EXPECT_EQ(Play(s, 10, [](float) { return 1.0f / 50; }), 0);
  EXPECT_FLOAT_EQ(s.scale(), 2.0f);
}

TEST(RenderScale, SettlesWhereTheDeviceBecomesFastEnough) {
  RenderScale s;
  s.SetDeviceRatio(3);
  // Drawing cost grows with the pixels: fast below 1.5, slow above.
  const auto device = [](float scale) { return scale > 1.5f ? 0.03f : 1.0f / 60; };
  Play(s, 30, device);
  const int late = Play(s, 120, device);
  EXPECT_LE(s.scale(), 1.5f);
  EXPECT_GT(s.scale(), 1.0f) << "it came back up as far as the device allows";
  // Each failed raise doubles the wait: a few tries in two minutes, not one a second.
  EXPECT_LE(late, 8);
}

TEST(RenderScale, PausesAndOddIntervalsAreLeftOut) {
  RenderScale s;
  s.SetDeviceRatio(2);
  for (const float dt : {5.0f, 2.0f, 0.0f, -1.0f, std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()})
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(s.AddFrame(dt)) << dt;
  EXPECT_FLOAT_EQ(s.scale(), 2.0f);
}

}  // namespace
