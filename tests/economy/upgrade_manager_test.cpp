#include <gtest/gtest.h>

#include "core/GamePreferences.h"
#include "economy/UpgradeManager.h"
#include "stage/engine.h"
#include "stage/scene.h"

using kicks::UpgradeManager;

namespace {

class UpgradeManagerTest : public ::testing::Test {
 protected:
  UpgradeManagerTest() {
    um = engine.scene().CreateObject("Upgrades")->AddBehaviour<UpgradeManager>();
    um->additionMoney = {{50, 99.9f}, {100, 250}};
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

TEST_F(UpgradeManagerTest, StartMoneyGrowsGeometricallyPastTheTable) {
  EXPECT_EQ(um->GetAdditionMoneyValue(2), 110);
  EXPECT_EQ(um->GetAdditionMoneyValue(3), 121);
  EXPECT_EQ(um->GetAdditionMoneyCost(2), 349);  // 250 + 99.9
  EXPECT_EQ(um->GetAdditionMoneyCost(3), 449);  // 250 + 99.9 + 99.9 in float steps
}

TEST_F(UpgradeManagerTest, ResellFactorGrowsLinearlyAndRoundsToTwoDecimals) {
  EXPECT_FLOAT_EQ(um->GetResellPriceValue(3), 1.7f);
  EXPECT_EQ(um->GetResellPriceCost(3), 500);
}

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
  EXPECT_EQ(um->GetAdditionMoneyValue(400), 2147483647);
}

}  // namespace
