/*
 * Ties a browser canvas to the engine: it opens a WebGL 2 context, turns page events into engine
 * input and keeps the drawing size in step with the page. Open registers static callbacks with the
 * object's address as userData, and the destructor removes them before the address goes stale.
 * Mouse and touch share one pointer, arbitrated by mouseHeld_ and primaryTouch_, whose positions
 * pass through ToPixels on their way to the engine. RefreshSize compares the page's size and
 * insets with the stored ones and reports only differences, so Attach hands a new engine the
 * stored values itself.
 */
#include "stage/web/canvas.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "stage/engine.h"
#include "stage/input.h"

namespace stage {

namespace {

// Matches `code`, which names the physical key and not the letter it types, so WASD keeps its
// place on other keyboard layouts. Leaves `key` unset when it returns false.
bool MapKey(const char* code, Key& key) {
  static const struct {
    const char* code;
    Key key;
  } kKeys[] = {{"ArrowLeft", Key::Left}, {"ArrowRight", Key::Right}, {"ArrowUp", Key::Up},
               {"ArrowDown", Key::Down}, {"KeyW", Key::W},           {"KeyA", Key::A},
               {"KeyS", Key::S},         {"KeyD", Key::D},           {"Space", Key::Space},
               {"Escape", Key::Escape},  {"Enter", Key::Enter},      {"NumpadEnter", Key::Enter}};
  for (const auto& k : kKeys)
    if (std::strcmp(code, k.code) == 0) {
      key = k.key;
      return true;
    }
  return false;
}

// The page's safe-area insets inside the canvas, in CSS pixels (left, top, right, bottom), as
// web/page.js keeps them in Module.kicksInsets; zeros where the page gives none.
EM_JS(void, kicks_canvas_insets, (float* out), {
  var v = Module.kicksInsets || [ 0, 0, 0, 0 ];
  for (var i = 0; i < 4; ++i) HEAPF32[(out >> 2) + i] = +v[i] || 0;
});

}  // namespace

// The html5 callbacks are plain functions; each finds its canvas through userData.
struct WebCanvas::Callbacks {
  static EM_BOOL Mouse(int type, const EmscriptenMouseEvent* e, void* data) {
    auto* c = static_cast<WebCanvas*>(data);
    // Only the primary button acts as the pointer. Moves are exempt because their `button` field
    // says nothing about which buttons are held.
    if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
    const float x = float(e->targetX), y = float(e->targetY);
    switch (type) {
      case EMSCRIPTEN_EVENT_MOUSEDOWN:
        c->Gesture();
        // A finger already owns the pointer. mouseHeld_ stays false, so the matching release is
        // ignored too.
        if (c->primaryTouch_ >= 0) break;
        c->mouseHeld_ = true;
        c->PointerDown(x, y);
        break;
      case EMSCRIPTEN_EVENT_MOUSEMOVE:
        // Moves pass with no button held as well, so the engine can follow a hovering mouse.
        if (c->primaryTouch_ < 0) c->PointerMove(x, y);
        break;
      case EMSCRIPTEN_EVENT_MOUSEUP:
        // Releases are heard on the whole window; this drops those whose press did not start on
        // the canvas, or was already ended by ReleaseHeld.
        if (!c->mouseHeld_) break;
        c->mouseHeld_ = false;
        c->PointerUp(x, y);
        break;
      default:
        break;
    }
    return EM_TRUE;
  }

  // Handled touches are not passed on, so the page neither scrolls nor zooms on a drag and no
  // mouse events are synthesised from them (the pointer never sees one touch twice).
  static EM_BOOL Touch(int type, const EmscriptenTouchEvent* e, void* data) {
    auto* c = static_cast<WebCanvas*>(data);
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) c->Gesture();
    for (int i = 0; i < e->numTouches; ++i) {
      const EmscriptenTouchPoint& t = e->touches[i];
      // The list holds the other fingers on the screen too; only those that changed belong to this
      // event.
      if (!t.isChanged) continue;
      const float x = float(t.targetX), y = float(t.targetY);
      switch (type) {
        case EMSCRIPTEN_EVENT_TOUCHSTART:
          // The first finger takes the pointer and later ones are ignored. If finger 0 lifts while
          // finger 1 stays down, finger 1 does not take over; the next touchstart does.
          if (c->primaryTouch_ < 0 && !c->mouseHeld_) {
            c->primaryTouch_ = t.identifier;
            c->PointerDown(x, y);
          }
          break;
        case EMSCRIPTEN_EVENT_TOUCHMOVE:
          if (t.identifier == c->primaryTouch_) c->PointerMove(x, y);
          break;
        default:  // end, cancel
          if (t.identifier == c->primaryTouch_) {
            c->primaryTouch_ = -1;
            c->PointerUp(x, y);
          }
          break;
      }
    }
    return EM_TRUE;
  }

  static EM_BOOL Keys(int type, const EmscriptenKeyboardEvent* e, void* data) {
    auto* c = static_cast<WebCanvas*>(data);
    c->Gesture();
    Key key;
    // Unmapped keys go back to the browser, so its own shortcuts keep working.
    if (!MapKey(e->code, key)) return EM_FALSE;
    // Auto-repeat is consumed without effect: the key is already down, and a held Escape must set
    // escape_ only once.
    if (e->repeat) return EM_TRUE;
    const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    if (c->engine_) c->engine_->input().SetKey(key, down);
    if (down && key == Key::Escape) c->escape_ = true;
    return EM_TRUE;
  }

  static EM_BOOL Visibility(int, const EmscriptenVisibilityChangeEvent* e, void* data) {
    auto* c = static_cast<WebCanvas*>(data);
    const bool hidden = e->hidden != 0;
    // Acts on a change of state only, so onHidden_ runs once for each time the page goes hidden.
    if (hidden == c->paused_) return EM_FALSE;
    c->paused_ = hidden;
    if (hidden) {
      c->ReleaseHeld();
      if (c->onHidden_) c->onHidden_();
    }
    return EM_FALSE;
  }
};

std::unique_ptr<WebCanvas> WebCanvas::Open(const std::string& selector, std::string* error) {
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.majorVersion = 2;
  attrs.minorVersion = 0;
  attrs.alpha = EM_FALSE;
  attrs.depth = EM_TRUE;
  attrs.stencil = EM_FALSE;
  attrs.antialias = EM_FALSE;  // the renderer draws into its own multisampled target
  attrs.premultipliedAlpha = EM_FALSE;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(selector.c_str(), &attrs);
  // Emscripten reports failure as zero or a negative result code.
  if (context <= 0) {
    if (error) *error = "this browser offers no WebGL 2";
    return nullptr;
  }
  if (emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
    emscripten_webgl_destroy_context(context);
    if (error) *error = "cannot make the WebGL 2 context current";
    return nullptr;
  }
  // The callbacks keep this raw address, so the object must stay where it is on the heap until its
  // destructor runs.
  std::unique_ptr<WebCanvas> c(new WebCanvas());
  c->selector_ = selector;
  c->context_ = long(context);
  const char* s = c->selector_.c_str();
  void* self = c.get();
  emscripten_set_mousedown_callback(s, self, EM_TRUE, Callbacks::Mouse);
  // Moves and releases are followed outside the canvas too, so a drag that leaves it ends.
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, Callbacks::Mouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, Callbacks::Mouse);
  emscripten_set_touchstart_callback(s, self, EM_TRUE, Callbacks::Touch);
  emscripten_set_touchmove_callback(s, self, EM_TRUE, Callbacks::Touch);
  emscripten_set_touchend_callback(s, self, EM_TRUE, Callbacks::Touch);
  emscripten_set_touchcancel_callback(s, self, EM_TRUE, Callbacks::Touch);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, Callbacks::Keys);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, Callbacks::Keys);
  emscripten_set_visibilitychange_callback(self, EM_TRUE, Callbacks::Visibility);
  EmscriptenVisibilityChangeEvent v;
  // A page opened in a background tab starts paused, without a call to onHidden_.
  if (emscripten_get_visibility_status(&v) == EMSCRIPTEN_RESULT_SUCCESS) c->paused_ = v.hidden != 0;
  c->RefreshSize();
  return c;
}

WebCanvas::~WebCanvas() {
  const char* s = selector_.c_str();
  emscripten_set_mousedown_callback(s, nullptr, EM_TRUE, nullptr);
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchstart_callback(s, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchmove_callback(s, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchend_callback(s, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchcancel_callback(s, nullptr, EM_TRUE, nullptr);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, nullptr);
  emscripten_webgl_destroy_context(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE(context_));
}

void WebCanvas::Attach(Engine* engine) {
  engine_ = engine;
  if (!engine_) return;
  engine_->SetScreenSize(width_, height_);
  PassInsets();
}

void WebCanvas::RefreshSize() {
  double w = 0, h = 0;
  // An element without layout measures zero; the last good size is kept.
  if (emscripten_get_element_css_size(selector_.c_str(), &w, &h) != EMSCRIPTEN_RESULT_SUCCESS || w <= 0 ||
      h <= 0)
    return;
  scale_.SetDeviceRatio(float(emscripten_get_device_pixel_ratio()));
  const double ratio = scale_.scale();
  // A CSS size of 390 by 844 at scale 2 gives 780 by 1688 pixels. The floor of 1 covers tiny sizes
  // that would round to zero.
  const int pw = std::max(1, int(std::lround(w * ratio)));
  const int ph = std::max(1, int(std::lround(h * ratio)));
  float insets[4];
  kicks_canvas_insets(insets);
  const bool sized = pw != width_ || ph != height_;
  const bool inset = !std::equal(insets, insets + 4, insetsCss_);
  // Stored even when the pixel size comes out the same, because ToPixels divides by the exact CSS
  // size.
  cssWidth_ = w;
  cssHeight_ = h;
  if (!sized && !inset) return;
  std::copy(insets, insets + 4, insetsCss_);
  if (sized) {
    width_ = pw;
    height_ = ph;
    // Setting the element's size clears its drawing buffer, so it is done only on a real change.
    emscripten_set_canvas_element_size(selector_.c_str(), width_, height_);
  }
  if (engine_) {
    // Insets follow on a size change as well, since their pixel values depend on height_ even when
    // the CSS values stand still.
    if (sized) engine_->SetScreenSize(width_, height_);
    PassInsets();
  }
}

// The engine takes the top and the bottom insets (a portrait game's notch and home bar), in
// its pixels.
void WebCanvas::PassInsets() {
  // Rounded up so the reserved strip never falls short of the page's: a top inset of 47 at scale
  // 1.5 is 70.5, passed as 71. Callers check engine_ first.
  const double sy = cssHeight_ > 0 ? double(height_) / cssHeight_ : 1.0;
  engine_->SetSafeInsets(float(std::ceil(double(insetsCss_[1]) * sy)),
                         float(std::ceil(double(insetsCss_[3]) * sy)));
}

// CSS pixels from the canvas's top-left to device pixels from its bottom-left, as the engine
// counts them.
void WebCanvas::PointerDown(float x, float y) {
  if (engine_) engine_->input().PointerDown(ToPixels(x, y));
}
void WebCanvas::PointerMove(float x, float y) {
  if (engine_) engine_->input().PointerMove(ToPixels(x, y));
}
void WebCanvas::PointerUp(float x, float y) {
  if (engine_) engine_->input().PointerUp(ToPixels(x, y));
}

// Flips y. On a canvas 844 CSS pixels high drawn at 1688, the point (50, 100) becomes (100, 1488).
// Before any size is known the scale is 1.
Vec2 WebCanvas::ToPixels(float x, float y) const {
  const float sx = cssWidth_ > 0 ? float(double(width_) / cssWidth_) : 1.0f;
  const float sy = cssHeight_ > 0 ? float(double(height_) / cssHeight_) : 1.0f;
  return Vec2(x * sx, float(height_) - y * sy);
}

void WebCanvas::ReleaseHeld() {
  // The page can go hidden while a finger or a key is down; the release would never arrive.
  if (engine_) {
    if (mouseHeld_ || primaryTouch_ >= 0) engine_->input().PointerUp();
    for (int k = 0; k < int(Key::Count); ++k) engine_->input().SetKey(Key(k), false);
  }
  // With both cleared, a late mouse release or touch end for the same press finds no owner and is
  // not delivered twice.
  mouseHeld_ = false;
  primaryTouch_ = -1;
}

void WebCanvas::Gesture() {
  if (gestured_) return;
  // Marked before the call and even with no handler set, so a handler installed after the first
  // gesture is not called.
  gestured_ = true;
  if (onFirstGesture_) onFirstGesture_();
}

void WebCanvas::SetOnHidden(std::function<void()> f) { onHidden_ = std::move(f); }
void WebCanvas::SetOnFirstGesture(std::function<void()> f) { onFirstGesture_ = std::move(f); }

}  // namespace stage
