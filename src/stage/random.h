// The one seeded random generator of an engine (--seed). Deterministic for a given seed, and
// the same numbers on every standard library (the ranges are the engine's own rule).
#pragma once

#include <array>
#include <cstdint>

#include "stage/math.h"

namespace stage {

// The 32-bit Mersenne Twister, giving exactly std::mt19937's numbers, but refreshing its state one
// word per draw instead of all 624 words every 624th draw: the one frame that drew the 624th
// number used to pay about ten thousand instructions for it (a gate's star burst), and the worst
// running frame of a level is what a player feels.
class Twister {
 public:
  using result_type = std::uint32_t;
  static constexpr std::size_t kWords = 624;
  explicit Twister(result_type seed = 5489u) { seed_(seed); }
  void seed(result_type seed) { seed_(seed); }
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return 0xffffffffu; }
  result_type operator()();

 private:
  void seed_(result_type seed);
  std::array<result_type, kWords> state_{};
  std::size_t next_ = 0;  // the word the next draw refreshes and tempers
};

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
  Twister& generator() { return gen_; }

 private:
  Twister gen_;
};

}  // namespace stage
