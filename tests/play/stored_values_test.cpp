// Hostile values in the player's files: a real store with one to four keys set to values no
// build of the game writes (negative, huge, the int limits, NaN, infinities, the wrong type,
// bad dates, odd box and slot ids), then the bot plays three levels on it. Run under the
// sanitizers this finds reads past tables and overflowing arithmetic; everywhere it checks that
// no level outlasts its natural length and that what is read back is sane. Also the data
// directory's other guards: one copy of the game per directory, and an analytics file whose
// last line was torn.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Bot.h"
#include "Cli.h"
#include "GameSession.h"
#include "core/DVR.h"
#include "core/GamePreferences.h"
#include "stage/debug.h"
#include "stage/engine.h"
#include "stage/prefs.h"
#include "stage/services.h"
#include "stage/services_desktop.h"
#include "temp_dir.h"

#include <sys/wait.h>
#include <unistd.h>

namespace kicks::test {
namespace {

constexpr float kDt = 1.0f / 60;
// A level of the first lists takes well under a minute of game time with the bot, finish panel
// and advertisement cards included; a level stuck on a bad value never ends.
constexpr int kLevelFrames = 60 * 90;

using Write = std::function<void(stage::PrefStore&)>;

struct Hostile {
  std::string what;
  Write write;
};

// The pool the cases draw from.
std::vector<Hostile> HostileValues() {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  auto i = [](const std::string& key, int v) {
    return Hostile{key + "=" + std::to_string(v), [key, v](stage::PrefStore& p) { p.SetInt(key, v); }};
  };
  auto f = [](const std::string& key, float v, const char* text) {
    return Hostile{key + "=" + text, [key, v](stage::PrefStore& p) { p.SetFloat(key, v); }};
  };
  auto s = [](const std::string& key, const std::string& v) {
    return Hostile{key + "=\"" + v + "\"", [key, v](stage::PrefStore& p) { p.SetString(key, v); }};
  };
  using G = GamePreferences;
  std::vector<Hostile> pool;
  for (const std::string& key : {G::level, G::additionMoneyLevel, G::resellPriceLevel, G::ShoeDuplicate,
                                 G::boxIDUsedInLevel, G::levelRetry, G::valueExtendedBox, G::isforceMeta}) {
    for (int v : {-1, -100, INT_MIN, INT_MAX, INT_MAX - 1, 1000000}) pool.push_back(i(key, v));
  }
  for (const std::string& key : {G::coinsfloat, G::valueAtEndingBox, G::sfxVolume, G::musicVolume}) {
    pool.push_back(f(key, nan, "NaN"));
    pool.push_back(f(key, inf, "inf"));
    pool.push_back(f(key, -inf, "-inf"));
    pool.push_back(f(key, 1e30f, "1e30"));
    pool.push_back(f(key, -1e30f, "-1e30"));
    pool.push_back(f(key, 0, "0"));
  }
  // The wrong type: a read of another type answers the default.
  pool.push_back(s(G::level, "seven"));
  pool.push_back(f(G::additionMoneyLevel, 3.5f, "3.5"));
  pool.push_back(i(G::coinsfloat, 1000));
  pool.push_back(s(G::coinsfloat, "lots"));
  pool.push_back(i(G::systemChecked, 0));
  pool.push_back(i(G::coins, INT_MIN));
  pool.push_back(i(G::coins, -1));
  // Bad dates.
  for (const std::string& key : {G::lastLoginDate, G::offlineEarningDate}) {
    pool.push_back(s(key, "13/45/2024 25:61:61"));
    pool.push_back(s(key, ""));
    pool.push_back(s(key, "02/30/-2147483648 00:00:00"));
    pool.push_back(i(key, 5));
  }
  // Odd box and slot records: a closet filled by a shoe id far outside the catalogue, slots
  // far beyond the closet, a closet id that does not exist.
  pool.push_back(i("0_boxID_0_posIndex", INT_MAX));
  pool.push_back(i("0_boxID_1_posIndex", -7));
  pool.push_back(i("0_boxID_0_" + std::to_string(INT_MAX) + "_activated", 1));
  pool.push_back(i("0_boxID_2_posIndex", 3));
  pool.push_back(i("0_boxID_2_3_shapeType", INT_MIN));
  pool.push_back(i("0_boxID_2_3_activated", 1));
  pool.push_back(i("0_boxID_2_3_bling", INT_MAX));
  pool.push_back(i("999_boxID_0_posIndex", 1));
  pool.push_back(i(std::to_string(INT_MAX) + "_BoxUnlockValue", 1));
  pool.push_back(i("1_BoxDeductedPrice", INT_MIN));
  pool.push_back(i("1_BoxDeductedPrice", INT_MAX));
  pool.push_back(i("2_WallWatchUnlock", INT_MAX));
  return pool;
}

// What every read through the game's facade must give after play, whatever was stored.
void ExpectSane(const std::string& label) {
  using G = GamePreferences;
  for (int v : {G::GetLevel(), G::GetLevelRetry(), G::GetAdditionMoneyLevel(), G::GetResellPriceLevel(),
                G::GetShoeDuplicate(), G::GetBoxIDToUseInLevel()}) {
    EXPECT_GE(v, 0) << label;
    EXPECT_LT(v, INT_MAX) << label;
  }
  for (float v : {G::GetGameCoins(), G::GetValueAtEndingBox()}) {
    EXPECT_TRUE(std::isfinite(v)) << label;
    EXPECT_LE(std::fabs(v), G::kMaxCoins) << label;
  }
  for (float v : {G::GetSFxVolume(), G::GetMusicVolume()}) {
    EXPECT_GE(v, 0) << label;
    EXPECT_LE(v, 1) << label;
  }
  EXPECT_LE(G::FormatNumberText(G::GetGameCoins()).size(), 10u) << label;
}

struct StoreCase {
  std::string label;
  std::vector<const Hostile*> values;
};

// One case: the store is written, the game started on it, and the bot plays three levels.
void PlayCase(const StoreCase& c) {
  SCOPED_TRACE(c.label);
  TempDir dir;
  const std::string path = dir.File("prefs.sqlite");
  {
    auto store = stage::SqlitePrefs::Open(path, nullptr);
    ASSERT_NE(store, nullptr);
    for (const Hostile* h : c.values) h->write(*store);
  }
  DVR::ResetForTests();
  stage::EngineOptions options = stage::EngineOptions::Headless();
  options.prefs = stage::SqlitePrefs::Open(path, nullptr);
  ASSERT_NE(options.prefs, nullptr);
  stage::Engine engine(options);
  ASSERT_TRUE(engine.LoadSceneNow("level"));
  for (int i = 0; i < 5; ++i) engine.Step(kDt);
  app::Bot bot(engine);
  for (int level = 0; level < 3; ++level) {
    const int before = GamePreferences::GetLevel();
    if (!bot.PlayLevel(app::ChoiceForLevel(level), kLevelFrames)) {
      std::string log;
      for (const auto& line : engine.log().lines()) log += "\n  " + line.text;
      FAIL() << "level " << level << " did not end: " << bot.Summary() << log;
    }
    // At the top the next level reads as the repaired level; it never wraps.
    EXPECT_EQ(GamePreferences::GetLevel(),
              before == GamePreferences::kMaxLevel ? GamePreferences::kRepairedLevel : before + 1);
  }
  ExpectSane(c.label);
}

TEST(StoredValues, HostileStoresStillPlayThreeLevels) {
  const std::vector<Hostile> pool = HostileValues();
  std::mt19937 rng(20240611);  // fixed: the same cases every run
  const int kCases = 30;
  std::vector<StoreCase> cases(kCases);
  for (int c = 0; c < kCases; ++c) {
    cases[c].label = "case " + std::to_string(c) + ":";
    const int keys = 1 + int(rng() % 4);
    for (int k = 0; k < keys; ++k) {
      const Hostile* h = &pool[rng() % pool.size()];
      cases[c].values.push_back(h);
      cases[c].label += " " + h->what;
    }
  }
  // Played by a few child processes side by side, which keeps the test short under the
  // sanitizers; a child that fails (or a sanitizer that aborts it) fails the test, and its
  // messages are on the output already.
  const int kWorkers = 6;
  std::vector<pid_t> children;
  for (int w = 0; w < kWorkers; ++w) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int c = w; c < kCases; c += kWorkers) PlayCase(cases[c]);
      std::fflush(stdout);
      _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    children.push_back(child);
  }
  for (int w = 0; w < kWorkers; ++w) {
    int status = 0;
    ASSERT_EQ(waitpid(children[w], &status, 0), children[w]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "worker " << w << " (cases " << w << ", " << w + kWorkers << ", ...) failed";
  }
}

// The reads themselves: each hostile value comes back in range, and stays so in the file.
TEST(StoredValues, ReadsPutStoredValuesBackInRange) {
  using G = GamePreferences;
  stage::Engine engine;
  stage::PrefStore& p = engine.prefs();
  struct Case {
    const std::string& key;
    int stored;
    int read;
  };
  const Case ints[] = {
      {G::level, INT_MAX, G::kRepairedLevel},
      {G::level, -1, 0},
      {G::level, INT_MIN, 0},
      {G::additionMoneyLevel, -100, 0},
      {G::resellPriceLevel, INT_MIN, 0},
      {G::resellPriceLevel, INT_MAX, G::kMaxUpgradeLevel},
      {G::ShoeDuplicate, INT_MAX, G::kMaxCount},
      {G::boxIDUsedInLevel, -3, 0},
      {G::boxIDUsedInLevel, INT_MAX, G::kMaxBoxID},
      {G::levelRetry, INT_MIN, 0},
  };
  auto read = [](const std::string& key) {
    if (key == G::level) return G::GetLevel();
    if (key == G::additionMoneyLevel) return G::GetAdditionMoneyLevel();
    if (key == G::resellPriceLevel) return G::GetResellPriceLevel();
    if (key == G::ShoeDuplicate) return G::GetShoeDuplicate();
    if (key == G::boxIDUsedInLevel) return G::GetBoxIDToUseInLevel();
    return G::GetLevelRetry();
  };
  for (const Case& c : ints) {
    p.SetInt(c.key, c.stored);
    EXPECT_EQ(read(c.key), c.read) << c.key << " " << c.stored;
    EXPECT_EQ(p.GetInt(c.key), c.read) << "repaired in the store";
  }
  p.SetInt(G::ShoeDuplicate, INT_MAX);
  G::AddShoeDuplicate();
  EXPECT_EQ(G::GetShoeDuplicate(), G::kMaxCount);

  struct Coins {
    float stored, read;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Coins coins[] = {{nan, 0},    {inf, G::kMaxCoins},   {-inf, 0},
                         {-1e30f, 0}, {1e30f, G::kMaxCoins}, {55, 55}};
  for (const Coins& c : coins) {
    p.SetFloat(G::coinsfloat, c.stored);
    EXPECT_EQ(G::GetGameCoins(), c.read) << c.stored;
    EXPECT_NE(G::FormatNumberText(G::GetGameCoins()), "NaNB");
  }
  p.SetFloat(G::coinsfloat, 10);
  G::AddGameCoins(inf);
  G::AddGameCoins(nan);
  EXPECT_EQ(G::GetGameCoins(), 10);
  // Any finite amount reads short.
  for (float v : {1e30f, std::numeric_limits<float>::max(), 9.99e15f, 1e16f})
    EXPECT_LE(G::FormatNumberText(v).size(), 10u) << G::FormatNumberText(v);
  EXPECT_EQ(G::FormatNumberText(1e30f), "1.0E+21B");
}

TEST(DataDirectory, SecondCopyOfTheGameIsRefused) {
  TempDir dir;
  app::Options options;
  options.dataDir = dir.path();
  std::ostringstream err;
  auto first = app::OpenSession(options, nullptr, 540, 960, err);
  ASSERT_NE(first, nullptr) << err.str();
  std::ostringstream err2;
  EXPECT_EQ(app::OpenSession(options, nullptr, 540, 960, err2), nullptr);
  EXPECT_NE(err2.str().find("already running with the data directory " + dir.path()), std::string::npos)
      << err2.str();
  first.reset();  // the lock goes with the session
  std::ostringstream err3;
  EXPECT_NE(app::OpenSession(options, nullptr, 540, 960, err3), nullptr) << err3.str();
}

TEST(DataDirectory, AnalyticsAfterATornLineStartOnAFreshLine) {
  TempDir dir;
  const std::string path =
      dir.Write("analytics.jsonl", "{\"type\":\"design\",\"name\":\"a\",\"value\":1}\n{\"type\":\"des");
  {
    stage::AnalyticsFile file(path);
    file.Design("b", 2);
  }
  {
    stage::AnalyticsFile file(path);  // the file ends with a whole line now: nothing added
    file.Design("c", 3);
  }
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "{\"type\":\"des");
  EXPECT_EQ(lines[2], "{\"type\":\"design\",\"name\":\"b\",\"value\":2}");
  EXPECT_EQ(lines[3], "{\"type\":\"design\",\"name\":\"c\",\"value\":3}");
}

// Numeric options are plain decimals within their range.
TEST(CommandLine, NumbersAreDecimalAndInRange) {
  struct Case {
    std::vector<std::string> args;
    bool accepted;
  };
  const Case cases[] = {
      {{"--headless", "--frames", "16"}, true},
      {{"--headless", "--frames", "0x10"}, false},
      {{"--headless", "--frames", "1e3"}, false},
      {{"--headless", "--frames", "-1"}, false},
      {{"--headless", "--frames", "99999999999999999999999"}, false},
      {{"--headless", "--autoplay", "0"}, false},
      {{"--headless", "--autoplay", "3"}, true},
      {{"--seed", "4294967295"}, true},
      {{"--seed", "4294967296"}, false},
      {{"--screenshot", "x.png", "--after", "0.5"}, true},
      {{"--screenshot", "x.png", "--after", "nan"}, false},
      {{"--screenshot", "x.png", "--after", "inf"}, false},
      {{"--screenshot", "x.png", "--after", "1e30"}, false},
      {{"--screenshot", "x.png", "--after", "-1"}, false},
      {{"--screenshot", "x.png", "--after", "0x1p3"}, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words{"flipkicks"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    app::Options o;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const int code = app::ParseCommandLine(int(argv.size()), argv.data(), o);
    const std::string said = testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
    EXPECT_EQ(code == -1, c.accepted) << c.args.back() << ": " << said;
    if (!c.accepted) {
      EXPECT_NE(code, 0) << c.args.back();
      EXPECT_LT(said.size(), 200u) << said;  // a short message, no 309-digit limits
    }
  }
}

}  // namespace
}  // namespace kicks::test
