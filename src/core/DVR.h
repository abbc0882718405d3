// Remote tuning variables: eleven values the publisher can change without a new build, each
// with a compiled-in default. They are fetched from the publisher SDK once per run of the
// game, at first use, and never again. The SDK finds this class by its name, DVR.
//
// Readers use the static fields directly, after making sure they are loaded:
//   DVR::EnsureLoaded();
//   if (GamePreferences::GetLevel() + 1 >= DVR::META_BUTTON) ...
// Integer values are compared as the 64-bit values they are, never cut to their low 32 bits:
// a publisher who sets a huge number means "never" (no interstitial timer running, no
// showroom button, no forced visit), and a cut value would mean something else entirely.
//
// A value is replaced by its default only where it would break the game, with one line on
// standard error (through onRefused) and the debug log:
//   I_INTERSTITIAL_INTERVAL  below 0 (a timer that is always due)
//   F_SPEED_MULTIPLIER       not a number from kMinSpeedMultiplier to kMaxSpeedMultiplier
//                            (0, below 0, NaN and infinity among them)
//   I_LEVEL_STORAGE          below 0 (no list of levels; above 5 plays list 0)
// Every other value has a meaning: I_INT_LEVEL_START, I_META_BUTTON and I_META_FORCED of 0 or
// below mean "from the first level" (or, for the forced visit, never: no level has that
// number), huge ones "never". A value of the wrong type is refused by CheckRemote before it
// reaches the SDK's answers, so the default applies.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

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

  /// Slower than this, a level takes more than three minutes of steering: a speed of 0 in
  /// all but name.
  static constexpr double kMinSpeedMultiplier = 0.1;
  /// Faster than this, the runner crosses the finish line's volume (1 m deep) between two
  /// frames at 60 frames a second, and the level never ends.
  static constexpr double kMaxSpeedMultiplier = 8.0;

  /// A remote value as the outside hands it over: "I_" names take an integer, "F_" names a
  /// number (an integer serves), "B_" names a boolean.
  using RemoteValue = std::variant<std::int64_t, double, bool>;
  /// Empty when `value` may serve as the tuning variable `name`; otherwise the one line that
  /// refuses it (an unknown name, the wrong type, a value that would break the game). Every
  /// source of remote values (remote.json, --remote, a cached configuration) passes this.
  static std::string CheckRemote(const std::string& name, const RemoteValue& value);
  /// True when `name` is one of the eleven remote names.
  static bool IsRemoteName(const std::string& name);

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

  /// An integer tuning value as a 32-bit level number or count, saturated rather than cut:
  /// 2^32 + 1 stays "far beyond any level", not 1.
  static int Saturated32(std::int64_t v);

 private:
  static inline bool loaded_ = false;
};

}  // namespace kicks
