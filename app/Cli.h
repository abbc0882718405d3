// The command line of flipkicks and the hooks through which the game plugs into the front ends.
//   flipkicks [--data-dir D] [--seed S] [--remote NAME=VALUE]... [--mute] [--no-ads] [--scene NAME]
//             [--msaa N] [--report-coins]
//   flipkicks --headless [--frames N] [--autoplay LEVELS]
//   flipkicks [--headless] --watch [--level N] [--remote-url URL]
//   flipkicks --screenshot FILE [--after SECONDS] [--autoplay LEVELS]
//   flipkicks validate
//   flipkicks --record FILE | --replay FILE [...]   (see Replay.h)
//   flipkicks --version
//   flipkicks simulate --players N --levels M --out DIR [--compare FILE] [--jobs J]
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace stage {
class Engine;
}

namespace app {

/// `flipkicks simulate`: seeded bot players through whole levels, written up as a balance report.
struct SimulateOptions {
  int players = 100;
  int levels = 100;
  std::string out;         // the report's directory
  std::string compare;     // a second remote.json that the same players play through as well
  std::string remoteFile;  // tuning A's remote.json in place of the data directory's own
  int jobs = 0;            // worker processes; 0: one for each core this process may run on
};

struct Options {
  bool validate = false;
  bool headless = false;
  int frames = -1;         // -1: the window runs until closed, a headless run for kDefaultFrames
  int autoplayLevels = 0;  // > 0: a bot plays this many levels (headless, or before a screenshot)
  std::string screenshot;  // non-empty: render, write this PNG and exit
  float after = 1.0f;      // seconds of game time before the screenshot
  std::string dataDir;     // empty: stage::DefaultDataDir()
  std::uint32_t seed = 1;
  std::vector<std::string> remotes;  // NAME=VALUE
  bool mute = false;
  bool noAds = false;
  std::string scene;         // empty: "level" when the game's scene exists, else "demo"
  bool log = false;          // print the debug log (the window prints it anyway)
  bool reportCoins = false;  // a line on stdout before and after every write of the coin balance
  int msaa = -1;             // samples per pixel of the window's drawing; -1: the renderer's default
  /// With --screenshot --autoplay: the place the bot visits first ("showroom", "collection",
  /// "size"), so the picture can show it.
  std::string visit;
  std::string record;                                   // write the input of this game to this file
  std::string replay;                                   // play this file's input back
  std::shared_ptr<const struct ReplayFile> replayFile;  // read by Main from `replay`
  bool version = false;
  bool simulate = false;
  SimulateOptions sim;
  /// Reloads the level when a content file under assets/ is saved (and shows content errors on
  /// screen); a headless run then steps in real time.
  bool watch = false;
  /// > 0: start at the level shown as this number (stored index level - 1), on a scratch data
  /// directory unless --data-dir names one.
  int level = 0;
  std::string remoteUrl;  // the tuning variables are read from this JSON object over HTTP

  static constexpr int kDefaultFrames = 600;
  // Upper bounds of the numeric options (a day of frames, a day of game time before a picture).
  static constexpr unsigned long long kMaxFrames = 60ull * 60 * 60 * 24;
  static constexpr unsigned long long kMaxLevels = 1000000;
  static constexpr double kMaxAfterSeconds = 86400;
  static constexpr unsigned long long kMaxPlayers = 1000000;  // simulate --players
  static constexpr unsigned long long kMaxJobs = 4096;        // simulate --jobs
};

/// A bot that plays `levels` whole levels on a loaded engine and prints one summary line per
/// level to `out`; returns the process exit code.
using AutoplayBot = std::function<int(stage::Engine& engine, int levels, std::ostream& out)>;

/// What the game adds to the front ends; every hook is optional.
struct GameHooks {
  AutoplayBot bot;
  /// Called before every frame of a screenshot run with --autoplay: the bot plays while the
  /// picture waits, so it can show a run, a finish panel or an advertisement card.
  std::function<void(stage::Engine&, const Options&)> drive;
  /// Escape in the window (the game opens its settings).
  std::function<void(stage::Engine&)> openSettings;
  /// `flipkicks simulate`: plays options.sim and writes the report; the exit code.
  std::function<int(const Options&)> simulate;
};

/// Parses the command line; -1 to go on, otherwise the exit code (after --help or an error).
int ParseCommandLine(int argc, char** argv, Options& options);

/// The whole program: parses, then runs the chosen front end; returns the exit code.
int Main(int argc, char** argv, const GameHooks& hooks);

}  // namespace app
