// What the desktop renderer draws. These are plain behaviours; headless runs carry them too,
// so the game can set colours and play effects the same way everywhere.
#pragma once

#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

#include "stage/animator.h"  // the character animator, kept here for its users
#include "stage/behaviour.h"
#include "stage/math.h"

namespace stage {

class FieldSet;
class Tween;

enum class Primitive { Box, Sphere, Cylinder, Plane, Quad };

/// A named colour look ("tagMaterials" and the like).
struct Material {
  static constexpr bool kPlainRecord = true;  // values only: copied by assignment
  std::string name;
  Color color;
  float emission = 0;  // 0..1, how much the colour ignores lighting
  void Fields(FieldSet& f);
  bool operator==(const Material&) const = default;
};

// The renderers and the light have no frame ticks: a copied shoe or track piece of thirty
// meshes then costs no tick list entries (BM_ShoeSwap, BM_WorstRunningFrameOfListOne).
class MeshRenderer : public Behaviour {
 public:
  using CopiedWhole = MeshRenderer;  // designer fields only (Behaviour::IsCopiedWhole)
  Primitive mesh = Primitive::Box;
  Material material;
  bool castShadow = true;
  void Fields(FieldSet& f) override;
  bool HasNoTicks() const override { return typeid(*this) == typeid(MeshRenderer); }
  void SetMaterial(const Material& m) { material = m; }
};

/// A flat quad facing +y (a decal on the ground) tinted with `color`.
class SpriteRenderer : public Behaviour {
 public:
  using CopiedWhole = SpriteRenderer;  // designer fields only (Behaviour::IsCopiedWhole)
  std::string sprite;
  Color color;
  Vec2 size{1, 1};
  void Fields(FieldSet& f) override;
  bool HasNoTicks() const override { return typeid(*this) == typeid(SpriteRenderer); }
};

/// Text in the world, facing -z of its object (towards a camera that looks along +z).
class TextMesh : public Behaviour {
 public:
  using CopiedWhole = TextMesh;  // designer fields only (Behaviour::IsCopiedWhole)
  enum class Align { Left, Center, Right };
  std::string text;
  Color color;
  float fontSize = 1;  // world units of the line height
  Align alignment = Align::Center;
  bool bold = true;
  void Fields(FieldSet& f) override;
  bool HasNoTicks() const override { return typeid(*this) == typeid(TextMesh); }
};

/// A burst of small particles simulated on the scene (so headless runs see them too).
class ParticleSystem : public Behaviour {
 public:
  int burstCount = 20;
  float lifetime = 0.8f;
  float speed = 4;
  float size = 0.15f;
  float gravity = -6;
  float spreadDegrees = 60;  // cone around +y of the object
  Color startColor{1, 1, 1, 1};
  Color endColor{1, 1, 1, 0};
  bool playOnAwake = false;
  bool loop = false;  // emit a burst every `lifetime` seconds while playing
  bool worldSpace = true;

  struct Particle {
    Vec3 position, velocity;
    float age, life;
  };
  void Fields(FieldSet& f) override;
  void Awake() override;
  void Update() override;
  void Play();
  void Stop(bool clear = false);
  bool isPlaying() const { return playing_ || !particles_.empty(); }
  const std::vector<Particle>& particles() const { return particles_; }

 private:
  void Burst();
  std::vector<Particle> particles_;
  bool playing_ = false;
  float sinceBurst_ = 0;
};

/// A perspective camera; +z of its object is the view direction.
class Camera : public Behaviour {
 public:
  float fieldOfView = 60;  // vertical, degrees, on screens at least `minAspect` wide
  /// Width / height below which the view widens instead of cropping: a taller screen keeps the
  /// horizontal field of a `minAspect` screen and sees more above and below. 0: the vertical
  /// field is the same on every shape.
  float minAspect = 0;
  float nearClip = 0.1f;
  float farClip = 500;
  Color background{0.55f, 0.78f, 0.95f, 1};
  void Fields(FieldSet& f) override;
  // The engine keeps its live cameras, so finding the main one need not walk the scene.
  void Awake() override;
  void OnDestroy() override;

  Mat4 viewMatrix() const;  // world to camera, left-handed (+z ahead)
  Mat4 projectionMatrix(float aspect) const;
  /// The vertical field of view, degrees, on a screen of `aspect` (width / height).
  float VerticalFieldOfView(float aspect) const;
  /// Pixels from the bottom-left of the screen; z is the distance ahead of the camera.
  Vec3 WorldToScreenPoint(const Vec3& world) const;
  /// A ray from the camera through a screen point: origin and unit direction.
  void ScreenPointToRay(const Vec2& px, Vec3& origin, Vec3& direction) const;

 private:
  // WorldToScreenPoint's projection, kept while the field, the clips and the screen's shape it
  // was worked out for stay the same bits: a score text placed at a gate then skips a tangent.
  struct KeptProjection {
    std::uint32_t inputs[5] = {0, 0, 0, 0,
                               0};  // the bits of fieldOfView, minAspect, nearClip, farClip, aspect
    bool made = false;
    Mat4 matrix{1};
  };
  const Mat4& ProjectionFor(float aspect) const;
  mutable KeptProjection kept_;
};

/// The one directional light: it shines along +z of its object.
class Light : public Behaviour {
 public:
  Color color{1, 1, 1, 1};
  float intensity = 1;
  float ambient = 0.45f;
  void Fields(FieldSet& f) override;
  bool HasNoTicks() const override { return typeid(*this) == typeid(Light); }
};

// Colour tweens of renderers.
Tween ColorTo(MeshRenderer& r, const Color& end, float duration);
Tween FadeTo(TextMesh& t, float alpha, float duration);
Tween ColorTo(SpriteRenderer& r, const Color& end, float duration);

}  // namespace stage
