#include "economy/UpgradeManager.h"

#include <cfenv>
#include <cmath>

#include "core/GamePreferences.h"
#include "stage/debug.h"
#include "stage/fields.h"
#include "stage/registry.h"

namespace kicks {

STAGE_REGISTER(UpgradeManager);

namespace {

// Levels past the table's last row; <= 0 means the row `level` is tabulated.
int LevelsPast(const std::vector<UpgradeComponent>& table, int level) {
  return level - (static_cast<int>(table.size()) - 1);
}

bool TableMissing(const std::vector<UpgradeComponent>& table, const char* name) {
  if (!table.empty()) return false;
  stage::Debug::LogError(std::string("UpgradeManager: the ") + name + " table has no rows");
  return true;
}

// Ties to even, whatever rounding mode some other code left behind.
float RoundHalfEven(float x) {
  const int saved = std::fegetround();
  if (saved != FE_TONEAREST) std::fesetround(FE_TONEAREST);
  const float r = std::nearbyint(x);
  if (saved != FE_TONEAREST) std::fesetround(saved);
  return r;
}

// Truncation toward zero; far past the table a geometric value outgrows int, and the cast
// would be undefined, so it saturates instead.
int TruncToInt(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483648.0f) return 2147483647;
  if (v <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int>(v);
}

// -1 stands for the stored level; nothing else negative is meaningful.
int ResolveLevel(int level, int stored) {
  if (level == -1) return stored;
  return level < 0 ? 0 : level;
}

// Both upgrades price alike: the tabulated price, or past the table the last row's price
// plus `step` a level (added level by level, as the designers' sheet sums it).
int PriceAt(const std::vector<UpgradeComponent>& table, const char* name, int level, float step) {
  if (TableMissing(table, name)) return 0;
  const int k = LevelsPast(table, level);
  if (k <= 0) return TruncToInt(table[level].price);
  float price = table.back().price;
  for (int i = 0; i < k; ++i) price += step;
  return TruncToInt(price);
}

}  // namespace

void UpgradeManager::Fields(stage::FieldSet& f) {
  f("additionMoney", additionMoney);
  f("additionMoney_Value_Multiplier", additionMoney_Value_Multiplier);
  f("additionMoney_price_Multiplier", additionMoney_price_Multiplier);
  f("resellPrice", resellPrice);
  f("resellPrice_Value_Multiplier", resellPrice_Value_Multiplier);
  f("resellPrice_price_Multiplier", resellPrice_price_Multiplier);
}

void UpgradeManager::Awake() { instance = this; }

void UpgradeManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

int UpgradeManager::GetAdditionMoneyValue(int Level) {
  Level = ResolveLevel(Level, GamePreferences::GetAdditionMoneyLevel());
  if (TableMissing(additionMoney, "additionMoney")) return 0;
  const int k = LevelsPast(additionMoney, Level);
  if (k <= 0) return TruncToInt(additionMoney[Level].value);
  float value = additionMoney.back().value;
  for (int i = 0; i < k; ++i) value *= additionMoney_Value_Multiplier;
  return TruncToInt(value);
}

int UpgradeManager::GetAdditionMoneyCost(int Level) {
  Level = ResolveLevel(Level, GamePreferences::GetAdditionMoneyLevel());
  return PriceAt(additionMoney, "additionMoney", Level, additionMoney_price_Multiplier);
}

float UpgradeManager::GetResellPriceValue(int Level) {
  Level = ResolveLevel(Level, GamePreferences::GetResellPriceLevel());
  if (TableMissing(resellPrice, "resellPrice")) return 0;
  const int k = LevelsPast(resellPrice, Level);
  if (k <= 0) return resellPrice[Level].value;
  float value = resellPrice.back().value;
  for (int i = 0; i < k; ++i) value += resellPrice_Value_Multiplier;
  return RoundHalfEven(value * 100.0f) / 100.0f;
}

int UpgradeManager::GetResellPriceCost(int Level) {
  Level = ResolveLevel(Level, GamePreferences::GetResellPriceLevel());
  return PriceAt(resellPrice, "resellPrice", Level, resellPrice_price_Multiplier);
}

void UpgradeManager::IncreaseAdditionMoneyLevel() {
  GamePreferences::SetAdditionMoneyLevel(GamePreferences::GetAdditionMoneyLevel() + 1);
}

void UpgradeManager::IncreaseResellPriceLevel() {
  GamePreferences::SetResellPriceLevel(GamePreferences::GetResellPriceLevel() + 1);
}

}  // namespace kicks
