// The icon built into the program for the window: the game's 128-pixel icon, rounded corners
// see-through and the picture opaque.
#include <gtest/gtest.h>

#if !defined(__EMSCRIPTEN__)  // the browser build has no window icon (the page has its own)

#include <cstdint>
#include <string>
#include <vector>

#include "WindowIcon.h"

namespace kicks::test {
namespace {

TEST(WindowIcon, TheBuiltInIconDecodesToTheGamesPicture) {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  std::string why;
  ASSERT_TRUE(app::DecodeWindowIcon(width, height, rgba, &why)) << why;
  ASSERT_EQ(width, 128);
  ASSERT_EQ(height, 128);
  ASSERT_EQ(rgba.size(), 128u * 128u * 4u);
  const auto alpha = [&](int x, int y) { return rgba[(std::size_t(y) * 128 + std::size_t(x)) * 4 + 3]; };
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(127, 127), 0);
  EXPECT_EQ(alpha(64, 64), 255);
}

}  // namespace
}  // namespace kicks::test

#endif
