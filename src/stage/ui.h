// The interface tree: canvases and their elements. Elements are behaviours on objects below a
// Canvas; each element's object carries a UiRect. Coordinates of `Rect`s are canvas units.
// A screen-space canvas has a reference resolution of 1080 × 1920 (portrait) scaled to the
// screen, with the origin at its bottom-left; screen points are pixels from the bottom-left.
// A world-space canvas is a flat panel placed by its object's transform (see Canvas).
#pragma once

#include <string>
#include <vector>

#include "stage/actions.h"
#include "stage/behaviour.h"
#include "stage/math.h"
#include "stage/signal.h"

namespace stage {

class FieldSet;
class Tween;

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  bool Contains(const Vec2& p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  Vec2 center() const { return {x + width / 2, y + height / 2}; }
};

/// A world-space canvas takes its size in canvas units from its own UiRect (`sizeDelta`, and
/// `pivot` as its origin; without one, `referenceResolution` about the centre). The canvas
/// point (x, y), in canvas units from the pivot, sits at transform().TransformPoint({x, y, 0}),
/// so the object's scale is world units per canvas unit. Its face looks along -z of the object,
/// like a TextMesh: a camera looking along +z reads it, and euler (90, 0, 0) lays it flat on
/// the floor, read from above. It draws in the world, depth-tested, and takes presses by a ray
/// from the main camera, after every screen-space canvas.
class Canvas : public Behaviour {
 public:
  enum class RenderMode { ScreenSpace = 0, WorldSpace = 1 };
  RenderMode renderMode = RenderMode::ScreenSpace;
  Vec2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0.5f;  // 0 width, 1 height, blended in log space
  int sortOrder = 0;                // screen space: higher draws on top and takes presses first
  void Fields(FieldSet& f) override;
  void OnEnable() override;  // registers with the engine's event system
  void OnDisable() override;
  void OnDestroy() override;
  bool worldSpace() const { return renderMode == RenderMode::WorldSpace; }
  /// Pixels per canvas unit for the current screen; 1 in world space.
  float scaleFactor() const;
  /// Canvas size in canvas units (screen space: the screen divided by the scale factor).
  Vec2 size() const;
  /// World space: where the ray from `camera` through screen point `px` (pixels) meets the
  /// canvas's face, in canvas units from its pivot, and how far along the ray (world units).
  /// False when the ray misses the plane or meets it from behind.
  bool RayPoint(const class Camera& camera, const Vec2& px, Vec2& point, float& distance) const;
};

/// Anchors and offsets, as a rect transform: the rect spans from anchorMin to anchorMax of
/// the parent rect, then offsetMin / offsetMax move its lower-left and upper-right corners.
/// The object's transform scale scales the rect about its pivot; its local position is unused.
class UiRect : public Behaviour {
 public:
  Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};
  void Fields(FieldSet& f) override;

  Vec2 offsetMin() const { return anchoredPosition - sizeDelta * pivot; }
  Vec2 offsetMax() const { return anchoredPosition + sizeDelta * (Vec2(1, 1) - pivot); }
  void SetOffsetMin(const Vec2& v);
  void SetOffsetMax(const Vec2& v);

  /// The rect in canvas units, with the object's and its ancestors' scales applied.
  Rect worldRect() const;
  /// The unscaled rect in canvas units.
  Rect rect() const;
  /// Places the pivot at a screen point (pixels), keeping anchors and size.
  void SetScreenPosition(const Vec2& px);
  Vec2 screenPosition() const;
  Canvas* canvas() const;
};

class Text : public Behaviour {
 public:
  enum class Align { Left, Center, Right };
  std::string text;
  Color color{1, 1, 1, 1};
  float fontSize = 60;  // canvas units
  Align alignment = Align::Center;
  bool bold = false;
  bool outline = true;
  void Fields(FieldSet& f) override;
};

class Image : public Behaviour {
 public:
  enum class FillMethod { None, Horizontal, Vertical, Radial360 };
  std::string sprite;  // a named shape the renderer knows ("rounded", "circle", "coin"...) or empty
  Color color{1, 1, 1, 1};
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1;
  bool raycastTarget = false;  // blocks presses from reaching the world
  void Fields(FieldSet& f) override;
};

/// A click target written in content: the method `method` of the behaviour on `target`
/// (registered with STAGE_ACTION, or with STAGE_ACTION_ARG when `argument` is given).
struct ButtonCall {
  Object* target = nullptr;
  std::string method;
  ActionArgument argument;  // "argument": a JSON bool, integer, number or string; absent for none
  void Fields(FieldSet& f);
};

class Button : public Behaviour {
 public:
  bool interactable = true;
  std::vector<ButtonCall> onClickCalls;  // bound to onClick when the button wakes
  Signal<void()> onClick;
  void Fields(FieldSet& f) override;
  void Awake() override;
  bool Validate(std::string& why) const override;
  /// Simulates a full press (tests and bots).
  void Click();
  bool pressed() const { return pressed_; }

 private:
  friend class Ui;
  bool pressed_ = false;
};

/// A joystick that appears where the pointer goes down inside its rect and follows the drag.
/// The desktop also feeds the arrow keys and WASD.
class FloatingJoystick : public Behaviour {
 public:
  float handleRange = 150;  // canvas units for full deflection
  Object* background = nullptr;
  Object* handle = nullptr;
  void Fields(FieldSet& f) override;
  void Update() override;
  Vec2 direction() const { return direction_; }  // magnitude <= 1
  float magnitude() const;
  float Horizontal() const { return direction_.x; }
  float Vertical() const { return direction_.y; }

 private:
  Vec2 direction_{0, 0};
  Vec2 origin_{0, 0};
  bool dragging_ = false;
};

/// An entry of a Gallery; the gallery tells it how central it is.
class GalleryEntry : public Behaviour {
 public:
  /// `linearValue`: the entry's distance from the centre in spacings, 0 at the centre and 1
  /// one spacing away or farther (so at most 0.4 only for the centred entry); `value`: the
  /// same, eased (out-quad).
  virtual void UpdateProgress(float value, float linearValue) = 0;
};

/// A horizontal strip of entries (its direct children) that scrolls by drag and snaps to the
/// nearest entry. Entries hear UpdateProgress on the gallery's first update and then only on
/// frames where the scroll moved or the set of entries changed, not while it rests.
class Gallery : public Behaviour {
 public:
  float spacing = 300;   // canvas units between entries
  float snapSpeed = 10;  // per second
  void Fields(FieldSet& f) override;
  void Update() override;
  int currentIndex() const;
  void ScrollTo(int index, bool instant = false);
  float scroll() const { return scroll_; }
  Signal<void(int)> onIndexChanged;

 private:
  float scroll_ = 0;  // in entries
  float target_ = 0;
  bool dragging_ = false;
  float dragStartX_ = 0, dragStartScroll_ = 0;
  int lastIndex_ = -1;
  bool reported_ = false;  // UpdateProgress has gone out for reportedScroll_ and reportedEntries_
  float reportedScroll_ = 0;
  std::size_t reportedEntries_ = 0;  // a digest of which objects were the entries
};

/// The event system of an engine: hit-tests presses against buttons of every active canvas
/// (frame step 1), keeps `currentSelected` (the last pressed button until a press lands
/// elsewhere) and delivers clicks on release over the pressed button.
class Ui {
 public:
  explicit Ui(class Engine& engine) : engine_(engine) {}
  Object* currentSelected() const { return currentSelected_; }
  void SetSelected(Object* o) { currentSelected_ = o; }
  /// True when the pointer is over a raycast target or a button of an active canvas.
  bool IsPointerOverUi() const;
  /// The button a press at a screen point reaches, or nullptr. The press goes to the topmost
  /// element under it that is an interactable button or a raycast-target image (an image
  /// stops it: nullptr); screen-space canvases first (higher sortOrder, then later
  /// registration, on top), then the world-space canvas nearest along the main camera's ray.
  Button* ButtonAt(const Vec2& px) const;
  void ProcessInput();
  /// Drops what the interface holds of objects that are going (their `gone` mark is set): the
  /// selection, the pressed button and their canvases. A destroy calls it once per batch.
  void ForgetGone();

  void Register(Canvas* c);
  void Unregister(Canvas* c);
  const std::vector<Canvas*>& canvases() const { return canvases_; }

 private:
  class Engine& engine_;
  std::vector<Canvas*> canvases_;
  Object* currentSelected_ = nullptr;
  Button* pressed_ = nullptr;
};

Tween FadeTo(Text& t, float alpha, float duration);
Tween ColorTo(Text& t, const Color& end, float duration);
Tween FadeTo(Image& i, float alpha, float duration);
Tween ColorTo(Image& i, const Color& end, float duration);
Tween FillTo(Image& i, float end, float duration);
/// Tweens the anchored position of a rect.
Tween AnchorTo(UiRect& r, const Vec2& end, float duration);

}  // namespace stage
