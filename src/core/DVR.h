// Remote tuning variables: eleven values the publisher can change without a new build, each
// with a compiled-in default. They are fetched from the publisher SDK once per run of the
// game, at first use, and never again. The SDK finds this class by its name, DVR.
//
// Readers use the static fields directly, after making sure they are loaded:
//   DVR::EnsureLoaded();
//   if (GamePreferences::GetLevel() + 1 >= static_cast<int>(DVR::META_BUTTON)) ...
// Consumers take the low 32 bits of the integer values.
#pragma once

#include <cstdint>

namespace kicks {

class DVR {
 public:
  DVR() = delete;

  static inline std::int64_t INT_LEVEL_START = 3;
  static inline std::int64_t INTERSTITIAL_INTERVAL = 45;
  static inline double SPEED_MULTIPLIER = 1.0;
  static inline bool ENABLE_IDFA = true;
  static inline bool ENABLE_GDPR = false;
  static inline std::int64_t LEVEL_STORAGE = 1;
  static inline bool BANNER_BOTTOM = false;
  static inline std::int64_t META_BUTTON = 5;
  static inline std::int64_t META_FORCED = 4;
  static inline std::int64_t REWIND_RV_BUTTON = 3;
  static inline bool META_CASH = false;

  /// Fetches all eleven values from the current engine's publisher the first time it is
  /// called in a run; later calls return at once.
  static void EnsureLoaded();
  static bool loaded() { return loaded_; }
  /// Tests only: puts back the compiled-in defaults and forgets the fetch, so the next
  /// EnsureLoaded asks the (new) engine's publisher again.
  static void ResetForTests();

 private:
  static inline bool loaded_ = false;
};

}  // namespace kicks
