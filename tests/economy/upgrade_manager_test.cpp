/*
 * Checks how upgrade levels turn into values and prices. A level that has a table row reads that
 * row; higher levels are extrapolated from the last row, by repeated multiplication for the start
 * money and by repeated addition for the rest. The fixture fills one manager with small tables,
 * and some tests replace the rows to get exact numbers. A level of -1 makes the getters use the
 * level in the engine's preferences, so those tests write there first. Integer results drop the
 * fraction and stop at the int limits.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "core/GamePreferences.h"
#include "economy/UpgradeManager.h"
#include "stage/engine.h"
#include "stage/prefs.h"
#include "stage/scene.h"

using kicks::UpgradeManager;

namespace {

class UpgradeManagerTest : public ::testing::Test {
 protected:
  UpgradeManagerTest() {
    um = engine.scene().CreateObject("Upgrades")->AddBehaviour<UpgradeManager>();
    um->additionMoney = {{50, 99.9f}, {100, 250}};
    // Of the four multipliers only this one multiplies; the other three are amounts added for each
    // level past the last row.
    um->additionMoney_Value_Multiplier = 1.1f;
    um->additionMoney_price_Multiplier = 99.9f;
    um->resellPrice = {{1.0f, 100}, {1.5f, 200}};
    um->resellPrice_Value_Multiplier = 0.1f;
    um->resellPrice_price_Multiplier = 150;
  }
  stage::Engine engine;
  UpgradeManager* um = nullptr;
};

TEST_F(UpgradeManagerTest, TabulatedLevelsReadTheirRow) {
  EXPECT_EQ(UpgradeManager::instance, um);
  EXPECT_EQ(um->GetAdditionMoneyValue(1), 100);  // the last row, unchanged
  EXPECT_EQ(um->GetAdditionMoneyCost(0), 99);    // 99.9 truncated
  EXPECT_FLOAT_EQ(um->GetResellPriceValue(1), 1.5f);
  EXPECT_EQ(um->GetResellPriceCost(1), 200);
}

// The last row is level 1, so level 3 is two steps on: 100 * 1.1 * 1.1 = 121.
TEST_F(UpgradeManagerTest, StartMoneyGrowsGeometricallyPastTheTable) {
  EXPECT_EQ(um->GetAdditionMoneyValue(2), 110);
  EXPECT_EQ(um->GetAdditionMoneyValue(3), 121);
  EXPECT_EQ(um->GetAdditionMoneyCost(2), 349);  // 250 + 99.9
  EXPECT_EQ(um->GetAdditionMoneyCost(3), 449);  // 250 + 99.9 + 99.9 in float steps
}

// Two steps past level 1: 1.5 + 2 * 0.1 = 1.7 and 200 + 2 * 150 = 500.
TEST_F(UpgradeManagerTest, ResellFactorGrowsLinearlyAndRoundsToTwoDecimals) {
  EXPECT_FLOAT_EQ(um->GetResellPriceValue(3), 1.7f);
  EXPECT_EQ(um->GetResellPriceCost(3), 500);
}

// Steps of 0.125 are exact in binary, so 112.5 and 137.5 hundredths are true ties. Their even
// neighbours are 112 and 138; rounding halves up would give 1.13 for the first.
TEST_F(UpgradeManagerTest, ExtrapolatedFactorsRoundHalfToEven) {
  um->resellPrice = {{1.0f, 100}};
  um->resellPrice_Value_Multiplier = 0.125f;
  EXPECT_FLOAT_EQ(um->GetResellPriceValue(1), 1.12f);  // 1.125
  um->resellPrice = {{1.25f, 100}};
  EXPECT_FLOAT_EQ(um->GetResellPriceValue(1), 1.38f);  // 1.375
  um->resellPrice = {{1.0f, 100}, {1.125f, 100}};
  EXPECT_EQ(um->GetResellPriceValue(1), 1.125f);  // a tabulated factor is not rounded
}

TEST_F(UpgradeManagerTest, MinusOneStandsForTheStoredLevel) {
  // Both stored levels lie past the two-row tables, so -1 is tried on the extrapolated path.
  kicks::GamePreferences::SetAdditionMoneyLevel(3);
  kicks::GamePreferences::SetResellPriceLevel(2);
  EXPECT_EQ(um->GetAdditionMoneyValue(-1), um->GetAdditionMoneyValue(3));
  EXPECT_EQ(um->GetAdditionMoneyCost(-1), um->GetAdditionMoneyCost(3));
  EXPECT_EQ(um->GetResellPriceValue(-1), um->GetResellPriceValue(2));
  EXPECT_EQ(um->GetResellPriceCost(-1), um->GetResellPriceCost(2));
  um->IncreaseAdditionMoneyLevel();
  um->IncreaseResellPriceLevel();
  EXPECT_EQ(kicks::GamePreferences::GetAdditionMoneyLevel(), 4);
  EXPECT_EQ(kicks::GamePreferences::GetResellPriceLevel(), 3);
}

TEST_F(UpgradeManagerTest, FarPastTheTableTheStartMoneySaturates) {
  // 100 * 1.1^399 is about 3.3e18, far beyond the int range.
  EXPECT_EQ(um->GetAdditionMoneyValue(400), 2147483647);
}

TEST_F(UpgradeManagerTest, StoredLevelsOutOfRangeStayInsideTheTables) {
  using kicks::GamePreferences;
  // The getters use -1 as their sign for the stored level, so a stored -1 must still end as level
  // 0.
  for (int stored : {-1, -100, INT_MIN}) {
    engine.prefs().SetInt(GamePreferences::additionMoneyLevel, stored);
    engine.prefs().SetInt(GamePreferences::resellPriceLevel, stored);
    EXPECT_EQ(um->GetAdditionMoneyValue(-1), 50) << stored;
    EXPECT_EQ(um->GetAdditionMoneyCost(-1), 99) << stored;
    EXPECT_EQ(um->GetResellPriceValue(-1), 1.0f) << stored;
    EXPECT_EQ(um->GetResellPriceCost(-1), 100) << stored;
    EXPECT_EQ(engine.prefs().GetInt(GamePreferences::additionMoneyLevel), 0) << "repaired in the store";
  }
  // The top of the int range: the level and its "+ 1" stay representable, the price saturates.
  engine.prefs().SetInt(GamePreferences::additionMoneyLevel, INT_MAX);
  engine.prefs().SetInt(GamePreferences::resellPriceLevel, INT_MAX);
  EXPECT_EQ(GamePreferences::GetAdditionMoneyLevel(), GamePreferences::kMaxUpgradeLevel);
  EXPECT_EQ(um->GetAdditionMoneyCost(GamePreferences::GetAdditionMoneyLevel() + 1), INT_MAX);
  EXPECT_EQ(um->GetResellPriceCost(-1), INT_MAX);
  // At the cap an increase leaves the level where it is.
  um->IncreaseAdditionMoneyLevel();
  EXPECT_EQ(GamePreferences::GetAdditionMoneyLevel(), GamePreferences::kMaxUpgradeLevel);
}

// The extrapolation must equal adding (or multiplying) one level at a time in floats, at every
// level up to long after the price saturates, and cost nothing at the largest levels.
TEST_F(UpgradeManagerTest, ExtrapolationEqualsStepByStepFloatArithmetic) {
  struct Case {
    float last, step;
  };
  // The negative step shows the cut toward zero: 300 - 42 * 7.3 is -6.6, a price of -6.
  const Case sums[] = {{250, 99.9f}, {200, 150}, {1.5f, 0.1f}, {1.25f, 0.125f}, {300, -7.3f}, {0, 1e-3f}};
  const std::int64_t kLevels = 25000000;  // well past 2^31 coins at a step of 100
  std::vector<int> probes;
  for (int l = 1; l < 300; ++l) probes.push_back(l);
  // Past level 299 the gaps grow by a quarter each time, which keeps the list short up to 25
  // million.
  for (std::int64_t l = 300; l < kLevels; l = l * 5 / 4 + 7) probes.push_back(int(l));
  for (const Case& c : sums) {
    um->resellPrice = {{c.last, c.last}};
    um->resellPrice_Value_Multiplier = c.step;
    um->resellPrice_price_Multiplier = c.step;
    float x = c.last;
    std::size_t next = 0;
    for (int l = 1; l < kLevels && next < probes.size(); ++l) {
      x += c.step;
      // The sum passes through every level because float rounding depends on each step taken; only
      // the probed levels are compared.
      if (l != probes[next]) continue;
      ++next;
      // The limits are tested before the cast, since converting a float outside the int range is
      // undefined. 2^31 is exact as a float, INT_MAX is not.
      const int price = x >= 2147483648.0f ? INT_MAX : x <= -2147483648.0f ? INT_MIN : int(x);
      ASSERT_EQ(um->GetResellPriceCost(l), price)
          << "last " << c.last << " step " << c.step << " level " << l;
    }
  }
  // Growth, decay, a sign that flips at every level, and no change at all.
  const float factors[] = {1.1f, 0.9f, -1.05f, 1.0f};
  for (float f : factors) {
    um->additionMoney = {{1, 100}};
    um->additionMoney_Value_Multiplier = f;
    float x = 1;
    for (int l = 1; l < 3000; ++l) {
      x *= f;
      const int value = x >= 2147483648.0f ? INT_MAX : x <= -2147483648.0f ? INT_MIN : int(x);
      ASSERT_EQ(um->GetAdditionMoneyValue(l), value) << "factor " << f << " level " << l;
    }
    const int saturated = f > 1 ? INT_MAX : f == 1.0f ? 1 : 0;
    // The negative factor is left out: its sign depends on whether the level is even, and the
    // expression above has no case for that.
    if (f > 0) {
      EXPECT_EQ(um->GetAdditionMoneyValue(2147483646), saturated) << f;
    }
  }
  um->resellPrice = {{1.5f, 200}};
  um->resellPrice_Value_Multiplier = 0.1f;
  um->resellPrice_price_Multiplier = 100;
  EXPECT_EQ(um->GetResellPriceCost(2147483646), INT_MAX);
  // The sum stalls at 2^21 = 2097152, where neighbouring floats lie 0.25 apart and adding 0.1
  // rounds back.
  EXPECT_GT(um->GetResellPriceValue(2147483646), 2000000.0f);  // where +0.1 no longer moves a float
}

}  // namespace
