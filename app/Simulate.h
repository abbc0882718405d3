// `flipkicks simulate`: a balance report. Seeded bot players play whole levels headlessly on
// the tuning the game reads (remote.json in the data directory and --remote), optionally on a
// second remote.json too, and the numbers go to DIR/index.html (plots, opens offline),
// DIR/levels.csv (one row per player and level) and DIR/report.json (what the page plots).
//
// The game keeps process-wide state (the behaviours' `instance` singletons, the remote values
// fetched once per run), so players never share a process at the same time: each worker is a
// child process that plays its players one after another, each on a fresh engine.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Cli.h"

namespace app {

/// A set of remote tuning values the players play on.
struct Tuning {
  std::string label;                   // "A", "B"
  std::string source;                  // how the page names it
  std::string dir;                     // the directory whose remote.json is read; empty: none
  std::vector<std::string> overrides;  // NAME=VALUE, winning over the file
};

/// What one player did in one level.
struct LevelSample {
  enum class Outcome { None, Sold, Kept };
  int level = 0;        // the player's n-th level, from 1
  int gameLevel = 0;    // the game's level counter afterwards
  double coins = 0;     // balance after the level
  int price = 0;        // price on the tag at the finish
  int moneyLevel = 0;   // "more money at the start" upgrade level afterwards
  int incomeLevel = 0;  // "more income per sale" upgrade level afterwards
  Outcome outcome = Outcome::None;
  int rewardedWatched = 0;  // rewarded advertisements watched to the end
  int rewardedClosed = 0;   // ... and closed early
  int interstitials = 0;
  std::string shoe;
  std::string decision;
};

struct PlayerRun {
  int tuning = 0;
  int player = 0;
  std::uint32_t seed = 0;
  bool complete = false;  // every level ended (else the last sample is the level that hung)
  std::vector<LevelSample> levels;
  /// The eleven remote values as the game read them, NAME and JSON text.
  std::vector<std::pair<std::string, std::string>> remote;
};

/// Kept or sold, from the bot's description of its finish choice: the last of the two wins
/// ("new closet by ad, keep, sell (box full)" sold).
LevelSample::Outcome OutcomeOf(const std::string& decision);

/// One player on its own headless engine (memory prefs, seed `seed`), `levels` levels long.
/// Its choices come from its own generator seeded with `seed`, so a player makes the same
/// choices on every tuning. Never call while another engine of this process plays.
PlayerRun PlayPlayer(const Tuning& tuning, int tuningIndex, int player, std::uint32_t seed, int levels);

/// The whole subcommand; 0 when every player finished every level, 3 when the report was
/// written but some player hung in a level, 1 or 2 on errors.
int RunSimulate(const Options& options);

}  // namespace app
