#include "core/DVR.h"

#include "stage/behaviour.h"
#include "stage/engine.h"
#include "stage/services.h"

namespace kicks {

void DVR::EnsureLoaded() {
  if (loaded_) return;
  loaded_ = true;
  // One remote read per name, in this order; the SDK answers with the default when it has no
  // value for a name.
  auto& sdk = stage::Engine::current().publisher();
  INT_LEVEL_START = sdk.GetRemoteInt("I_INT_LEVEL_START", 3);
  INTERSTITIAL_INTERVAL = sdk.GetRemoteInt("I_INTERSTITIAL_INTERVAL", 45);
  SPEED_MULTIPLIER = sdk.GetRemoteDouble("F_SPEED_MULTIPLIER", 1.0);
  ENABLE_IDFA = sdk.GetRemoteBool("B_ENABLE_IDFA", true);
  ENABLE_GDPR = sdk.GetRemoteBool("B_ENABLE_GDPR", false);
  LEVEL_STORAGE = sdk.GetRemoteInt("I_LEVEL_STORAGE", 1);
  BANNER_BOTTOM = sdk.GetRemoteBool("B_BANNER_BOTTOM", false);
  META_BUTTON = sdk.GetRemoteInt("I_META_BUTTON", 5);
  META_FORCED = sdk.GetRemoteInt("I_META_FORCED", 4);
  REWIND_RV_BUTTON = sdk.GetRemoteInt("I_REWIND_RV_BUTTON", 3);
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

}  // namespace kicks
