// The interface pass: every active screen-space canvas over the world, lowest sort order first,
// each tree in child order so later siblings draw over earlier ones. A rect's rotation about z
// turns it and its children about its pivot (the spin wheel's needle, rotating icons).
// World-space canvases go through the same tree walk from the world pass, in canvas units
// mapped by their object's transform.
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "stage/desktop/renderer_impl.h"
#include "stage/engine.h"
#include "stage/object.h"
#include "stage/ui.h"

namespace stage {

namespace {

int AlignIndex(Text::Align a) { return a == Text::Align::Left ? 0 : a == Text::Align::Right ? 2 : 1; }

// The scale worldRect applies to an object's rect: its own and its ancestors' scales up to the
// canvas, counting only objects that carry a rect, as the layout does. Mirroring is ignored, as
// it is for images.
Vec2 RectScale(const Object& obj) {
  Vec2 k(1, 1);
  for (const Object* o = &obj; o && !o->GetBehaviour<Canvas>(); o = o->parent())
    if (o->GetBehaviour<UiRect>()) k *= glm::abs(Vec2(o->transform().localScale()));
  return k;
}

}  // namespace

void Renderer::Impl::DrawInterface(Engine& engine, int width, int height) {
  std::vector<Canvas*>& canvases = screenCanvases;
  canvases.clear();
  for (Canvas* c : engine.ui().canvases())
    if (c && c->isActiveAndEnabled() && !c->worldSpace()) canvases.push_back(c);
  if (canvases.empty()) return;
  InsertionSort(canvases, [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });

  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // The canvas scales to the engine's screen; a target of another size is scaled to match.
  const float screenScale = engine.screenWidth() > 0 ? float(width) / float(engine.screenWidth()) : 1.0f;
  for (Canvas* c : canvases) DrawCanvasTree(c->object(), c->scaleFactor() * screenScale, Mat4(1));
  FlushQuads(glm::ortho(0.0f, float(width), 0.0f, float(height), -1.0f, 1.0f));
  glDepthMask(GL_TRUE);
}

void Renderer::Impl::AddWorldCanvases(Engine& engine, const Vec3& eye) {
  worldCanvases.clear();
  for (Canvas* c : engine.ui().canvases())
    if (c && c->isActiveAndEnabled() && c->worldSpace()) {
      const Vec3 d = c->transform().position() - eye;
      worldCanvases.emplace_back(glm::dot(d, d), c);
    }
  // Blended panels draw farthest first, so a nearer one shows over a farther one.
  InsertionSort(worldCanvases, [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [distance, c] : worldCanvases)
    DrawCanvasTree(c->object(), 1, c->transform().localToWorld());
}

void Renderer::Impl::DrawCanvasTree(Object& obj, float pixelsPerUnit, const Mat4& xf) {
  if (!obj.activeInHierarchy()) return;
  Mat4 local = xf;
  if (auto* rect = obj.GetBehaviour<UiRect>()) {
    const Rect r = rect->worldRect();
    const float x = r.x * pixelsPerUnit, y = r.y * pixelsPerUnit;
    const float w = r.width * pixelsPerUnit, h = r.height * pixelsPerUnit;
    // A world canvas's own rotation is already in the transform it is drawn with.
    const Canvas* own = obj.GetBehaviour<Canvas>();
    const Vec3 axis =
        own && own->worldSpace() ? Vec3(1, 0, 0) : obj.transform().localRotation() * Vec3(1, 0, 0);
    const float angle = std::atan2(axis.y, axis.x);
    if (std::abs(angle) > 1e-5f) {
      const Vec3 pivot(x + rect->pivot.x * w, y + rect->pivot.y * h, 0);
      local = xf * glm::translate(Mat4(1), pivot) * glm::rotate(Mat4(1), angle, Vec3(0, 0, 1)) *
              glm::translate(Mat4(1), -pivot);
    }
    auto corner = [&local](float cx, float cy) { return Vec3(local * Vec4(cx, cy, 0, 1)); };

    auto* image = obj.GetBehaviour<Image>();
    if (image && image->isActiveAndEnabled() && image->color.a > 0 && w > 0 && h > 0) {
      const bool filled = image->fillMethod != Image::FillMethod::None;
      const float amount = std::clamp(image->fillAmount, 0.0f, 1.0f);
      if (!filled || amount > 0) {
        const QuadKind kind = ShapeForSprite(image->sprite);
        // Every shading step of the quad shader is the same for each channel, so greying the
        // colour greys the whole shape, rim and shine included, in either shader dialect.
        const Color color = IsGreySprite(image->sprite) ? GreyedOut(image->color) : image->color;
        const float radius = std::min(std::min(w, h) * 0.3f, 40.0f * pixelsPerUnit);
        const float shape[4] = {float(kind), float(int(image->fillMethod)), filled ? amount : 1.0f, radius};
        const Vec3 corners[4] = {corner(x, y), corner(x + w, y), corner(x + w, y + h), corner(x, y + h)};
        AddQuad(corners, 0, 0, 1, 1, color, shape, Vec2(w, h));
        if (kind == QuadKind::Coin && std::min(w, h) >= 12 && !filled) {
          const Color& c = color;
          const TextBlock& mark = LayoutText(image, "$", true, std::min(w, h) * 0.62f, 0);
          EmitText(mark, 1, Vec2(x + 0.5f * w, y + 0.5f * h), w,
                   Color(c.r * 0.55f, c.g * 0.5f, c.b * 0.4f, c.a), 0, false, local);
        }
      }
    }

    auto* text = obj.GetBehaviour<Text>();
    if (text && text->isActiveAndEnabled() && !text->text.empty() && text->color.a > 0 &&
        text->fontSize > 0) {
      // Text is laid out in the unscaled rect (a pulsing button does not re-wrap its caption)
      // and then scaled about the rect's centre like the rect itself, so a folded panel shows
      // none of its text.
      const Vec2 k = RectScale(obj);
      if (k.x > 0 && k.y > 0) {
        const Vec3 centre(x + 0.5f * w, y + 0.5f * h, 0);
        const Mat4 scaled = local * glm::translate(Mat4(1), centre) * glm::scale(Mat4(1), Vec3(k, 1)) *
                            glm::translate(Mat4(1), -centre);
        const float boxWidth = w / k.x;
        const TextBlock& block =
            LayoutText(text, text->text, text->bold, text->fontSize * pixelsPerUnit, boxWidth);
        EmitText(block, AlignIndex(text->alignment), Vec2(centre), boxWidth, text->color,
                 text->outline ? 0.22f : 0.0f, text->outline, scaled);
      }
    }
  }
  for (Object* child : obj.children()) {
    // A nested canvas draws in its own turn.
    if (child->GetBehaviour<Canvas>()) continue;
    DrawCanvasTree(*child, pixelsPerUnit, local);
  }
}

}  // namespace stage
