#include "services/BannerShift.h"

#include <vector>

#include "core/DVR.h"
#include "stage/engine.h"
#include "stage/fields.h"
#include "stage/ui.h"

namespace kicks {

namespace {

bool Near(const stage::Vec2& a, const stage::Vec2& b) {
  const stage::Vec2 d = a - b;
  return d.x * d.x + d.y * d.y < 1e-10f;
}

bool StretchesOverParent(const stage::UiRect& r) {
  return Near(r.anchorMin, {0, 0}) && Near(r.anchorMax, {1, 1});
}

std::vector<stage::UiRect*> ChildRects(const stage::Object& o) {
  std::vector<stage::UiRect*> out;
  for (stage::Object* c : o.children())
    if (auto* r = c->GetBehaviour<stage::UiRect>()) out.push_back(r);
  return out;
}

}  // namespace

void BannerShift::Fields(stage::FieldSet& f) { f("bannerHeight", bannerHeight); }

void BannerShift::Start() {
  DVR::EnsureLoaded();
  const bool bottom = DVR::BANNER_BOTTOM;
  // The strips kept free at the top and the bottom: the banner's, and the screen's own insets
  // (a notch, a home bar), in interface units.
  const stage::Canvas* canvas = GetBehaviour<stage::Canvas>();
  if (!canvas)
    if (const auto* r = GetBehaviour<stage::UiRect>()) canvas = r->canvas();
  const float k = canvas ? canvas->scaleFactor() : 1.0f;
  const float top = (bottom ? 0 : bannerHeight) + engine().safeInsetTop() / k;
  const float below = (bottom ? bannerHeight : 0) + engine().safeInsetBottom() / k;

  // A canvas always covers the screen, so it cannot give up the strips itself: its children
  // are laid out as they would be inside a container that did. An anchor at height a of the
  // container moves up by below·(1 − a) and down by top·a, and a child stretched over
  // everything keeps reaching both edges.
  if (GetBehaviour<stage::Canvas>()) {
    for (stage::UiRect* child : ChildRects(object())) {
      if (StretchesOverParent(*child)) continue;
      const float lower = below * (1 - child->anchorMin.y) - top * child->anchorMin.y;
      const float upper = below * (1 - child->anchorMax.y) - top * child->anchorMax.y;
      const stage::Vec2 min = child->offsetMin(), max = child->offsetMax();
      child->SetOffsetMin({min.x, min.y + lower});
      child->SetOffsetMax({max.x, max.y + upper});
    }
    return;
  }

  auto* container = GetBehaviour<stage::UiRect>();
  if (!container) return;
  container->SetOffsetMax({0, -top});
  container->SetOffsetMin({0, below});
  for (stage::UiRect* child : ChildRects(object())) {
    if (!StretchesOverParent(*child)) continue;
    child->SetOffsetMax({0, top});
    child->SetOffsetMin({0, -below});
  }
}

}  // namespace kicks
