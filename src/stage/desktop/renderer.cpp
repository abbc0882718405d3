// The frame: offscreen target, the world seen by the main camera (world-space canvases among
// it; what lies outside its view left out), the screen-space interface on top, then the copy
// to the window. Read-back and screenshots come from the offscreen target.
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

std::unique_ptr<Renderer> Renderer::Create(bool gles, std::string* error, const RendererOptions& options) {
  auto impl = std::make_unique<Impl>();
  impl->gles = gles;
  if (!impl->Init(options.samples, error)) {
    impl->Destroy();
    return nullptr;
  }
  impl->direct = !options.offscreen && impl->samples == 0;
  return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

int Renderer::samples() const { return impl_->samples; }

const std::string& Renderer::glRenderer() const { return impl_->glRenderer; }

void Renderer::Render(Engine& engine, int width, int height, const Placement& placement) {
  if (width <= 0 || height <= 0) return;
  stats_ = Stats();
  Impl& r = *impl_;
  ++r.frame;
  const int x = placement.x, y = placement.y;
  const bool bars = x != 0 || y != 0 || placement.surfaceWidth > width || placement.surfaceHeight > height;
  Camera* camera = engine.mainCamera();
  Color bg = camera ? camera->background : Color(0.12f, 0.12f, 0.14f, 1);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  if (r.direct) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (bars) {
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      glEnable(GL_SCISSOR_TEST);
      glScissor(x, y, width, height);
    }
    glViewport(x, y, width, height);
    r.directX = x;
    r.directY = y;
    r.directWidth = width;
    r.directHeight = height;
  } else {
    r.EnsureTargets(width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, r.msFbo ? r.msFbo : r.fbo);
    glViewport(0, 0, width, height);
  }
  glClearColor(bg.r, bg.g, bg.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  if (camera) r.DrawWorld(engine, *camera, width, height);
  r.DrawInterface(engine, width, height);
  r.haveFrame = true;
  r.DropUnusedText();
  if (r.direct) return;

  if (r.msFbo) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, r.msFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, r.fbo);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, r.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  if (bars) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glBlitFramebuffer(0, 0, width, height, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::vector<std::uint8_t> Renderer::ReadPixels(int& width, int& height) {
  Impl& r = *impl_;
  width = height = 0;
  if (!r.haveFrame) return {};
  width = r.direct ? r.directWidth : r.targetWidth;
  height = r.direct ? r.directHeight : r.targetHeight;
  std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, r.direct ? 0 : r.fbo);
  if (r.direct) glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(r.direct ? r.directX : 0, r.direct ? r.directY : 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
               pixels.data());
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

// ---- culling and text layouts ------------------------------------------------------------

Frustum::Frustum(const Mat4& m) {
  // Rows of the clip matrix: a point is inside when -w <= x, y, z <= w.
  auto row = [&m](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  const Vec4 w = row(3);
  for (int i = 0; i < 3; ++i) {
    planes[2 * std::size_t(i)] = w + row(i);
    planes[2 * std::size_t(i) + 1] = w - row(i);
  }
}

bool Frustum::Overlaps(const Mat4& model, const Vec3& centre, const Vec3& halfSize) const {
  // The world box around the carried one: its centre moved, its extents the absolute axes.
  const Vec3 c(model * Vec4(centre, 1));
  const glm::mat3 axes(model);
  const Vec3 e =
      glm::abs(axes[0]) * halfSize.x + glm::abs(axes[1]) * halfSize.y + glm::abs(axes[2]) * halfSize.z;
  for (const Vec4& p : planes) {
    const Vec3 n(p);
    if (glm::dot(n, c) + p.w + glm::dot(glm::abs(n), e) < 0) return false;
  }
  return true;
}

const TextBlock& Renderer::Impl::LayoutText(const void* owner, std::string_view text, bool bold, float size,
                                            float wrapWidth) {
  CachedText& entry = textCache[owner];
  if (entry.lastFrame == 0 || entry.text != text || entry.bold != bold || entry.size != size ||
      entry.wrapWidth != wrapWidth) {
    entry.text.assign(text);
    entry.bold = bold;
    entry.size = size;
    entry.wrapWidth = wrapWidth;
    font->Layout(text, bold, size, wrapWidth, entry.block);
  }
  entry.lastFrame = frame;
  return entry.block;
}

void Renderer::Impl::DropUnusedText() {
  std::erase_if(textCache, [this](const auto& entry) { return entry.second.lastFrame != frame; });
}

// ---- the world ----------------------------------------------------------------------------

void Renderer::Impl::CollectWorld(Object& o) {
  if (!o.activeInHierarchy()) return;
  for (const auto& b : o.behaviours()) {
    if (!b->enabled()) continue;
    Behaviour* raw = b.get();
    if (auto* m = dynamic_cast<MeshRenderer*>(raw))
      meshList.push_back(m);
    else if (auto* s = dynamic_cast<SpriteRenderer*>(raw))
      spriteList.push_back(s);
    else if (auto* t = dynamic_cast<TextMesh*>(raw))
      textList.push_back(t);
    else if (auto* p = dynamic_cast<ParticleSystem*>(raw))
      particleList.push_back(p);
    else if (auto* l = dynamic_cast<Light*>(raw); l && !light)
      light = l;
  }
  for (Object* c : o.children()) CollectWorld(*c);
}

namespace {

// Grows by at least half again, so a scene that gains an object now and then does not
// reallocate the lists each time.
template <typename T>
void ReserveFor(std::vector<T>& v, std::size_t n) {
  if (v.capacity() < n) v.reserve(std::max(n, v.capacity() + v.capacity() / 2));
}

MeshInstance MakeInstance(const MeshRenderer& m, const Mat4& model) {
  MeshInstance out;
  const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
  std::copy_n(&model[0][0], 16, out.model);
  std::copy_n(&normal[0][0], 9, out.normal);
  const Color& c = m.material.color;
  out.color[0] = c.r;
  out.color[1] = c.g;
  out.color[2] = c.b;
  out.color[3] = c.a;
  out.emission = std::clamp(m.material.emission, 0.0f, 1.0f);
  out.bothFaces = 0;
  return out;
}

// Bounds of the primitives about their origin, indexed as Primitive (see the header's sizes).
constexpr float kMeshHalfSize[5][3] = {
    {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, 1, 0.5f}, {5, 0, 5}, {0.5f, 0.5f, 0}};

// The engine's world is left-handed (+z ahead of a camera); GL's clip space expects a view
// that looks down −z unless the projection already takes +z ahead. Whichever convention the
// camera's projection uses, the product below sends points ahead of the camera to w > 0.
Mat4 GlProjection(const Camera& camera, float aspect) {
  Mat4 proj = camera.projectionMatrix(aspect);
  float ahead = 0.5f * (camera.nearClip + camera.farClip);
  if ((proj * Vec4(0, 0, ahead, 1)).w < 0) proj = proj * glm::scale(Mat4(1), Vec3(1, 1, -1));
  return proj;
}

// Opaque instances are drawn in groups: each mesh as it is, then each under a mirrored transform.
constexpr int kOpaqueGroups = 2 * kMeshCount;

bool IsClosed(int mesh) { return mesh != kPlaneMesh && mesh != kQuadMesh; }

int OpaqueGroup(int mesh, const Mat4& model) {
  if (!IsClosed(mesh) || glm::determinant(glm::mat3(model)) >= 0) return mesh;
  return kMeshCount + mesh;
}

// The view's projection turns the winding over (the world is left-handed), so the faces that
// point away from the camera are GL's front faces.
InstanceRun GroupRun(int group, int first, int count) {
  if (group >= kMeshCount) return {group - kMeshCount, first, count, GL_BACK};
  return {group, first, count, IsClosed(group) ? GLenum(GL_FRONT) : GLenum(0)};
}

// How many pixels the round outline of a sphere or cylinder `model` carries spans across its
// radius, at its part nearest the camera (0 when it reaches the camera's plane): `clipW` is
// the row of the view's clip matrix giving w, `pixelsPerUnit` the pixels a unit spans at w = 1.
float PixelRadius(int primitive, const Mat4& model, const Vec4& clipW, float pixelsPerUnit) {
  const glm::mat3 axes(model);
  const Vec3 toW(clipW);
  const float* half = kMeshHalfSize[primitive];
  const float centreW = glm::dot(toW, Vec3(model[3])) + clipW.w;
  const float nearW = centreW - std::abs(glm::dot(toW, axes[0])) * half[0] -
                      std::abs(glm::dot(toW, axes[1])) * half[1] - std::abs(glm::dot(toW, axes[2])) * half[2];
  if (nearW <= 1e-3f) return 0;
  float radius = 0.5f * std::max(glm::length(axes[0]), glm::length(axes[2]));
  if (primitive == kSphereMesh) radius = std::max(radius, 0.5f * glm::length(axes[1]));
  return radius * pixelsPerUnit / nearW;
}

int AlignIndex(TextMesh::Align a) {
  return a == TextMesh::Align::Left ? 0 : a == TextMesh::Align::Right ? 2 : 1;
}

}  // namespace

void Renderer::Impl::DrawWorld(Engine& engine, Camera& camera, int width, int height) {
  // Room for every object of the scene, so objects that come into play mid-run do not grow
  // the lists of a frame.
  const std::size_t room = engine.scene().objectCount();
  meshList.clear();
  opaqueList.clear();
  transparent.clear();
  spriteList.clear();
  textList.clear();
  particleList.clear();
  ReserveFor(meshList, room);
  ReserveFor(opaqueList, room);
  ReserveFor(transparent, room);
  ReserveFor(instances, room);
  ReserveFor(instanceRuns, room + kOpaqueGroups);
  ReserveFor(spriteList, room);
  ReserveFor(textList, room);
  ReserveFor(particleList, room);
  light = nullptr;
  for (Object* root : engine.scene().roots()) CollectWorld(*root);

  const Mat4 projection = GlProjection(camera, float(width) / float(height));
  const Mat4 viewProj = projection * camera.viewMatrix();
  const Vec4 clipW(viewProj[0][3], viewProj[1][3], viewProj[2][3], viewProj[3][3]);
  const float pixelsPerUnit = std::abs(projection[1][1]) * 0.5f * float(height);
  auto detail = [&](int primitive, const Mat4& model) {
    if (primitive != kSphereMesh && primitive != kCylinderMesh) return primitive;
    return DetailMesh(primitive, PixelRadius(primitive, model, clipW, pixelsPerUnit));
  };
  const Frustum frustum(viewProj);
  const Vec3 eye = camera.transform().position();

  Vec3 lightDir = glm::normalize(Vec3(-0.3f, -1.0f, 0.6f));
  Vec3 lightColor(1, 1, 1);
  float ambient = 0.45f;
  if (light) {
    lightDir = glm::normalize(light->transform().forward());
    lightColor = Vec3(light->color.r, light->color.g, light->color.b) * light->intensity;
    ambient = light->ambient;
  }

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  for (const LitProgram& l : litPrograms) {
    glUseProgram(l.program);
    glUniformMatrix4fv(l.viewProj, 1, GL_FALSE, &viewProj[0][0]);
    glUniform3f(l.lightDir, lightDir.x, lightDir.y, lightDir.z);
    glUniform3f(l.lightColor, lightColor.x, lightColor.y, lightColor.z);
    glUniform1f(l.ambient, ambient);
  }

  // Opaque meshes go one instanced draw per group, in scene order within each; blended ones
  // follow farthest first, a draw per run of the same primitive. An opaque closed primitive
  // (box, sphere, cylinder) has its far faces left out: a software renderer would otherwise
  // fill every hidden face of the track's long boxes only for the depth test to throw it
  // away (a quarter of the frame under llvmpipe; BM_RenderLevelFrame). A mirrored transform
  // turns its faces' winding, so those go in a group of their own with the other face culled.
  int perGroup[kOpaqueGroups] = {};
  for (MeshRenderer* m : meshList) {
    if (m->material.color.a <= 0) continue;
    const int mesh = std::clamp(int(m->mesh), 0, 4);
    const Mat4 model = m->transform().localToWorld();
    const float* half = kMeshHalfSize[mesh];
    if (!frustum.Overlaps(model, Vec3(0), Vec3(half[0], half[1], half[2]))) {
      if (stats) ++stats->culled;
      continue;
    }
    if (m->material.color.a < 1) {
      Vec3 d = Vec3(model[3]) - eye;
      transparent.emplace_back(glm::dot(d, d), m);
      continue;
    }
    const int group = OpaqueGroup(detail(mesh, model), model);
    opaqueList.emplace_back(group, m);
    ++perGroup[group];
  }
  InsertionSort(transparent, [](const auto& a, const auto& b) { return a.first > b.first; });

  // Opaque instances grouped (a counting sort, so scene order holds within each group).
  instances.resize(opaqueList.size());
  instanceRuns.clear();
  int next[kOpaqueGroups];
  for (int group = 0, first = 0; group < kOpaqueGroups; first += perGroup[group], ++group) {
    next[group] = first;
    if (perGroup[group] > 0) instanceRuns.push_back(GroupRun(group, first, perGroup[group]));
  }
  for (const auto& [group, m] : opaqueList)
    instances[std::size_t(next[group]++)] = MakeInstance(*m, m->transform().localToWorld());
  // A see-through box is drawn by its near faces only, each standing for the far face behind
  // it as well (MeshInstance::bothFaces): the gates' glass filled its pixels twice, blended.
  const std::size_t opaqueRuns = instanceRuns.size();
  for (const auto& [distance, m] : transparent) {
    const Mat4 model = m->transform().localToWorld();
    const int mesh = detail(std::clamp(int(m->mesh), 0, 4), model);
    const bool box = mesh == kBoxMesh;
    const GLenum cull = box ? GroupRun(OpaqueGroup(mesh, model), 0, 0).cull : 0;
    if (instanceRuns.size() > opaqueRuns && instanceRuns.back().mesh == mesh &&
        instanceRuns.back().cull == cull)
      ++instanceRuns.back().count;
    else
      instanceRuns.push_back({mesh, int(instances.size()), 1, cull});
    instances.push_back(MakeInstance(*m, model));
    instances.back().bothFaces = box ? 1.0f : 0.0f;
  }
  UploadInstances();
  int program = -1;
  for (std::size_t i = 0; i < instanceRuns.size(); ++i) {
    if (const int p = LitProgramFor(instanceRuns[i].mesh); p != program) {
      glUseProgram(litPrograms[p].program);
      program = p;
    }
    if (i == opaqueRuns) {
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
    }
    DrawInstances(instanceRuns[i]);
    // The first run holds the opaque boxes, the track and the ground among them: most of the
    // frame's pixels. Handed to the driver now, a renderer that fills on worker threads
    // (llvmpipe) fills them while this thread prepares the rest, instead of every pixel
    // waiting for the swap (BM_RenderLevelFrame: about 0.3 ms of its wall time on 2 cores).
    if (i == 0 && opaqueRuns > 1) glFlush();
  }
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(0);

  // Sprites, world text and particles: blended over the meshes, depth-tested, pulled a little
  // towards the camera so decals lying on a surface win over it.
  glDepthMask(GL_FALSE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1, -2);

  for (SpriteRenderer* s : spriteList) {
    if (s->color.a <= 0) continue;
    const Mat4 model = s->transform().localToWorld();
    const float hx = 0.5f * s->size.x, hz = 0.5f * s->size.y;
    if (!frustum.Overlaps(model, Vec3(0), Vec3(std::abs(hx), 0, std::abs(hz)))) {
      if (stats) ++stats->culled;
      continue;
    }
    Vec3 corners[4] = {Vec3(model * Vec4(-hx, 0, -hz, 1)), Vec3(model * Vec4(hx, 0, -hz, 1)),
                       Vec3(model * Vec4(hx, 0, hz, 1)), Vec3(model * Vec4(-hx, 0, hz, 1))};
    // Shapes are measured in hundredths of a unit so corner radii match the interface's look.
    Vec2 size = s->size * 100.0f;
    float shape[4] = {float(ShapeForSprite(s->sprite)), 0, 1, 0.3f * std::min(size.x, size.y)};
    AddQuad(corners, 0, 0, 1, 1, IsGreySprite(s->sprite) ? GreyedOut(s->color) : s->color, shape, size);
  }

  for (TextMesh* t : textList) {
    if (t->text.empty() || t->color.a <= 0 || t->fontSize <= 0) continue;
    const TextBlock& block = LayoutText(t, t->text, t->bold, t->fontSize, 0);
    EmitText(block, AlignIndex(t->alignment), Vec2(0, 0), 0, t->color, 0.12f, false,
             t->transform().localToWorld());
  }

  const Vec3 camRight = camera.transform().right();
  const Vec3 camUp = camera.transform().up();
  for (ParticleSystem* p : particleList) {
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
  const float luminance = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
  const float shade = luminance > 0.45f ? 0.08f : 1.0f;
  const QuadKind kind = shadow ? QuadKind::ShadowedGlyph : QuadKind::Glyph;
  const float shape[4] = {float(kind), std::clamp(outline, 0.0f, 0.45f), shade, 0.9f};
  const Vec2 shadowOffset = shadow ? Vec2(kShadowShift, -kShadowDrop) * block.lineHeight : Vec2(0);
  for (std::size_t i = 0; i < block.lines.size(); ++i) {
    const TextBlock::Line& line = block.lines[i];
    const float baseline = top - block.ascent - float(i) * block.lineHeight;
    const float x = align == 0   ? centre.x - 0.5f * boxWidth
                    : align == 2 ? centre.x + 0.5f * boxWidth - line.width
                                 : centre.x - 0.5f * line.width;
    for (int g = line.first; g < line.first + line.count; ++g) {
      const GlyphQuad& q = block.glyphs[std::size_t(g)];
      const Vec3 corners[4] = {
          Vec3(xf * Vec4(x + q.x0, baseline + q.y0, 0, 1)), Vec3(xf * Vec4(x + q.x1, baseline + q.y0, 0, 1)),
          Vec3(xf * Vec4(x + q.x1, baseline + q.y1, 0, 1)), Vec3(xf * Vec4(x + q.x0, baseline + q.y1, 0, 1))};
      // The shadow's offset in atlas coordinates; v runs down the atlas while y runs up.
      const float w = q.x1 - q.x0, h = q.y1 - q.y0;
      const Vec2 shadowUv(w > 0 ? shadowOffset.x * (q.u1 - q.u0) / w : 0,
                          h > 0 ? -shadowOffset.y * (q.v1 - q.v0) / h : 0);
      AddQuad(corners, q.u0, q.v1, q.u1, q.v0, c, shape, shadowUv);
    }
  }
}

}  // namespace stage
