// Internals of the renderer shared by its source files (meshes and shaders, the world pass, the
// interface pass). Not part of the engine's interface.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>  // WebGL 2
#else
#include <epoxy/gl.h>
#endif

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "stage/desktop/font_atlas.h"
#include "stage/desktop/renderer.h"
#include "stage/math.h"

namespace stage {

class Canvas;
class Object;
class Camera;
class Light;
class MeshRenderer;
class ParticleSystem;
class SpriteRenderer;
class TextMesh;

/// Kinds of the quad shader: interface shapes, then glyphs.
enum class QuadKind {
  Rect = 0,
  Rounded = 1,
  Circle = 2,
  Ring = 3,
  Star = 4,
  Arrow = 5,
  Coin = 6,
  Shadow = 7,
  Glyph = 10,
  ShadowedGlyph = 11  // a glyph over its own soft drop shadow, both shaded in the glyph's quad
};

/// The soft drop shadow of outlined text, down and to the right of it, in line heights. Its
/// fragments read the glyph's field this far off the glyph's own; the atlas leaves that much
/// empty around each cell (a line is about the baked size high), and the shadow's reach with its
/// softness stays inside the cell's padding.
constexpr float kShadowShift = 0.03f, kShadowDrop = 0.06f;
static_assert(kShadowDrop * FontAtlas::kBakeSize + 0.5f < float(FontAtlas::kCellGap) &&
                  kShadowShift * FontAtlas::kBakeSize + 0.5f < float(FontAtlas::kCellGap),
              "the shadow's sample would read a neighbouring glyph");

/// A stable sort that takes no buffer (std::stable_sort allocates one) and is quick on the short,
/// nearly sorted lists of a frame: canvases by sort order, blended things by distance.
template <typename T, typename Less>
void InsertionSort(std::vector<T>& v, Less less) {
  for (std::size_t i = 1; i < v.size(); ++i) {
    T item = v[i];
    std::size_t j = i;
    for (; j > 0 && less(item, v[j - 1]); --j) v[j] = v[j - 1];
    v[j] = item;
  }
}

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
  float size[2];   // shapes: the quad's size in the units its shape is measured in; glyphs:
                   // how far off, in atlas coordinates, the glyph's shadow reads its field
};

/// Per-instance attributes of the lit shader: where a mesh is, how its normals turn, its look.
struct MeshInstance {
  float model[16];
  float normal[9];
  float color[4];
  float emission;
  float bothFaces;  // 1: a see-through box drawn by its near faces, each showing the far one too
};
static_assert(offsetof(MeshInstance, bothFaces) == offsetof(MeshInstance, emission) + sizeof(float),
              "the emission and the both-faces flag are read as one attribute");

/// Consecutive instances of one primitive drawn with one call. `cull` is the face GL leaves
/// out (GL_FRONT or GL_BACK; 0 draws both).
struct InstanceRun {
  int mesh, first, count;
  GLenum cull = 0;
};

/// The meshes the lit shader draws: the five primitives (indexed as Primitive), then coarser
/// spheres and cylinders for ones that show small on screen.
enum MeshIndex {
  kBoxMesh = 0,
  kSphereMesh = 1,
  kCylinderMesh = 2,
  kPlaneMesh = 3,
  kQuadMesh = 4,
  kSphereMediumMesh = 5,
  kSphereCoarseMesh = 6,
  kCylinderMediumMesh = 7,
  kCylinderCoarseMesh = 8,
  kMeshCount = 9
};

/// The mesh that draws `primitive` with a round outline `pixelRadius` pixels across its radius
/// on screen (0 or less: unknown, the finest): the fewest slices whose outline stays within
/// half a pixel of a circle. A software renderer pays for every small triangle it fills, and a
/// far tree's crown of 480 triangles each smaller than a pixel cost as much as the track.
int DetailMesh(int primitive, float pixelRadius);

/// The quad shader's program for a quad of `shape` (as QuadVertex::shape): 0 glyphs, 1 plain
/// shapes (rect, rounded, circle, ring; filled along x or y), 2 the rest (star, arrow, coin,
/// radial fills), 3 shadow blobs.
constexpr int kQuadPrograms = 4;
int QuadProgramFor(const float shape[4]);

struct QuadProgram {
  GLuint program = 0;
  GLint viewProj = -1, atlas = -1;
};

/// Consecutive quads of the batch drawn by one program: `count` vertices from `first`.
struct QuadRun {
  int program, first, count;
};

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
};

/// The six planes of a view's frustum (normals inwards), for leaving out what it cannot see.
struct Frustum {
  Vec4 planes[6];
  explicit Frustum(const Mat4& viewProj);
  /// False when the box of half extents `halfSize` about `centre`, carried by `model`, lies
  /// wholly outside one plane.
  bool Overlaps(const Mat4& model, const Vec3& centre, const Vec3& halfSize) const;
};

/// A layout kept for the text of one component until its text, face, size or wrap changes.
struct CachedText {
  std::string text;
  bool bold = false;
  float size = 0, wrapWidth = 0;
  TextBlock block;
  std::uint64_t lastFrame = 0;
};

struct Renderer::Impl {
  bool gles = false;
  std::string glRenderer;
  /// The lit shader: its colour interpolated across faces (round meshes), or taken flat from a
  /// face's vertex (boxes, planes and quads, whose faces are flat and so evenly lit).
  struct LitProgram {
    GLuint program = 0;
    GLint viewProj = -1, lightDir = -1, lightColor = -1, ambient = -1;
  };
  LitProgram litPrograms[2];
  QuadProgram quadPrograms[kQuadPrograms];
  GpuMesh meshes[kMeshCount];
  GLuint instanceVbo = 0;
  GLuint quadVao = 0, quadVbo = 0;
  std::vector<QuadVertex> quads;
  std::vector<QuadRun> quadRuns;
  std::unique_ptr<FontAtlas> font;
  GLuint fontTexture = 0;

  // Per-frame lists, members so they keep their capacity from frame to frame.
  std::vector<MeshRenderer*> meshList;
  std::vector<SpriteRenderer*> spriteList;
  std::vector<TextMesh*> textList;
  std::vector<ParticleSystem*> particleList;
  Light* light = nullptr;
  std::vector<std::pair<float, MeshRenderer*>> transparent;
  std::vector<std::pair<int, MeshRenderer*>> opaqueList;  // opaque group (see DrawWorld), renderer
  std::vector<MeshInstance> instances;                    // what is uploaded, in drawing order
  std::vector<InstanceRun> instanceRuns;
  std::vector<std::pair<float, Canvas*>> worldCanvases;
  std::vector<Canvas*> screenCanvases;

  // Text layouts by the component that shows them; one not drawn in a frame is forgotten.
  std::unordered_map<const void*, CachedText> textCache;
  std::uint64_t frame = 0;

  // Offscreen targets: a multisampled one drawn into, resolved into a plain one that is read
  // back and copied to the window.
  int targetWidth = 0, targetHeight = 0, samples = 0;
  GLuint msFbo = 0, msColor = 0, msDepth = 0;
  GLuint fbo = 0, color = 0, depth = 0;
  bool haveFrame = false;
  // Drawing straight into the window's framebuffer (RendererOptions::offscreen off), and where
  // in it the last frame went.
  bool direct = false;
  int directX = 0, directY = 0, directWidth = 0, directHeight = 0;

  Stats* stats = nullptr;

  /// `requestedSamples` as RendererOptions::samples.
  bool Init(int requestedSamples, std::string* error);
  void Destroy();
  void EnsureTargets(int width, int height);
  void UploadFont();

  /// Adds a quad with corners bottom-left, bottom-right, top-right, top-left and atlas or shape
  /// coordinates running (u0, v0) at bottom-left to (u1, v1) at top-right.
  void AddQuad(const Vec3 corners[4], float u0, float v0, float u1, float v1, const Color& c,
               const float shape[4], const Vec2& size);
  void FlushQuads(const Mat4& viewProj);
  /// Sends `instances` to the GPU, for the runs of this frame.
  void UploadInstances();
  void DrawInstances(const InstanceRun& run);
  /// The lit program that draws `mesh`: 1 (flat colour) for meshes of flat faces, else 0.
  static int LitProgramFor(int mesh);

  /// The layout of `text` for `owner`, laid out again only when something it depends on changed.
  const TextBlock& LayoutText(const void* owner, std::string_view text, bool bold, float size,
                              float wrapWidth);
  /// Forgets the layouts of texts that were not drawn this frame.
  void DropUnusedText();

  void CollectWorld(Object& o);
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
