/*
 * Checks the analytics facade through the events it leaves on the scripted services. Progression
 * calls end up in the analytics service's list and design events in the publisher's, so each test
 * calls the facade and then reads the matching list. The fixture has already run one step, so the
 * facade's set-up is over before a test begins.
 */
#include <gtest/gtest.h>

#include "services/Analytics.h"
#include "stage/engine.h"
#include "stage/scene.h"
#include "stage/services.h"
#include "stage/services_scripted.h"

using kicks::Analytics;

namespace {

class AnalyticsTest : public ::testing::Test {
 protected:
  AnalyticsTest() {
    facade = engine.scene().CreateObject("Analytics")->AddBehaviour<Analytics>();
    // Set-up sends the "init" event, which is why it comes first in the progression list, ahead of
    // anything a test sends.
    engine.Step(1.0f / 60);
  }
  stage::ScriptedAnalytics& progression() {
    return static_cast<stage::ScriptedAnalytics&>(engine.analytics());
  }
  stage::ScriptedPublisher& sdk() { return static_cast<stage::ScriptedPublisher&>(engine.publisher()); }

  stage::Engine engine;
  Analytics* facade = nullptr;
};

TEST_F(AnalyticsTest, ProgressionEventsNameTheLevelIndex) {
  facade->GameStartLevel(0);
  // Takes the level, then the score. Names use the index as passed, with nothing added, so level 0
  // is "Level0".
  facade->GameEndLevel(3, 0);
  facade->GameRetryLevel(12);
  const auto& e = progression().events;
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].status, "init");
  EXPECT_EQ(e[1].status, "start");
  EXPECT_EQ(e[1].name, "Level0");
  EXPECT_EQ(e[2].status, "complete");
  EXPECT_EQ(e[2].name, "Level3");
  EXPECT_EQ(e[2].score, 0);
  EXPECT_EQ(e[3].status, "fail");
  EXPECT_EQ(e[3].name, "Level12");
}

TEST_F(AnalyticsTest, DesignEventNames) {
  facade->TrackEvent("Shop_Clicked", 4);
  // Without a value the event carries 0.
  facade->TrackEvent("Normal");
  facade->TrackSuggestedAd("StartPriceUpgrade");
  // The placement is put between the prefix and the state unchanged, trailing underscore included.
  facade->TrackAdTaken("AdditionMoney_");
  facade->TrackAdClosed("SellingIncome_");
  const std::vector<std::pair<std::string, float>> expected{{"Shop_Clicked", 4},
                                                            {"Normal", 0},
                                                            {"Rewarded:StartPriceUpgrade:Suggested", 0},
                                                            {"Rewarded:AdditionMoney_:Taken", 0},
                                                            {"Rewarded:SellingIncome_:Closed", 0}};
  EXPECT_EQ(sdk().designEvents, expected);
}

TEST_F(AnalyticsTest, OneFacadePerRunInitialisedOnce) {
  EXPECT_TRUE(engine.scene().IsKeptAcrossLoads(&facade->object()));
  stage::Object* copy = engine.scene().CreateObject("Analytics");
  copy->AddBehaviour<Analytics>();
  // The copy is destroyed while it is being added, before any step runs.
  EXPECT_TRUE(copy->destroyed());
  // These steps would give a surviving second facade the chance to send another "init", which the
  // count below would show.
  engine.Step(1.0f / 60);
  engine.Step(1.0f / 60);
  EXPECT_EQ(Analytics::instance, facade);
  int inits = 0;
  for (const auto& e : progression().events) inits += e.status == "init";
  EXPECT_EQ(inits, 1);
}

}  // namespace
