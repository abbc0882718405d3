// The headless front end: the same game, data directory, store, remote tuning and analytics
// file as the window, without drawing or sound. With a bot it plays whole levels.
#pragma once

#include "Cli.h"

namespace app {

/// Runs --frames fixed 1/60 s frames (or the bot for --autoplay levels); the exit code.
int RunHeadless(const Options& options, const GameHooks& hooks);

/// `flipkicks validate`: reports every content error; 0 when there are none.
int RunValidate(const Options& options);

}  // namespace app
