#include "services/BannerShift.h"

#include <vector>

#include "core/DVR.h"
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
  const float h = bannerHeight;

  // A canvas always covers the screen, so it cannot give up the strip itself: its children
  // are laid out as they would be inside a container that did. An anchor at height a of the
  // container moves down by h·a (banner on top) or up by h·(1 − a) (banner below), and a
  // child stretched over everything keeps reaching both edges.
  if (GetBehaviour<stage::Canvas>()) {
    for (stage::UiRect* child : ChildRects(object())) {
      if (StretchesOverParent(*child)) continue;
      const float lower = bottom ? h * (1 - child->anchorMin.y) : -h * child->anchorMin.y;
      const float upper = bottom ? h * (1 - child->anchorMax.y) : -h * child->anchorMax.y;
      const stage::Vec2 min = child->offsetMin(), max = child->offsetMax();
      child->SetOffsetMin({min.x, min.y + lower});
      child->SetOffsetMax({max.x, max.y + upper});
    }
    return;
  }

  auto* container = GetBehaviour<stage::UiRect>();
  if (!container) return;
  if (!bottom) {
    container->SetOffsetMax({0, -h});
    for (stage::UiRect* child : ChildRects(object()))
      if (StretchesOverParent(*child)) child->SetOffsetMax({0, h});
  } else {
    container->SetOffsetMin({0, h});
    for (stage::UiRect* child : ChildRects(object()))
      if (StretchesOverParent(*child)) child->SetOffsetMin({0, -h});
  }
}

}  // namespace kicks
