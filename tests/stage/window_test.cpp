// The window's pure parts: where the portrait game sits in a full screen of any shape, how a
// pointer maps into it, and the remembered place that a broken or stale file must not spoil.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stage/desktop/window.h"
#include "temp_dir.h"

namespace {

using stage::IntRect;
using stage::Vec2;
using stage::WindowGeometry;

TEST(WindowView, FitAspectKeepsThePortraitShapeCentredBetweenBars) {
  struct Case {
    int width, height;
    IntRect want;
  };
  const Case cases[] = {
      {540, 960, {0, 0, 540, 960}},       // the window's own size: nothing moves (replays rely on it)
      {1080, 1920, {0, 0, 1080, 1920}},   // the same shape, larger
      {1920, 1080, {656, 0, 608, 1080}},  // landscape: bars left and right, 1080 * 9/16 = 607.5
      {2560, 1440, {875, 0, 810, 1440}},
      {1080, 2400, {0, 240, 1080, 1920}},  // taller than the game: bars above and below
      {541, 960, {0, 0, 540, 960}},        // one spare column goes to the right-hand bar
      {1, 1000, {0, 499, 1, 2}},           // never a view of nothing
  };
  for (const Case& c : cases)
    EXPECT_EQ(stage::FitAspect(c.width, c.height, 540, 960), c.want) << c.width << "x" << c.height;
}

TEST(WindowView, AFullScreenBetweenThePortraitGameAndATallPhoneIsFilled) {
  struct Case {
    int width, height;
    IntRect want;
  };
  const Case cases[] = {
      {1080, 1920, {0, 0, 1080, 1920}},   // 9:16
      {1080, 2340, {0, 0, 1080, 2340}},   // 9:19.5
      {1080, 2520, {0, 0, 1080, 2520}},   // 9:21
      {1080, 2700, {0, 90, 1080, 2520}},  // taller: bars above and below at 9:21
      {1920, 1080, {656, 0, 608, 1080}},  // landscape: bars left and right at 9:16
  };
  for (const Case& c : cases)
    EXPECT_EQ(stage::FitAspectRange(c.width, c.height, {540, 960}, {9, 21}), c.want)
        << c.width << "x" << c.height;
}

TEST(WindowView, PointsOnTheGameMapIntoItAndPointsOnABarAreClampedAndReported) {
  const IntRect view{656, 0, 608, 1080};
  struct Case {
    Vec2 pixel;
    bool inside;
    Vec2 want;
  };
  const Case cases[] = {
      {{656, 0}, true, {0, 0}},           // the game's bottom-left corner
      {{960, 540}, true, {304, 540}},     // the screen's centre is the game's
      {{1264, 1080}, true, {608, 1080}},  // the top-right corner is still on it
      {{100, 500}, false, {0, 500}},      // the left bar: held to the left edge
      {{1900, 1200}, false, {608, 1080}}, {{700, -5}, false, {44, 0}},
  };
  for (const Case& c : cases) {
    Vec2 p(-1, -1);
    EXPECT_EQ(stage::ToView(view, c.pixel, p), c.inside) << c.pixel.x << "," << c.pixel.y;
    EXPECT_EQ(p, c.want) << c.pixel.x << "," << c.pixel.y;
  }
  // Without bars the mapping changes nothing.
  Vec2 p;
  EXPECT_TRUE(stage::ToView({0, 0, 540, 960}, {123.5f, 877.25f}, p));
  EXPECT_EQ(p, Vec2(123.5f, 877.25f));
}

TEST(WindowGeometryFile, WrittenGeometryReadsBack) {
  kicks::test::TempDir dir;
  const WindowGeometry g{-300, 40, 700, 1200};  // left of the primary display is a real place
  std::string why;
  ASSERT_TRUE(stage::WriteWindowGeometry(dir.File("window.json"), g, why)) << why;
  WindowGeometry read;
  ASSERT_TRUE(stage::ReadWindowGeometry(dir.File("window.json"), read, why)) << why;
  EXPECT_EQ(read, g);
}

TEST(WindowGeometryFile, BrokenFilesAreRefusedWithTheReason) {
  kicks::test::TempDir dir;
  struct Case {
    const char* text;
    const char* reason;
  };
  const Case cases[] = {
      {"", "not a JSON object"},
      {"{\"x\": 1, \"y\": 2, \"width\": 540", "not a JSON object"},  // cut short by a crash
      {"[1, 2, 540, 960]", "not a JSON object"},
      {"{\"x\": 1, \"y\": 2, \"width\": 540}", "\"height\""},
      {"{\"x\": 1.5, \"y\": 2, \"width\": 540, \"height\": 960}", "\"x\""},
      {"{\"x\": \"1\", \"y\": 2, \"width\": 540, \"height\": 960}", "\"x\""},
      {"{\"x\": 1, \"y\": 99999999999, \"width\": 540, \"height\": 960}", "\"y\""},
      {"{\"x\": 1, \"y\": 2, \"width\": 0, \"height\": 960}", "out of range"},
      {"{\"x\": 1, \"y\": 2, \"width\": 540, \"height\": 20000}", "out of range"},
  };
  for (const Case& c : cases) {
    const std::string path = dir.Write("window.json", c.text);
    WindowGeometry g{7, 7, 7, 7};
    std::string why;
    EXPECT_FALSE(stage::ReadWindowGeometry(path, g, why)) << c.text;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.text << " -> " << why;
    EXPECT_EQ(g, (WindowGeometry{7, 7, 7, 7})) << "a refused file leaves the geometry alone";
  }
  std::string why;
  WindowGeometry g;
  EXPECT_FALSE(stage::ReadWindowGeometry(dir.File("missing.json"), g, why));
  EXPECT_NE(why.find("cannot read"), std::string::npos) << why;
}

TEST(WindowGeometryFile, APlaceMustShowEnoughOfTheWindowOnOneDisplay) {
  // A laptop screen and a second monitor to its right, a little lower.
  const std::vector<IntRect> displays{{0, 0, 1920, 1080}, {1920, 200, 2560, 1440}};
  struct Case {
    WindowGeometry g;
    bool onScreen;
  };
  const Case cases[] = {
      {{690, 60, 540, 960}, true},    {{3000, 400, 540, 960}, true},  // on the second monitor
      {{1900, 100, 540, 960}, true},                                  // across both
      {{-476, 60, 540, 960}, true},                                   // 64 points still on screen
      {{-477, 60, 540, 960}, false},                                  // 63: nothing to grab
      {{5000, 60, 540, 960}, false},                                  // a monitor since unplugged
      {{100, 1050, 540, 960}, false},                                 // below the first, left of the second
      {{1920, 0, 540, 264}, true},                                    // only its bottom 64 on the second
      {{1920, 0, 540, 263}, false},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(stage::GeometryOnScreen(c.g, displays, why), c.onScreen) << c.g.x << "," << c.g.y;
    if (!c.onScreen) {
      EXPECT_NE(why.find("off screen"), std::string::npos) << why;
    }
  }
  std::string why;
  EXPECT_FALSE(stage::GeometryOnScreen({0, 0, 540, 960}, {}, why)) << "no displays known: no place";
}

}  // namespace
