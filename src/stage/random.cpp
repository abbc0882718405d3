// The engine's random numbers. The float range maps the generator's full 32-bit output onto
// [min, max] itself rather than through std::uniform_real_distribution, whose upper bound is
// exclusive and whose algorithm differs between standard libraries.
#include "stage/random.h"

#include <cmath>

namespace stage {

int Random::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  std::uniform_int_distribution<int> dist(min, maxExclusive - 1);
  return dist(gen_);
}

float Random::Range(float min, float max) {
  const double u = double(gen_()) / double(std::mt19937::max());
  return float(double(min) + (double(max) - double(min)) * u);
}

Vec3 Random::insideUnitSphere() {
  for (;;) {
    const Vec3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

Vec3 Random::onUnitSphere() {
  for (;;) {
    const Vec3 p = insideUnitSphere();
    const float len = glm::length(p);
    if (len > 1e-4f) return p / len;
  }
}

}  // namespace stage
