// How many pixels a frame draws per pixel of the page's layout (a CSS pixel in the browser):
// at most the device's own ratio and never more than `most` (2: a phone's third pixel per CSS
// pixel costs over twice the drawing and is hardly seen), lowered step by step while frames come
// slower than the budget and raised again once they have been fast for a while, never below
// `least` (one pixel per CSS pixel, or the device's ratio where that is smaller). A raise that
// makes frames slow again doubles the wait before the next one, so the scale settles instead of
// swinging.
#pragma once

namespace stage {

class RenderScale {
 public:
  struct Settings {
    float most = 2.0f;
    float least = 1.0f;
    float budget = 1.0f / 48;  // seconds a frame may take before the scale goes down
    float fast = 1.0f / 54;    // frames this quick (a 60 Hz display's pace) let it go up again
    float window = 0.5f;       // seconds of frames averaged per decision (at least 3 frames)
    int fastWindows = 4;       // fast windows in a row before a raise, doubled after a failed one
    float step = 0.85f;        // the factor of one step down (its inverse up)
  };

  RenderScale() : RenderScale(Settings{}) {}
  explicit RenderScale(const Settings& settings) : s_(settings) {}

  /// The device's pixels per layout pixel (window.devicePixelRatio); the scale starts at the
  /// most it may be.
  void SetDeviceRatio(float ratio);
  /// One frame's interval (seconds from the previous frame); true when the scale changed.
  /// Intervals over a second (a hidden page, a debugger) are left out.
  bool AddFrame(float seconds);

  float scale() const { return scale_; }
  float most() const { return most_; }
  float least() const { return least_; }

 private:
  void StartWindow();
  Settings s_;
  float ratio_ = 0;
  float most_ = 1, least_ = 1, scale_ = 1;
  float sum_ = 0;
  int frames_ = 0;
  bool skipNext_ = false;  // the first frame at a new size pays for the resize
  int fastInARow_ = 0;
  int fastNeeded_ = 0;
  bool justRaised_ = false;
};

}  // namespace stage
