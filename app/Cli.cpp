/*
 * Turns the command line into an Options value and hands it to one front end. Main calls
 * ParseCommandLine, where CLI11 writes each value straight into Options after the validators here
 * have accepted its text; rules that CLI11 is not given are tested after the parse. A result of -1
 * means go on, and anything else is the exit code. Main then lets a replay file override some
 * options, turns on coin reports if asked, and picks the run: validate, simulate, screenshot,
 * headless or the window.
 */
#include "Cli.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "CoinReport.h"
#include "DesktopFrontEnd.h"
#include "HeadlessFrontEnd.h"
#include "Replay.h"

namespace app {

namespace {

// Counts are written in decimal digits only: CLI11 would also take "0x10", "1e3" or "-0" and
// its range messages print the limits as 309-digit doubles.
CLI::Validator WholeNumber(unsigned long long lo, unsigned long long hi) {
  // Built once and captured by value, because the validator outlives this call. The same text
  // serves in the error message and as the description CLI11 shows in the help.
  const std::string range = std::to_string(lo) + " to " + std::to_string(hi);
  return CLI::Validator(
      [lo, hi, range](std::string& text) -> std::string {
        std::string wanted = "expected a whole number from " + range;
        // Nineteen digits make at most 9999999999999999999, which still fits in 64 unsigned bits,
        // so strtoull below cannot overflow. Signs, spaces and prefixes fail the digit test.
        if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
          return wanted;
        const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
        // CLI11 takes an empty string as accepted and any other text as the error.
        return v < lo || v > hi ? wanted : std::string();
      },
      range);
}

// Seconds as plain decimals ("2", "0.5"): no NaN, no infinity, no exponent, nothing absurd.
CLI::Validator Seconds(double hi) {
  // The cast drops a fraction, so hi should be a whole number within int range: 86400.0 reads "0
  // to 86400".
  const std::string range = "0 to " + std::to_string(static_cast<int>(hi));
  return CLI::Validator(
      [hi, range](std::string& text) -> std::string {
        std::string wanted = "expected seconds from " + range + ", such as 2 or 0.5";
        const std::size_t dot = text.find('.');
        const std::string whole = text.substr(0, dot);
        const std::string part = dot == std::string::npos ? "0" : text.substr(dot + 1);
        if (whole.empty() || part.empty() || whole.size() > 9 ||
            (whole + part).find_first_not_of("0123456789") != std::string::npos)
          return wanted;
        const double v = std::strtod(text.c_str(), nullptr);
        return std::isfinite(v) && v >= 0 && v <= hi ? std::string() : wanted;
      },
      range);
}

// --level: the shown level numbers the stored index allows.
constexpr unsigned long long kMaxShownLevel = 1000000000;

// What --help ends with: where the game looks, and what its exit status means.
constexpr const char* kHelpFooter = R"(Environment:
  FLIPKICKS_ASSETS   the assets directory (default: PREFIX/share/flipkicks/assets beside the
                     program, else the source tree's assets/)
  XDG_DATA_HOME      the data directory is $XDG_DATA_HOME/flipkicks when it is an absolute path,
                     else ~/.local/share/flipkicks (--data-dir overrides both)

Exit status:
  0  success
  1  failure: validate found errors, a file could not be read or written, the game could not start
  2  usage error (a bad option or value), no display for the window, an unreadable --replay file
  3  simulate: some bot players hung in a level (the report says which))";

constexpr const char* kSimulateFooter = R"(Also the game's options, before or after "simulate":
  --seed S           seed of the first player (default 1); player i plays seed S + i
  --remote NAME=VALUE
                     override a remote tuning variable (repeatable)
  --data-dir D       where remote.json is read from (default as for the game: see flipkicks --help)

Exit status: 0 success, 1 failure, 2 usage error, 3 some players hung in a level.)";

// A usage error: one line on stderr, the hint to the help of the (sub)command that failed, exit 2.
// --help itself prints the help and exits 0, as CLI11 does.
int UsageError(const CLI::App& cli, const CLI::ParseError& e) {
  // CLI11 reports --help by throwing as well, so it reaches this function through the same catch
  // as real errors.
  if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return cli.exit(e);
  std::string what = e.what();
  for (char& c : what)
    if (c == '\n') c = ' ';
  while (!what.empty() && what.back() == ' ') what.pop_back();
  // Without a parsed subcommand the hint names the program's own help; a mistake after "simulate"
  // points to "flipkicks simulate --help" instead.
  const CLI::App* failed = &cli;
  for (const CLI::App* sub : cli.get_subcommands())
    if (sub->parsed()) failed = sub;
  const std::string help =
      failed == &cli ? "flipkicks --help" : "flipkicks " + failed->get_name() + " --help";
  std::cerr << "flipkicks: " << what << " (see " << help << ")\n";
  return 2;
}

}  // namespace

// CLI11 keeps references to the fields of o and writes to them during parse, so an option that is
// not given leaves its default from Options. The validate and simulate flags are set only after a
// successful parse, so o is meant for use only when the result is -1.
int ParseCommandLine(int argc, char** argv, Options& o) {
  CLI::App cli("Flip Kicks: run, resell and collect sneakers.", "flipkicks");
  cli.footer(kHelpFooter);
  CLI::App* validate = cli.add_subcommand("validate", "check every scene, template and level under assets/");

  // The subcommand takes the game's own --seed, --remote and --data-dir too (fallthrough), so a
  // report plays exactly the tuning the game would read.
  CLI::App* simulate =
      cli.add_subcommand("simulate", "play seeded bot players headlessly and write a balance report");
  simulate->fallthrough();
  simulate->footer(kSimulateFooter);
  simulate->add_option("--players", o.sim.players, "bot players, seeded --seed + index (default 100)")
      ->check(WholeNumber(1, Options::kMaxPlayers));
  simulate->add_option("--levels", o.sim.levels, "levels each player plays (default 100)")
      ->check(WholeNumber(1, Options::kMaxLevels));
  simulate->add_option("--out", o.sim.out, "directory for index.html, levels.csv and report.json")
      ->required();
  simulate->add_option("--compare", o.sim.compare,
                       "a second remote.json: the same players play it too, side by side on the page");
  simulate->add_option("--remote-file", o.sim.remoteFile,
                       "a remote.json for the first tuning, in place of the data directory's own");
  // Zero is refused when typed, so the default 0, one worker per core, is reached only by leaving
  // the option out.
  simulate->add_option("--jobs", o.sim.jobs, "worker processes (default: one per usable core)")
      ->check(WholeNumber(1, Options::kMaxJobs));

  CLI::Option* headless = cli.add_flag("--headless", o.headless, "run without a window or sound");
  // Zero frames is a valid request; the default -1 lies outside the accepted range and so still
  // means that no count was given.
  CLI::Option* frames =
      cli.add_option("--frames", o.frames,
                     "stop after N frames (default: 600 headless; the window runs until closed)")
          ->check(WholeNumber(0, Options::kMaxFrames));
  cli.add_option("--autoplay", o.autoplayLevels,
                 "let the bot play LEVELS whole levels (headless, or while waiting for a screenshot)")
      ->check(WholeNumber(1, Options::kMaxLevels));
  CLI::Option* shot = cli.add_option("--screenshot", o.screenshot, "render, write this PNG and exit");
  cli.add_option("--after", o.after, "seconds of game time before the screenshot (default 1)")
      ->check(Seconds(Options::kMaxAfterSeconds))
      ->needs(shot);
  // CLI11 makes an exclusion mutual, so stating it on one side covers both orders on the command
  // line.
  shot->excludes(headless);
  shot->excludes(frames);
  cli.add_option("--data-dir", o.dataDir,
                 "where prefs.sqlite, analytics.jsonl and remote.json live (default: "
                 "$XDG_DATA_HOME/flipkicks, else ~/.local/share/flipkicks)");
  // The upper limit is 2^32 - 1, the largest value the 32-bit seed field holds.
  cli.add_option("--seed", o.seed, "seed of the random generator (default 1)")
      ->check(WholeNumber(0, 4294967295ull));
  // An option bound to a vector would otherwise go on taking the plain words after it as further
  // values. This way each --remote takes exactly one, and repeats add to the list.
  cli.add_option("--remote", o.remotes, "override a remote tuning variable, NAME=VALUE (repeatable)")
      ->allow_extra_args(false);
  cli.add_flag("--mute", o.mute, "no sound (no sound device is opened)");
  cli.add_flag("--no-ads", o.noAds, "advertisements are never available");
  cli.add_option("--scene", o.scene, "scene to start (default: level, else demo)");
  cli.add_flag("--log", o.log, "print the game's debug log");
  cli.add_flag(
      "--report-coins", o.reportCoins,
      "print \"coins: writing X\" before and \"coins: wrote X\" after every write of the coin balance, and "
      "\"meta: ...\" lines around every commit of purchases and rewards");
  cli.add_flag("--version", o.version, "print the version and exit");
  CLI::Option* record = cli.add_option("--record", o.record, "write the pointer and key input to FILE");
  CLI::Option* replay = cli.add_option("--replay", o.replay, "play the input of FILE back, frame by frame");
  record->excludes(replay);
  cli.add_option("--msaa", o.msaa,
                 "samples per pixel (0: off; default 4 on a GPU, off on a software renderer)")
      ->check(CLI::Range(0, 16));
  cli.add_option("--visit", o.visit, "with --screenshot --autoplay: the bot first visits this place")
      ->check(CLI::IsMember({"showroom", "collection", "size"}))
      ->needs(shot);
  // The makers' tools: live content, any level at once, tuning from a server.
  CLI::Option* watch = cli.add_flag(
      "--watch", o.watch, "reload the level when a file under assets/ is saved; show content errors");
  watch->excludes(shot)->excludes(record)->excludes(replay);
  cli.add_option("--level", o.level,
                 "start at the level shown as N (a scratch store unless --data-dir is given)")
      ->check(WholeNumber(1, kMaxShownLevel));
  cli.add_option("--remote-url", o.remoteUrl,
                 "read the remote tuning variables from the JSON object at this http:// or https:// URL")
      ->check(CLI::Validator(
          [](std::string& url) -> std::string {
            return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0
                       ? ""
                       : "expected an http:// or https:// URL";
          },
          "URL"));
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return UsageError(cli, e);
  }
  // Subcommands have no bound field, so whether one was given is read from CLI11 once the parse is
  // done.
  o.validate = validate->parsed();
  if (!o.replay.empty() && o.autoplayLevels > 0) {
    std::cerr
        << "flipkicks: --replay and --autoplay both drive the game; choose one (see flipkicks --help)\n";
    return 2;
  }
  o.simulate = simulate->parsed();
  if (o.watch && o.autoplayLevels > 0) {
    std::cerr << "--watch plays in real time and --autoplay as fast as it can; choose one\n";
    return 2;
  }
  // A bot run needs a front end that ends by itself or waits for a picture; the plain window is
  // neither.
  if (o.autoplayLevels > 0 && !o.headless && o.screenshot.empty()) {
    std::cerr << "flipkicks: --autoplay needs --headless or --screenshot (see flipkicks --help)\n";
    return 2;
  }
  // No exit code is negative, which lets Main tell "go on" from a finished --help, whose code is
  // 0.
  return -1;
}

// The order of the tests decides which mode wins when several are set: --version comes before a
// replay file is even opened, and validate comes before simulate.
int Main(int argc, char** argv, const GameHooks& hooks) {
  Options options;
  int code = ParseCommandLine(argc, argv, options);
  if (code >= 0) return code;
  if (options.version) {
    std::cout << "flipkicks " << GameVersion() << std::endl;
    return 0;
  }
  if (!options.replay.empty()) {
    // The replay starts the game as it was recorded: seed, scene, tuning, advertisements.
    auto file = std::make_shared<ReplayFile>();
    std::string why;
    if (!ReplayFile::Read(options.replay, *file, why)) {
      std::cerr << "flipkicks: --replay " << options.replay << ": " << why << "\n";
      return 2;
    }
    // These replace what the command line said: with --seed 5 and a recording made with seed 9,
    // the game runs with 9. Recorded input is played back by frame, so it fits only a game that
    // starts the same way. Options not copied here, such as --data-dir, keep their command-line
    // values.
    options.seed = file->seed;
    options.scene = file->scene;
    options.remotes = file->remotes;
    options.noAds = file->noAds;
    // Shared ownership keeps the parsed recording alive for every copy of the options.
    options.replayFile = file;
  }
  // Installed before any front end starts, so that the first coin write is already reported. The
  // observers keep a reference to the stream, which std::cout outlives.
  if (options.reportCoins) ReportCoinWrites(std::cout);
  if (options.validate) return RunValidate(options);
  if (options.simulate) {
    // The hook is optional, and calling an empty std::function would throw, so a program without
    // it ends with a message and code 2.
    if (hooks.simulate) return hooks.simulate(options);
    std::cerr << "flipkicks: this build has no simulate\n";
    return 2;
  }
  if (!options.screenshot.empty()) return RunScreenshot(options, hooks);
  if (options.headless) return RunHeadless(options, hooks);
  return RunDesktop(options, hooks);
}

}  // namespace app
