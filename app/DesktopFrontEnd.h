// The window front end: plays the game in a 540×960 window with sound, pausing while the window
// is out of focus; also the screenshot mode, which renders offscreen and writes a PNG.
#pragma once

#include "Cli.h"

namespace app {

/// Opens the window and plays until it is closed (or for --frames frames); the exit code.
int RunDesktop(const Options& options, const GameHooks& hooks);

/// Renders the game after --after seconds of game time in fixed 1/60 s frames in a hidden
/// window (or offscreen), writes --screenshot; the exit code.
int RunScreenshot(const Options& options, const GameHooks& hooks);

}  // namespace app
