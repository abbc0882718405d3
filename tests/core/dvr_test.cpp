#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/DVR.h"
#include "stage/engine.h"
#include "stage/services.h"

using kicks::DVR;

namespace {

// The tuning values are fetched once per run of the game; every test case plays a fresh run.
class FreshTuningEachTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { DVR::ResetForTests(); }
};

const bool kListenerInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshTuningEachTest);
  return true;
}();

stage::ScriptedPublisher& Sdk(stage::Engine& engine) {
  return static_cast<stage::ScriptedPublisher&>(engine.publisher());
}

TEST(DVR, WithoutRemoteValuesEveryDefaultApplies) {
  stage::Engine engine;
  DVR::EnsureLoaded();
  EXPECT_EQ(DVR::INT_LEVEL_START, 3);
  EXPECT_EQ(DVR::INTERSTITIAL_INTERVAL, 45);
  EXPECT_EQ(DVR::SPEED_MULTIPLIER, 1.0);
  EXPECT_TRUE(DVR::ENABLE_IDFA);
  EXPECT_FALSE(DVR::ENABLE_GDPR);
  EXPECT_EQ(DVR::LEVEL_STORAGE, 1);
  EXPECT_FALSE(DVR::BANNER_BOTTOM);
  EXPECT_EQ(DVR::META_BUTTON, 5);
  EXPECT_EQ(DVR::META_FORCED, 4);
  EXPECT_EQ(DVR::REWIND_RV_BUTTON, 3);
  EXPECT_FALSE(DVR::META_CASH);
  const std::vector<std::string> order{
      "I_INT_LEVEL_START", "I_INTERSTITIAL_INTERVAL", "F_SPEED_MULTIPLIER", "B_ENABLE_IDFA",
      "B_ENABLE_GDPR",     "I_LEVEL_STORAGE",         "B_BANNER_BOTTOM",    "I_META_BUTTON",
      "I_META_FORCED",     "I_REWIND_RV_BUTTON",      "B_META_CASH"};
  EXPECT_EQ(Sdk(engine).remoteReads, order);
}

TEST(DVR, RemoteValuesAreFetchedOnceAtFirstUse) {
  stage::Engine engine;
  auto& sdk = Sdk(engine);
  sdk.remote["I_META_BUTTON"] = std::int64_t{2};
  sdk.remote["F_SPEED_MULTIPLIER"] = 1.5;
  sdk.remote["B_META_CASH"] = true;
  EXPECT_TRUE(sdk.remoteReads.empty());  // nothing asked before first use

  DVR::EnsureLoaded();
  EXPECT_EQ(DVR::META_BUTTON, 2);
  EXPECT_EQ(DVR::SPEED_MULTIPLIER, 1.5);
  EXPECT_TRUE(DVR::META_CASH);
  EXPECT_EQ(DVR::META_FORCED, 4);

  sdk.remote["I_META_BUTTON"] = std::int64_t{9};
  DVR::EnsureLoaded();
  EXPECT_EQ(DVR::META_BUTTON, 2);
  EXPECT_EQ(sdk.remoteReads.size(), 11u);
}

}  // namespace
