// Vectors compared axis by axis, so a failure names the axis that is off, and rotations
// compared whatever the sign of their quaternions.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "stage/math.h"

namespace kicks::test {

inline void ExpectNear(const stage::Vec3& a, const stage::Vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

inline void ExpectSameRotation(const stage::Quat& a, const stage::Quat& b) {
  EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f);
}

}  // namespace kicks::test
