// Input latching. Events arrive between frames in any number; BeginFrame turns them into the
// frame's edges, so a tap whose press and release both land before one frame still shows as
// a press and a release in that frame.
#include "stage/input.h"

namespace stage {

void Input::PointerDown(Vec2 px) {
  pendingDown_ = true;
  pendingHeld_ = true;
  pendingPosition_ = px;
}

void Input::PointerMove(Vec2 px) { pendingPosition_ = px; }

void Input::PointerUp(Vec2 px) {
  if (!pendingHeld_) return;  // an up without a down (press began outside the window) is no release
  pendingUp_ = true;
  pendingHeld_ = false;
  pendingPosition_ = px;
}

void Input::SetKey(Key k, bool pressed) {
  const int i = int(k);
  if (i < 0 || i >= int(Key::Count)) return;
  if (pressed && !pendingKeys_[std::size_t(i)]) pendingKeysDown_[std::size_t(i)] = true;
  pendingKeys_[std::size_t(i)] = pressed;
}

void Input::BeginFrame() {
  down_ = pendingDown_;
  up_ = pendingUp_;
  // A press released within the frame still counts as held for it, so a tap is seen.
  held_ = pendingHeld_ || pendingDown_;
  position_ = pendingPosition_;
  pendingDown_ = pendingUp_ = false;
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    keysDown_[i] = pendingKeysDown_[i];
    keys_[i] = pendingKeys_[i] || pendingKeysDown_[i];
    pendingKeysDown_[i] = false;
  }
}

}  // namespace stage
