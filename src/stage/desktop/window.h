// The desktop window: an SDL2 window with an OpenGL 3.3 core context (or OpenGL ES 3.0 where
// only that is offered), the pointer and the keys fed to an engine's input, and frame pacing.
// With no display it falls back to SDL's offscreen driver, which still renders.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;

namespace stage {

class Engine;

struct WindowOptions {
  std::string title = "Flip Kicks";
  int width = 540, height = 960;  // window points; the drawable may hold more pixels (high DPI)
  bool hidden = false;            // screenshots and tests: nothing appears on screen
  bool forceOffscreen = false;    // use SDL's offscreen driver even when a display exists
  bool preferGles = false;        // ask for OpenGL ES 3.0 before desktop GL (tests of that path)
};

/// What one PumpEvents saw.
struct WindowEvents {
  bool quit = false;
  bool escape = false;  // Escape went down this frame
};

class Window {
 public:
  /// Opens the window and makes its GL context current; nullptr with `error` on failure.
  static std::unique_ptr<Window> Open(const WindowOptions& options, std::string* error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// Feeds pointer, touch and keys to `engine.input()`, screen size changes to
  /// `engine.SetScreenSize`, and focus changes to `paused`.
  WindowEvents PumpEvents(Engine& engine);
  /// Blocks until an event arrives or `timeoutMs` passes (used while paused).
  void WaitEvent(int timeoutMs);

  /// Drawable size in pixels (what the renderer draws and the engine's screen size).
  int drawableWidth() const { return drawableWidth_; }
  int drawableHeight() const { return drawableHeight_; }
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

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  int windowWidth_ = 0, windowHeight_ = 0;
  int drawableWidth_ = 0, drawableHeight_ = 0;
  bool gles_ = false;
  bool vsync_ = false;
  std::string driver_, glVersion_;
  std::uint64_t lastCounter_ = 0;
  std::uint64_t nextDeadline_ = 0;   // performance counter
  std::int64_t primaryFinger_ = -1;  // the touch that acts as the pointer, -1 when none
  bool mouseHeld_ = false;
};

}  // namespace stage
