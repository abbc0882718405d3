// Internals of the renderer shared by its source files (meshes and shaders, the world pass, the
// interface pass). Not part of the engine's interface.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>  // WebGL 2
#else
#include <epoxy/gl.h>
#endif

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "stage/desktop/font_atlas.h"
#include "stage/desktop/renderer.h"
#include "stage/math.h"

namespace stage {

class Canvas;
class Object;
class Camera;

/// Kinds of the quad shader: interface shapes, then glyphs.
enum class QuadKind {
  Rect = 0,
  Rounded = 1,
  Circle = 2,
  Ring = 3,
  Star = 4,
  Arrow = 5,
  Coin = 6,
  Glyph = 10,
  SoftGlyph = 11
};

/// The shape a sprite name draws; a "_grey" suffix names the same shape greyed out.
QuadKind ShapeForSprite(std::string_view sprite);
bool IsGreySprite(std::string_view sprite);
/// A colour as a disabled control shows it: nearly no saturation, darker, same alpha.
Color GreyedOut(const Color& c);

struct QuadVertex {
  float pos[3];
  float uv[2];
  float color[4];
  float shape[4];  // shapes: kind, fill method, fill amount, corner radius; glyphs: kind, outline
                   // width, outline shade, outline opacity (or softness)
  float size[2];   // the quad's size in the units its shape is measured in
};

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
};

struct Renderer::Impl {
  bool gles = false;
  GLuint litProgram = 0, quadProgram = 0;
  GLint litModel = -1, litViewProj = -1, litNormal = -1, litColor = -1, litEmission = -1, litLightDir = -1,
        litLightColor = -1, litAmbient = -1;
  GLint quadViewProj = -1, quadAtlas = -1;
  GpuMesh meshes[5];
  GLuint quadVao = 0, quadVbo = 0;
  std::vector<QuadVertex> quads;
  std::vector<std::pair<float, Canvas*>> worldCanvases;  // kept for its capacity
  std::unique_ptr<FontAtlas> font;
  GLuint fontTexture = 0;

  // Offscreen targets: a multisampled one drawn into, resolved into a plain one that is read
  // back and copied to the window.
  int targetWidth = 0, targetHeight = 0, samples = 0;
  GLuint msFbo = 0, msColor = 0, msDepth = 0;
  GLuint fbo = 0, color = 0, depth = 0;
  bool haveFrame = false;

  Stats* stats = nullptr;

  bool Init(std::string* error);
  void Destroy();
  void EnsureTargets(int width, int height);
  void UploadFont();

  /// Adds a quad with corners bottom-left, bottom-right, top-right, top-left and atlas or shape
  /// coordinates running (u0, v0) at bottom-left to (u1, v1) at top-right.
  void AddQuad(const Vec3 corners[4], float u0, float v0, float u1, float v1, const Color& c,
               const float shape[4], const Vec2& size);
  void FlushQuads(const Mat4& viewProj);

  void DrawWorld(Engine& engine, Camera& camera, int width, int height);
  void DrawInterface(Engine& engine, int width, int height);
  /// Queues the world-space canvases, farthest from `eye` first, for the world pass's batch.
  void AddWorldCanvases(Engine& engine, const Vec3& eye);
  void DrawCanvasTree(Object& obj, float pixelsPerUnit, const Mat4& xf);
  /// Emits laid-out text in the xy plane of `xf`: its lines aligned (0 left, 1 centre,
  /// 2 right) in a box of width `boxWidth` centred on `centre`, the block centred vertically.
  /// `outline` > 0 adds a dark (or, for dark text, light) outline and a soft drop shadow.
  void EmitText(const TextBlock& block, int align, const Vec2& centre, float boxWidth, const Color& c,
                float outline, bool shadow, const Mat4& xf);
};

}  // namespace stage
