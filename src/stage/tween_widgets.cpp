// Colour, alpha, fill and anchor tweens of interface elements and renderers. Each targets the
// element's object, so destroying the object kills them.
#include "stage/engine.h"
#include "stage/render.h"
#include "stage/scene.h"
#include "stage/tween.h"
#include "stage/ui.h"

namespace stage {

namespace {

// Weighting both ends, rather than adding a scaled difference to `a`, makes u = 1 give exactly `b`
// for finite values. `u` is not clamped: Lerp(2, 4, 1.5) gives 5.
float Lerp(float a, float b, float u) { return a * (1 - u) + b * u; }

Color LerpColor(const Color& a, const Color& b, float u) {
  return {Lerp(a.r, b.r, u), Lerp(a.g, b.g, u), Lerp(a.b, b.b, u), Lerp(a.a, b.a, u)};
}

Tweens& TweensOf(Behaviour& b) { return b.object().scene().engine().tweens(); }

// Tweens the colour member `field` of `b` to `end`.
template <class B>
Tween ColorTween(B& b, Color B::*field, const Color& end, float duration) {
  // The lambdas keep this raw pointer, so the behaviour must outlive the tween; naming its object
  // as the target ties the two together.
  B* target = &b;
  // All four channels are written at each step, so alpha set by other code meanwhile is
  // overwritten.
  return TweensOf(b).Create(
      &b.object(), duration, [target, field](TweenState& s) { s.set(target->*field); },
      [target, field, end](TweenState& s, float u) { target->*field = LerpColor(s.get<Color>(), end, u); });
}

// Only the alpha moves; the colour channels stay free for other code to change meanwhile.
template <class B>
Tween AlphaTween(B& b, Color B::*field, float alpha, float duration) {
  B* target = &b;
  // The state holds raw bytes without a type, so the get<float> here must match the float that the
  // capture stores. Fading from 1 to 0.2 gives 0.6 at u = 0.5.
  return TweensOf(b).Create(
      &b.object(), duration, [target, field](TweenState& s) { s.set((target->*field).a); },
      [target, field, alpha](TweenState& s, float u) {
        (target->*field).a = Lerp(s.get<float>(), alpha, u);
      });
}

}  // namespace

Tween FadeTo(Text& t, float alpha, float duration) { return AlphaTween(t, &Text::color, alpha, duration); }

Tween ColorTo(Text& t, const Color& end, float duration) {
  return ColorTween(t, &Text::color, end, duration);
}

Tween FadeTo(Image& i, float alpha, float duration) { return AlphaTween(i, &Image::color, alpha, duration); }

Tween ColorTo(Image& i, const Color& end, float duration) {
  return ColorTween(i, &Image::color, end, duration);
}

Tween FillTo(Image& i, float end, float duration) {
  Image* image = &i;
  return TweensOf(i).Create(
      &i.object(), duration, [image](TweenState& s) { s.set(image->fillAmount); },
      [image, end](TweenState& s, float u) { image->fillAmount = Lerp(s.get<float>(), end, u); });
}

Tween AnchorTo(UiRect& r, const Vec2& end, float duration) {
  UiRect* rect = &r;
  // Both axes are written at each step, so on a gallery entry this competes with Gallery::Update,
  // which sets x itself.
  return TweensOf(r).Create(
      &r.object(), duration, [rect](TweenState& s) { s.set(rect->anchoredPosition); },
      [rect, end](TweenState& s, float u) { rect->anchoredPosition = s.get<Vec2>() * (1 - u) + end * u; });
}

Tween ColorTo(MeshRenderer& r, const Color& end, float duration) {
  MeshRenderer* renderer = &r;
  // The colour sits inside `material`, out of reach of the plain member pointer that ColorTween
  // takes, so the same steps are spelled out here.
  return TweensOf(r).Create(
      &r.object(), duration, [renderer](TweenState& s) { s.set(renderer->material.color); },
      [renderer, end](TweenState& s, float u) {
        renderer->material.color = LerpColor(s.get<Color>(), end, u);
      });
}

Tween FadeTo(TextMesh& t, float alpha, float duration) {
  return AlphaTween(t, &TextMesh::color, alpha, duration);
}

// `end` includes alpha: to change only the tint, pass the current alpha in end.a.
Tween ColorTo(SpriteRenderer& r, const Color& end, float duration) {
  return ColorTween(r, &SpriteRenderer::color, end, duration);
}

}  // namespace stage
