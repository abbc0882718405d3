// No two differently coloured parts of one model share a flat face: where a face of one lies in
// the plane of a face of the other, facing the same way, and the two overlap, the depth test
// cannot tell them apart and the player sees them flicker in stripes (the carried shoe's glow
// ring did so on the outsole's bottom). Every template and scene of the real content is walked
// as it first shows (a part shown only in some state, such as a gate's other colour, stands in
// for one shown in another), and every box face, cylinder cap, plane and quad is compared with
// every other of the same tree. Faces out of sight do not count: those against a third solid
// part, and the bottoms of what stands on the track or a floor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "stage/content.h"
#include "stage/engine.h"
#include "stage/object.h"
#include "stage/render.h"

namespace kicks::test {
namespace {

using stage::Vec3;

// Faces nearer each other than this (in model units, about a metre each) are one plane to the
// depth buffer seen from across a room.
constexpr float kApart = 1e-3f;

struct Face {
  const stage::MeshRenderer* part;
  Vec3 normal;                // unit, the way the face is seen from
  float offset;               // the plane: dot(normal, p) == offset
  std::vector<Vec3> corners;  // convex, in order
};

struct Part {
  const stage::MeshRenderer* mesh;
  stage::Mat4 toLocal;  // from the model's space to the part's own
};

struct LocalFace {
  Vec3 normal;
  std::vector<Vec3> corners;
};

// The unit primitives' flat faces in the mesh's own space, as the renderer builds them: a box of
// side 1, a cylinder of radius 0.5 from y -1 to 1, a plane of side 10 facing up, a quad of side 1
// facing -z.
std::vector<LocalFace> FlatFaces(stage::Primitive mesh) {
  std::vector<LocalFace> faces;
  auto rect = [&](Vec3 n, Vec3 c, Vec3 u, Vec3 v) {
    faces.push_back({n, {c - u - v, c + u - v, c + u + v, c - u + v}});
  };
  switch (mesh) {
    case stage::Primitive::Box:
      for (int axis = 0; axis < 3; ++axis)
        for (float side : {-1.0f, 1.0f}) {
          Vec3 n(0), u(0), v(0);
          n[axis] = side;
          u[(axis + 1) % 3] = 0.5f;
          v[(axis + 2) % 3] = 0.5f;
          rect(n, 0.5f * n, u, v);
        }
      break;
    case stage::Primitive::Cylinder:
      for (float y : {-1.0f, 1.0f}) {
        LocalFace cap{Vec3(0, y, 0), {}};
        for (int i = 0; i < 24; ++i) {
          const float a = 6.2831853f * float(i) / 24;
          cap.corners.emplace_back(0.5f * std::cos(a), y, 0.5f * std::sin(a));
        }
        faces.push_back(cap);
      }
      break;
    case stage::Primitive::Plane:
      rect(Vec3(0, 1, 0), Vec3(0), Vec3(5, 0, 0), Vec3(0, 0, 5));
      break;
    case stage::Primitive::Quad:
      rect(Vec3(0, 0, -1), Vec3(0), Vec3(0.5f, 0, 0), Vec3(0, 0.5f, 0));
      break;
    case stage::Primitive::Sphere:
      break;
  }
  return faces;
}

// Every shown part's flat faces, and every shown opaque closed part, in the model's space.
void Collect(const stage::Object& o, const stage::Mat4& toModel, std::vector<Face>& faces,
             std::vector<Part>& solids) {
  if (!o.activeSelf()) return;
  if (const auto* m = o.GetBehaviour<stage::MeshRenderer>(); m && m->material.color.a > 0) {
    const stage::Mat4 model = toModel * o.transform().localToWorld();
    const glm::mat3 normals = glm::transpose(glm::inverse(glm::mat3(model)));
    for (const LocalFace& local : FlatFaces(m->mesh)) {
      const Vec3 n = normals * local.normal;
      if (glm::length(n) < 1e-12f || std::abs(glm::determinant(glm::mat3(model))) < 1e-12f) continue;
      Face f{m, glm::normalize(n), 0, {}};
      for (const Vec3& c : local.corners) f.corners.emplace_back(model * stage::Vec4(c, 1));
      f.offset = glm::dot(f.normal, f.corners[0]);
      faces.push_back(std::move(f));
    }
    const bool closed = m->mesh != stage::Primitive::Plane && m->mesh != stage::Primitive::Quad;
    if (closed && m->material.color.a >= 1) solids.push_back({m, glm::inverse(model)});
  }
  for (const stage::Object* c : o.children()) Collect(*c, toModel, faces, solids);
}

bool Inside(const Part& p, const Vec3& at) {
  const Vec3 l(p.toLocal * stage::Vec4(at, 1));
  switch (p.mesh->mesh) {
    case stage::Primitive::Box:
      return std::abs(l.x) < 0.5f && std::abs(l.y) < 0.5f && std::abs(l.z) < 0.5f;
    case stage::Primitive::Sphere:
      return glm::dot(l, l) < 0.25f;
    case stage::Primitive::Cylinder:
      return std::abs(l.y) < 1 && l.x * l.x + l.z * l.z < 0.25f;
    default:
      return false;
  }
}

// Where two convex polygons of one plane overlap: `a` clipped by each edge of `b`
// (Sutherland-Hodgman). Its area, and its centre in the model's space.
float Overlap(const Face& a, const Face& b, Vec3& centre) {
  const Vec3 u = glm::normalize(std::abs(a.normal.x) < 0.9f ? glm::cross(a.normal, Vec3(1, 0, 0))
                                                            : glm::cross(a.normal, Vec3(0, 1, 0)));
  const Vec3 v = glm::cross(a.normal, u);
  using P = glm::vec2;
  auto flat = [&](const std::vector<Vec3>& in) {
    std::vector<P> out;
    out.reserve(in.size());
    for (const Vec3& p : in) out.emplace_back(glm::dot(p, u), glm::dot(p, v));
    return out;
  };
  auto signedArea = [](const std::vector<P>& poly) {
    float s = 0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
      const P& p = poly[i];
      const P& q = poly[(i + 1) % poly.size()];
      s += p.x * q.y - q.x * p.y;
    }
    return s / 2;
  };
  std::vector<P> poly = flat(a.corners), clip = flat(b.corners);
  if (signedArea(poly) < 0) std::reverse(poly.begin(), poly.end());
  if (signedArea(clip) < 0) std::reverse(clip.begin(), clip.end());
  for (std::size_t i = 0; i < clip.size() && !poly.empty(); ++i) {
    const P e0 = clip[i], e1 = clip[(i + 1) % clip.size()];
    auto inside = [&](P p) { return (e1.x - e0.x) * (p.y - e0.y) - (e1.y - e0.y) * (p.x - e0.x) >= 0; };
    std::vector<P> kept;
    for (std::size_t k = 0; k < poly.size(); ++k) {
      const P p = poly[k], q = poly[(k + 1) % poly.size()];
      const bool pin = inside(p), qin = inside(q);
      if (pin) kept.push_back(p);
      if (pin != qin) {
        const P d = q - p, e = e1 - e0;
        const float t = ((e0.x - p.x) * e.y - (e0.y - p.y) * e.x) / (d.x * e.y - d.y * e.x);
        kept.push_back(p + t * d);
      }
    }
    poly = std::move(kept);
  }
  if (poly.size() < 3) return 0;
  P mid(0);
  for (const P& p : poly) mid += p / float(poly.size());
  centre = u * mid.x + v * mid.y + a.normal * a.offset;
  return std::abs(signedArea(poly));
}

float Area(const Face& f) {
  Vec3 sum(0);
  for (std::size_t i = 1; i + 1 < f.corners.size(); ++i)
    sum += glm::cross(f.corners[i] - f.corners[0], f.corners[i + 1] - f.corners[0]);
  return glm::length(sum) / 2;
}

bool LookAlike(const stage::MeshRenderer& a, const stage::MeshRenderer& b) {
  return a.material.color == b.material.color && a.material.emission == b.material.emission;
}

// "name: part A and part B" for every pair of differently coloured parts that share a face in
// sight: faces of one plane, facing the same way and overlapping, where the space in front of the
// overlap is not inside a third solid part (a post's top under the bar that caps it, a stand's
// bottom on the floor).
void FindSharedFaces(const std::string& name, const stage::Object& root, std::vector<std::string>& found,
                     bool onTheGround) {
  std::vector<Face> faces;
  std::vector<Part> solids;
  Collect(root, root.transform().worldToLocal(), faces, solids);
  // What stands on the track or a floor hides the faces it stands on.
  auto onGround = [&](const Face& f) {
    return onTheGround && f.normal.y < -0.9999f && std::abs(f.offset) < kApart;
  };
  for (std::size_t i = 0; i < faces.size(); ++i)
    for (std::size_t k = i + 1; k < faces.size(); ++k) {
      const Face& a = faces[i];
      const Face& b = faces[k];
      if (a.part == b.part || LookAlike(*a.part, *b.part) || onGround(a)) continue;
      if (glm::dot(a.normal, b.normal) < 0.9999f) continue;
      // Closer than this, the depth test of a far view cannot part them either.
      if (std::abs(glm::dot(a.normal, b.corners[0] - a.corners[0])) > kApart) continue;
      Vec3 centre(0);
      const float shared = Overlap(a, b, centre);
      if (shared <= 1e-4f * std::min(Area(a), Area(b))) continue;
      const Vec3 ahead = centre + a.normal * (2 * kApart);
      if (std::any_of(solids.begin(), solids.end(), [&](const Part& p) {
            return p.mesh != a.part && p.mesh != b.part && Inside(p, ahead);
          }))
        continue;
      const std::string pair = name + ": " + a.part->object().path() + " and " + b.part->object().path();
      if (std::find(found.begin(), found.end(), pair) == found.end()) found.push_back(pair);
    }
}

TEST(CoplanarFaces, NoTwoDifferentPartsOfAModelShareAFace) {
  stage::Engine engine(stage::EngineOptions::Headless());
  stage::Content& content = engine.content();
  std::vector<std::string> found;
  int models = 0;
  const std::filesystem::path assets(content.assetDir());
  for (const auto& entry : std::filesystem::recursive_directory_iterator(assets / "templates")) {
    if (entry.path().extension() != ".json") continue;
    std::string name = std::filesystem::relative(entry.path(), assets).replace_extension().generic_string();
    stage::ContentError error;
    const stage::Template t = content.LoadTemplate(name, &error);
    ASSERT_TRUE(t) << error.ToString();
    // A shoe is carried tilted in its box and turned on stands: its sole is seen.
    FindSharedFaces(name, *t.root(), found, name.rfind("templates/shoes/", 0) != 0);
    ++models;
  }
  for (const char* scene : {"level", "demo"}) {
    stage::ContentError error;
    const stage::Template t = content.LoadSceneTemplate(scene, &error);
    ASSERT_TRUE(t) << error.ToString();
    FindSharedFaces(std::string("scenes/") + scene, *t.root(), found, true);
    ++models;
  }
  EXPECT_GT(models, 50);
  std::string list;
  for (const std::string& f : found) list += "\n  " + f;
  EXPECT_TRUE(found.empty()) << found.size() << " pairs of parts share a face:" << list;
}

// The check itself: a glow disc whose bottom lies on a box's bottom is found; lifted off it by a
// hair, or coloured the same, it is not.
TEST(CoplanarFaces, TheCheckFindsADiscOnABoxBottom) {
  stage::Engine engine(stage::EngineOptions::Headless());
  auto model = [&](float discY, const char* discColour) {
    const std::string json = std::string(R"({"name": "M", "children": [
      {"name": "Sole", "transform": {"position": [0, 0.025, 0], "scale": [0.6, 0.05, 1.5]},
       "components": [{"type": "MeshRenderer", "mesh": 0, "material": {"color": [0.2, 0.2, 0.2, 1]}}]},
      {"name": "Disc", "transform": {"position": [0, )") +
                             std::to_string(discY) + R"(, 0], "scale": [1.5, 0.01, 1.9]},
       "components": [{"type": "MeshRenderer", "mesh": 2, "material": {"color": )" +
                             discColour + "}}]}]}";
    stage::ContentError error;
    const stage::Template t = engine.content().LoadTemplateFromText("templates/m.json", json, &error);
    EXPECT_TRUE(t) << error.ToString();
    std::vector<std::string> found;
    if (t) FindSharedFaces("m", *t.root(), found, false);
    return found;
  };
  EXPECT_EQ(model(0.01f, "[1, 1, 1, 0.35]"), std::vector<std::string>{"m: /M/Sole and /M/Disc"});
  EXPECT_TRUE(model(-0.03f, "[1, 1, 1, 0.35]").empty());
  EXPECT_TRUE(model(0.01f, "[0.2, 0.2, 0.2, 1]").empty());
}

}  // namespace
}  // namespace kicks::test
