// The whole game on a disk that fills up: the session as the front ends open it, the bot playing
// real levels. The levels end, the coins stay, the player is told once, and once the disk has
// room again everything played meanwhile is in the file.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "Bot.h"
#include "Cli.h"
#include "GameSession.h"
#include "core/DVR.h"
#include "core/GamePreferences.h"
#include "small_disk.h"
#include "stage/engine.h"
#include "stage/prefs.h"
#include "temp_dir.h"

namespace kicks::test {
namespace {

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string PlayOnAFullDisk(const std::string& root) {
  SmallDisk disk(root);
  DVR::ResetForTests();
  app::Options options;
  options.dataDir = root + "/data";
  std::ostringstream err;
  int level = 0;
  float coins = 0;
  {
    auto session = app::OpenSession(options, nullptr, 540, 960, err);
    if (!session || !app::LoadStartScene(options, *session->engine, err)) return "no game: " + err.str();
    app::Bot bot(*session->engine);
    if (!bot.PlayLevel(app::Bot::Choice::SellNoSpin)) return "the first level did not end";
    disk.Fill();
    for (int i = 0; i < 2; ++i)
      if (!bot.PlayLevel(app::Bot::Choice::SellNoSpin))
        return "level " + std::to_string(GamePreferences::GetLevel() + 1) + " did not end on the full disk";
    if (GamePreferences::GetLevel() != 3) return "the levels played on the full disk are not kept";
    if (Count(err.str(), "progress cannot be saved") != 1) return "not said once: " + err.str();
    disk.Free();
    if (!bot.PlayLevel(app::Bot::Choice::SellNoSpin)) return "the level after the disk had room did not end";
    if (Count(err.str(), "progress is saved again") != 1) return "saving again not said once: " + err.str();
    level = GamePreferences::GetLevel();
    coins = GamePreferences::GetGameCoins();
    if (coins <= 0) return "no coins were earned";
  }
  auto prefs = stage::SqlitePrefs::Open(options.dataDir + "/prefs.sqlite", nullptr);
  if (!prefs) return "the store does not open again";
  if (prefs->GetInt("level") != level || prefs->GetFloat("coinsfloat") != coins)
    return "the file holds level " + std::to_string(prefs->GetInt("level")) + " and " +
           std::to_string(prefs->GetFloat("coinsfloat")) + " coins, not " + std::to_string(level) + " and " +
           std::to_string(coins);
  return "";
}

TEST(FullDiskPlay, LevelsEndCoinsStayAndAllIsSavedOnceThereIsRoom) {
  TempDir dir;
  EXPECT_EQ(InChild([&] { return PlayOnAFullDisk(dir.path()); }), "");
}

}  // namespace
}  // namespace kicks::test
