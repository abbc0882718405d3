// The engine's random numbers. Both ranges map the generator's 32-bit output themselves rather
// than through std::uniform_*_distribution: those algorithms differ between standard libraries,
// so a seeded run (and every replay file) would differ between the native and the browser
// build. std::mt19937's own output is fixed by the standard, so everything drawn from it here is
// the same on every build (Twister draws that same output).
#include "stage/random.h"

#include <cmath>

namespace stage {

void Twister::seed_(result_type seed) {
  state_[0] = seed;
  for (std::size_t i = 1; i < kWords; ++i)
    state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + result_type(i);
  next_ = 0;
}

int Random::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  // Unbiased: draws that fall in the incomplete last copy of the span are drawn again, so each
  // value keeps exactly floor(2^32 / span) preimages. At most one draw in two is refused.
  const std::uint32_t span = std::uint32_t(maxExclusive) - std::uint32_t(min);
  const std::uint32_t refused = std::uint32_t(-span) % span;  // 2^32 mod span
  std::uint32_t x = 0;
  do {
    x = std::uint32_t(gen_());
  } while (x < refused);
  return int(std::uint32_t(min) + x % span);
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
