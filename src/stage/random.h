// The one seeded random generator of an engine (--seed). Deterministic for a given seed, and
// the same numbers on every standard library (the ranges are the engine's own rule).
#pragma once

#include <cstdint>
#include <random>

#include "stage/math.h"

namespace stage {

class Random {
 public:
  explicit Random(std::uint32_t seed = 1) : gen_(seed) {}
  void Seed(std::uint32_t seed) { gen_.seed(seed); }
  /// Integer in [min, maxExclusive), unbiased; min when the range is empty.
  int Range(int min, int maxExclusive);
  /// Float in [min, max], both inclusive.
  float Range(float min, float max);
  /// Float in [0, 1].
  float value() { return Range(0.0f, 1.0f); }
  Vec3 insideUnitSphere();
  Vec3 onUnitSphere();
  std::mt19937& generator() { return gen_; }

 private:
  std::mt19937 gen_;
};

}  // namespace stage
