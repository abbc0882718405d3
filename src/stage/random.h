// The one seeded random generator of an engine (--seed). Deterministic for a given seed, and
// the same numbers on every standard library (the ranges are the engine's own rule).
#pragma once

#include <array>
#include <cstddef>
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

// In the header, so that it inlines: a draw is a few instructions, and a burst of particles
// makes a hundred of them.
inline Twister::result_type Twister::operator()() {
  // Word i's refresh reads words i + 1 and i + 397, and a whole-state refresh (done in this same
  // order) has rewritten those already exactly when they lie past the end, wrapped to the front:
  // so refreshing one word at a time gives the same words.
  constexpr std::size_t kShift = 397;
  constexpr result_type kUpper = 0x80000000u, kLower = 0x7fffffffu, kMatrix = 0x9908b0dfu;
  const std::size_t i = next_;
  const std::size_t i1 = i + 1 == kWords ? 0 : i + 1;
  const std::size_t im = i + kShift < kWords ? i + kShift : i + kShift - kWords;
  const result_type y = (state_[i] & kUpper) | (state_[i1] & kLower);
  result_type x = state_[im] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
  state_[i] = x;
  next_ = i1;
  x ^= x >> 11;
  x ^= (x << 7) & 0x9d2c5680u;
  x ^= (x << 15) & 0xefc60000u;
  x ^= x >> 18;
  return x;
}

class Random {
 public:
  explicit Random(std::uint32_t seed = 1) : gen_(seed) {}
  void Seed(std::uint32_t seed) { gen_.seed(seed); }
  /// Integer in [min, maxExclusive), unbiased; min when the range is empty.
  int Range(int min, int maxExclusive);
  /// Float in [min, max], both inclusive. Inline: a particle burst draws a hundred of them.
  float Range(float min, float max) {
    const double u = double(gen_()) / double(Twister::max());
    return float(double(min) + (double(max) - double(min)) * u);
  }
  /// Float in [0, 1].
  float value() { return Range(0.0f, 1.0f); }
  Vec3 insideUnitSphere();
  Vec3 onUnitSphere();
  Twister& generator() { return gen_; }

 private:
  Twister gen_;
};

}  // namespace stage
