// The sale's coin rule on its own: factor × price, × the won multiplier, truncated last.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "economy/UpgradeManager.h"

namespace kicks::test {
namespace {

TEST(SaleCoins, FactorTimesPriceTimesTheWonMultiplierTruncatedLast) {
  struct Case {
    float factor;
    int money;
    bool bonus;
    float mult;
    float coins;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {1.5f, 333, false, 1, 499},            // 499.5, truncated
      {1.2f, 100, true, 3, 360},             // a claimed X3
      {1.1f, 65, true, 3, 214},              // 71.5 × 3 = 214.5: truncation after the multiplier
      {1.0f, 100, false, 5, 100},            // a multiplier that was not won counts for nothing
      {-2.0f, 100, false, 1, 0},             // a sale never takes coins
      {nan, 100, false, 1, 0},               // nor pays a broken number
      {1e30f, 100, true, 5, 2147483520.0f},  // nor goes past the whole-number range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.factor << " x " << c.money << (c.bonus ? " x " : " (no bonus) ")
                                    << c.mult);
    EXPECT_FLOAT_EQ(UpgradeManager::SaleCoins(c.factor, c.money, c.bonus, c.mult), c.coins);
  }
}

}  // namespace
}  // namespace kicks::test
