// Turns the level of each of the two permanent upgrades into its value and its price. Rows
// come from designer tables; past a table's last row each further level is extrapolated as one
// step at a time in 32-bit floats would give it, rounding accumulated as repeated float steps
// do (computed a binade at a time, so any level costs the same). Every getter takes a level,
// or -1 for the stored level; a negative level reads as 0.
#pragma once

#include <vector>

#include "economy/UpgradeComponent.h"
#include "stage/behaviour.h"

namespace kicks {

class UpgradeManager : public stage::Behaviour {
 public:
  // ---- designer fields: money at the start of a run ----
  std::vector<UpgradeComponent> additionMoney;
  /// Value factor per level past the table (geometric).
  float additionMoney_Value_Multiplier = 1.1f;
  /// Price step per level past the table (added, despite the name).
  float additionMoney_price_Multiplier = 100;

  // ---- designer fields: resell income at the end of a run ----
  std::vector<UpgradeComponent> resellPrice;
  /// Value step per level past the table (added).
  float resellPrice_Value_Multiplier = 0.1f;
  /// Price step per level past the table (added).
  float resellPrice_price_Multiplier = 100;

  static inline UpgradeManager* instance = nullptr;

  void Fields(stage::FieldSet& f) override;
  void Awake() override;
  void OnDestroy() override;

  /// Coins on the runner's price tag at the start of a level.
  int GetAdditionMoneyValue(int Level);
  int GetAdditionMoneyCost(int Level);
  /// Factor by which a sale's money becomes coins; extrapolated values are rounded to two
  /// decimals, ties to even.
  float GetResellPriceValue(int Level);
  /// The coins of a sale: resell factor × price, × the spin's multiplier when one was won
  /// (`bonus`), truncated at the end; all in 32-bit floats, in that order. A sale never takes
  /// coins, never pays a non-finite amount and never goes past the whole-number range.
  static float SaleCoins(float factor, int money, bool bonus, float mult);
  int GetResellPriceCost(int Level);
  /// Store the level plus one; paying is the caller's business.
  void IncreaseAdditionMoneyLevel();
  void IncreaseResellPriceLevel();
};

}  // namespace kicks
