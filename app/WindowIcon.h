// The window's icon, so that the task bar shows the game's own (the installed .desktop file
// finds the window by its class, "flipkicks", through StartupWMClass).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

/// The game's icon built into the program (packaging/icons/flipkicks-128.png): RGBA pixels,
/// top row first; false with `why` when it cannot be decoded.
bool DecodeWindowIcon(int& width, int& height, std::vector<std::uint8_t>& rgba, std::string* why);

/// Gives the window whose GL context is current the game's icon; false with `why` when it cannot.
bool SetWindowIcon(std::string* why);

}  // namespace app
