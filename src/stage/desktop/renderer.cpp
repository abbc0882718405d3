// The frame: offscreen target, the world seen by the main camera (world-space canvases among
// it), the screen-space interface on top, then the copy to the window. Read-back and screenshots come from
// the offscreen target.
#include "stage/desktop/renderer.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "stage/desktop/png_file.h"
#include "stage/desktop/renderer_impl.h"
#include "stage/engine.h"
#include "stage/object.h"
#include "stage/render.h"
#include "stage/scene.h"

namespace stage {

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) { impl_->stats = &stats_; }

Renderer::~Renderer() { impl_->Destroy(); }

std::unique_ptr<Renderer> Renderer::Create(bool gles, std::string* error) {
  auto impl = std::make_unique<Impl>();
  impl->gles = gles;
  if (!impl->Init(error)) {
    impl->Destroy();
    return nullptr;
  }
  return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

void Renderer::Render(Engine& engine, int width, int height) {
  if (width <= 0 || height <= 0) return;
  stats_ = Stats();
  Impl& r = *impl_;
  r.EnsureTargets(width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, r.msFbo ? r.msFbo : r.fbo);
  glViewport(0, 0, width, height);

  Camera* camera = engine.mainCamera();
  Color bg = camera ? camera->background : Color(0.12f, 0.12f, 0.14f, 1);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClearColor(bg.r, bg.g, bg.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (camera) r.DrawWorld(engine, *camera, width, height);
  r.DrawInterface(engine, width, height);

  if (r.msFbo) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, r.msFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, r.fbo);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, r.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  r.haveFrame = true;
}

std::vector<std::uint8_t> Renderer::ReadPixels(int& width, int& height) {
  Impl& r = *impl_;
  width = height = 0;
  if (!r.haveFrame) return {};
  width = r.targetWidth;
  height = r.targetHeight;
  std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, r.fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // GL's rows run bottom-up; pictures run top-down.
  const std::size_t row = std::size_t(width) * 4;
  for (int y = 0; y < height / 2; ++y)
    std::swap_ranges(pixels.begin() + std::ptrdiff_t(y * row), pixels.begin() + std::ptrdiff_t((y + 1) * row),
                     pixels.begin() + std::ptrdiff_t((height - 1 - y) * row));
  for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  return pixels;
}

bool Renderer::SaveScreenshot(const std::string& path, std::string* error) {
  int w = 0, h = 0;
  std::vector<std::uint8_t> pixels = ReadPixels(w, h);
  return WritePng(path, w, h, pixels, error);
}

// ---- the world ----------------------------------------------------------------------------

namespace {

struct WorldLists {
  std::vector<MeshRenderer*> meshes;
  std::vector<SpriteRenderer*> sprites;
  std::vector<TextMesh*> texts;
  std::vector<ParticleSystem*> particles;
  Light* light = nullptr;
};

void Collect(Object& o, WorldLists& out) {
  if (!o.activeInHierarchy()) return;
  for (const auto& b : o.behaviours()) {
    if (!b->enabled()) continue;
    Behaviour* raw = b.get();
    if (auto* m = dynamic_cast<MeshRenderer*>(raw))
      out.meshes.push_back(m);
    else if (auto* s = dynamic_cast<SpriteRenderer*>(raw))
      out.sprites.push_back(s);
    else if (auto* t = dynamic_cast<TextMesh*>(raw))
      out.texts.push_back(t);
    else if (auto* p = dynamic_cast<ParticleSystem*>(raw))
      out.particles.push_back(p);
    else if (auto* l = dynamic_cast<Light*>(raw); l && !out.light)
      out.light = l;
  }
  for (Object* c : o.children()) Collect(*c, out);
}

// The engine's world is left-handed (+z ahead of a camera); GL's clip space expects a view
// that looks down −z unless the projection already takes +z ahead. Whichever convention the
// camera's projection uses, the product below sends points ahead of the camera to w > 0.
Mat4 GlProjection(const Camera& camera, float aspect) {
  Mat4 proj = camera.projectionMatrix(aspect);
  float ahead = 0.5f * (camera.nearClip + camera.farClip);
  if ((proj * Vec4(0, 0, ahead, 1)).w < 0) proj = proj * glm::scale(Mat4(1), Vec3(1, 1, -1));
  return proj;
}

int AlignIndex(TextMesh::Align a) {
  return a == TextMesh::Align::Left ? 0 : a == TextMesh::Align::Right ? 2 : 1;
}

}  // namespace

void Renderer::Impl::DrawWorld(Engine& engine, Camera& camera, int width, int height) {
  WorldLists lists;
  for (Object* root : engine.scene().roots()) Collect(*root, lists);

  const Mat4 viewProj = GlProjection(camera, float(width) / float(height)) * camera.viewMatrix();
  const Vec3 eye = camera.transform().position();

  Vec3 lightDir = glm::normalize(Vec3(-0.3f, -1.0f, 0.6f));
  Vec3 lightColor(1, 1, 1);
  float ambient = 0.45f;
  if (lists.light) {
    lightDir = glm::normalize(lists.light->transform().forward());
    lightColor =
        Vec3(lists.light->color.r, lists.light->color.g, lists.light->color.b) * lists.light->intensity;
    ambient = lists.light->ambient;
  }

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glUseProgram(litProgram);
  glUniformMatrix4fv(litViewProj, 1, GL_FALSE, &viewProj[0][0]);
  glUniform3f(litLightDir, lightDir.x, lightDir.y, lightDir.z);
  glUniform3f(litLightColor, lightColor.x, lightColor.y, lightColor.z);
  glUniform1f(litAmbient, ambient);

  auto drawMesh = [this](MeshRenderer& m) {
    const Mat4 model = m.transform().localToWorld();
    const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
    const Color& c = m.material.color;
    glUniformMatrix4fv(litModel, 1, GL_FALSE, &model[0][0]);
    glUniformMatrix3fv(litNormal, 1, GL_FALSE, &normal[0][0]);
    glUniform4f(litColor, c.r, c.g, c.b, c.a);
    glUniform1f(litEmission, std::clamp(m.material.emission, 0.0f, 1.0f));
    const GpuMesh& g = meshes[std::clamp(int(m.mesh), 0, 4)];
    glBindVertexArray(g.vao);
    glDrawElements(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr);
    if (stats) {
      ++stats->meshes;
      ++stats->drawCalls;
    }
  };

  std::vector<std::pair<float, MeshRenderer*>> transparent;
  for (MeshRenderer* m : lists.meshes) {
    if (m->material.color.a <= 0) continue;
    if (m->material.color.a < 1) {
      Vec3 d = m->transform().position() - eye;
      transparent.emplace_back(glm::dot(d, d), m);
      continue;
    }
    drawMesh(*m);
  }
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  if (!transparent.empty()) {
    std::sort(transparent.begin(), transparent.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    glDepthMask(GL_FALSE);
    for (auto& [dist, m] : transparent) drawMesh(*m);
  }
  glBindVertexArray(0);

  // Sprites, world text and particles: blended over the meshes, depth-tested, pulled a little
  // towards the camera so decals lying on a surface win over it.
  glDepthMask(GL_FALSE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1, -2);

  for (SpriteRenderer* s : lists.sprites) {
    if (s->color.a <= 0) continue;
    const Mat4 model = s->transform().localToWorld();
    const float hx = 0.5f * s->size.x, hz = 0.5f * s->size.y;
    Vec3 corners[4] = {Vec3(model * Vec4(-hx, 0, -hz, 1)), Vec3(model * Vec4(hx, 0, -hz, 1)),
                       Vec3(model * Vec4(hx, 0, hz, 1)), Vec3(model * Vec4(-hx, 0, hz, 1))};
    // Shapes are measured in hundredths of a unit so corner radii match the interface's look.
    Vec2 size = s->size * 100.0f;
    float shape[4] = {float(ShapeForSprite(s->sprite)), 0, 1, 0.3f * std::min(size.x, size.y)};
    AddQuad(corners, 0, 0, 1, 1, IsGreySprite(s->sprite) ? GreyedOut(s->color) : s->color, shape, size);
  }

  for (TextMesh* t : lists.texts) {
    if (t->text.empty() || t->color.a <= 0 || t->fontSize <= 0) continue;
    TextBlock block = font->Layout(t->text, t->bold, t->fontSize, 0);
    EmitText(block, AlignIndex(t->alignment), Vec2(0, 0), 0, t->color, 0.12f, false,
             t->transform().localToWorld());
  }

  const Vec3 camRight = camera.transform().right();
  const Vec3 camUp = camera.transform().up();
  for (ParticleSystem* p : lists.particles) {
    const Mat4 model = p->transform().localToWorld();
    for (const ParticleSystem::Particle& q : p->particles()) {
      float t = q.life > 0 ? std::clamp(q.age / q.life, 0.0f, 1.0f) : 1.0f;
      Color c = Color::Lerp(p->startColor, p->endColor, t);
      if (c.a <= 0) continue;
      Vec3 centre = p->worldSpace ? q.position : Vec3(model * Vec4(q.position, 1));
      Vec3 r = camRight * (0.5f * p->size), u = camUp * (0.5f * p->size);
      Vec3 corners[4] = {centre - r - u, centre + r - u, centre + r + u, centre - r + u};
      float shape[4] = {float(QuadKind::Circle), 0, 1, 0};
      AddQuad(corners, 0, 0, 1, 1, c, shape, Vec2(100, 100));
    }
  }
  // World canvases: after every opaque mesh, depth-tested against them, blended like decals.
  AddWorldCanvases(engine, eye);
  FlushQuads(viewProj);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDepthMask(GL_TRUE);
  glDisable(GL_DEPTH_TEST);
}

void Renderer::Impl::EmitText(const TextBlock& block, int align, const Vec2& centre, float boxWidth,
                              const Color& c, float outline, bool shadow, const Mat4& xf) {
  if (block.glyphs.empty()) return;
  const float blockHeight = float(block.lines.size() - 1) * block.lineHeight + block.ascent + block.descent;
  const float top = centre.y + 0.5f * blockHeight;
  auto emit = [&](const Vec2& offset, const Color& color, const float shape[4]) {
    for (std::size_t i = 0; i < block.lines.size(); ++i) {
      const TextBlock::Line& line = block.lines[i];
      const float baseline = top - block.ascent - float(i) * block.lineHeight + offset.y;
      float x = align == 0   ? centre.x - 0.5f * boxWidth
                : align == 2 ? centre.x + 0.5f * boxWidth - line.width
                             : centre.x - 0.5f * line.width;
      x += offset.x;
      for (int g = line.first; g < line.first + line.count; ++g) {
        const GlyphQuad& q = block.glyphs[std::size_t(g)];
        Vec3 corners[4] = {Vec3(xf * Vec4(x + q.x0, baseline + q.y0, 0, 1)),
                           Vec3(xf * Vec4(x + q.x1, baseline + q.y0, 0, 1)),
                           Vec3(xf * Vec4(x + q.x1, baseline + q.y1, 0, 1)),
                           Vec3(xf * Vec4(x + q.x0, baseline + q.y1, 0, 1))};
        AddQuad(corners, q.u0, q.v1, q.u1, q.v0, color, shape, Vec2(q.x1 - q.x0, q.y1 - q.y0));
      }
    }
  };
  if (shadow) {
    const float shape[4] = {float(QuadKind::SoftGlyph), 0, 0, 0.22f};
    emit(Vec2(0.03f, -0.06f) * block.lineHeight, Color(0, 0, 0, 0.35f * c.a), shape);
  }
  const float luminance = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
  const float shade = luminance > 0.45f ? 0.08f : 1.0f;
  const float shape[4] = {float(QuadKind::Glyph), std::clamp(outline, 0.0f, 0.45f), shade, 0.9f};
  emit(Vec2(0, 0), c, shape);
}

}  // namespace stage
