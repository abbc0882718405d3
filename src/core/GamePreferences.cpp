#include "core/GamePreferences.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

#include "core/EngineImports.h"
#include "stage/debug.h"
#include "stage/math.h"
#include "stage/prefs.h"
#include "stage/random.h"

namespace kicks {

namespace {

stage::PrefStore& Prefs() { return Imports().prefs; }

int Flag(bool on) { return on ? 1 : 0; }

// A stored count outside [lo, hi] (a hand-edited store, a store from a broken build) is put
// back in range once, with a warning (to lo, or to aboveHi when too large), so that every later "+ 1" on it
// stays far from the int limits and every index taken from it stays inside its table.
int ReadBounded(const std::string& key, int def, int lo, int hi, int aboveHi);
int ReadBounded(const std::string& key, int def, int lo, int hi) { return ReadBounded(key, def, lo, hi, hi); }
int ReadBounded(const std::string& key, int def, int lo, int hi, int aboveHi) {
  const int v = Prefs().GetInt(key, def);
  if (v >= lo && v <= hi) return v;
  const int fixed = v < lo ? lo : aboveHi;
  stage::Debug::LogWarning("prefs: " + key + " = " + std::to_string(v) + " is outside " + std::to_string(lo) +
                           ".." + std::to_string(hi) + "; using " + std::to_string(fixed));
  Prefs().SetInt(key, fixed);
  return fixed;
}

// A balance was written in the transaction that is open: its observer hears of it at the commit.
bool coinsWritten = false;

// Every write of the balance goes through here, the repairs of a damaged value too, so that an
// observer misses none of them.
void WriteCoins(float v) {
  GamePreferences::Transaction tx;
  const auto& observer = GamePreferences::coinWriteObserver;
  if (observer) observer(GamePreferences::CoinWrite::Writing, v);
  Prefs().SetFloat(GamePreferences::coinsfloat, v);
  coinsWritten = true;
}

// The amount a balance really loses when `coins` is taken: the float result nearest to the
// exact difference, moved one step down when it was rounded up, so the balance never loses
// less than `coins` (a step of 1 from 40 million would otherwise take nothing at all).
float BalanceAfter(float balance, float coins) {
  const double exact = static_cast<double>(balance) - static_cast<double>(coins);
  float after = static_cast<float>(exact);
  if (static_cast<double>(after) > exact)
    after = std::nextafter(after, -std::numeric_limits<float>::infinity());
  return after;
}

void WriteFloat(const std::string& key, float v) {
  if (key == GamePreferences::coinsfloat)
    WriteCoins(v);
  else
    Prefs().SetFloat(key, v);
}

// The same for a stored amount: NaN reads as `def`, anything beyond +-`limit` (infinities too)
// as the nearest bound.
float ReadFinite(const std::string& key, float def, float lo, float hi) {
  const float v = Prefs().GetFloat(key, def);
  if (v >= lo && v <= hi) return v;
  const float fixed = std::isnan(v) ? def : std::clamp(v, lo, hi);
  stage::Debug::LogWarning("prefs: " + key + " = " + GamePreferences::FloatText(v) +
                           " is not a sane amount; using " + GamePreferences::FloatText(fixed));
  WriteFloat(key, fixed);
  return fixed;
}

// The seven significant digits of |v| as printf's "%.6e" writes them (the exact binary value
// rounded to nearest, ties to even) and the decimal exponent of the first, so that
// |v| ~ digits * 10^(exp - 6); only for 1e-4 <= |v| < 1e7, else false. Worked out with integers:
// printf's own conversion is the largest code a gate's frame runs, and it runs cold.
bool SevenDigits(float v, std::int64_t& digits, int& exp) {
  const float a = std::fabs(v);
  if (!(a >= 1e-4f && a < 1e7f)) return false;
  int binaryExp = 0;
  const float fraction = std::frexp(a, &binaryExp);  // a = fraction * 2^binaryExp, fraction in [0.5, 1)
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 24));
  const int shift = 24 - binaryExp;  // a = mantissa / 2^shift; 0 < shift < 39 in this range
  if (shift <= 0) return false;
  auto scaledUp = [](std::uint64_t m, int tens) {
    for (int i = 0; i < tens; ++i) m *= 10;
    return m;
  };
  // The exponent of the first digit, from the nearest floats to the powers of ten and then
  // checked exactly: 10^6 <= a * 10^(6 - e) < 10^7.
  constexpr float kPowers[] = {1e-5f, 1e-4f, 1e-3f, 1e-2f, 1e-1f, 1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f};
  int e = 6;
  while (e > -5 && a < kPowers[e + 5]) --e;
  auto below = [&](int tryExp, std::uint64_t bound) {  // a * 10^(6 - tryExp) < bound
    return scaledUp(mantissa, 6 - tryExp) < (bound << shift);
  };
  if (below(e, 1000000)) --e;
  if (!below(e, 10000000)) ++e;
  if (e < -4 || e > 6) return false;
  const std::uint64_t scaled = scaledUp(mantissa, 6 - e);  // < 2^58
  std::uint64_t q = scaled >> shift;
  const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1),
                      half = std::uint64_t{1} << (shift - 1);
  if (rest > half || (rest == half && (q & 1))) ++q;
  if (q == 10000000) {
    q = 1000000;
    ++e;
  }
  digits = static_cast<std::int64_t>(q);
  exp = e;
  return true;
}

// Rounds a positive float to one decimal, half away from zero, on its 7-significant-digit
// decimal form (the digits a player would see), and writes it without a trailing ".0".
std::string OneDecimalText(float q) {
  std::int64_t digits = 0;
  int exp = 0;
  if (!SevenDigits(q, digits, exp)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6e", static_cast<double>(q));
    // buf is "d.dddddde[+-]XX": seven significant digits and a decimal exponent.
    digits = buf[0] - '0';
    for (int i = 2; i < 8; ++i) digits = digits * 10 + (buf[i] - '0');
    exp = std::atoi(buf + 9);
  }
  // value = digits * 10^(exp - 6); tenths = value * 10 = digits * 10^(exp - 5).
  if (exp >= 6) {
    // Whole number with no decimal part: the seven digits then zeros.
    std::string s = std::to_string(digits);
    s.append(static_cast<std::size_t>(exp - 6), '0');
    return s;
  }
  // With six integer digits (exp 5) the seven digits already count tenths.
  int drop = 5 - exp;
  if (drop > 7) return "0";
  std::int64_t div = 1;
  for (int i = 0; i < drop; ++i) div *= 10;
  const std::int64_t tenths = (digits + div / 2) / div;  // half away from zero (digits is positive)
  std::string s = std::to_string(tenths / 10);
  if (tenths % 10 != 0) s += "." + std::to_string(tenths % 10);
  return s;
}

// "MM/dd/yyyy HH:mm:ss", UTC, independent of the device's locale.
std::string DateText(GamePreferences::DateTime t) {
  using namespace std::chrono;
  auto secs = floor<seconds>(t);
  auto day = floor<days>(secs);
  year_month_day ymd{day};
  hh_mm_ss<seconds> hms{secs - day};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02u/%02u/%04d %02d:%02d:%02d", unsigned(ymd.month()), unsigned(ymd.day()),
                int(ymd.year()), int(hms.hours().count()), int(hms.minutes().count()),
                int(hms.seconds().count()));
  return buf;
}

// Text that is not a valid date in that form (hand-edited store, a store written by an older
// build in another locale) reads as the current time: callers measure elapsed time from these
// dates, and "now" gives zero elapsed time instead of a wild value.
GamePreferences::DateTime ParseDate(const std::string& text) {
  using namespace std::chrono;
  unsigned mo = 0, d = 0, h = 0, mi = 0, s = 0;
  int y = 0, consumed = 0;
  if (std::sscanf(text.c_str(), "%2u/%2u/%4d %2u:%2u:%2u%n", &mo, &d, &y, &h, &mi, &s, &consumed) == 6 &&
      consumed == static_cast<int>(text.size()) && h < 24 && mi < 60 && s < 60) {
    year_month_day ymd{year{y}, month{mo}, day{d}};
    if (ymd.ok()) return sys_days{ymd} + hours{h} + minutes{mi} + seconds{s};
  }
  return system_clock::now();
}

template <class T>
void Shuffle(std::vector<T>& a) {
  auto& random = Imports().random;
  const int n = static_cast<int>(a.size());
  for (int i = 0; i < n; ++i) {
    int j = random.Range(i, n);
    std::swap(a[i], a[j]);
  }
}

}  // namespace

// ---- transactions ----
GamePreferences::Transaction::Transaction() { Prefs().BeginTransaction(); }

GamePreferences::Transaction::~Transaction() {
  stage::PrefStore& store = Prefs();
  if (store.transactionDepth() != 1) {
    store.CommitTransaction();
    return;
  }
  if (commitObserver) commitObserver(CoinWrite::Writing);
  store.CommitTransaction();
  if (coinsWritten) {
    coinsWritten = false;
    // Read back rather than assumed: a write the store failed leaves the old balance there.
    if (coinWriteObserver) coinWriteObserver(CoinWrite::Wrote, store.GetFloat(coinsfloat, 0));
  }
  if (commitObserver) commitObserver(CoinWrite::Wrote);
}

int GamePreferences::ReadInRange(const std::string& key, int def, int lo, int hi) {
  return ReadBounded(key, def, lo, hi);
}

// ---- progression ----
int GamePreferences::GetLevel() { return ReadBounded(level, 0, 0, kMaxLevel, kRepairedLevel); }
void GamePreferences::SetLevel(int Level) { Prefs().SetInt(level, Level); }
int GamePreferences::GetLevelRetry() { return ReadBounded(levelRetry, 0, 0, kMaxLevel, kRepairedLevel); }
void GamePreferences::SetLevelRetry(int Level) { Prefs().SetInt(levelRetry, Level); }

// ---- switches and volumes ----
bool GamePreferences::IsVibrationOn() { return Prefs().GetInt(vibration, 1) == 1; }
void GamePreferences::SetVibration(bool Vibration) { Prefs().SetInt(vibration, Flag(Vibration)); }
bool GamePreferences::IsSoundOn() { return Prefs().GetInt(sound, 1) == 1; }
void GamePreferences::SetSounds(bool Sound) { Prefs().SetInt(sound, Flag(Sound)); }
float GamePreferences::GetSFxVolume() { return ReadFinite(sfxVolume, 1, 0, 1); }
float GamePreferences::GetMusicVolume() { return ReadFinite(musicVolume, 1, 0, 1); }
void GamePreferences::SetSFxVolume(float level) { Prefs().SetFloat(sfxVolume, level); }
void GamePreferences::SetMusicVolume(float level) { Prefs().SetFloat(musicVolume, level); }

// ---- coins ----
void GamePreferences::FixGameCoinSystem() {
  // No game writes a negative balance for a player to find at the next start; a store that
  // holds one was damaged, and the player starts again from nothing rather than owing coins.
  if (const float stored = Prefs().GetFloat(coinsfloat, 0); stored < 0) {
    stage::Debug::LogWarning("prefs: " + coinsfloat + " = " + FloatText(stored) + " is below 0; using 0");
    WriteCoins(0);
  }
  if (Prefs().GetInt(systemChecked, 0) != 0) return;
  Transaction tx;
  int legacy = Prefs().GetInt(coins, 0);
  if (legacy != 0) {
    // A negative legacy balance came from an integer overflow of a very rich player.
    WriteCoins(legacy >= 0 ? static_cast<float>(legacy) : 2000000000.0f);
  }
  Prefs().SetInt(systemChecked, 1);
}

float GamePreferences::GetGameCoins() {
  // Far below zero (down to minus infinity) is a damaged store, not a debt: it reads as 0.
  const float v = Prefs().GetFloat(coinsfloat, 0);
  if (v < -kMaxCoins) {
    stage::Debug::LogWarning("prefs: " + coinsfloat + " = " + FloatText(v) +
                             " is not a sane amount; using 0");
    WriteCoins(0);
    return 0;
  }
  return ReadFinite(coinsfloat, 0, -kMaxCoins, kMaxCoins);
}

void GamePreferences::AddGameCoins(float Coins) {
  if (!std::isfinite(Coins)) return;
  Transaction tx;
  WriteCoins(std::clamp(GetGameCoins() + Coins, -kMaxCoins, kMaxCoins));
}

void GamePreferences::SubtractGameCoins(float Coins) {
  Transaction tx;
  float balance = GetGameCoins();
  // A price that is not a number passes the comparison and would store NaN, which the next
  // read turns into a balance of 0: such a payment pays nothing.
  if (!std::isfinite(Coins) || balance < Coins) return;
  WriteCoins(BalanceAfter(balance, Coins));
  if (GetGameCoins() < 0) WriteCoins(0);
}

// ---- box, run and forced showroom state ----
int GamePreferences::GetBoxIDToUseInLevel() { return ReadBounded(boxIDUsedInLevel, 0, 0, kMaxBoxID); }
void GamePreferences::SetBoxIDToUseInLevel(int newValue) { Prefs().SetInt(boxIDUsedInLevel, newValue); }
int GamePreferences::GetIfExtendedBox() { return Prefs().GetInt(valueExtendedBox, 0); }
void GamePreferences::SetIfExtendedBox(int newValue) { Prefs().SetInt(valueExtendedBox, newValue); }
float GamePreferences::GetValueAtEndingBox() {
  return ReadFinite(valueAtEndingBox, 0, -kMaxCoins, kMaxCoins);
}
void GamePreferences::SetValueAtEndingBox(float newValue) { Prefs().SetFloat(valueAtEndingBox, newValue); }
int GamePreferences::GetSavedPlayerPrice() { return Prefs().GetInt(playerSaveVal, 0); }
void GamePreferences::SetSavePlayerPrice(int val) { Prefs().SetInt(playerSaveVal, val); }
int GamePreferences::GetIfIsForceMeta() { return Prefs().GetInt(isforceMeta, 0); }
void GamePreferences::SetForceMeta(int forceMeta) { Prefs().SetInt(isforceMeta, forceMeta); }
int GamePreferences::GetPower() { return Prefs().GetInt(power, 5); }
void GamePreferences::SetPower(int value) { Prefs().SetInt(power, value); }
int GamePreferences::GetOfflineEarnings() { return Prefs().GetInt(offlineEarnings, 1); }
void GamePreferences::SetOfflineEarnings(int value) { Prefs().SetInt(offlineEarnings, value); }

// ---- dates ----
void GamePreferences::SetLastLoginDate(DateTime CurrentTime) {
  Prefs().SetString(lastLoginDate, DateText(CurrentTime));
}
GamePreferences::DateTime GamePreferences::GetLastLoginDate() {
  return ParseDate(Prefs().GetString(lastLoginDate, DateText(std::chrono::system_clock::now())));
}
void GamePreferences::SetOfflineDate(DateTime CurrentTime) {
  Prefs().SetString(offlineEarningDate, DateText(CurrentTime));
}
GamePreferences::DateTime GamePreferences::GetOfflineDate() {
  return ParseDate(Prefs().GetString(offlineEarningDate, DateText(std::chrono::system_clock::now())));
}
void GamePreferences::SetFirstTimeEntry(int Value) { Prefs().SetInt(firstTimeEntry, Value); }
int GamePreferences::GetFirstTimeEntry() { return Prefs().GetInt(firstTimeEntry, 0); }

// ---- per-shoe flags ----
int GamePreferences::GetShoeDuplicate() { return ReadBounded(ShoeDuplicate, 0, 0, kMaxCount); }
void GamePreferences::AddShoeDuplicate() {
  Prefs().SetInt(ShoeDuplicate, std::min(GetShoeDuplicate() + 1, kMaxCount));
}
int GamePreferences::GetIfCustum(const std::string& shoesName) {
  return Prefs().GetInt(hasGoldCostom + shoesName, 0);
}
void GamePreferences::SetIfCustum(const std::string& shoesName, bool hasCust) {
  Prefs().SetInt(hasGoldCostom + shoesName, Flag(hasCust));
}
int GamePreferences::GetOffWhiteShoes(int shoesID, int ShoesShape) {
  return Prefs().GetInt(offWhite + std::to_string(shoesID) + std::to_string(ShoesShape), 0);
}
void GamePreferences::SetOffWhiteShoes(int shoesID, int ShoesShape, int status) {
  Prefs().SetInt(offWhite + std::to_string(shoesID) + std::to_string(ShoesShape), status);
}
void GamePreferences::SetShoesCollection(int id, int shape) {
  Prefs().SetInt(shoesCollection + std::to_string(id) + std::to_string(shape), 1);
}
int GamePreferences::GetShoesCollection(int id, int shape) {
  return Prefs().GetInt(shoesCollection + std::to_string(id) + std::to_string(shape), 0);
}
void GamePreferences::SetFirstKeep() { Prefs().SetInt(firstKeep, 1); }
int GamePreferences::GetFirstKeep() { return Prefs().GetInt(firstKeep, 0); }

// ---- upgrades ----
int GamePreferences::GetAdditionMoneyLevel() {
  return ReadBounded(additionMoneyLevel, 0, 0, kMaxUpgradeLevel);
}
void GamePreferences::SetAdditionMoneyLevel(int Level) { Prefs().SetInt(additionMoneyLevel, Level); }
int GamePreferences::GetResellPriceLevel() { return ReadBounded(resellPriceLevel, 0, 0, kMaxUpgradeLevel); }
void GamePreferences::SetResellPriceLevel(int Level) { Prefs().SetInt(resellPriceLevel, Level); }

// ---- the player's shoe size and the showroom's cash pile ----
float GamePreferences::GetShoeSize() { return Prefs().GetFloat(shoeSize, 0); }
void GamePreferences::SetShoeSize(float size) { Prefs().SetFloat(shoeSize, size); }
bool GamePreferences::IsUKSizes() { return Prefs().GetInt(sizesType, 0) != 0; }
void GamePreferences::SetUKSizes(bool uk) { Prefs().SetInt(sizesType, uk ? 1 : 0); }
bool GamePreferences::IsCashCollected() { return Prefs().GetInt(cashCollected, 0) != 0; }
void GamePreferences::SetCashCollected() { Prefs().SetInt(cashCollected, 1); }

// ---- utilities ----
std::string GamePreferences::FloatText(float Value) {
  if (std::isnan(Value)) return "NaN";
  if (std::isinf(Value)) return Value > 0 ? "Infinity" : "-Infinity";
  // "%.7g" of a whole number below ten million is its digits (-0 included, as "0").
  if (std::fabs(Value) < 1e7f && std::trunc(Value) == Value) return std::to_string(static_cast<long>(Value));
  // Else, between 1e-4 and 1e7, the seven significant digits in fixed notation without
  // trailing zeros.
  std::int64_t digits = 0;
  int exp = 0;
  if (SevenDigits(Value, digits, exp)) {
    std::string d = std::to_string(digits);  // seven digits; the point goes after exp + 1 of them
    std::string s = Value < 0 ? "-" : "";
    if (exp >= 0) {
      s.append(d, 0, static_cast<std::size_t>(exp) + 1);
      d.erase(0, static_cast<std::size_t>(exp) + 1);
    } else {
      s += '0';
      d.insert(0, static_cast<std::size_t>(-exp - 1), '0');
    }
    while (!d.empty() && d.back() == '0') d.pop_back();
    if (!d.empty()) s += "." + d;
    return s;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(Value));
  std::string s = buf;
  if (s == "-0") s = "0";
  for (char& c : s)
    if (c == 'e') c = 'E';  // 1E-05, as the money texts have always shown tiny values
  return s;
}

std::string GamePreferences::FormatNumberText(float Value) {
  // The range is chosen on the unrounded value, so 999,999 reads "1000K", not "1M".
  if (Value < 1000.0f) return FloatText(Value);
  if (Value < 1000000.0f) return OneDecimalText(Value / 1000.0f) + "K";
  if (Value < 1000000000.0f) return OneDecimalText(Value / 1000000.0f) + "M";
  float q = Value / 1000000000.0f;
  if (!std::isfinite(q)) return FloatText(q) + "B";  // NaN lands here too
  // Past ten million billions the digits would overflow the button: the quotient in powers of ten.
  if (q >= 10000000.0f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1E", static_cast<double>(q));
    return std::string(buf) + "B";
  }
  return OneDecimalText(q) + "B";
}

std::vector<std::string>& GamePreferences::ReshuffleStringArray(std::vector<std::string>& texts) {
  Shuffle(texts);
  return texts;
}

std::vector<stage::Object*>& GamePreferences::ReshuffleObjectArray(std::vector<stage::Object*>& objs) {
  Shuffle(objs);
  return objs;
}

float GamePreferences::ClampAngle(float angle, float min, float max) {
  auto outside = [&](float a) { return a < min || a > max; };
  // Of the two bounds, the one angularly nearer to `a`; max on a tie.
  auto nearer = [&](float a) {
    float toMin = std::fabs(stage::DeltaAngle(a, min));
    float toMax = std::fabs(stage::DeltaAngle(a, max));
    return toMin < toMax ? min : max;
  };
  if (min < 0 && max > 0 && outside(angle)) {
    angle -= 360;
    if (outside(angle)) return nearer(angle);
  } else if (min > 0 && outside(angle)) {
    angle += 360;
    if (outside(angle)) return nearer(angle);
  }
  if (angle < min) return min;
  if (angle > max) return max;
  return angle;
}

}  // namespace kicks
