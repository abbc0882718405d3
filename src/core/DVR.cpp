#include "core/DVR.h"

#include <cmath>
#include <iostream>
#include <sstream>

#include "core/EngineImports.h"
#include "stage/behaviour.h"
#include "stage/debug.h"
#include "stage/services.h"

namespace kicks {

namespace {

// A remote value outside its range would make a level impossible (no level built, a runner
// that never arrives or arrives at once) or the advertisements wild; the compiled-in default
// is safer than any clamped value, since the remote configuration is plainly broken.
template <class T>
T Checked(const char* name, T value, T lo, T hi, T def) {
  if (value >= lo && value <= hi) return value;  // false for NaN
  std::ostringstream text;
  text << "remote " << name << " = " << value << " is outside " << lo << ".." << hi << "; using the default "
       << def;
  stage::Debug::LogWarning("[Remote] " + text.str());
  if (DVR::onRefused) DVR::onRefused(text.str());
  return def;
}

}  // namespace

void DVR::EnsureLoaded() {
  if (loaded_) return;
  loaded_ = true;
  // One remote read per name, in this order; the SDK answers with the default when it has no
  // value for a name.
  auto& sdk = Imports().publisher;
  using I = std::int64_t;
  INT_LEVEL_START =
      Checked<I>("I_INT_LEVEL_START", sdk.GetRemoteInt("I_INT_LEVEL_START", 3), 0, kMaxLevelNumber, 3);
  INTERSTITIAL_INTERVAL = Checked<I>(
      "I_INTERSTITIAL_INTERVAL", sdk.GetRemoteInt("I_INTERSTITIAL_INTERVAL", 45), 5, kMaxIntervalSeconds, 45);
  SPEED_MULTIPLIER = Checked("F_SPEED_MULTIPLIER", sdk.GetRemoteDouble("F_SPEED_MULTIPLIER", 1.0),
                             kMinSpeedMultiplier, kMaxSpeedMultiplier, 1.0);
  ENABLE_IDFA = sdk.GetRemoteBool("B_ENABLE_IDFA", true);
  ENABLE_GDPR = sdk.GetRemoteBool("B_ENABLE_GDPR", false);
  LEVEL_STORAGE =
      Checked<I>("I_LEVEL_STORAGE", sdk.GetRemoteInt("I_LEVEL_STORAGE", 1), 0, kMaxLevelStorage, 1);
  BANNER_BOTTOM = sdk.GetRemoteBool("B_BANNER_BOTTOM", false);
  META_BUTTON = Checked<I>("I_META_BUTTON", sdk.GetRemoteInt("I_META_BUTTON", 5), 0, kMaxLevelNumber, 5);
  META_FORCED = Checked<I>("I_META_FORCED", sdk.GetRemoteInt("I_META_FORCED", 4), 0, kMaxLevelNumber, 4);
  REWIND_RV_BUTTON =
      Checked<I>("I_REWIND_RV_BUTTON", sdk.GetRemoteInt("I_REWIND_RV_BUTTON", 3), 0, kMaxLevelNumber, 3);
  META_CASH = sdk.GetRemoteBool("B_META_CASH", false);
}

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
