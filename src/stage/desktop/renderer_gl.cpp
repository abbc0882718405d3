// Renderer set-up: shaders, primitive meshes, the font texture, offscreen targets and the quad
// batch. Shaders are written once for "#version 330 core" and "#version 300 es".
#include <algorithm>
#include <cmath>
#include <cstddef>

#include <glm/gtc/constants.hpp>

#include "stage/desktop/renderer_impl.h"
#include "stage/engine.h"

namespace stage {

namespace {

// The fonts ship with the assets, so an installed or moved game draws the same letters.
constexpr const char* kFontRegular = "fonts/DejaVuSans.ttf";
// Both paths are relative: Init puts the asset directory and a slash in front of them, so neither
// may start with a slash of its own.
constexpr const char* kFontBold = "fonts/DejaVuSans-Bold.ttf";

// ---- shaders ------------------------------------------------------------------------------

// The light is worked out at the vertices. Every face of a box is flat, so its faces come out
// as lit per pixel would; a sphere's twenty slices keep the diffuse shading's error under a
// grey level. Per pixel it cost about a third of the meshes' fill under llvmpipe
// (BM_RenderLevelFrame).
constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
// Per instance.
layout(location = 2) in mat4 aModel;
layout(location = 6) in mat3 aNormalMatrix;
layout(location = 9) in vec4 aColor;
layout(location = 10) in vec2 aLook;  // emission, both faces in one
uniform mat4 uViewProj;
uniform vec3 uLightDir;    // the way the light travels, world space
uniform vec3 uLightColor;  // colour times intensity
uniform float uAmbient;
LIT_COLOR out vec4 vColor;
vec3 Lit(vec3 n) {
  float diffuse = max(dot(n, -uLightDir), 0.0);
  // Sky-to-ground ambient keeps faces turned away from the light readable.
  float hemi = mix(0.7, 1.1, 0.5 + 0.5 * n.y);
  return mix(aColor.rgb * (uAmbient * hemi + diffuse * uLightColor), aColor.rgb, aLook.x);
}
void main() {
  vec3 n = normalize(aNormalMatrix * aNormal);
  vec3 rgb = Lit(n);
  float alpha = aColor.a;
  if (aLook.y > 0.5) {
    // The near face of a see-through box stands for itself and the far face behind it (lit as
    // turned round): one blend of this colour and alpha gives what blending the far face and
    // then the near one would, each clamped as the framebuffer clamps it.
    rgb = (clamp(rgb, 0.0, 1.0) + (1.0 - alpha) * clamp(Lit(-n), 0.0, 1.0)) / (2.0 - alpha);
    alpha *= 2.0 - alpha;
  }
  vColor = vec4(rgb, alpha);
  gl_Position = uViewProj * (aModel * vec4(aPos, 1.0));
}
)";

// Each face of a box, a plane or a quad is flat, so its vertices are lit alike: those take the
// colour of a face's vertex (LIT_COLOR flat) instead of interpolating it, divided by depth, at
// every pixel: about 0.4 ms of the level frame's CPU time under llvmpipe (BM_RenderLevelFrame).
constexpr const char* kLitFragment = R"(
LIT_COLOR in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// Locations 0 to 4 match the attribute pointers Init records in quadVao, so a change to QuadVertex
// has to be made in both places. There is no model matrix: corners arrive already placed in the
// space uViewProj takes, which lets quads of different objects share one buffer and one draw.
constexpr const char* kQuadVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
layout(location = 4) in vec2 aSize;
uniform mat4 uViewProj;
// A quad's corners share their colour, shape and size, so only the shape's coordinates are
// interpolated: a software renderer works out every other interpolated value at every pixel.
out vec2 vUv;
flat out vec4 vColor;
flat out vec4 vShape;
flat out vec2 vSize;
void main() {
  vUv = aUv;
  vColor = aColor;
  vShape = aShape;
  vSize = aSize;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// The quad shader comes in four programs, chosen per run of quads (QuadProgramFor): glyphs
// (the atlas's distance field), plain shapes (rects, rounded rects, circles, rings, filled
// along x or y), the rest (stars, arrows, coins, radial fills) and shadow blobs. A software
// renderer runs every branch of a shader for each pixel, masked, so one program for all of
// them cost every glyph the coin's shading and every panel the atlas's texture fetch (about a
// sixth of the level frame under llvmpipe; BM_RenderLevelFrame). For the same reason rounded
// rects, circles and rings share one distance: a circle is a square of its radius rounded by
// all of it, a ring a band about a circle's.
constexpr const char* kQuadFragment = R"(
in vec2 vUv;
flat in vec4 vColor;
flat in vec4 vShape;
flat in vec2 vSize;
out vec4 fragColor;

#if QUAD_PROGRAM == 0
uniform sampler2D uAtlas;

// A glyph with its outline, over its soft black drop shadow when it has one: the same field
// read again where the shadow's offset (vSize) puts it, and the glyph laid over the shadow in
// the fragment, as blending a shadow quad and then the glyph's quad would. One quad a glyph
// instead of two, and no blended shadow pixels filled twice (BM_RenderLevelFrame).
void main() {
  float sdf = texture(uAtlas, vUv).r;
  float sdfWidth = max(fwidth(sdf), 1e-4);
  float shadowSdf = texture(uAtlas, vUv - vSize).r;
  float shadowWidth = max(fwidth(shadowSdf), 1e-4);
  float fill = smoothstep(0.5 - sdfWidth * 0.7, 0.5 + sdfWidth * 0.7, sdf);
  float outlineAlpha = 0.0;
  if (vShape.y > 0.0) {
    float edge = 0.5 - vShape.y;
    outlineAlpha = smoothstep(edge - sdfWidth * 0.7, edge + sdfWidth * 0.7, sdf) * vShape.w;
  }
  float a = fill + outlineAlpha * (1.0 - fill);
  float glyphAlpha = vColor.a * a;
  float shadowAlpha = vShape.x > 10.5 ? 0.35 * vColor.a * smoothstep(0.28, 0.5 + shadowWidth, shadowSdf) : 0.0;
  float alpha = glyphAlpha + shadowAlpha * (1.0 - glyphAlpha);
  if (alpha <= 0.0) discard;
  vec3 rgb = (vColor.rgb * fill + vec3(vShape.z) * outlineAlpha * (1.0 - fill)) / max(a, 1e-4);
  fragColor = vec4(rgb * (glyphAlpha / alpha), alpha);
}

#else
// A blob shadow: dense in the middle, fading to nothing at the rim of its ellipse.
void ShadowBlob(vec2 p, vec2 b) {
  float r = length(p / b);
  float a = 1.0 - smoothstep(0.15, 1.0, r);
  if (a <= 0.0) discard;
  fragColor = vec4(vColor.rgb, vColor.a * a * a);
}

#if QUAD_PROGRAM == 3
void main() { ShadowBlob((vUv - 0.5) * vSize, 0.5 * vSize); }

#else
float sdRoundBox(vec2 p, vec2 b, float r) {
  vec2 q = abs(p) - b + r;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
#if QUAD_PROGRAM == 2
float sdBox(vec2 p, vec2 b) {
  vec2 d = abs(p) - b;
  return length(max(d, 0.0)) + min(max(d.x, d.y), 0.0);
}
// Five-pointed star of outer radius r, inner radius r * rf, a point upwards.
float sdStar5(vec2 p, float r, float rf) {
  const vec2 k1 = vec2(0.809016994375, -0.587785252292);
  const vec2 k2 = vec2(-0.809016994375, -0.587785252292);
  p.x = abs(p.x);
  p -= 2.0 * max(dot(k1, p), 0.0) * k1;
  p -= 2.0 * max(dot(k2, p), 0.0) * k2;
  p.x = abs(p.x);
  p.y -= r;
  vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0.0, 1.0);
  float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
  return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}
// Distance to the line through a and b, positive on the outside of a counter-clockwise polygon.
float sdEdge(vec2 p, vec2 a, vec2 b) {
  vec2 e = b - a;
  return dot(p - a, normalize(vec2(e.y, -e.x)));
}
float sdArrow(vec2 p, vec2 b) {
  vec2 apex = vec2(0.0, b.y), left = vec2(-b.x, 0.0), right = vec2(b.x, 0.0);
  float head = max(max(sdEdge(p, apex, left), sdEdge(p, left, right)), sdEdge(p, right, apex));
  float shaft = sdBox(p - vec2(0.0, -0.5 * b.y), vec2(0.36 * b.x, 0.5 * b.y));
  return min(head, shaft);
}
#endif

void main() {
  int kind = int(vShape.x + 0.5);
  // Derivatives are taken before any branch so they are defined everywhere.
  vec2 p = (vUv - 0.5) * vSize;
  vec2 pw = fwidth(p);
  float aa = max(max(pw.x, pw.y), 1e-4);

  vec2 b = 0.5 * vSize;
  float R = min(b.x, b.y);
#if QUAD_PROGRAM == 2
  if (kind == 7) {
    ShadowBlob(p, b);
    return;
  }
#endif
  vec3 rgb = vColor.rgb;
  bool circular = kind == 2 || kind == 3;
  float d = sdRoundBox(p, circular ? vec2(R) : b, circular ? R : vShape.w);
  if (kind == 3) d = abs(d + 0.16 * R) - 0.16 * R;
  if (kind == 1 || kind == 2) rgb *= mix(0.9, 1.04, vUv.y);
  if (kind == 0) d = -1.0;
#if QUAD_PROGRAM == 2
  if (kind == 4) {
    d = sdStar5(p, R, 0.5);
  } else if (kind == 5) {
    d = sdArrow(p, b);
  } else if (kind == 6) {
    float r = length(p);
    d = r - R;
    float rim = smoothstep(0.80 * R - aa, 0.80 * R + aa, r);
    float groove = 1.0 - smoothstep(0.0, 1.5 * aa + 0.02 * R, abs(r - 0.70 * R));
    vec2 q = p / R - vec2(-0.3, 0.35);
    float shine = 1.0 - smoothstep(0.0, 0.7, length(q));
    rgb = rgb * mix(1.0, 0.74, rim) * mix(1.0, 0.85, groove) + vec3(0.16) * shine * (1.0 - rim);
  }
#endif
  int method = int(vShape.y + 0.5);
  float amount = vShape.z;
  if (method == 1 && vUv.x > amount) discard;
  if (method == 2 && vUv.y > amount) discard;
#if QUAD_PROGRAM == 2
  if (method == 3) {
    // Clockwise from the top.
    float angle = atan(p.x, p.y);
    if (angle < 0.0) angle += 6.28318530718;
    if (angle > amount * 6.28318530718) discard;
  }
#endif
  float alpha = clamp(0.5 - d / aa, 0.0, 1.0);
  if (alpha <= 0.0) discard;
  fragColor = vec4(clamp(rgb, 0.0, 1.0), vColor.a * alpha);
}
#endif
#endif
)";

// Joins the version line, the defines and the body, compiles them and returns the shader, which
// the caller must delete. On failure it returns 0, with the driver's log in `error` if that is not
// null, and leaves no shader behind.
GLuint CompileShader(GLenum type, bool gles, const char* defines, const char* body, std::string* error) {
  // GLSL wants #version ahead of everything else, so the defines can only follow it. ES fragment
  // shaders have no default float precision, hence the precision lines there.
  std::string source =
      gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
  source += defines;
  source += body;
  GLuint shader = glCreateShader(type);
  // glShaderSource copies the text, so the local string may go when the function returns.
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // Zero-filled, so it reads as an empty string if the driver writes no log; a longer log is cut
    // to fit.
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    if (error) *error = std::string("shader does not compile: ") + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Compiles both stages and links them; returns 0 on failure with nothing left allocated. `defines`
// reaches only the fragment stage and `vertexDefines` only the vertex stage. The lit programs pass
// LIT_COLOR to both, since vColor must be declared flat or smooth alike on either side; the quad
// programs need QUAD_PROGRAM in the fragment stage alone.
GLuint LinkProgram(bool gles, const char* vertex, const char* fragment, std::string* error,
                   const char* defines = "", const char* vertexDefines = "") {
  GLuint vs = CompileShader(GL_VERTEX_SHADER, gles, vertexDefines, vertex, error);
  if (!vs) return 0;
  GLuint fs = CompileShader(GL_FRAGMENT_SHADER, gles, defines, fragment, error);
  if (!fs) {
    // Not attached to a program yet, so nothing else would free it.
    glDeleteShader(vs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Deleting an attached shader only marks it: it lives until the program goes, so deleting the
  // program later frees all three.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    if (error) *error = std::string("shaders do not link: ") + log;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// ---- meshes -------------------------------------------------------------------------------

struct MeshData {
  // Six floats a vertex, interleaved: count() divides by that six and Upload's stride repeats it,
  // so the three change together.
  std::vector<float> vertices;  // position, normal
  // 32-bit, because DrawInstances draws with GL_UNSIGNED_INT.
  std::vector<unsigned> indices;
  void Vertex(const Vec3& p, const Vec3& n) {
    vertices.insert(vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
  }
  // Read before adding vertices, this is the index the next one will get; the box and the cylinder
  // caps use it as their base.
  unsigned count() const { return unsigned(vertices.size() / 6); }
  // Splits the quad along its a–c diagonal. The corners must go round the outline, and their
  // direction becomes the winding that face culling looks at.
  void Quad(unsigned a, unsigned b, unsigned c, unsigned d) {
    indices.insert(indices.end(), {a, b, c, a, c, d});
  }
};

// Four vertices for each of the six faces, 24 in all: a corner shared between faces could hold
// only one normal, and the edges would be shaded as if rounded.
MeshData MakeBox() {
  MeshData m;
  const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vec3& n : normals) {
    // Any axis square to n will do for u, but one parallel to n would make the cross product zero,
    // so the top and bottom faces take x instead of y. With v = n × u, u × v points along n, which
    // winds the corners below counter-clockwise seen from outside. For n = (0, 0, 1), u is (0, 1,
    // 0), v is (-1, 0, 0) and the first corner is (0.5, -0.5, 0.5).
    Vec3 u = std::abs(n.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
    Vec3 v = glm::cross(n, u);
    unsigned base = m.count();
    m.Vertex(0.5f * (n - u - v), n);
    m.Vertex(0.5f * (n + u - v), n);
    m.Vertex(0.5f * (n + u + v), n);
    m.Vertex(0.5f * (n - u + v), n);
    m.Quad(base, base + 1, base + 2, base + 3);
  }
  return m;
}

// Twenty slices keep the outline within about 1% of a circle (under a pixel for a sphere a hundred
// pixels across) at a fraction of the vertex work a software renderer does on its drawing thread.
// Spheres and cylinders that show smaller are drawn with fewer slices (DetailMesh).
constexpr int kFineSlices = 20, kSphereMediumSlices = 14, kSphereCoarseSlices = 10;
// By LargestRadiusFor, 12 slices serve up to 0.5 / (1 - cos 15°) = 0.5 / 0.0341, about 14.7 pixels
// of radius, and 8 slices up to about 6.6.
constexpr int kCylinderMediumSlices = 12, kCylinderCoarseSlices = 8;

// The largest radius on screen, in pixels, at which `slices` keep a round outline within half a
// pixel of its circle: the gap between a chord and its arc is r (1 - cos(pi / slices)).
float LargestRadiusFor(int slices) { return 0.5f / (1.0f - std::cos(glm::pi<float>() / float(slices))); }

// A grid of stacks + 1 rows by slices + 1 columns, 13 × 21 = 273 vertices by default. The last
// column repeats the first at a full turn, so the index loop never has to wrap.
MeshData MakeSphere(int slices = kFineSlices, int stacks = 12) {
  MeshData m;
  for (int i = 0; i <= stacks; ++i) {
    // Runs from the top pole (y = 0.5) down to the bottom one. All points of a pole's row
    // coincide, so one triangle of each quad touching it has no area and draws nothing.
    float phi = glm::pi<float>() * float(i) / float(stacks);
    for (int j = 0; j <= slices; ++j) {
      float theta = 2.0f * glm::pi<float>() * float(j) / float(slices);
      Vec3 n(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
      // On a sphere about the origin the normal is the direction of the point itself; halving it
      // gives the radius of 0.5.
      m.Vertex(0.5f * n, n);
    }
  }
  for (int i = 0; i < stacks; ++i)
    for (int j = 0; j < slices; ++j) {
      // b lies one row below a in the same column. With 20 slices, i = 1 and j = 0 give a = 21 and
      // b = 42, so the quad is 21, 22, 43, 42: counter-clockwise seen from outside, as the box's
      // faces are.
      unsigned a = unsigned(i * (slices + 1) + j), b = a + unsigned(slices + 1);
      m.Quad(a, a + 1, b + 1, b);
    }
  return m;
}

// Builds the side first, then the two caps with rim vertices of their own, because at the rim the
// side's normals point outwards and a cap's along y.
MeshData MakeCylinder(int slices = kFineSlices) {
  MeshData m;
  for (int j = 0; j <= slices; ++j) {
    float theta = 2.0f * glm::pi<float>() * float(j) / float(slices);
    Vec3 n(std::cos(theta), 0, std::sin(theta));
    // Bottom then top for each column, so even indices lie on the lower rim and odd ones on the
    // upper; the side's index arithmetic relies on it.
    m.Vertex(Vec3(0.5f * n.x, -1, 0.5f * n.z), n);
    m.Vertex(Vec3(0.5f * n.x, 1, 0.5f * n.z), n);
  }
  for (int j = 0; j < slices; ++j) {
    // Column j starts at 2j: for j = 3 the quad is 6, 7, 9, 8, going up this column and down the
    // next.
    unsigned a = unsigned(2 * j);
    m.Quad(a, a + 1, a + 3, a + 2);
  }
  for (float y : {-1.0f, 1.0f}) {
    Vec3 n(0, y, 0);
    // Taken before the centre vertex is added, so it is that vertex's index and the rim starts at
    // centre + 1.
    unsigned centre = m.count();
    m.Vertex(Vec3(0, y, 0), n);
    for (int j = 0; j <= slices; ++j) {
      float theta = 2.0f * glm::pi<float>() * float(j) / float(slices);
      m.Vertex(Vec3(0.5f * std::cos(theta), y, 0.5f * std::sin(theta)), n);
    }
    // Both caps wound as the sides are, seen from outside, so culling keeps the near faces.
    for (int j = 0; j < slices; ++j) {
      // Growing theta turns from +x towards +z, which is clockwise seen from above. The top fan
      // therefore goes from b back to a, while the bottom one, seen from below, keeps a then b.
      const unsigned a = centre + 1 + unsigned(j), b = a + 1;
      if (y < 0)
        m.indices.insert(m.indices.end(), {centre, a, b});
      else
        m.indices.insert(m.indices.end(), {centre, b, a});
    }
  }
  return m;
}

// A square centred on the origin with sides of 2 × half along u and v, which should be
// perpendicular unit vectors. `normal` only feeds the lighting; the winding follows from the order
// of u and v alone.
MeshData MakePlane(float half, const Vec3& normal, const Vec3& u, const Vec3& v) {
  MeshData m;
  m.Vertex(half * (-u - v), normal);
  m.Vertex(half * (u - v), normal);
  m.Vertex(half * (u + v), normal);
  m.Vertex(half * (-u + v), normal);
  m.Quad(0, 1, 2, 3);
  return m;
}

// Copies the mesh into GL buffers and records attributes 0 and 1 in a new vertex array. The names
// returned belong to the caller; those kept in `meshes` are freed by Destroy. The per-instance
// attributes are not set here: Init enables them and DrawInstances points them at their data.
GpuMesh Upload(const MeshData& data) {
  GpuMesh g;
  glGenVertexArrays(1, &g.vao);
  glBindVertexArray(g.vao);
  glGenBuffers(1, &g.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertices.size() * sizeof(float)), data.vertices.data(),
               GL_STATIC_DRAW);
  glGenBuffers(1, &g.ibo);
  // The index buffer binding is part of the vertex array's state, so it must be made while g.vao
  // is bound; that is why DrawInstances need not bind it again.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(unsigned)),
               data.indices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                        reinterpret_cast<void*>(3 * sizeof(float)));
  // Unbound at once, so that a later index buffer binding cannot replace the one recorded in this
  // mesh.
  glBindVertexArray(0);
  g.indexCount = GLsizei(data.indices.size());
  return g;
}

// Shared by IsGreySprite and ShapeForSprite, so the test and the stripping agree on the length.
constexpr std::string_view kGreySuffix = "_grey";

// The lit shader's per-instance attributes: the model matrix (2–5), the normal matrix (6–8),
// the colour (9), the emission and whether it stands for both faces (10).
constexpr GLuint kInstanceFirstAttribute = 2, kInstanceLastAttribute = 10;

// Searches for the names anywhere in the string, since version and CPU details may surround them.
// The match is case-sensitive, and an empty name counts as a GPU.
bool IsSoftwareRenderer(std::string_view name) {
  return name.find("llvmpipe") != std::string_view::npos || name.find("softpipe") != std::string_view::npos;
}

}  // namespace

// Picks the index into quadPrograms from the kind in shape[0] and the fill method in shape[1],
// both whole numbers carried as floats. Glyphs must be sorted out first: for them shape[1] is the
// outline's width, which would otherwise be read as a fill method.
int QuadProgramFor(const float shape[4]) {
  const auto kind = QuadKind(std::lround(shape[0]));
  if (kind == QuadKind::Glyph || kind == QuadKind::ShadowedGlyph) return 0;
  const bool exotic = kind == QuadKind::Star || kind == QuadKind::Arrow || kind == QuadKind::Coin;
  // Method 3 is the clockwise fill, which only program 2 compiles in: a rounded rect filled that
  // way goes to 2, and one filled along x (1) or y (2) stays in 1.
  const bool radial = std::lround(shape[1]) == 3;
  if (exotic || radial) return 2;
  // A shadow reaches program 3 only without a radial fill; with one it has already gone to 2,
  // which keeps a ShadowBlob branch for it.
  return kind == QuadKind::Shadow ? 3 : 1;
}

// Swaps a sphere or cylinder for the coarsest version whose outline stays within half a pixel at
// this radius, and returns other meshes unchanged. The coarse limit is tested first because it is
// the smaller. A sphere of 8 pixels gets the coarse mesh, one of 15 the medium and one of 25 the
// full one; a cylinder of 8 pixels is past its coarse limit and gets the medium.
int DetailMesh(int primitive, float pixelRadius) {
  // Thresholds worked out once: ~10, ~20 px for spheres; ~6, ~14 px for cylinders.
  static const float sphereCoarse = LargestRadiusFor(kSphereCoarseSlices);
  static const float sphereMedium = LargestRadiusFor(kSphereMediumSlices);
  static const float cylinderCoarse = LargestRadiusFor(kCylinderCoarseSlices);
  static const float cylinderMedium = LargestRadiusFor(kCylinderMediumSlices);
  // Zero or less keeps full detail; without this line it would pass the first test and get the
  // coarse mesh.
  if (pixelRadius <= 0) return primitive;
  if (primitive == kSphereMesh) {
    if (pixelRadius <= sphereCoarse) return kSphereCoarseMesh;
    if (pixelRadius <= sphereMedium) return kSphereMediumMesh;
  } else if (primitive == kCylinderMesh) {
    if (pixelRadius <= cylinderCoarse) return kCylinderCoarseMesh;
    if (pixelRadius <= cylinderMedium) return kCylinderMediumMesh;
  }
  return primitive;
}

// The length is compared first because the subtraction is unsigned: for a shorter name it would
// wrap round and substr would throw.
bool IsGreySprite(std::string_view sprite) {
  return sprite.size() >= kGreySuffix.size() &&
         sprite.substr(sprite.size() - kGreySuffix.size()) == kGreySuffix;
}

// Pulls each channel towards the colour's luminance and darkens the result; alpha is untouched.
// Pure green has luminance 0.587, so its green becomes 0.7 × (0.587 + 0.12 × 0.413) ≈ 0.45 and its
// red and blue 0.7 × (0.587 - 0.12 × 0.587) ≈ 0.36.
Color GreyedOut(const Color& c) {
  // A trace of the hue stays, so a greyed green and a greyed red are still told apart.
  const float luminance = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
  // 0.12 is the share of the channel's distance from grey that survives, 0.7 the darkening. The
  // luminance weights add up to 1, so white comes out as an even 0.7.
  auto channel = [luminance](float v) { return 0.7f * (luminance + 0.12f * (v - luminance)); };
  return Color(channel(c.r), channel(c.g), channel(c.b), c.a);
}

// Drops the grey suffix first, so "circle_grey" and "circle" give the same shape; the greyed
// colour is GreyedOut's work. Names must match exactly: "Circle" falls through to Rounded.
QuadKind ShapeForSprite(std::string_view sprite) {
  if (IsGreySprite(sprite)) sprite.remove_suffix(kGreySuffix.size());
  if (sprite.empty() || sprite == "rect") return QuadKind::Rect;
  if (sprite == "circle") return QuadKind::Circle;
  if (sprite == "ring") return QuadKind::Ring;
  if (sprite == "star") return QuadKind::Star;
  if (sprite == "arrow") return QuadKind::Arrow;
  if (sprite == "coin") return QuadKind::Coin;
  if (sprite == "shadow") return QuadKind::Shadow;
  return QuadKind::Rounded;
}

// Needs a current GL context and `gles` already set, as the shaders are built from it. Creates the
// programs, meshes, buffers and font texture and settles the sample count; the offscreen targets
// wait for EnsureTargets, which knows the size. On false, whatever was created stays in the
// members, where Destroy can free it.
bool Renderer::Impl::Init(int requestedSamples, std::string* error) {
  const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // glGetString returns null on an error, and a std::string must not be built from null.
  glRenderer = name ? name : "";
  // Entry 0 interpolates the colour and entry 1 takes it flat; LitProgramFor returns these same
  // indices.
  static constexpr const char* kLitDefines[2] = {"#define LIT_COLOR\n", "#define LIT_COLOR flat\n"};
  for (int i = 0; i < 2; ++i) {
    LitProgram& l = litPrograms[i];
    l.program = LinkProgram(gles, kLitVertex, kLitFragment, error, kLitDefines[i], kLitDefines[i]);
    if (!l.program) return false;
    l.viewProj = glGetUniformLocation(l.program, "uViewProj");
    l.lightDir = glGetUniformLocation(l.program, "uLightDir");
    l.lightColor = glGetUniformLocation(l.program, "uLightColor");
    l.ambient = glGetUniformLocation(l.program, "uAmbient");
  }
  // The macro's value, the place in this list and the number QuadProgramFor returns are one and
  // the same, so the three must be kept in step.
  static constexpr const char* kQuadDefines[kQuadPrograms] = {
      "#define QUAD_PROGRAM 0\n", "#define QUAD_PROGRAM 1\n", "#define QUAD_PROGRAM 2\n",
      "#define QUAD_PROGRAM 3\n"};
  for (int i = 0; i < kQuadPrograms; ++i) {
    QuadProgram& q = quadPrograms[i];
    q.program = LinkProgram(gles, kQuadVertex, kQuadFragment, error, kQuadDefines[i]);
    if (!q.program) return false;
    q.viewProj = glGetUniformLocation(q.program, "uViewProj");
    // Programs without uAtlas give -1 here, which FlushQuads checks before setting the sampler.
    q.atlas = glGetUniformLocation(q.program, "uAtlas");
  }

  meshes[kBoxMesh] = Upload(MakeBox());
  meshes[kSphereMesh] = Upload(MakeSphere());
  meshes[kCylinderMesh] = Upload(MakeCylinder());
  meshes[kPlaneMesh] = Upload(MakePlane(5, Vec3(0, 1, 0), Vec3(1, 0, 0), Vec3(0, 0, 1)));
  meshes[kQuadMesh] = Upload(MakePlane(0.5f, Vec3(0, 0, -1), Vec3(1, 0, 0), Vec3(0, 1, 0)));
  // About half as many stacks as slices, since pole to pole is half a turn: 14 slices get 8 stacks
  // and 10 get 6.
  meshes[kSphereMediumMesh] = Upload(MakeSphere(kSphereMediumSlices, kSphereMediumSlices / 2 + 1));
  meshes[kSphereCoarseMesh] = Upload(MakeSphere(kSphereCoarseSlices, kSphereCoarseSlices / 2 + 1));
  meshes[kCylinderMediumMesh] = Upload(MakeCylinder(kCylinderMediumSlices));
  meshes[kCylinderCoarseMesh] = Upload(MakeCylinder(kCylinderCoarseSlices));
  // One buffer holds the instances of all meshes; each run draws its own stretch of it.
  glGenBuffers(1, &instanceVbo);
  for (const GpuMesh& m : meshes) {
    glBindVertexArray(m.vao);
    for (GLuint a = kInstanceFirstAttribute; a <= kInstanceLastAttribute; ++a) {
      glEnableVertexAttribArray(a);
      // A divisor of 1 moves the attribute on once per instance instead of once per vertex. Both
      // this and the enabling are stored in the mesh's vertex array, so they are done once; the
      // pointers change with each run.
      glVertexAttribDivisor(a, 1);
    }
  }
  glBindVertexArray(0);

  glGenVertexArrays(1, &quadVao);
  glBindVertexArray(quadVao);
  glGenBuffers(1, &quadVbo);
  glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
  const GLsizei stride = sizeof(QuadVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(QuadVertex, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(QuadVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(QuadVertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(QuadVertex, shape)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(QuadVertex, size)));
  glBindVertexArray(0);

  const std::string assets = DefaultAssetDir();
  font = FontAtlas::Load(assets + "/" + kFontRegular, assets + "/" + kFontBold, error);
  if (!font) {
    // Appended, so the loader's own message stays in front of the hint.
    if (error) *error += " (the game's fonts live in " + assets + "/fonts/)";
    return false;
  }
  glGenTextures(1, &fontTexture);
  glBindTexture(GL_TEXTURE_2D, fontTexture);
  // The default minifying filter expects mipmaps, and without them the texture would be
  // incomplete. Linear filtering also blends neighbouring distances, which keeps the edges of
  // enlarged glyphs smooth.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // The glyph shader also samples at an offset for the drop shadow; clamping keeps a read past the
  // border from wrapping to the opposite side of the atlas.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Rows are one byte a texel with no padding; the default alignment of 4 would skew them for a
  // width that is not a multiple of four.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::kAtlasSize, FontAtlas::kAtlasSize, 0, GL_RED,
               GL_UNSIGNED_BYTE, font->pixels());
  // The whole atlas has just been sent, so the first UploadFont need not send it again.
  font->ClearDirty();

  // A software renderer shades every sample on the CPU: four samples cost about three frames.
  if (requestedSamples < 0) requestedSamples = IsSoftwareRenderer(glRenderer) ? 0 : 4;
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  // Afterwards `samples` is either 0 or at least 2: a request of 1 means off, and 8 on a driver
  // that allows 4 becomes 4. The next line covers a driver whose limit is below 2.
  samples = requestedSamples > 1 ? std::min(requestedSamples, int(maxSamples)) : 0;
  if (samples < 2) samples = 0;
  // GL keeps an error flag until it is read, so one check at the end covers the set-up calls
  // above.
  if (glGetError() != GL_NO_ERROR) {
    if (error) *error = "GL error while setting up the renderer";
    return false;
  }
  return true;
}

// Sends only the rows changed since the last upload, from dirtyMin up to but not including
// dirtyMax, at full width. FlushQuads calls it before drawing, so glyphs added to the atlas while
// the batch was built are in the texture in time.
void Renderer::Impl::UploadFont() {
  if (font->dirtyMin() >= font->dirtyMax()) return;
  glBindTexture(GL_TEXTURE_2D, fontTexture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  int rows = font->dirtyMax() - font->dirtyMin();
  // For dirty rows 40 to 56 this writes 16 rows at y = 40, reading from 40 × kAtlasSize bytes into
  // the atlas.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, font->dirtyMin(), FontAtlas::kAtlasSize, rows, GL_RED,
                  GL_UNSIGNED_BYTE, font->pixels() + std::size_t(font->dirtyMin()) * FontAtlas::kAtlasSize);
  font->ClearDirty();
}

// Does nothing while the size is unchanged and a target exists, so it is cheap to call again.
// Otherwise it replaces all targets and leaves framebuffer 0 bound; on the early return the
// binding is untouched, so the caller should bind what it draws into either way.
void Renderer::Impl::EnsureTargets(int width, int height) {
  if (width == targetWidth && height == targetHeight && fbo) return;
  // Takes the names by reference and zeroes them, so neither a second drop nor Destroy deletes
  // them again.
  auto drop = [](GLuint& fb, GLuint& colorRb, GLuint& depthRb) {
    if (fb) glDeleteFramebuffers(1, &fb);
    if (colorRb) glDeleteRenderbuffers(1, &colorRb);
    if (depthRb) glDeleteRenderbuffers(1, &depthRb);
    fb = colorRb = depthRb = 0;
  };
  drop(msFbo, msColor, msDepth);
  drop(fbo, color, depth);
  targetWidth = width;
  targetHeight = height;
  // The old picture went with its storage, and the contents of the new one are undefined until
  // something is drawn.
  haveFrame = false;

  // Serves both targets: a sample count of 0 makes the multisample call allocate plain storage.
  // Colour and depth take the same count, as a framebuffer with differing counts is incomplete.
  auto make = [width, height](int sampleCount, GLuint& fb, GLuint& colorRb, GLuint& depthRb) {
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glGenRenderbuffers(1, &colorRb);
    glBindRenderbuffer(GL_RENDERBUFFER, colorRb);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, sampleCount, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb);
    glGenRenderbuffers(1, &depthRb);
    glBindRenderbuffer(GL_RENDERBUFFER, depthRb);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, sampleCount, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  };
  // Made even when multisampling is on, because glReadPixels cannot read from a multisampled
  // framebuffer.
  make(0, fbo, color, depth);
  // If the driver refuses the multisampled target, its parts are dropped and `samples` becomes 0
  // for good, so later sizes do not try again.
  if (samples > 1 && !make(samples, msFbo, msColor, msDepth)) {
    drop(msFbo, msColor, msDepth);
    samples = 0;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Appends a quad as two triangles. The corners go round the outline from the one that gets (u0,
// v0), with the third getting (u1, v1). Colour, shape and size are written alike to all six
// vertices, because the shader reads them flat, from a single vertex of each triangle.
void Renderer::Impl::AddQuad(const Vec3 corners[4], float u0, float v0, float u1, float v1, const Color& c,
                             const float shape[4], const Vec2& size) {
  const float uvs[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
  for (int i : kOrder) {
    QuadVertex v;
    v.pos[0] = corners[i].x;
    v.pos[1] = corners[i].y;
    v.pos[2] = corners[i].z;
    v.uv[0] = uvs[i][0];
    v.uv[1] = uvs[i][1];
    v.color[0] = c.r;
    v.color[1] = c.g;
    v.color[2] = c.b;
    v.color[3] = c.a;
    for (int k = 0; k < 4; ++k) v.shape[k] = shape[k];
    v.size[0] = size.x;
    v.size[1] = size.y;
    quads.push_back(v);
  }
  const int program = QuadProgramFor(shape);
  // Only neighbours in the list share a run, never quads further apart, so blended quads are
  // painted in the order they were added. Two panels, a glyph and a panel give three runs: program
  // 1 from vertex 0 for 12, program 0 from 12 for 6, program 1 from 18 for 6.
  if (quadRuns.empty() || quadRuns.back().program != program)
    quadRuns.push_back({program, int(quads.size()) - 6, 6});
  else
    quadRuns.back().count += 6;
  if (stats) ++stats->quads;
}

// Draws the collected quads in order and empties the batch. One matrix serves the whole batch, so
// quads meant for another view must be flushed separately. Blending, depth testing and culling are
// not touched here: they apply as they stand at the flush, not as they were when a quad was added.
void Renderer::Impl::FlushQuads(const Mat4& viewProj) {
  if (quads.empty()) return;
  UploadFont();
  // UploadFont binds the texture to whichever unit is active, so unit 0 is chosen and the texture
  // bound again after it.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, fontTexture);
  glBindVertexArray(quadVao);
  glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
  // A fresh store each flush, so a later batch of the frame never waits on an earlier draw.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(quads.size() * sizeof(QuadVertex)), quads.data(), GL_STREAM_DRAW);
  // Uniforms stay with their program when another is used, so each program gets its matrix once
  // per flush, however many runs return to it.
  bool ready[kQuadPrograms] = {};
  for (const QuadRun& run : quadRuns) {
    const QuadProgram& q = quadPrograms[run.program];
    glUseProgram(q.program);
    if (!ready[run.program]) {
      glUniformMatrix4fv(q.viewProj, 1, GL_FALSE, &viewProj[0][0]);
      if (q.atlas >= 0) glUniform1i(q.atlas, 0);
      ready[run.program] = true;
    }
    glDrawArrays(GL_TRIANGLES, run.first, run.count);
    if (stats) ++stats->drawCalls;
  }
  glBindVertexArray(0);
  // clear() keeps the capacity, so later batches of a similar size allocate nothing.
  quads.clear();
  quadRuns.clear();
}

// Sends the instances of all runs in one go; it must come before the DrawInstances calls that read
// them. The list itself is not cleared here.
void Renderer::Impl::UploadInstances() {
  if (instances.empty()) return;
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instances.size() * sizeof(MeshInstance)), instances.data(),
               GL_STREAM_DRAW);
}

// Returns 1, the flat-colour program, for meshes made of flat faces lit alike at all corners, and
// 0 for spheres and cylinders, whose shading varies across a face.
int Renderer::Impl::LitProgramFor(int mesh) {
  return mesh == kBoxMesh || mesh == kPlaneMesh || mesh == kQuadMesh ? 1 : 0;
}

// Draws one run of instances that share a mesh and a culling mode. The lit program must already be
// in use with its uniforms set, and UploadInstances must have run. It leaves the vertex array
// bound and the culling state as the run needed it.
void Renderer::Impl::DrawInstances(const InstanceRun& run) {
  const GpuMesh& g = meshes[run.mesh];
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  // No base instance in GL 3.3 or ES 3.0: the run's attributes start at its first instance.
  const GLsizei stride = sizeof(MeshInstance);
  // A run starting at instance 3 reads its attributes from 3 × sizeof(MeshInstance) bytes on, so
  // the shader's first instance is the run's own first.
  const std::size_t base = std::size_t(run.first) * sizeof(MeshInstance);
  auto at = [base](std::size_t offset) { return reinterpret_cast<void*>(base + offset); };
  for (GLuint column = 0; column < 4; ++column)
    glVertexAttribPointer(2 + column, 4, GL_FLOAT, GL_FALSE, stride,
                          at(offsetof(MeshInstance, model) + std::size_t(column) * 4 * sizeof(float)));
  for (GLuint column = 0; column < 3; ++column)
    glVertexAttribPointer(6 + column, 3, GL_FLOAT, GL_FALSE, stride,
                          at(offsetof(MeshInstance, normal) + std::size_t(column) * 3 * sizeof(float)));
  glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshInstance, color)));
  // Two floats from `emission` on: the second, the both-faces flag, must come straight after it in
  // MeshInstance.
  glVertexAttribPointer(10, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshInstance, emission)));
  // Holds the GL face to cull, or 0 for none. Both branches set the state, since that of the
  // previous run would otherwise carry over.
  if (run.cull) {
    glEnable(GL_CULL_FACE);
    glCullFace(run.cull);
  } else {
    glDisable(GL_CULL_FACE);
  }
  glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, run.count);
  if (stats) {
    stats->meshes += run.count;
    ++stats->drawCalls;
  }
}

// Needs the GL context to be current still. Each name is tested before deletion and zeroed
// afterwards, so it can clean up after an Init that stopped halfway, and a second call deletes
// nothing.
void Renderer::Impl::Destroy() {
  if (instanceVbo) glDeleteBuffers(1, &instanceVbo);
  instanceVbo = 0;
  for (GpuMesh& m : meshes) {
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.ibo) glDeleteBuffers(1, &m.ibo);
    m = GpuMesh();
  }
  if (quadVao) glDeleteVertexArrays(1, &quadVao);
  if (quadVbo) glDeleteBuffers(1, &quadVbo);
  if (fontTexture) glDeleteTextures(1, &fontTexture);
  for (LitProgram& l : litPrograms) {
    if (l.program) glDeleteProgram(l.program);
    l = LitProgram();
  }
  for (QuadProgram& q : quadPrograms) {
    if (q.program) glDeleteProgram(q.program);
    q = QuadProgram();
  }
  for (GLuint* fb : {&msFbo, &fbo})
    if (*fb) glDeleteFramebuffers(1, fb);
  for (GLuint* rb : {&msColor, &msDepth, &color, &depth})
    if (*rb) glDeleteRenderbuffers(1, rb);
  quadVao = quadVbo = fontTexture = 0;
  // A zero fbo also makes EnsureTargets build new targets even when asked for the same size as
  // before.
  msFbo = fbo = msColor = msDepth = color = depth = 0;
}

}  // namespace stage
