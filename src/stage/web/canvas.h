// The browser's canvas as the engine's screen: a WebGL 2 context (OpenGL ES 3.0, which the
// desktop renderer's "#version 300 es" shaders run on) sized in device pixels at the drawing
// scale (RenderScale: at most two per CSS pixel, less while frames are slow), the page's
// safe-area insets (env(safe-area-inset-*), as page.js reads them) passed to the engine, the pointer
// (mouse, or the first finger of a touch) and the keys fed to an engine's input, and the page's
// visibility as `paused`.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "stage/math.h"
#include "stage/render_scale.h"

namespace stage {

class Engine;

class WebCanvas {
 public:
  /// Makes a WebGL 2 context current on the canvas `selector` ("#canvas"); nullptr with `error`
  /// when the browser offers none.
  static std::unique_ptr<WebCanvas> Open(const std::string& selector, std::string* error);
  ~WebCanvas();
  WebCanvas(const WebCanvas&) = delete;
  WebCanvas& operator=(const WebCanvas&) = delete;

  /// Input and screen size changes go to `engine` from now on (null: nowhere).
  void Attach(Engine* engine);
  /// Follows the canvas's CSS size times the drawing scale, and the page's safe-area insets;
  /// tells the engine on a change.
  void RefreshSize();
  /// The interval since the previous drawn frame, in seconds: the drawing scale follows it
  /// (the next RefreshSize applies a change).
  void FrameTook(double seconds) { scale_.AddFrame(float(seconds)); }
  /// Device pixels drawn per CSS pixel.
  float drawScale() const { return scale_.scale(); }

  int drawableWidth() const { return width_; }
  int drawableHeight() const { return height_; }
  /// True while the page is hidden (another tab, the phone locked); the front end stops stepping.
  bool paused() const { return paused_; }
  /// True once per Escape press since the last call (the game opens its settings).
  bool TakeEscape() { return std::exchange(escape_, false); }
  /// Called once when the page goes hidden (the data directory is saved then).
  void SetOnHidden(std::function<void()> f);
  /// Called once on the first tap, click or key: browsers let sound start only after a gesture.
  void SetOnFirstGesture(std::function<void()> f);

 private:
  /// Tells the engine the page's safe-area insets, in device pixels.
  void PushSafeInsets();
  struct Callbacks;
  WebCanvas() = default;
  void ReleaseHeld();
  void PassInsets();
  void PointerDown(float cssX, float cssY);
  void PointerMove(float cssX, float cssY);
  void PointerUp(float cssX, float cssY);
  void Gesture();
  Vec2 ToPixels(float cssX, float cssY) const;

  std::string selector_;
  long context_ = 0;
  Engine* engine_ = nullptr;
  int width_ = 0, height_ = 0;
  double cssWidth_ = 0, cssHeight_ = 0;
  RenderScale scale_;
  float insetsCss_[4] = {0, 0, 0, 0};  // left, top, right, bottom, as last passed on
  bool paused_ = false;
  bool mouseHeld_ = false;
  long primaryTouch_ = -1;  // the touch that acts as the pointer, -1 when none
  bool gestured_ = false;
  bool escape_ = false;
  std::function<void()> onHidden_, onFirstGesture_;
};

}  // namespace stage
