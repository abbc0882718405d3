// The test program's main: the types and button methods of the engine, the game and the app are
// registered before any test loads content, as the game's own main does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "register_types.h"

int main(int argc, char** argv) {
  kicks_test::RegisterTypes();
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
