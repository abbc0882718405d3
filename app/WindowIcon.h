// The window's icon and its name on the desktop, so that the task bar shows the game's icon and
// matches the window to the installed .desktop file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

/// The desktop file's name without ".desktop": the window's X11 class and Wayland app id.
inline constexpr const char* kDesktopId = "org.flipkicks.flipkicks";

/// The game's icon built into the program (packaging/icons/flipkicks-128.png): RGBA pixels,
/// top row first; false with `why` when it cannot be decoded.
bool DecodeWindowIcon(int& width, int& height, std::vector<std::uint8_t>& rgba, std::string* why);

/// Before the window opens: its class and app id become kDesktopId (unless the environment
/// already names them through SDL_VIDEO_X11_WMCLASS / SDL_VIDEO_WAYLAND_WMCLASS).
void SetDesktopIdentity();

/// Gives the window whose GL context is current the game's icon; false with `why` when it cannot.
bool SetWindowIcon(std::string* why);

}  // namespace app
