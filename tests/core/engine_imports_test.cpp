// The game's static facades are bound to the engine that runs the game: the newest engine as it
// starts, and the one before it again once it ends, so no facade writes to a store that is gone.
#include <gtest/gtest.h>

#include <memory>

#include "core/GamePreferences.h"
#include "stage/engine.h"
#include "stage/prefs.h"

using kicks::GamePreferences;

namespace {

TEST(EngineImports, TheFacadesFollowTheEngineThatRunsTheGame) {
  stage::Engine outer;
  GamePreferences::SetLevel(4);
  {
    stage::Engine inner;
    GamePreferences::SetLevel(9);
    EXPECT_EQ(inner.prefs().GetInt("level", -1), 9);
    EXPECT_EQ(outer.prefs().GetInt("level", -1), 4);
  }
  EXPECT_EQ(GamePreferences::GetLevel(), 4);
  GamePreferences::SetLevel(5);
  EXPECT_EQ(outer.prefs().GetInt("level", -1), 5);
}

TEST(EngineImports, AnEngineEndingOutOfOrderLeavesTheNewestBound) {
  auto first = std::make_unique<stage::Engine>();
  auto second = std::make_unique<stage::Engine>();
  first.reset();
  GamePreferences::SetLevel(2);
  EXPECT_EQ(second->prefs().GetInt("level", -1), 2);
}

}  // namespace
