/*
 * Averages frame intervals over a window and steps the drawing scale down when the mean exceeds
 * the budget, or up after enough fast windows in a row, within limits set by the device ratio.
 */
#include "stage/render_scale.h"

#include <algorithm>

namespace stage {

void RenderScale::SetDeviceRatio(float ratio) {
  // Written as a negation so that NaN also becomes 1.
  if (!(ratio > 0)) ratio = 1;
  if (ratio == ratio_) return;
  ratio_ = ratio;
  most_ = std::min(ratio, s_.most);
  least_ = std::min(most_, s_.least);
  scale_ = most_;
  fastNeeded_ = s_.fastWindows;
  fastInARow_ = 0;
  justRaised_ = false;
  StartWindow();
}

void RenderScale::StartWindow() {
  sum_ = 0;
  frames_ = 0;
}

bool RenderScale::AddFrame(float seconds) {
  if (ratio_ == 0) SetDeviceRatio(1);
  if (!(seconds > 0) || seconds > 1) return false;
  if (skipNext_) {
    skipNext_ = false;
    return false;
  }
  sum_ += seconds;
  ++frames_;
  if (sum_ < s_.window || frames_ < 3) return false;
  const float mean = sum_ / float(frames_);
  StartWindow();
  const float before = scale_;
  if (mean > s_.budget) {
    fastInARow_ = 0;
    // Slow straight after a raise: the wait doubles, from 4 to 8 to 16 windows with the defaults,
    // up to 64.
    if (justRaised_) fastNeeded_ = std::min(fastNeeded_ * 2, 64);
    justRaised_ = false;
    // From 2 with floor 1 and step 0.85: 1.7, 1.445, 1.228, 1.044, then 1.
    scale_ = std::max(least_, scale_ * s_.step);
    // The last step lands on the floor itself, not a hair above it.
    if (scale_ < least_ * 1.02f) scale_ = least_;
  } else {
    justRaised_ = false;
    if (mean <= s_.fast && scale_ < most_ && ++fastInARow_ >= fastNeeded_) {
      fastInARow_ = 0;
      scale_ = std::min(most_, scale_ / s_.step);
      if (scale_ > most_ * 0.98f) scale_ = most_;
      justRaised_ = true;
    } else if (mean > s_.fast) {
      fastInARow_ = 0;
    }
  }
  if (scale_ == before) return false;
  skipNext_ = true;
  return true;
}

}  // namespace stage
