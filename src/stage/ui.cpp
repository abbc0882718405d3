// The interface tree: canvas scaling, rect layout, widgets and the event system.
#include "stage/ui.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "stage/engine.h"
#include "stage/fields.h"
#include "stage/input.h"
#include "stage/render.h"
#include "stage/scene.h"
#include "stage/time.h"

namespace stage {

namespace {

// Layout of one rect: its unscaled rect in canvas units, and the map world = origin + q * k
// that takes a point q of that unscaled space to canvas units with every scale applied.
struct Frame {
  Rect rect;
  Vec2 origin{0, 0};
  Vec2 k{1, 1};
  Vec2 Map(const Vec2& q) const { return origin + q * k; }
};

// A world canvas's pivot point is its origin, so its units map straight through its transform.
Vec2 CanvasPivot(const Canvas& c) {
  if (!c.worldSpace()) return {0, 0};
  const UiRect* r = c.GetBehaviour<UiRect>();
  return r ? r->pivot : Vec2(0.5f, 0.5f);
}

// The canvas's size in its units for a known scale factor (`scale`, which a world canvas does
// not use), and its frame.
Vec2 CanvasSizeAt(const Canvas& c, float scale) {
  if (c.worldSpace()) {
    const UiRect* r = c.GetBehaviour<UiRect>();
    return r ? r->sizeDelta : c.referenceResolution;
  }
  const Engine& e = c.object().scene().engine();
  return Vec2(static_cast<float>(e.screenWidth()), static_cast<float>(e.screenHeight())) / scale;
}

Frame CanvasFrameAt(const Canvas& c, float scale) {
  Frame f;
  Vec2 s = CanvasSizeAt(c, scale);
  Vec2 lowerLeft = -CanvasPivot(c) * s;
  f.rect = {lowerLeft.x, lowerLeft.y, s.x, s.y};
  return f;
}

Frame CanvasFrame(const Canvas& c) { return CanvasFrameAt(c, c.worldSpace() ? 1.0f : c.scaleFactor()); }

// The frame that `o`'s rect is laid out in: the nearest ancestor carrying a canvas (the full
// canvas) or a rect. Without either, the screen in pixels.
Frame ParentFrame(const Object& o);

// `r` laid out in its parent's frame `p`.
Frame FrameIn(const UiRect& r, const Frame& p) {
  Vec2 pMin(p.rect.x, p.rect.y), pSize(p.rect.width, p.rect.height);
  Vec2 lowerLeft = pMin + r.anchorMin * pSize + r.offsetMin();
  Vec2 upperRight = pMin + r.anchorMax * pSize + r.offsetMax();
  Frame f;
  f.rect = {lowerLeft.x, lowerLeft.y, upperRight.x - lowerLeft.x, upperRight.y - lowerLeft.y};
  // The object's scale acts about its pivot, inside whatever its ancestors' scales do.
  Vec2 pivotPoint = lowerLeft + r.pivot * (upperRight - lowerLeft);
  Vec3 ls = r.transform().localScale();
  Vec2 s(ls.x, ls.y);
  f.origin = p.Map(pivotPoint * (Vec2(1, 1) - s));
  f.k = p.k * s;
  return f;
}

Frame FrameOf(const UiRect& r) {
  if (const Canvas* c = r.GetBehaviour<Canvas>()) return CanvasFrame(*c);
  return FrameIn(r, ParentFrame(r.object()));
}

// ParentFrame and the scale factor of the canvas above `o` (1 without one) from one walk up the
// tree, the canvas's scale worked out once: a pop-up placed every frame pays for one walk.
Frame ParentFrameScaled(const Object& o, float& scale) {
  for (const Object* a = o.parent(); a; a = a->parent()) {
    if (const Canvas* c = a->GetBehaviour<Canvas>()) {
      scale = c->scaleFactor();
      return CanvasFrameAt(*c, scale);
    }
    if (const UiRect* r = a->GetBehaviour<UiRect>()) return FrameIn(*r, ParentFrameScaled(*a, scale));
  }
  scale = 1;
  Frame f;
  const Engine& e = o.scene().engine();
  f.rect = {0, 0, static_cast<float>(e.screenWidth()), static_cast<float>(e.screenHeight())};
  return f;
}

Frame ParentFrame(const Object& o) {
  float scale = 1;
  return ParentFrameScaled(o, scale);
}

Rect WorldOf(const Frame& f) {
  Vec2 a = f.Map({f.rect.x, f.rect.y});
  Vec2 b = f.Map({f.rect.x + f.rect.width, f.rect.y + f.rect.height});
  Vec2 lo = glm::min(a, b), hi = glm::max(a, b);
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

float ScaleFactorOf(const UiRect& r) {
  const Canvas* c = r.canvas();
  return c ? c->scaleFactor() : 1.0f;
}

// Calls f(object) for `o` and its active descendants in tree order (the order they are
// drawn), leaving out the subtrees of nested canvases, which take part on their own.
// Each visit also gets the object's rect (or nullptr) and its frame, laid out top-down on the
// way: a press costs one layout per object, not one per object and ancestor.
template <class F>
void Walk(Object& o, const Object& canvasObject, const Frame& parent, F&& f) {
  if (!o.activeInHierarchy()) return;
  const Canvas* canvas = o.GetBehaviour<Canvas>();
  if (&o != &canvasObject && canvas) return;
  const UiRect* r = o.GetBehaviour<UiRect>();
  const Frame own = canvas ? CanvasFrame(*canvas) : r ? FrameIn(*r, parent) : parent;
  f(o, r, own);
  const auto& children = o.children();
  for (std::size_t i = 0; i < children.size(); ++i) Walk(*children[i], canvasObject, own, f);
}

bool Contains(const UiRect* r, const Frame& frame, const Vec2& canvasPoint) {
  return r && WorldOf(frame).Contains(canvasPoint);
}

bool Usable(const Canvas* c) { return c && c->isActiveAndEnabled(); }

// What a press at a canvas point lands on: the topmost interactable button, or a raycast-target
// image drawn over everything beneath it (then no button).
struct Target {
  Object* object = nullptr;
  Button* button = nullptr;
};

Target TopTarget(Canvas& c, const Vec2& point) {
  Target top;
  Walk(c.object(), c.object(), CanvasFrame(c), [&](Object& o, const UiRect* r, const Frame& frame) {
    if (!Contains(r, frame, point)) return;
    Button* b = o.GetBehaviour<Button>();
    if (b && b->interactable && b->isActiveAndEnabled()) {
      top = {&o, b};
      return;
    }
    const Image* image = o.GetBehaviour<Image>();
    if (image && image->raycastTarget && image->isActiveAndEnabled()) top = {&o, nullptr};
  });
  return top;
}

// Whether the point is over anything that counts as interface: a raycast target or any
// button, interactable or not.
bool Over(Canvas& c, const Vec2& point) {
  bool over = false;
  Walk(c.object(), c.object(), CanvasFrame(c), [&](Object& o, const UiRect* r, const Frame& frame) {
    if (over) return;
    const Image* image = o.GetBehaviour<Image>();
    const Button* button = o.GetBehaviour<Button>();
    bool target = (image && image->raycastTarget && image->isActiveAndEnabled()) ||
                  (button && button->isActiveAndEnabled());
    if (target && Contains(r, frame, point)) over = true;
  });
  return over;
}

}  // namespace

// ---- Canvas ---------------------------------------------------------------------------------

void Canvas::Fields(FieldSet& f) {
  f("renderMode", renderMode);
  f("referenceResolution", referenceResolution);
  f("matchWidthOrHeight", matchWidthOrHeight);
  f("sortOrder", sortOrder);
}

void Canvas::OnEnable() {
  if (object().isPrototype()) return;
  engine().ui().Register(this);
}
void Canvas::OnDisable() { engine().ui().Unregister(this); }
void Canvas::OnDestroy() { engine().ui().Unregister(this); }

float Canvas::scaleFactor() const {
  if (worldSpace()) return 1;
  const float w = static_cast<float>(engine().screenWidth());
  const float h = static_cast<float>(engine().screenHeight());
  if (w <= 0 || h <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
  // Blending in log space makes a screen twice as wide and half as tall come out at 1.
  float logW = std::log2(w / referenceResolution.x);
  float logH = std::log2(h / referenceResolution.y);
  float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  return std::exp2(logW + (logH - logW) * m);
}

Vec2 Canvas::size() const { return CanvasSizeAt(*this, worldSpace() ? 1.0f : scaleFactor()); }

bool Canvas::RayPoint(const Camera& camera, const Vec2& px, Vec2& point, float& distance) const {
  Vec3 origin, direction;
  camera.ScreenPointToRay(px, origin, direction);
  const Transform& t = transform();
  const Vec3 back = t.rotation() * kForward;  // the face looks the other way
  const float along = glm::dot(direction, back);
  if (along <= 1e-6f) return false;
  const float d = glm::dot(t.position() - origin, back) / along;
  if (d < 0) return false;
  const Vec3 local = t.InverseTransformPoint(origin + direction * d);
  if (!std::isfinite(local.x) || !std::isfinite(local.y)) return false;  // a canvas scaled flat
  point = {local.x, local.y};
  distance = d;
  return true;
}

// ---- UiRect ---------------------------------------------------------------------------------

void UiRect::Fields(FieldSet& f) {
  f("anchorMin", anchorMin);
  f("anchorMax", anchorMax);
  f("pivot", pivot);
  f("anchoredPosition", anchoredPosition);
  f("sizeDelta", sizeDelta);
}

void UiRect::SetOffsetMin(const Vec2& v) {
  Vec2 max = offsetMax();
  sizeDelta = max - v;
  anchoredPosition = v + sizeDelta * pivot;
}

void UiRect::SetOffsetMax(const Vec2& v) {
  Vec2 min = offsetMin();
  sizeDelta = v - min;
  anchoredPosition = min + sizeDelta * pivot;
}

Rect UiRect::rect() const { return FrameOf(*this).rect; }
Rect UiRect::worldRect() const { return WorldOf(FrameOf(*this)); }

Canvas* UiRect::canvas() const {
  for (const Object* o = &object(); o; o = o->parent())
    if (Canvas* c = o->GetBehaviour<Canvas>()) return c;
  return nullptr;
}

void UiRect::SetScreenPosition(const Vec2& px) {
  if (GetBehaviour<Canvas>()) return;  // the canvas itself covers the screen
  float scale = 1;
  const Frame p = ParentFrameScaled(object(), scale);
  const Vec2 target = px / scale;
  Vec2 pMin(p.rect.x, p.rect.y), pSize(p.rect.width, p.rect.height);
  Vec2 anchorMinPoint = pMin + anchorMin * pSize;
  Vec2 anchorMaxPoint = pMin + anchorMax * pSize;
  Vec2 reference = anchorMinPoint + (anchorMaxPoint - anchorMinPoint) * pivot;
  for (int i = 0; i < 2; ++i)
    if (std::abs(p.k[i]) > 1e-9f) anchoredPosition[i] = (target[i] - p.origin[i]) / p.k[i] - reference[i];
}

Vec2 UiRect::screenPosition() const {
  Frame f = FrameOf(*this);
  Vec2 pivotPoint = Vec2(f.rect.x, f.rect.y) + pivot * Vec2(f.rect.width, f.rect.height);
  return f.Map(pivotPoint) * ScaleFactorOf(*this);
}

// ---- widgets --------------------------------------------------------------------------------

void Text::Fields(FieldSet& f) {
  f("text", text);
  f("color", color);
  f("fontSize", fontSize);
  f("alignment", alignment);
  f("bold", bold);
  f("outline", outline);
}

void Image::Fields(FieldSet& f) {
  f("sprite", sprite);
  f("color", color);
  f("fillMethod", fillMethod);
  f("fillAmount", fillAmount);
  f("raycastTarget", raycastTarget);
}

void ButtonCall::Fields(FieldSet& f) {
  f("target", target);
  f("method", method);
  f("argument", argument);
}

void Button::Fields(FieldSet& f) {
  f("interactable", interactable);
  f("onClickCalls", onClickCalls);
}

void Button::Awake() {
  for (const ButtonCall& c : onClickCalls) {
    std::string why;
    if (auto call = ActionRegistry::Get().Bind(c.target, c.method, c.argument, &why))
      onClick.Connect(std::move(call));
    else
      Debug::LogError("button " + object().path() + ": " + why);
  }
}

bool Button::Validate(std::string& why) const {
  for (const ButtonCall& c : onClickCalls) {
    std::string reason;
    if (!ActionRegistry::Get().Bind(c.target, c.method, c.argument, &reason)) {
      why = "onClickCalls: " + reason;
      return false;
    }
  }
  return true;
}

void Button::Click() {
  if (!interactable || !isActiveAndEnabled()) return;
  // A real press leaves the button selected; so does a simulated one.
  engine().ui().SetSelected(&object());
  onClick.Emit();
}

// ---- FloatingJoystick -----------------------------------------------------------------------

void FloatingJoystick::Fields(FieldSet& f) {
  f("handleRange", handleRange);
  f("background", background);
  f("handle", handle);
}

float FloatingJoystick::magnitude() const { return glm::length(direction_); }

void FloatingJoystick::Update() {
  Input& input = engine().input();
  UiRect* rect = GetBehaviour<UiRect>();
  Canvas* canvas = rect ? rect->canvas() : nullptr;
  const float scale = canvas ? canvas->scaleFactor() : 1.0f;
  const Vec2 px = input.pointerPosition();
  const Vec2 point = px / scale;
  auto place = [](Object* o, const Vec2& screen) {
    if (!o) return;
    if (UiRect* r = o->GetBehaviour<UiRect>()) r->SetScreenPosition(screen);
  };

  // A press on a button belongs to the button, not to the stick beneath it.
  if (!dragging_ && input.GetPointerDown() && Usable(canvas) && rect->worldRect().Contains(point) &&
      !engine().ui().ButtonAt(px)) {
    dragging_ = true;
    origin_ = point;
    if (background) background->SetActive(true);
    place(background, px);
    place(handle, px);
  }

  if (dragging_ && (!input.GetPointer() || !Usable(canvas))) {
    dragging_ = false;
    direction_ = {0, 0};
    place(handle, origin_ * scale);
  }

  if (dragging_) {
    Vec2 d = handleRange > 0 ? (point - origin_) / handleRange : Vec2(0, 0);
    float len = glm::length(d);
    if (len > 1) d /= len;
    direction_ = d;
    place(handle, (origin_ + d * handleRange) * scale);
    return;
  }

  if (background && background->activeSelf()) background->SetActive(false);
  auto held = [&input](Key a, Key b) { return input.GetKey(a) || input.GetKey(b) ? 1.0f : 0.0f; };
  Vec2 keys(held(Key::Right, Key::D) - held(Key::Left, Key::A),
            held(Key::Up, Key::W) - held(Key::Down, Key::S));
  float len = glm::length(keys);
  direction_ = len > 1 ? keys / len : keys;
}

// ---- Gallery --------------------------------------------------------------------------------
// Entries are the active direct children carrying a rect, in child order. `scroll_` counts in
// entries: the entry at index i sits (i - scroll) spacings from the centre.

namespace {

template <class F>
int ForEachEntry(const Object& gallery, F&& f) {
  int index = 0;
  const auto& children = gallery.children();
  for (std::size_t c = 0; c < children.size(); ++c) {
    Object* child = children[c];
    if (!child->activeSelf()) continue;
    UiRect* r = child->GetBehaviour<UiRect>();
    if (!r) continue;
    f(*child, *r, index);
    ++index;
  }
  return index;
}

int EntryCount(const Object& gallery) {
  return ForEachEntry(gallery, [](Object&, UiRect&, int) {});
}

}  // namespace

void Gallery::Fields(FieldSet& f) {
  f("spacing", spacing);
  f("snapSpeed", snapSpeed);
}

int Gallery::currentIndex() const {
  int n = EntryCount(object());
  if (n == 0) return 0;
  return std::clamp(static_cast<int>(std::lround(scroll_)), 0, n - 1);
}

void Gallery::ScrollTo(int index, bool instant) {
  int n = EntryCount(object());
  target_ = static_cast<float>(std::clamp(index, 0, std::max(n - 1, 0)));
  dragging_ = false;
  if (instant) scroll_ = target_;
}

void Gallery::Update() {
  const int n = EntryCount(object());
  if (n == 0) return;
  const float last = static_cast<float>(n - 1);
  Input& input = engine().input();
  UiRect* rect = GetBehaviour<UiRect>();
  Canvas* canvas = rect ? rect->canvas() : nullptr;
  const float scale = canvas ? canvas->scaleFactor() : 1.0f;
  const Vec2 point = input.pointerPosition() / scale;

  if (!dragging_ && input.GetPointerDown() && Usable(canvas) && rect->worldRect().Contains(point)) {
    dragging_ = true;
    dragStartX_ = point.x;
    dragStartScroll_ = scroll_;
  }
  if (dragging_ && input.GetPointer() && spacing > 0) {
    // Dragging left brings the entries on the right to the centre.
    scroll_ = std::clamp(dragStartScroll_ - (point.x - dragStartX_) / spacing, 0.0f, last);
  } else {
    if (dragging_) {
      dragging_ = false;
      target_ = std::round(scroll_);
    }
    target_ = std::clamp(target_, 0.0f, last);
    // The interface keeps moving while the game is paused, so it runs on real time.
    float blend = std::min(1.0f, snapSpeed * time().unscaledDeltaTime);
    scroll_ += (target_ - scroll_) * blend;
    if (std::abs(target_ - scroll_) < 1e-4f) scroll_ = target_;
  }

  std::size_t entries = static_cast<std::size_t>(n);
  ForEachEntry(object(), [&entries](Object& entry, UiRect&, int) {
    entries = entries * 1099511628211u ^ reinterpret_cast<std::uintptr_t>(&entry);
  });
  const bool report = !reported_ || scroll_ != reportedScroll_ || entries != reportedEntries_;
  reported_ = true;
  reportedScroll_ = scroll_;
  reportedEntries_ = entries;

  ForEachEntry(object(), [this, report](Object& entry, UiRect& r, int index) {
    float offset = static_cast<float>(index) - scroll_;
    r.anchoredPosition.x = offset * spacing;
    if (!report) return;
    // 0 at the centre, 1 one spacing away and beyond; the eased value follows out-quad.
    float linear = std::min(std::abs(offset), 1.0f);
    float value = 1 - (1 - linear) * (1 - linear);
    const auto& behaviours = entry.behaviours();
    for (std::size_t b = 0; b < behaviours.size(); ++b)
      if (auto* e = dynamic_cast<GalleryEntry*>(behaviours[b].get()); e && e->isActiveAndEnabled())
        e->UpdateProgress(value, linear);
  });

  int index = currentIndex();
  if (index != lastIndex_) {
    bool first = lastIndex_ < 0;
    lastIndex_ = index;
    if (!first) onIndexChanged.Emit(index);
  }
}

// ---- Ui: the event system -------------------------------------------------------------------

void Ui::Register(Canvas* c) {
  if (std::find(canvases_.begin(), canvases_.end(), c) == canvases_.end()) canvases_.push_back(c);
}

void Ui::Unregister(Canvas* c) { std::erase(canvases_, c); }

Button* Ui::ButtonAt(const Vec2& px) const {
  Target best;
  int bestOrder = 0;
  // Canvases of equal order draw in registration order, so a later one is on top; within a
  // canvas the last in tree order is drawn last.
  for (Canvas* c : canvases_) {
    if (!Usable(c) || c->worldSpace() || (best.object && c->sortOrder < bestOrder)) continue;
    Target hit = TopTarget(*c, px / c->scaleFactor());
    if (hit.object) {
      best = hit;
      bestOrder = c->sortOrder;
    }
  }
  if (best.object) return best.button;
  // The screen covers the world: world canvases only get what no screen element took.
  Camera* camera = engine_.mainCamera();
  if (!camera) return nullptr;
  float nearest = std::numeric_limits<float>::infinity();
  for (Canvas* c : canvases_) {
    Vec2 point;
    float distance = 0;
    if (!Usable(c) || !c->worldSpace() || !c->RayPoint(*camera, px, point, distance) || distance >= nearest)
      continue;
    Target hit = TopTarget(*c, point);
    if (hit.object) {
      best = hit;
      nearest = distance;
    }
  }
  return best.button;
}

bool Ui::IsPointerOverUi() const {
  const Vec2 px = engine_.input().pointerPosition();
  Camera* camera = nullptr;
  bool cameraLooked = false;
  for (Canvas* c : canvases_) {
    if (!Usable(c)) continue;
    if (!c->worldSpace()) {
      if (Over(*c, px / c->scaleFactor())) return true;
      continue;
    }
    if (!cameraLooked) {
      camera = engine_.mainCamera();
      cameraLooked = true;
    }
    Vec2 point;
    float distance = 0;
    if (camera && c->RayPoint(*camera, px, point, distance) && Over(*c, point)) return true;
  }
  return false;
}

void Ui::ProcessInput() {
  Input& input = engine_.input();
  const Vec2 px = input.pointerPosition();
  if (input.GetPointerDown()) {
    if (pressed_) pressed_->pressed_ = false;
    pressed_ = ButtonAt(px);
    currentSelected_ = pressed_ ? &pressed_->object() : nullptr;
    if (pressed_) pressed_->pressed_ = true;
  }
  if (input.GetPointerUp() && pressed_) {
    Button* b = pressed_;
    pressed_ = nullptr;
    b->pressed_ = false;
    // Released off the button (or after it went inactive) is no click.
    if (ButtonAt(px) == b) b->onClick.Emit();
  }
}

void Ui::ForgetGone() {
  if (currentSelected_ && currentSelected_->gone_) currentSelected_ = nullptr;
  if (pressed_ && pressed_->object().gone_) pressed_ = nullptr;
  std::erase_if(canvases_, [](Canvas* c) { return c->object().gone_; });
}

}  // namespace stage
