// The command line's exit codes and what it says: a usage error is one line naming --help and
// exit 2 (never CLI11's own 105..114), --help is 0 and names the defaults, the environment and
// the exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Cli.h"

namespace kicks::test {
namespace {

// Runs the game's command-line parser in-process and checks its exit code and the text it leaves
// on each stream. Parse turns a list of words into an argv, captures stdout and stderr around one
// app::ParseCommandLine call and returns the results as a Said. The tests then cover the three
// outcomes: 2 for a usage error, 0 for help, and -1 when the program should carry on.
struct Said {
  int code;
  std::string out, err;
};

// Takes the words without the program name, which is put in front here because argv[0] is not an
// argument. The copy is by value since argv needs writable char pointers into strings that outlive
// the call.
Said Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "flipkicks");
  std::vector<char*> argv;
  argv.reserve(args.size());
  for (std::string& a : args) argv.push_back(a.data());
  app::Options o;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  const int code = app::ParseCommandLine(int(argv.size()), argv.data(), o);
  // Fetching the text also ends each capture; GoogleTest allows one capture per stream at a time,
  // so both must end before the next Parse.
  Said said{code, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
  return said;
}

TEST(CommandLine, UsageErrorsExitTwoWithOneLineAndTheHelpToRead) {
  struct Case {
    std::vector<std::string> args;
    std::string help;   // the hint the line ends with
    std::string names;  // a part of the message
  };
  const std::vector<Case> cases = {
      {{"--bogus"}, "flipkicks --help", "--bogus"},                               // CLI11: 109
      {{"--frames", "x"}, "flipkicks --help", "0 to 5184000"},                    // 105
      {{"--frames"}, "flipkicks --help", "--frames"},                             // 114
      {{"--after", "2"}, "flipkicks --help", "--screenshot"},                     // 107
      {{"--headless", "--screenshot", "x.png"}, "flipkicks --help", "excludes"},  // 108
      {{"--msaa", "99"}, "flipkicks --help", "16"},
      {{"--autoplay", "2"}, "flipkicks --help", "--headless or --screenshot"},
      {{"--replay", "r.replay", "--autoplay", "2", "--headless"}, "flipkicks --help", "choose one"},
      {{"simulate"}, "flipkicks simulate --help", "--out"},  // 106
      {{"simulate", "--out", "d", "--players", "0"}, "flipkicks simulate --help", "1 to 1000000"},
      {{"simulate", "--out", "d", "--levels", "1e300"}, "flipkicks simulate --help", "1 to 1000000"},
      {{"simulate", "--out", "d", "--jobs", "99999999999999999999"},
       "flipkicks simulate --help",
       "1 to 4096"},
  };
  for (const Case& c : cases) {
    const Said said = Parse(c.args);
    // Labels a failure with the first and last word, so a single-word case shows that word twice.
    const std::string& what = c.args.front() + " " + c.args.back();
    EXPECT_EQ(said.code, 2) << what << ": " << said.err;
    EXPECT_EQ(std::count(said.err.begin(), said.err.end(), '\n'), 1) << what << ": " << said.err;
    // With exactly one newline in the output, finding the hint followed by a newline proves that
    // it closes the message.
    EXPECT_NE(said.err.find("(see " + c.help + ")\n"), std::string::npos) << what << ": " << said.err;
    EXPECT_NE(said.err.find(c.names), std::string::npos) << what << ": " << said.err;
    EXPECT_LT(said.err.size(), 160u) << what << ": " << said.err;  // bounds as numbers, not 309 digits
    EXPECT_EQ(said.out, "") << what;
  }
}

TEST(CommandLine, HelpNamesTheDefaultsTheEnvironmentAndTheExitCodes) {
  const Said game = Parse({"--help"});
  EXPECT_EQ(game.code, 0);
  for (const char* part : {"default: 600 headless", "~/.local/share/flipkicks", "FLIPKICKS_ASSETS",
                           "XDG_DATA_HOME", "Exit status", "2  usage error", "--seed", "(default 1)"})
    EXPECT_NE(game.out.find(part), std::string::npos) << part << " not in:\n" << game.out;

  // The subcommand lists the options it takes from the game as well as its own.
  const Said simulate = Parse({"simulate", "--help"});
  // Help asked for after the subcommand also exits 0 and goes to stdout, where the parts are
  // looked up.
  EXPECT_EQ(simulate.code, 0);
  for (const char* part :
       {"--players", "--out", "--seed S", "--remote NAME=VALUE", "--data-dir D", "Exit status"})
    EXPECT_NE(simulate.out.find(part), std::string::npos) << part << " not in:\n" << simulate.out;
}

TEST(CommandLine, ARightCommandLineGoesOn) {
  // The last case puts --seed before the subcommand and the second puts it after; both positions
  // must parse.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--headless", "--frames", "10"},
        std::vector<std::string>{"simulate", "--out", "d", "--players", "3", "--seed", "7"},
        std::vector<std::string>{"--seed", "7", "simulate", "--out", "d"}}) {
    const Said said = Parse(args);
    // -1 can't be confused with the exit codes 0 and 2 checked above.
    EXPECT_EQ(said.code, -1) << args.back() << ": " << said.err;
    EXPECT_EQ(said.err, "");
  }
}

}  // namespace
}  // namespace kicks::test
