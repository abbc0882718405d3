// --report-coins on a real store: each write's announcement is out before the store changes,
// its confirmation only once another connection (what a process started right then would open)
// reads the new balance, and both print the balance as the bot's stored-state lines do.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Bot.h"
#include "CoinReport.h"
#include "core/GamePreferences.h"
#include "meta/RoomController.h"
#include "meta/RoomItemController.h"
#include "stage/engine.h"
#include "stage/prefs.h"
#include "temp_dir.h"

namespace app {
namespace {

using kicks::GamePreferences;

// Stands in for stdout: each line, at the flush that lets it out, with the balance a second
// connection to the store reads at that moment.
class FlushLog : public std::stringbuf {
 public:
  struct Line {
    std::string text;
    std::string stored;
  };
  explicit FlushLog(const stage::PrefStore& reader) : reader_(reader) {}
  std::vector<Line> lines;

 protected:
  int sync() override {
    const std::string all = str();
    std::size_t end;
    while ((end = all.find('\n', seen_)) != std::string::npos) {
      lines.push_back(
          {all.substr(seen_, end - seen_), CoinText(reader_.GetFloat(GamePreferences::coinsfloat, 0))});
      seen_ = end + 1;
    }
    return 0;
  }

 private:
  const stage::PrefStore& reader_;
  std::size_t seen_ = 0;
};

class CoinReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stage::EngineOptions options = stage::EngineOptions::Headless();
    options.prefs = stage::SqlitePrefs::Open(dir.File("prefs.sqlite"), nullptr);
    ASSERT_NE(options.prefs, nullptr);
    engine = std::make_unique<stage::Engine>(options);
    reader = stage::SqlitePrefs::Open(dir.File("prefs.sqlite"), nullptr);
    ASSERT_NE(reader, nullptr);
    log = std::make_unique<FlushLog>(*reader);
    out = std::make_unique<std::ostream>(log.get());
    ReportCoinWrites(*out);
  }
  void TearDown() override { StopReportingCoinWrites(); }

  kicks::test::TempDir dir;
  std::unique_ptr<stage::Engine> engine;
  std::unique_ptr<stage::SqlitePrefs> reader;
  std::unique_ptr<FlushLog> log;
  std::unique_ptr<std::ostream> out;
};

TEST_F(CoinReportTest, EachWriteIsAnnouncedBeforeAndConfirmedAfterItReachesTheStore) {
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* balance;  // the text of the balance written, nullptr when nothing is written
  };
  stage::PrefStore& prefs = engine->prefs();
  const std::vector<Step> steps = {
      {"earn", [] { GamePreferences::AddGameCoins(12.5f); }, "12.5"},
      {"spend", [] { GamePreferences::SubtractGameCoins(2.25f); }, "10.25"},
      {"spend more than the balance", [] { GamePreferences::SubtractGameCoins(100); }, nullptr},
      // Not a round decimal as a float: every digit the store keeps is printed.
      {"earn a tenth", [] { GamePreferences::AddGameCoins(0.1f); }, "10.3500004"},
      // The bound is the float nearest a trillion, 999999995904.
      {"earn past the bound", [] { GamePreferences::AddGameCoins(2e12f); }, "9.99999996e+11"},
      {"repair of a damaged balance",
       [&prefs] {
         prefs.SetFloat(GamePreferences::coinsfloat, -std::numeric_limits<float>::infinity());
         GamePreferences::GetGameCoins();
       },
       "0"},
      {"move of the legacy balance",
       [&prefs] {
         prefs.SetInt(GamePreferences::coins, 250);
         GamePreferences::FixGameCoinSystem();
       },
       "250"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    log->lines.clear();
    step.act();
    std::erase_if(log->lines, [](const FlushLog::Line& l) { return l.text.rfind("coins: ", 0) != 0; });
    const std::string now = CoinText(reader->GetFloat(GamePreferences::coinsfloat, 0));
    if (!step.balance) {
      EXPECT_TRUE(log->lines.empty());
      continue;
    }
    const std::string balance = step.balance;
    ASSERT_EQ(log->lines.size(), 2u);
    EXPECT_EQ(log->lines[0].text, "coins: writing " + balance);
    EXPECT_NE(log->lines[0].stored, balance) << "the store changed before the announcement was out";
    EXPECT_EQ(log->lines[1].text, "coins: wrote " + balance);
    EXPECT_EQ(log->lines[1].stored, balance) << "confirmed before another connection could read it";
    EXPECT_EQ(now, balance);
    EXPECT_EQ(CoinText(GamePreferences::GetGameCoins()), balance);
  }
}

// A cash step in the real showroom changes the balance and the amount left in one commit: one
// "meta: writing" line before another connection can see any of it, one "meta: wrote" once it
// sees all of it, both with the same state.
TEST_F(CoinReportTest, ACashStepIsOneCommitAnnouncedBeforeAndConfirmedAfter) {
  ASSERT_TRUE(engine->LoadSceneNow("level"));
  for (int i = 0; i < 3; ++i) engine->Step(1.0f / 60);
  ASSERT_NE(kicks::RoomController::instance, nullptr);
  kicks::RoomItemController* item = nullptr;
  for (kicks::RoomItemController* i : kicks::RoomController::instance->items)
    if (i->status == kicks::roomItemStatus::CanBuy && i->price > 100) item = i;
  ASSERT_NE(item, nullptr);
  GamePreferences::AddGameCoins(1000);
  log->lines.clear();
  item->RemoveRequired(100);

  std::vector<FlushLog::Line> meta;
  for (const FlushLog::Line& l : log->lines)
    if (l.text.rfind("meta: ", 0) == 0) meta.push_back(l);
  ASSERT_EQ(meta.size(), 2u);
  const std::string state = MetaState(*engine);
  EXPECT_NE(state.find("coins 900 "), std::string::npos) << state;
  EXPECT_NE(state.find(" " + std::to_string(item->ID) + ":" + std::to_string(item->price - 100) + ":0"),
            std::string::npos)
      << state;
  EXPECT_EQ(meta[0].text, "meta: writing " + state + " @start");
  EXPECT_EQ(meta[0].stored, "1000") << "the store changed before the announcement was out";
  EXPECT_EQ(meta[1].text, "meta: wrote " + state);
  EXPECT_EQ(meta[1].stored, "900");
}

TEST_F(CoinReportTest, TheBotsStoredStateShowsTheBalanceLastConfirmed) {
  ASSERT_TRUE(engine->LoadSceneNow("level"));
  ASSERT_EQ(RunAutoplay(*engine, 3, *out), 0);
  std::string confirmed = "0";  // a fresh store
  int writes = 0;
  for (const FlushLog::Line& line : log->lines) {
    if (line.text.rfind("coins: wrote ", 0) == 0) {
      confirmed = line.text.substr(13);
      ++writes;
    }
    const std::size_t at = line.text.find("stored level ");
    if (at == std::string::npos) continue;
    const std::size_t coins = line.text.find(" coins ", at) + 7;
    EXPECT_EQ(line.text.substr(coins, line.text.find(' ', coins) - coins), confirmed) << line.text;
  }
  EXPECT_GT(writes, 0) << "three levels paid nothing";
}

}  // namespace
}  // namespace app
