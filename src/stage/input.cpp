// Input latching. Events arrive between frames in any number; BeginFrame turns them into the
// frame's edges, so a tap whose press and release both land before one frame still shows as
// a press and a release in that frame.
#include "stage/input.h"

namespace stage {

void Input::PointerDown(Vec2 px) { Feed({InputEvent::Kind::PointerDown, px, Key::Count, true}, true); }
void Input::PointerMove(Vec2 px) { Feed({InputEvent::Kind::PointerMove, px, Key::Count, false}, true); }
void Input::PointerUp(Vec2 px) { Feed({InputEvent::Kind::PointerUp, px, Key::Count, false}, true); }
void Input::SetKey(Key k, bool pressed) { Feed({InputEvent::Kind::Key, {0, 0}, k, pressed}, true); }

void Input::Feed(const InputEvent& e) { Feed(e, false); }

void Input::Feed(const InputEvent& e, bool live) {
  if (live && replaying_) return;
  if (live && onEvent) onEvent(e);
  Apply(e);
}

void Input::Apply(const InputEvent& e) {
  switch (e.kind) {
    case InputEvent::Kind::PointerDown:
      pendingDown_ = true;
      pendingHeld_ = true;
      pendingPosition_ = e.position;
      return;
    case InputEvent::Kind::PointerMove:
      pendingPosition_ = e.position;
      return;
    case InputEvent::Kind::PointerUp:
      if (!pendingHeld_) return;  // an up without a down (press began outside the window) is no release
      pendingUp_ = true;
      pendingHeld_ = false;
      pendingPosition_ = e.position;
      return;
    case InputEvent::Kind::Key: {
      const int i = int(e.key);
      if (i < 0 || i >= int(Key::Count)) return;
      if (e.pressed && !pendingKeys_[std::size_t(i)]) pendingKeysDown_[std::size_t(i)] = true;
      pendingKeys_[std::size_t(i)] = e.pressed;
      return;
    }
  }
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
