// Vector, rotation and colour types of the engine, and the few conversions the game needs.
// Axes: x right, y up, z forward (left-handed). Euler angles are degrees, applied z, then x,
// then y, so the numbers match the game's design tools.
#pragma once

#include <cstdint>
#include <cstring>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace stage {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

/// RGBA, each channel 0..1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  bool operator==(const Color&) const = default;
  static Color Lerp(const Color& a, const Color& b, float t);
};

/// Euler angles in degrees, each in [0, 360), of a rotation.
Vec3 ToEuler(const Quat& q);
/// Rotation whose +z looks along `forward`, with +y as near `up` as possible.
Quat LookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));
/// Shortest signed difference b - a of two angles in degrees, in [-180, 180].
float DeltaAngle(float a, float b);

/// A float's bits, for "the very same value" tests (std::bit_cast is missing from the browser
/// build's library).
inline std::uint32_t FloatBits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kRight{1, 0, 0};
inline constexpr Vec3 kForward{0, 0, 1};

/// Rotation from Euler angles in degrees (z, then x, then y).
inline Quat Euler(const Vec3& degrees) {
  // A turn about one axis (the common spin) costs one sine and cosine instead of three: the
  // rotation about an axis of 0 degrees is the identity, and a product with it changes nothing.
  const bool x = degrees.x != 0, y = degrees.y != 0, z = degrees.z != 0;
  if (int(x) + int(y) + int(z) <= 1) {
    if (y) return glm::angleAxis(glm::radians(degrees.y), kUp);
    if (x) return glm::angleAxis(glm::radians(degrees.x), kRight);
    if (z) return glm::angleAxis(glm::radians(degrees.z), kForward);
    return Quat(1, 0, 0, 0);
  }
  const Quat qx = glm::angleAxis(glm::radians(degrees.x), kRight);
  const Quat qy = glm::angleAxis(glm::radians(degrees.y), kUp);
  const Quat qz = glm::angleAxis(glm::radians(degrees.z), kForward);
  return qy * qx * qz;
}

}  // namespace stage
