// `flipkicks simulate` end to end through the command line: real bot players on the real
// content, a few levels each, in worker processes, and the page and numbers they leave behind.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Cli.h"
#include "Simulate.h"
#include "temp_dir.h"

namespace kicks::test {
namespace {

using nlohmann::json;

// Runs the simulate command inside the test process and judges it by its exit code and by what it
// writes: index.html, levels.csv and report.json. RunCli turns a list of words into a command line
// for app::Main, and Slurp and ReadCsv read the results back. Each run gets its data and report
// directories from a temporary directory, so a tuning file placed there beforehand is the one the
// run finds. Exit code 0 means the run was played and 2 that its tuning was refused. The last test
// skips the command line and calls app::OutcomeOf directly.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Takes the words by value because argv points into the strings' own buffers. The program name
// goes in before any pointer is taken, since an insert moves the strings and would leave earlier
// pointers stale.
int RunCli(std::vector<std::string> args) {
  args.insert(args.begin(), "flipkicks");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  app::GameHooks hooks;
  hooks.simulate = app::RunSimulate;
  return app::Main(int(argv.size()), argv.data(), hooks);
}

/// The rows of levels.csv as field lists, quoted fields unquoted; the header first.
std::vector<std::vector<std::string>> ReadCsv(const std::string& path) {
  // Works a line at a time, so a quoted field must not contain a line break.
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // Starts with one empty field, so a trailing comma yields an empty last field. For example
    // A,"x, ""y""", gives three fields: A, then x, "y" and then an empty one.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      // A doubled quote has to be tried before the plain one; otherwise the two would toggle the
      // state twice and the literal quote would be lost.
      if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = !quoted;
      } else if (c == ',' && !quoted) {
        fields.emplace_back();
      } else {
        fields.back() += c;
      }
    }
    rows.push_back(std::move(fields));
  }
  return rows;
}

TEST(Simulate, TwoPlayersThreeLevelsLeaveAPageAndPlausibleNumbers) {
  TempDir dir;
  // The level start is set to 7 because the default is 3, so finding 7 in the report proves that
  // the override arrived.
  ASSERT_EQ(RunCli({"simulate", "--players", "2", "--levels", "3", "--out", dir.File("report"), "--data-dir",
                    dir.File("data"), "--seed", "5", "--remote", "I_INT_LEVEL_START=7"}),
            0);

  const std::string page = Slurp(dir.File("report/index.html"));
  EXPECT_NE(page.find("Chart.js v3.9.1"), std::string::npos) << "the library is inlined";
  EXPECT_EQ(page.find("<script src"), std::string::npos) << "the page opens offline";
  for (const char* canvas : {"coins", "price", "upgrades", "outcome", "ads"})
    EXPECT_NE(page.find(std::string("<canvas id=\"") + canvas + "\">"), std::string::npos) << canvas;
  EXPECT_NE(page.find("id=\"report\""), std::string::npos);

  const auto rows = ReadCsv(dir.File("report/levels.csv"));
  // One header and a row for each of 2 players on each of 3 levels, 7 in all. These are ASSERTs
  // because the loop below indexes fields up to f[15] and would read past a shorter row.
  ASSERT_EQ(rows.size(), 1u + 2 * 3);
  ASSERT_EQ(rows[0].size(), 16u);
  EXPECT_EQ(rows[0][0], "tuning");
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const auto& f = rows[r];
    ASSERT_EQ(f.size(), 16u) << r;
    // Rows are grouped by player, then by level. Row 5 gives (5 - 1) / 3 = 1 and (5 - 1) % 3 + 1 =
    // 2: player 1 on level 2, with seed 5 + 1 = 6.
    const int player = int(r - 1) / 3, level = int(r - 1) % 3 + 1;
    EXPECT_EQ(f[0], "A");
    EXPECT_EQ(std::stoi(f[1]), player);
    EXPECT_EQ(std::stoi(f[2]), 5 + player) << "seed is the base seed plus the player's index";
    EXPECT_EQ(std::stoi(f[3]), level);
    EXPECT_EQ(std::stoi(f[4]), level) << "a fresh player, one game level per level played";
    EXPECT_GE(std::stod(f[5]), 0) << "coins";
    EXPECT_GT(std::stoi(f[6]), 0) << "every run ends with a price on the tag";
    EXPECT_GE(std::stoi(f[7]), 0);
    EXPECT_GE(std::stoi(f[8]), 0);
    EXPECT_TRUE(f[9] == "kept" || f[9] == "sold") << f[9] << " after " << f[15];
    EXPECT_EQ(f[13], "1") << "the level ended";
    EXPECT_FALSE(f[14].empty()) << "the shoe carried";
  }

  const json report = json::parse(Slurp(dir.File("report/report.json")));
  EXPECT_EQ(report["players"], 2);
  EXPECT_EQ(report["levels"], 3);
  ASSERT_EQ(report["tunings"].size(), 1u);
  const json& a = report["tunings"][0];
  EXPECT_EQ(a["remote"]["I_INT_LEVEL_START"], 7) << "--remote reached the game's tuning";
  EXPECT_EQ(a["remote"]["I_META_FORCED"], 4) << "the rest keep their defaults";
  EXPECT_EQ(a["incomplete"], 0);
  ASSERT_EQ(a["levels"].size(), 3u);
  // The percentiles must not cross. The shares add up to 1 only if every level ended kept or sold,
  // as the rows above also require.
  for (const json& l : a["levels"]) {
    EXPECT_EQ(l["players"], 2);
    EXPECT_LE(l["priceP10"].get<double>(), l["priceP50"].get<double>());
    EXPECT_LE(l["priceP50"].get<double>(), l["priceP90"].get<double>());
    EXPECT_GT(l["priceP10"].get<double>(), 0);
    EXPECT_DOUBLE_EQ(l["keptShare"].get<double>() + l["soldShare"].get<double>(), 1.0);
  }
  // Players play on memory prefs: the player's own progress is left alone.
  EXPECT_FALSE(std::ifstream(dir.File("data/prefs.sqlite")).good());
}

TEST(Simulate, CompareFilePlaysTheSamePlayersOnASecondTuning) {
  TempDir dir;
  // Sets only I_META_FORCED, so the level start of 3 expected for the first tuning below is the
  // default and not something read from this file.
  dir.Write("data/remote.json", R"({"I_META_FORCED": 4})");
  const std::string b = dir.Write("b.json", R"({"I_INT_LEVEL_START": 1, "I_INTERSTITIAL_INTERVAL": 5})");
  ASSERT_EQ(RunCli({"simulate", "--players", "2", "--levels", "3", "--out", dir.File("report"), "--data-dir",
                    dir.File("data"), "--compare", b, "--jobs", "1"}),
            0);

  const json report = json::parse(Slurp(dir.File("report/report.json")));
  ASSERT_EQ(report["tunings"].size(), 2u);
  EXPECT_EQ(report["tunings"][0]["remote"]["I_INT_LEVEL_START"], 3);
  EXPECT_EQ(report["tunings"][1]["remote"]["I_INT_LEVEL_START"], 1);
  EXPECT_EQ(report["tunings"][1]["remote"]["I_INTERSTITIAL_INTERVAL"], 5);
  // One worker played A and B by turns: each player still read its own tuning. Interstitials
  // from the first level on are B's alone; the seeds are shared.
  EXPECT_EQ(report["tunings"][0]["totals"]["interstitialsMean"], 0.0);
  // The interstitial check needs both sides: zero for A alone would also pass if no interstitial
  // were ever counted.
  EXPECT_GT(report["tunings"][1]["totals"]["interstitialsMean"].get<double>(), 0.0);

  const auto rows = ReadCsv(dir.File("report/levels.csv"));
  ASSERT_EQ(rows.size(), 1u + 2 * 2 * 3);
  // All six rows of A come before the six of B, in the same player and level order. Row 2, player
  // 0 on level 2 under A, therefore pairs with row 8 under B.
  for (std::size_t r = 1; r <= 6; ++r) {
    const auto &ra = rows[r], &rb = rows[r + 6];
    EXPECT_EQ(ra[0], "A");
    EXPECT_EQ(rb[0], "B");
    EXPECT_EQ(ra[2], rb[2]) << "seed";
    EXPECT_EQ(ra[3], rb[3]) << "level";
  }
}

TEST(Simulate, RemoteFilePlaysATuningFileAsTheFirstTuning) {
  TempDir dir;
  dir.Write("data/remote.json", R"({"I_INT_LEVEL_START": 9})");  // not played: the file is
  const std::string a = dir.Write("a.json", R"({"I_INT_LEVEL_START": 2, "I_META_FORCED": 6})");
  const std::string b = dir.Write("b.json", R"({"I_INT_LEVEL_START": 1})");
  ASSERT_EQ(RunCli({"simulate", "--players", "1", "--levels", "2", "--out", dir.File("report"), "--data-dir",
                    dir.File("data"), "--remote-file", a, "--remote", "I_META_FORCED=7", "--compare", b,
                    "--jobs", "1"}),
            0);
  const json report = json::parse(Slurp(dir.File("report/report.json")));
  ASSERT_EQ(report["tunings"].size(), 2u);
  // Three sources name this key: 9 in the data directory, 2 in the file and 1 in the compare file.
  // The value tells which one was played.
  EXPECT_EQ(report["tunings"][0]["remote"]["I_INT_LEVEL_START"], 2);
  EXPECT_EQ(report["tunings"][0]["remote"]["I_META_FORCED"], 7) << "--remote still wins over the file";
  EXPECT_NE(report["tunings"][0]["source"].get<std::string>().find(a), std::string::npos);
  EXPECT_EQ(report["tunings"][1]["remote"]["I_INT_LEVEL_START"], 1);

  // A file that is missing or no JSON object is refused before anyone plays.
  for (const std::string& bad : {dir.File("missing.json"), dir.Write("bad.json", "[1]")}) {
    SCOPED_TRACE(bad);
    // "[1]" is valid JSON but not an object, so parsing without an error is not enough to be
    // accepted. The missing page shows that the refusal left no report behind.
    EXPECT_EQ(RunCli({"simulate", "--players", "1", "--levels", "1", "--out", dir.File("r"), "--data-dir",
                      dir.File("data"), "--remote-file", bad}),
              2);
    EXPECT_FALSE(std::ifstream(dir.File("r/index.html")).good());
  }
}

// Players one after another in one process must play exactly as they do each in a process of
// its own: nothing of a player (the remote values, the game's singletons) may reach the next.
TEST(Simulate, OneWorkerOrSeveralGiveTheSameNumbers) {
  TempDir dir;
  const std::vector<std::string> common = {"simulate",       "--players", "3",
                                           "--levels",       "3",         "--data-dir",
                                           dir.File("data"), "--remote",  "F_SPEED_MULTIPLIER=1.2"};
  // Only the output directory and the number of jobs vary between the two runs, so a difference in
  // the numbers can come from nothing else on the command line.
  auto with = [&](const std::string& out, const std::string& jobs) {
    std::vector<std::string> args = common;
    args.insert(args.end(), {"--out", dir.File(out), "--jobs", jobs});
    return RunCli(args);
  };
  ASSERT_EQ(with("one", "1"), 0);
  ASSERT_EQ(with("three", "3"), 0);
  const std::string one = Slurp(dir.File("one/levels.csv"));
  // Counting the rows first keeps the comparison below honest: Slurp gives an empty string for a
  // file it cannot open, and two missing files would compare equal.
  EXPECT_EQ(ReadCsv(dir.File("one/levels.csv")).size(), 1u + 3 * 3);
  EXPECT_EQ(one, Slurp(dir.File("three/levels.csv")));
}

// One command line that must be refused. A null field leaves its input out, except compare: there
// --compare is still passed, with a path where nothing was written.
struct BadTuning {
  const char* what;
  const char* ownRemote;  // data/remote.json, nullptr: none
  const char* compare;    // written to cmp.json, nullptr: --compare names a missing file
  const char* override;   // --remote, nullptr: none
};

TEST(Simulate, RefusesATuningItCannotReadBeforePlaying) {
  // Each case spoils a single input and keeps the others readable, so the refusal has one possible
  // cause. The last one is malformed because it has a key but no "=" and value.
  const BadTuning cases[] = {
      {"the game's remote.json is no JSON object", "[1, 2]", "{}", nullptr},
      {"the compare file is no JSON object", nullptr, "{\"I_META_FORCED\": ", nullptr},
      {"the compare file is missing", nullptr, nullptr, nullptr},
      {"a malformed --remote", nullptr, "{}", "I_META_FORCED"},
  };
  for (const BadTuning& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (c.ownRemote) dir.Write("data/remote.json", c.ownRemote);
    // Both branches give a path for cmp.json in the same directory; only the first creates the
    // file.
    const std::string cmp = c.compare ? dir.Write("cmp.json", c.compare) : dir.File("cmp.json");
    std::vector<std::string> args = {"simulate", "--players",   "1",          "--levels",       "1",
                                     "--out",    dir.File("r"), "--data-dir", dir.File("data"), "--compare",
                                     cmp};
    if (c.override) args.insert(args.end(), {"--remote", c.override});
    EXPECT_EQ(RunCli(args), 2);
    EXPECT_FALSE(std::ifstream(dir.File("r/index.html")).good());
  }
}

TEST(Simulate, KeptOrSoldIsTheLastOfTheBotsFinishActions) {
  using O = app::LevelSample::Outcome;
  // Later words win over earlier ones: "keep, sell (box full)" is Sold although it also says keep.
  // A spin after the sale changes nothing, and text with neither action, the empty one included,
  // is None.
  const std::pair<const char*, O> cases[] = {
      {"sell", O::Sold},
      {"sell, spin claimed", O::Sold},
      {"sell, spin declined", O::Sold},
      {"keep", O::Kept},
      {"repair and keep", O::Kept},
      {"new closet by ad, keep", O::Kept},
      {"new closet by ad, keep, sell (box full)", O::Sold},
      {"sell (box full)", O::Sold},
      {"", O::None},
      {"bought the big box", O::None},
  };
  for (const auto& [decision, outcome] : cases) EXPECT_EQ(app::OutcomeOf(decision), outcome) << decision;
}

}  // namespace
}  // namespace kicks::test
