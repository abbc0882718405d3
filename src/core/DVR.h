// Remote tuning variables: eleven values the publisher can change without a new build, each
// with a compiled-in default. They are fetched from the publisher SDK once per run of the
// game, at first use, and never again. The SDK finds this class by its name, DVR.
//
// Readers use the static fields directly, after making sure they are loaded:
//   DVR::EnsureLoaded();
//   if (GamePreferences::GetLevel() + 1 >= static_cast<int>(DVR::META_BUTTON)) ...
// Consumers take the low 32 bits of the integer values.
//
// Sane ranges. A fetched value outside its range (or a NaN) is refused: the default is used and
// a warning goes to the log and, through onRefused, to standard error. A value of the wrong
// type is ignored by the SDK, which answers with the default.
//   I_INT_LEVEL_START        0 .. 1,000,000   (displayed level number)
//   I_INTERSTITIAL_INTERVAL  5 .. 3,600       (seconds)
//   F_SPEED_MULTIPLIER       0.25 .. 4
//   I_LEVEL_STORAGE          0 .. 1,000       (0 to 5 pick a list; above 5 list 0)
//   I_META_BUTTON            0 .. 1,000,000   (displayed level number)
//   I_META_FORCED            0 .. 1,000,000   (displayed level number; 0 never forces)
//   I_REWIND_RV_BUTTON       0 .. 1,000,000
//   B_ENABLE_IDFA, B_ENABLE_GDPR, B_BANNER_BOTTOM, B_META_CASH: any boolean
#pragma once

#include <cstdint>
#include <functional>
#include <string>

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

  static constexpr std::int64_t kMaxLevelNumber = 1000000;
  static constexpr std::int64_t kMaxIntervalSeconds = 3600;
  static constexpr double kMinSpeedMultiplier = 0.25;
  static constexpr double kMaxSpeedMultiplier = 4.0;
  static constexpr std::int64_t kMaxLevelStorage = 1000;

  /// Writes "flipkicks: <text>" on standard error.
  static void PrintRefusal(const std::string& text);
  /// Told once per refused value, with the warning's text; prints on standard error unless a
  /// test swaps it.
  static inline std::function<void(const std::string&)> onRefused = PrintRefusal;

  /// Fetches all eleven values from the bound engine's publisher (core/EngineImports.h) the
  /// first time it is called in a run; later calls return at once.
  static void EnsureLoaded();
  static bool loaded() { return loaded_; }
  /// Tests only: puts back the compiled-in defaults and forgets the fetch, so the next
  /// EnsureLoaded asks the (new) engine's publisher again.
  static void ResetForTests();

 private:
  static inline bool loaded_ = false;
};

}  // namespace kicks
