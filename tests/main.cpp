// The test program's main: the types and button methods of the engine, the game and the app are
// registered before any test loads content, as the game's own main does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifdef KICKS_TESTS_STAGE_ONLY
#include "stage/registry.h"
#else
#include "RegisterAppTypes.h"
#endif

int main(int argc, char** argv) {
#ifdef KICKS_TESTS_STAGE_ONLY
  stage::RegisterBuiltins();
#else
  app::RegisterAppTypes();
#endif
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
