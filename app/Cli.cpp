#include "Cli.h"

#include <iostream>

#include <CLI/CLI.hpp>

#include "DesktopFrontEnd.h"
#include "HeadlessFrontEnd.h"

namespace app {

int ParseCommandLine(int argc, char** argv, Options& o) {
  CLI::App cli("Flip Kicks: run, resell and collect sneakers.", "flipkicks");
  CLI::App* validate = cli.add_subcommand("validate", "check every scene, template and level under assets/");

  CLI::Option* headless = cli.add_flag("--headless", o.headless, "run without a window or sound");
  CLI::Option* frames =
      cli.add_option("--frames", o.frames, "stop after N frames")->check(CLI::NonNegativeNumber);
  cli.add_option("--autoplay", o.autoplayLevels,
                 "let the bot play LEVELS whole levels (headless, or while waiting for a screenshot)")
      ->check(CLI::PositiveNumber);
  CLI::Option* shot = cli.add_option("--screenshot", o.screenshot, "render, write this PNG and exit");
  cli.add_option("--after", o.after, "seconds of game time before the screenshot (default 1)")
      ->check(CLI::NonNegativeNumber)
      ->needs(shot);
  shot->excludes(headless);
  shot->excludes(frames);
  cli.add_option("--data-dir", o.dataDir, "where prefs.sqlite, analytics.jsonl and remote.json live");
  cli.add_option("--seed", o.seed, "seed of the random generator");
  cli.add_option("--remote", o.remotes, "override a remote tuning variable, NAME=VALUE (repeatable)")
      ->allow_extra_args(false);
  cli.add_flag("--mute", o.mute, "no sound");
  cli.add_flag("--no-ads", o.noAds, "advertisements are never available");
  cli.add_option("--scene", o.scene, "scene to start (default: level, else demo)");
  cli.add_flag("--log", o.log, "print the game's debug log");
  cli.add_option("--msaa", o.msaa,
                 "samples per pixel (0: off; default 4 on a GPU, off on a software renderer)")
      ->check(CLI::Range(0, 16));
  cli.add_option("--visit", o.visit, "with --screenshot --autoplay: the bot first visits this place")
      ->check(CLI::IsMember({"showroom", "collection", "size"}))
      ->needs(shot);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);
  }
  o.validate = validate->parsed();
  if (o.autoplayLevels > 0 && !o.headless && o.screenshot.empty()) {
    std::cerr << "--autoplay needs --headless or --screenshot\n";
    return 2;
  }
  return -1;
}

int Main(int argc, char** argv, const GameHooks& hooks) {
  Options options;
  int code = ParseCommandLine(argc, argv, options);
  if (code >= 0) return code;
  if (options.validate) return RunValidate(options);
  if (!options.screenshot.empty()) return RunScreenshot(options, hooks);
  if (options.headless) return RunHeadless(options, hooks);
  return RunDesktop(options, hooks);
}

}  // namespace app
