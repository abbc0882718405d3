// Euler conversions and look rotations. The quaternion arithmetic is glm's; only the axis
// conventions live here: degrees, rotation order z then x then y (q = qy * qx * qz), +z ahead.
#include "stage/math.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

namespace stage {

namespace {

// [0, 360); a value that rounds up to 360 folds back to 0 so callers see one spelling.
float Wrap360(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d < 0) d += 360.0f;
  if (d >= 360.0f) d = 0;
  return d;
}

}  // namespace

Color Color::Lerp(const Color& a, const Color& b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Vec3 ToEuler(const Quat& q) {
  // R = Ry * Rx * Rz. glm matrices are column-major: m[col][row].
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  if (std::abs(sx) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Looking straight up or down: y and z turn about the same axis; put it all in y.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
  const float len = glm::length(forward);
  if (len < 1e-6f) return Quat(1, 0, 0, 0);
  const Vec3 f = forward / len;
  Vec3 u = up;
  if (glm::length(glm::cross(u, f)) < 1e-6f) {
    // `up` gives no roll reference; take the one the shortest turn from +z would carry.
    u = glm::cross(f, kRight);
    if (glm::length(u) < 1e-6f) u = kUp;
  }
  return glm::normalize(glm::quatLookAtLH(f, glm::normalize(u)));
}

float DeltaAngle(float a, float b) {
  float d = std::fmod(b - a, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d < -180.0f) d += 360.0f;
  return d;
}

}  // namespace stage
