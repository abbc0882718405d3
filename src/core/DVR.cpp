/*
 * Fetches the tuning values from the publisher SDK and stores them in DVR's static fields.
 * EnsureLoaded passes each numeric answer through Checked, which asks CheckRemote for a verdict;
 * CheckRemote tests the name, then the type, then the range through Breaks, and a non-empty text
 * means refusal. A refused answer is logged, passed to onRefused and replaced by the default. The
 * fields hold plain defaults until EnsureLoaded has run.
 */
#include "core/DVR.h"

#include <cmath>
#include <iostream>
#include <limits>
#include <sstream>

#include "core/EngineImports.h"
#include "stage/behaviour.h"
#include "stage/debug.h"
#include "stage/services.h"

namespace kicks {

namespace {

const char* const kNames[] = {
    "I_INT_LEVEL_START", "I_INTERSTITIAL_INTERVAL", "F_SPEED_MULTIPLIER", "B_ENABLE_IDFA",
    "B_ENABLE_GDPR",     "I_LEVEL_STORAGE",         "B_BANNER_BOTTOM",    "I_META_BUTTON",
    "I_META_FORCED",     "I_REWIND_RV_BUTTON",      "B_META_CASH"};

std::string Text(const DVR::RemoteValue& v) {
  std::ostringstream text;
  if (const bool* b = std::get_if<bool>(&v))
    text << (*b ? "true" : "false");
  else if (const double* d = std::get_if<double>(&v))
    text << *d;
  else
    text << std::get<std::int64_t>(v);
  return text.str();
}

// Why a value of the right type would break the game; empty when it serves.
std::string Breaks(const std::string& name, const DVR::RemoteValue& v) {
  // The type must already have been checked: std::get throws if the variant holds another
  // alternative.
  if (name == "I_INTERSTITIAL_INTERVAL" && std::get<std::int64_t>(v) < 0)
    return "a negative interval would show an interstitial at every chance";
  if (name == "I_LEVEL_STORAGE" && std::get<std::int64_t>(v) < 0)
    return "no list of levels has a negative number";
  if (name == "F_SPEED_MULTIPLIER") {
    const double s =
        std::holds_alternative<double>(v) ? std::get<double>(v) : double(std::get<std::int64_t>(v));
    // Must come before the range tests, because NaN compares false with both limits and would pass
    // them. The limits themselves are accepted, so 0.1 and 8.0 both serve.
    if (!std::isfinite(s)) return "a speed must be a finite number";
    if (s < DVR::kMinSpeedMultiplier) return "the runner would never reach the finish";
    if (s > DVR::kMaxSpeedMultiplier) return "the runner would run through the finish line unseen";
  }
  return "";
}

// Replaces a fetched value that would break the game by the default, saying so.
template <class T>
T Checked(const char* name, T value, T def) {
  const std::string refusal = DVR::CheckRemote(name, DVR::RemoteValue(value));
  if (refusal.empty()) return value;
  stage::Debug::LogWarning("[Remote] " + refusal);
  // An empty std::function throws when called, so the hook may be cleared.
  if (DVR::onRefused) DVR::onRefused(refusal);
  return def;
}

}  // namespace

bool DVR::IsRemoteName(const std::string& name) {
  for (const char* n : kNames)
    if (name == n) return true;
  return false;
}

std::string DVR::CheckRemote(const std::string& name, const RemoteValue& value) {
  if (!IsRemoteName(name)) return "remote " + name + " is not a tuning variable of this game; ignored";
  const char kind = name[0];
  // The prefix decides the type. For F_SPEED_MULTIPLIER the integer 2 fits and true does not; for
  // I_META_BUTTON the double 5.0 is refused although it is whole.
  const bool fits = kind == 'B'   ? std::holds_alternative<bool>(value)
                    : kind == 'I' ? std::holds_alternative<std::int64_t>(value)
                                  : !std::holds_alternative<bool>(value);
  if (!fits) {
    const char* wanted = kind == 'B' ? "a boolean" : kind == 'I' ? "a 64-bit integer" : "a number";
    return "remote " + name + " = " + Text(value) + " is not " + wanted + "; using the default";
  }
  const std::string why = Breaks(name, value);
  if (why.empty()) return "";
  return "remote " + name + " = " + Text(value) + ": " + why + "; using the default";
}

int DVR::Saturated32(std::int64_t v) {
  constexpr std::int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  // Clamping happens in 64 bits, before the cast: -3000000000 becomes -2147483648, while 7 stays
  // 7.
  return static_cast<int>(v < lo ? lo : v > hi ? hi : v);
}

void DVR::EnsureLoaded() {
  if (loaded_) return;
  // Set before the reads, so a call made while they are under way returns at once and sees
  // defaults in the fields not yet filled.
  loaded_ = true;
  // One remote read per name, in this order; the SDK answers with the default when it has no
  // value for a name.
  auto& sdk = Imports().publisher;
  using I = std::int64_t;
  INT_LEVEL_START = Checked<I>("I_INT_LEVEL_START", sdk.GetRemoteInt("I_INT_LEVEL_START", 3), 3);
  INTERSTITIAL_INTERVAL =
      Checked<I>("I_INTERSTITIAL_INTERVAL", sdk.GetRemoteInt("I_INTERSTITIAL_INTERVAL", 45), 45);
  SPEED_MULTIPLIER = Checked("F_SPEED_MULTIPLIER", sdk.GetRemoteDouble("F_SPEED_MULTIPLIER", 1.0), 1.0);
  // The boolean values skip Checked because Breaks has no rule for them: both true and false
  // serve.
  ENABLE_IDFA = sdk.GetRemoteBool("B_ENABLE_IDFA", true);
  ENABLE_GDPR = sdk.GetRemoteBool("B_ENABLE_GDPR", false);
  LEVEL_STORAGE = Checked<I>("I_LEVEL_STORAGE", sdk.GetRemoteInt("I_LEVEL_STORAGE", 1), 1);
  BANNER_BOTTOM = sdk.GetRemoteBool("B_BANNER_BOTTOM", false);
  META_BUTTON = Checked<I>("I_META_BUTTON", sdk.GetRemoteInt("I_META_BUTTON", 5), 5);
  META_FORCED = Checked<I>("I_META_FORCED", sdk.GetRemoteInt("I_META_FORCED", 4), 4);
  REWIND_RV_BUTTON = Checked<I>("I_REWIND_RV_BUTTON", sdk.GetRemoteInt("I_REWIND_RV_BUTTON", 3), 3);
  META_CASH = sdk.GetRemoteBool("B_META_CASH", false);
}

// These defaults also stand in the field initialisers and in the EnsureLoaded calls, so a changed
// default must be changed in all three places. onRefused is not restored here.
void DVR::ResetForTests() {
  INT_LEVEL_START = 3;
  INTERSTITIAL_INTERVAL = 45;
  SPEED_MULTIPLIER = 1.0;
  ENABLE_IDFA = true;
  ENABLE_GDPR = false;
  LEVEL_STORAGE = 1;
  BANNER_BOTTOM = false;
  META_BUTTON = 5;
  META_FORCED = 4;
  REWIND_RV_BUTTON = 3;
  META_CASH = false;
  loaded_ = false;
}

void DVR::PrintRefusal(const std::string& text) { std::cerr << "flipkicks: " << text << std::endl; }

}  // namespace kicks
