#include "economy/UpgradeManager.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>

#include "core/GamePreferences.h"
#include "core/Instance.h"
#include "stage/debug.h"
#include "stage/fields.h"

namespace kicks {

namespace {

// Levels past the table's last row; <= 0 means the row `level` is tabulated.
std::int64_t LevelsPast(const std::vector<UpgradeComponent>& table, int level) {
  return std::int64_t(level) - (std::int64_t(table.size()) - 1);
}

// x and y share sign and binary exponent, so a sum landing between them is rounded to the
// same spacing.
bool SameBinade(float x, float y) {
  return std::isnormal(x) && std::isnormal(y) && std::signbit(x) == std::signbit(y) &&
         std::ilogb(x) == std::ilogb(y);
}

// How many more times `d` can be added to `y` (exactly, in double) before the sum leaves y's
// binade.
std::int64_t StepsInBinade(float y, double d) {
  const double mag = std::fabs(double(y));
  const double lo = std::ldexp(1.0, std::ilogb(y));
  const double hi = 2 * lo;
  const bool growing = (d > 0) == (y > 0);
  const double step = std::fabs(d);
  const double room = growing ? std::ceil((hi - mag) / step) - 1 : std::floor((mag - lo) / step);
  return room <= 0 ? 0 : room >= 9e18 ? INT64_MAX : std::int64_t(room);
}

// `x` after `k` float additions of `step`, exactly as the loop `for k: x += step` would leave
// it, without running the loop. Inside one binade every sum is rounded to the same spacing,
// so once a step began and ended in the binade (which also settles a round-to-even tie) each
// further step adds the same amount until the sum leaves it; those steps are taken at once.
float RepeatedSum(float x, float step, std::int64_t k) {
  bool settled = false;
  while (k > 0) {
    const float next = x + step;
    --k;
    if (next == x || !std::isfinite(next)) return next;  // nothing moves it any more
    const bool same = SameBinade(x, next);
    if (settled && same && k > 0) {
      const double d = double(next) - double(x);
      const std::int64_t n = std::min(k, StepsInBinade(next, d));
      x = float(double(next) + double(n) * d);
      k -= n;
    } else {
      x = next;
    }
    settled = same;
  }
  return x;
}

// `x` after `k` float multiplications by `factor`. A geometric value reaches the int limit,
// zero or a fixed point within a few thousand steps; past the int limit only its sign can
// still change, and the result is truncated to int anyway.
float RepeatedProduct(float x, float factor, std::int64_t k) {
  while (k > 0) {
    const float next = x * factor;
    --k;
    if (next == x || std::isnan(next)) return next;
    if (next * factor == x) return k % 2 == 0 ? next : x;  // flips between two values
    if (std::fabs(next) >= 2147483648.0f && std::fabs(factor) >= 1) {
      return factor > 0 || k % 2 == 0 ? next : -next;
    }
    x = next;
  }
  return x;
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

// -1 stands for the stored level; nothing else negative is meaningful (nor a negative stored
// level, which would index before the table).
int ResolveLevel(int level, int stored) {
  if (level == -1) level = stored;
  return level < 0 ? 0 : level;
}

// Both upgrades price alike: the tabulated price, or past the table the last row's price
// plus `step` a level (added level by level, as the designers' sheet sums it).
int PriceAt(const std::vector<UpgradeComponent>& table, const char* name, int level, float step) {
  if (TableMissing(table, name)) return 0;
  const std::int64_t k = LevelsPast(table, level);
  if (k <= 0) return TruncToInt(table[std::size_t(level)].price);
  return TruncToInt(RepeatedSum(table.back().price, step, k));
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

void UpgradeManager::Awake() { SetSingleton(this); }

void UpgradeManager::OnDestroy() { ClearSingleton(this); }

int UpgradeManager::GetAdditionMoneyValue(int Level) {
  Level = ResolveLevel(Level, GamePreferences::GetAdditionMoneyLevel());
  if (TableMissing(additionMoney, "additionMoney")) return 0;
  const std::int64_t k = LevelsPast(additionMoney, Level);
  if (k <= 0) return TruncToInt(additionMoney[std::size_t(Level)].value);
  return TruncToInt(RepeatedProduct(additionMoney.back().value, additionMoney_Value_Multiplier, k));
}

int UpgradeManager::GetAdditionMoneyCost(int Level) {
  Level = ResolveLevel(Level, GamePreferences::GetAdditionMoneyLevel());
  return PriceAt(additionMoney, "additionMoney", Level, additionMoney_price_Multiplier);
}

float UpgradeManager::GetResellPriceValue(int Level) {
  Level = ResolveLevel(Level, GamePreferences::GetResellPriceLevel());
  if (TableMissing(resellPrice, "resellPrice")) return 0;
  const std::int64_t k = LevelsPast(resellPrice, Level);
  if (k <= 0) return resellPrice[std::size_t(Level)].value;
  const float value = RepeatedSum(resellPrice.back().value, resellPrice_Value_Multiplier, k);
  return RoundHalfEven(value * 100.0f) / 100.0f;
}

int UpgradeManager::GetResellPriceCost(int Level) {
  Level = ResolveLevel(Level, GamePreferences::GetResellPriceLevel());
  return PriceAt(resellPrice, "resellPrice", Level, resellPrice_price_Multiplier);
}

void UpgradeManager::IncreaseAdditionMoneyLevel() {
  GamePreferences::SetAdditionMoneyLevel(
      std::min(GamePreferences::GetAdditionMoneyLevel() + 1, GamePreferences::kMaxUpgradeLevel));
}

void UpgradeManager::IncreaseResellPriceLevel() {
  GamePreferences::SetResellPriceLevel(
      std::min(GamePreferences::GetResellPriceLevel() + 1, GamePreferences::kMaxUpgradeLevel));
}

float UpgradeManager::SaleCoins(float factor, int money, bool bonus, float mult) {
  constexpr float kLargestInt = 2147483520.0f;  // the largest float below 2^31
  float raw = factor * static_cast<float>(money);
  if (bonus) raw *= mult;
  if (!std::isfinite(raw) || raw < 0) raw = 0;
  return static_cast<float>(static_cast<int>(std::min(raw, kLargestInt)));
}

}  // namespace kicks
