// Input of one frame: the primary pointer (touch or left mouse button) and the keyboard.
// Positions are pixels with the origin at the bottom-left of the screen, y up. Backends and
// tests feed events; Engine::Step latches them at the start of the frame.
#pragma once

#include <array>
#include <functional>

#include "stage/math.h"

namespace stage {

enum class Key { Left, Right, Up, Down, W, A, S, D, Space, Escape, Enter, Count };

/// One input event as fed between frames; what a recording keeps.
struct InputEvent {
  enum class Kind { PointerDown, PointerMove, PointerUp, Key };
  Kind kind = Kind::PointerMove;
  Vec2 position{0, 0};   // pointer events
  Key key = Key::Count;  // key events
  bool pressed = false;
};

class Input {
 public:
  // ---- reading (game code) ----
  bool GetPointerDown() const { return down_; }  // went down this frame
  bool GetPointer() const { return held_; }      // held this frame
  bool GetPointerUp() const { return up_; }      // went up this frame
  Vec2 pointerPosition() const { return position_; }
  bool GetKey(Key k) const { return keys_[int(k)]; }
  bool GetKeyDown(Key k) const { return keysDown_[int(k)]; }
  bool multiTouchEnabled = true;

  // ---- feeding (backends, bots and tests) ----
  void PointerDown(Vec2 px);
  void PointerMove(Vec2 px);
  void PointerUp(Vec2 px);
  void PointerUp() { PointerUp(pendingPosition_); }
  void SetKey(Key k, bool pressed);

  // ---- recording and replaying ----
  /// Told of every event fed through the calls above (a recorder listens here).
  std::function<void(const InputEvent&)> onEvent;
  /// While a replay owns the input, the calls above are ignored (the window's mouse, a stray
  /// key) and only Feed counts.
  void SetReplaying(bool on) { replaying_ = on; }
  bool replaying() const { return replaying_; }
  /// Applies a recorded event, replaying or not.
  void Feed(const InputEvent& e);

  /// Engine::Step: makes the events fed since the last frame this frame's state.
  void BeginFrame();

 private:
  void Feed(const InputEvent& e, bool live);
  void Apply(const InputEvent& e);

  bool replaying_ = false;
  bool down_ = false, held_ = false, up_ = false;
  Vec2 position_{0, 0};
  bool pendingDown_ = false, pendingUp_ = false, pendingHeld_ = false;
  Vec2 pendingPosition_{0, 0};
  std::array<bool, int(Key::Count)> keys_{}, keysDown_{}, pendingKeys_{};
  std::array<bool, int(Key::Count)> pendingKeysDown_{};  // went down since the last frame, even if up again
};

}  // namespace stage
