// The desktop window: an SDL2 window with an OpenGL 3.3 core context (or OpenGL ES 3.0 where
// only that is offered), the pointer and the keys fed to an engine's input, and frame pacing.
// F11 and Alt+Enter toggle full screen, where the game keeps a portrait shape between bars.
// The window can remember its place in a small JSON file. Hidden windows (screenshots, tests)
// fall back to SDL's offscreen driver when there is no display; a visible one says there is none.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "stage/math.h"

struct SDL_Window;

namespace stage {

class Engine;

/// A rectangle of whole pixels or points.
struct IntRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const IntRect&) const = default;
  struct Size {
    int width = 0, height = 0;
  };
};

/// The largest rectangle of shape `aspectWidth`:`aspectHeight` centred in `width`×`height`,
/// with bars left and right or above and below; the whole area when it has that shape already.
IntRect FitAspect(int width, int height, int aspectWidth, int aspectHeight);
/// The whole `width`×`height` when its shape lies between `wide` and `tall` (each width:height);
/// else the largest rectangle of the nearer of the two, centred between bars.
IntRect FitAspectRange(int width, int height, IntRect::Size wide, IntRect::Size tall);

/// A pointer at `pixel` (drawable pixels, origin bottom-left) in the pixels of `view` (origin
/// at its bottom-left corner). False when it lies outside; `point` is then clamped to the edge.
bool ToView(const IntRect& view, Vec2 pixel, Vec2& point);

/// The remembered place of the window: position and size in screen points.
struct WindowGeometry {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const WindowGeometry&) const = default;

  static constexpr int kMinSize = 120, kMaxSize = 16384;
  static constexpr int kMinVisible = 64;  // points of it each way that must lie on one display
};

/// Reads {"x", "y", "width", "height"} from `path`; false with `why` when the file cannot be
/// read, is not such an object, or holds a size out of range.
bool ReadWindowGeometry(const std::string& path, WindowGeometry& out, std::string& why);
/// Whether enough of `geometry` lies on one of `displays` (their bounds in screen points) to
/// be seen and grabbed; false with `why` otherwise.
bool GeometryOnScreen(const WindowGeometry& geometry, const std::vector<IntRect>& displays, std::string& why);
/// Writes `geometry` to `path` through a temporary file, so a crash leaves the old one whole.
bool WriteWindowGeometry(const std::string& path, const WindowGeometry& geometry, std::string& why);

struct WindowOptions {
  std::string title = "Flip Kicks";
  int width = 540, height = 960;              // window points; the drawable may hold more pixels (high DPI)
  int aspectWidth = 540, aspectHeight = 960;  // the game's widest shape, kept in full screen
  int tallestWidth = 9, tallestHeight = 21;   // and its tallest: a phone-shaped screen is filled
  bool hidden = false;                        // screenshots and tests: nothing appears on screen
  bool forceOffscreen = false;                // use SDL's offscreen driver even when a display exists
  /// A visible window may not fall back to SDL's offscreen driver: with no display, Open fails
  /// and says so through `noDisplay`. Hidden windows always may.
  bool requireDisplay = false;
  bool preferGles = false;  // ask for OpenGL ES 3.0 before desktop GL (tests of that path)
  /// Where the window's place is kept (read by Open, written by SaveGeometry); empty: nowhere.
  std::string geometryFile;
};

/// What one PumpEvents saw.
struct WindowEvents {
  bool quit = false;
  bool escape = false;  // Escape went down this frame
};

class Window {
 public:
  /// Opens the window and makes its GL context current; nullptr with `error` on failure, and
  /// `*noDisplay` true when that was for want of a display (`requireDisplay`).
  static std::unique_ptr<Window> Open(const WindowOptions& options, std::string* error,
                                      bool* noDisplay = nullptr);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// Feeds pointer, touch and keys to `engine.input()`, screen size changes to
  /// `engine.SetScreenSize`, and focus changes to `paused`.
  WindowEvents PumpEvents(Engine& engine);
  /// Blocks until an event arrives or `timeoutMs` passes (used while paused).
  void WaitEvent(int timeoutMs);

  /// Drawable size in pixels, bars included.
  int drawableWidth() const { return drawableWidth_; }
  int drawableHeight() const { return drawableHeight_; }
  /// Where the game is drawn in the drawable (origin bottom-left): all of it in a window, the
  /// portrait rectangle between the bars in full screen. Its size is the engine's screen size.
  const IntRect& view() const { return view_; }
  bool fullscreen() const { return fullscreen_; }
  /// Enters or leaves full screen (F11 and Alt+Enter do it from PumpEvents).
  void SetFullscreen(bool on);
  /// What Open had to say about the remembered place (a file it refused), for the log.
  const std::vector<std::string>& notes() const { return notes_; }
  /// Writes the window's place out of full screen to `geometryFile`; true when there is none.
  bool SaveGeometry(std::string* error) const;
  bool gles() const { return gles_; }
  bool vsync() const { return vsync_; }
  const std::string& driver() const { return driver_; }
  const std::string& glVersion() const { return glVersion_; }

  void SwapBuffers();
  /// Seconds since the last call (one period on the first), clamped to 0.1 s; first sleeps
  /// (never spins) to the frame's deadline when it came early for `targetFrameRate` (-1: 60).
  float PaceFrame(int targetFrameRate);
  /// Forgets the time spent paused so the next frame is not one long step.
  void ResetFrameClock();

  /// True while the window does not have the input focus; the front end stops stepping.
  bool paused = false;

 private:
  Window() = default;
  void RefreshDrawableSize();
  void ReleaseHeld(Engine& engine);
  WindowGeometry CurrentGeometry() const;

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  WindowOptions options_;
  int windowWidth_ = 0, windowHeight_ = 0;
  int drawableWidth_ = 0, drawableHeight_ = 0;
  IntRect view_;
  bool fullscreen_ = false;
  WindowGeometry windowed_;  // the place before full screen, which is what is remembered
  std::vector<std::string> notes_;
  bool gles_ = false;
  bool vsync_ = false;
  std::string driver_, glVersion_;
  std::uint64_t lastCounter_ = 0;
  std::uint64_t nextDeadline_ = 0;   // performance counter
  std::int64_t primaryFinger_ = -1;  // the touch that acts as the pointer, -1 when none
  bool mouseHeld_ = false;
};

}  // namespace stage
