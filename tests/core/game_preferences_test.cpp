/*
 * Pins down the saved keys, defaults, money arithmetic, number texts, angle clamp, dates and
 * shuffle that the static functions of GamePreferences give. Setters and getters work on the store
 * of the newest running engine, so a stage::Engine has to exist before any call that touches saved
 * data; the tests look at the same data from the other side through PrefStore. The number texts
 * and ClampAngle are called without an engine, and the texts are compared in bulk with reference
 * versions built here on snprintf.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/GamePreferences.h"
#include "stage/engine.h"
#include "stage/prefs.h"

using kicks::GamePreferences;

namespace {

// Each test gets its own engine and thus an empty store. engine must stay declared before prefs:
// members are initialised in order of declaration, and prefs refers into engine.
class GamePreferencesTest : public ::testing::Test {
 protected:
  stage::Engine engine;
  stage::PrefStore& prefs = engine.prefs();
};

TEST_F(GamePreferencesTest, FreshStoreReadsEveryDefault) {
  EXPECT_EQ(GamePreferences::GetLevel(), 0);
  EXPECT_EQ(GamePreferences::GetGameCoins(), 0.0f);
  EXPECT_TRUE(GamePreferences::IsVibrationOn());
  EXPECT_TRUE(GamePreferences::IsSoundOn());
  EXPECT_EQ(GamePreferences::GetAdditionMoneyLevel(), 0);
  EXPECT_EQ(GamePreferences::GetResellPriceLevel(), 0);
  EXPECT_EQ(GamePreferences::GetBoxIDToUseInLevel(), 0);
  EXPECT_EQ(GamePreferences::GetIfIsForceMeta(), 0);
  EXPECT_EQ(GamePreferences::GetPower(), 5);
  EXPECT_EQ(GamePreferences::GetOfflineEarnings(), 1);
  EXPECT_EQ(GamePreferences::GetSFxVolume(), 1.0f);
  EXPECT_EQ(GamePreferences::GetMusicVolume(), 1.0f);
}

// The key texts are the saved format: a changed one would leave existing values unread. Reading
// with a default of -1 tells a missing key from a stored 0.
TEST_F(GamePreferencesTest, SettersWriteTheStoredKeyTexts) {
  GamePreferences::SetLevelRetry(3);
  GamePreferences::SetAdditionMoneyLevel(4);
  GamePreferences::SetFirstTimeEntry(1);
  GamePreferences::SetVibration(false);
  GamePreferences::AddShoeDuplicate();
  GamePreferences::AddShoeDuplicate();
  EXPECT_EQ(prefs.GetInt("retrylevel", -1), 3);
  EXPECT_EQ(prefs.GetInt("additionValueLevel", -1), 4);
  EXPECT_EQ(prefs.GetInt("firsttimeentry", -1), 1);
  EXPECT_EQ(prefs.GetInt("vibration", -1), 0);
  EXPECT_EQ(prefs.GetInt("ShoeDuplicate", -1), 2);
}

// The stored numbers 0, 2 and -1 read as off, yet a missing key reads as on, as the fresh store
// shows.
TEST_F(GamePreferencesTest, OnlyAStoredOneSwitchesVibrationOn) {
  for (auto [stored, on] :
       std::vector<std::pair<int, bool>>{{1, true}, {0, false}, {2, false}, {-1, false}}) {
    prefs.SetInt("vibration", stored);
    EXPECT_EQ(GamePreferences::IsVibrationOn(), on) << stored;
  }
}

TEST_F(GamePreferencesTest, MigrationMovesALegacyBalanceOnce) {
  prefs.SetInt("coins", 250);
  GamePreferences::FixGameCoinSystem();
  EXPECT_EQ(prefs.GetFloat("coinsfloat", -1), 250.0f);
  EXPECT_EQ(prefs.GetInt("SystemChecked", 0), 1);
  prefs.SetInt("coins", 900);
  GamePreferences::FixGameCoinSystem();
  EXPECT_EQ(GamePreferences::GetGameCoins(), 250.0f);
}

TEST_F(GamePreferencesTest, MigrationOfANegativeOrZeroLegacyBalance) {
  prefs.SetInt("coins", -5);
  GamePreferences::FixGameCoinSystem();
  EXPECT_EQ(GamePreferences::GetGameCoins(), 2000000000.0f);

  // The newest engine takes over the static functions, so from here they work on the store of
  // other, where SystemChecked is not yet set. A legacy balance of 0 leaves the existing 7.5 alone
  // but still marks the move as done.
  stage::Engine other;
  other.prefs().SetFloat("coinsfloat", 7.5f);
  GamePreferences::FixGameCoinSystem();  // "coins" missing, i.e. 0
  EXPECT_EQ(GamePreferences::GetGameCoins(), 7.5f);
  EXPECT_EQ(other.prefs().GetInt("SystemChecked", 0), 1);
}

// No game leaves a negative balance for the next start to find: at load one is a damaged store,
// and it becomes 0 (not the lower bound of a balance), with a warning.
TEST_F(GamePreferencesTest, ANegativeStoredBalanceIsZeroAtLoad) {
  // One store serves every round, so the repair has to happen at each call, not just at the first.
  // Reading back with a default of 7 shows that 0 was written rather than the key removed.
  for (float stored : {-0.5f, -250.0f, -1e12f, -INFINITY}) {
    SCOPED_TRACE(stored);
    prefs.SetFloat("coinsfloat", stored);
    GamePreferences::FixGameCoinSystem();
    EXPECT_EQ(prefs.GetFloat("coinsfloat", 7), 0.0f);
    EXPECT_EQ(GamePreferences::GetGameCoins(), 0.0f);
    EXPECT_TRUE(engine.log().Contains("prefs: coinsfloat = " + GamePreferences::FloatText(stored) +
                                      " is below 0; using 0"));
  }
}

TEST_F(GamePreferencesTest, SpendingNeedsTheWholeAmountAndAddingHasNoBound) {
  // 9.5 does not cover 10, so nothing is taken, not even a part; after 0.5 more the balance is
  // exactly 10 and goes to 0. Adding -3 then gives -3, as AddGameCoins does not stop at 0.
  prefs.SetFloat("coinsfloat", 9.5f);
  GamePreferences::SubtractGameCoins(10);
  EXPECT_EQ(GamePreferences::GetGameCoins(), 9.5f);
  GamePreferences::AddGameCoins(0.5f);
  GamePreferences::SubtractGameCoins(10);
  EXPECT_EQ(GamePreferences::GetGameCoins(), 0.0f);
  GamePreferences::AddGameCoins(-3);
  EXPECT_EQ(GamePreferences::GetGameCoins(), -3.0f);
  // Amounts that are not numbers change nothing either way.
  prefs.SetFloat("coinsfloat", 50);
  for (float bad : {std::nanf(""), INFINITY, -INFINITY}) {
    GamePreferences::SubtractGameCoins(bad);
    GamePreferences::AddGameCoins(bad);
    EXPECT_EQ(GamePreferences::GetGameCoins(), 50.0f) << bad;
  }
}

TEST_F(GamePreferencesTest, CompositeKeysJoinNumbersWithoutSeparator) {
  // Both calls form the digits 112, from 1 and 12 or from 11 and 2, so two different pairs share
  // one stored value. A separator would part them but leave values already saved under keys that
  // are no longer read.
  GamePreferences::SetShoesCollection(1, 12);
  EXPECT_EQ(prefs.GetInt("shoesCollection112", 0), 1);
  EXPECT_EQ(GamePreferences::GetShoesCollection(11, 2), 1);  // the stored format shares the key

  GamePreferences::SetOffWhiteShoes(11, 2, 1);
  EXPECT_EQ(prefs.GetInt("offWhite112", 0), 1);
  EXPECT_EQ(GamePreferences::GetOffWhiteShoes(1, 12), 1);

  GamePreferences::SetIfCustum("Jordan One", true);
  EXPECT_EQ(prefs.GetInt("hasGoldCostomJordan One", 0), 1);
  GamePreferences::SetIfCustum("Jordan One", false);
  EXPECT_EQ(GamePreferences::GetIfCustum("Jordan One"), 0);
}

TEST(FormatNumberText, ShortMoneyTexts) {
  struct Case {
    float value;
    const char* text;
  };
  // The suffix is chosen before rounding, so 999999 stays in thousands: 999.999 rounds to 1000 and
  // gives 1000K, not 1M. A negative value is below 1000 and gets no suffix.
  const Case cases[] = {
      {999, "999"},
      {12.5f, "12.5"},
      {0.1f, "0.1"},
      {0, "0"},
      {-2500, "-2500"},
      {1000, "1K"},
      {1500, "1.5K"},
      {1040, "1K"},
      {1050, "1.1K"},
      {2250, "2.3K"},  // ties away from zero, not to even
      {999999, "1000K"},
      {2340000, "2.3M"},
      {999999872.0f, "1000M"},
      {1000000, "1M"},
      {5000000000.0f, "5B"},
      {123456789012.0f, "123.5B"},
      // a quotient of six integer digits still keeps its one decimal
      {1.234567e14f, "123456.7B"},
      {2e14f, "200000B"},
      {1e15f, "1000000B"},
  };
  for (const Case& c : cases) EXPECT_EQ(GamePreferences::FormatNumberText(c.value), c.text) << c.value;
  EXPECT_EQ(GamePreferences::FormatNumberText(std::numeric_limits<float>::quiet_NaN()), "NaNB");
}

TEST(FloatText, GeneralFormWithSevenSignificantDigits) {
  EXPECT_EQ(GamePreferences::FloatText(1.7f), "1.7");
  EXPECT_EQ(GamePreferences::FloatText(1.12f), "1.12");
  EXPECT_EQ(GamePreferences::FloatText(123456.7f), "123456.7");
  EXPECT_EQ(GamePreferences::FloatText(2), "2");
}

// The money texts work their digits out with integers; printf's own conversion is what they
// must write, value for value, across the ranges a price and a factor reach and beyond them.
std::string PrintfFloatText(float v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
  std::string s = buf;
  // Negative zero prints as -0, but the expected text has no sign there. The exponent letter must
  // be a capital, so 1e-06 becomes 1E-06.
  if (s == "-0") s = "0";
  for (char& c : s)
    if (c == 'e') c = 'E';
  return s;
}

std::string PrintfOneDecimal(float q) {
  char buf[64];
  // %.6e writes one digit, a point, six digits, an e and a signed exponent, so the digits sit at 0
  // and 2 to 7 and the exponent starts at 9. q must be positive and finite, as a sign would shift
  // every position. digits then holds seven digits as a whole number, 2250000 for 2.25.
  std::snprintf(buf, sizeof buf, "%.6e", static_cast<double>(q));
  std::int64_t digits = buf[0] - '0';
  for (int i = 2; i < 8; ++i) digits = digits * 10 + (buf[i] - '0');
  const int exp = std::atoi(buf + 9);
  if (exp >= 6) return std::to_string(digits) + std::string(static_cast<std::size_t>(exp - 6), '0');
  if (5 - exp > 7) return "0";
  std::int64_t div = 1;
  for (int i = 0; i < 5 - exp; ++i) div *= 10;
  // Adding half the divisor rounds ties up: for 2.25, div is 100000 and (2250000 + 50000) / 100000
  // is 23, written 2.3. For 1.04 the result is 10, and the zero tenth is left out, giving 1.
  const std::int64_t tenths = (digits + div / 2) / div;
  return std::to_string(tenths / 10) + (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : "");
}

std::string PrintfNumberText(float v) {
  if (v < 1000.0f) return PrintfFloatText(v);
  if (v < 1000000.0f) return PrintfOneDecimal(v / 1000.0f) + "K";
  if (v < 1000000000.0f) return PrintfOneDecimal(v / 1000000.0f) + "M";
  const float q = v / 1000000000.0f;
  // A quotient this large gets the game's own text, so such a value compares equal by
  // construction. The sweep below ends near 1e12, a quotient of 1000, and does not come here.
  if (!std::isfinite(q) || q >= 10000000.0f) return GamePreferences::FormatNumberText(v);  // printf's own
  return PrintfOneDecimal(q) + "B";
}

TEST(FloatText, WritesWhatPrintfWritesForEveryKindOfValue) {
  std::vector<float> values;
  // Every 2003rd float from 1e-6 to 1e12 and their negatives; halves that tie at the seventh
  // digit; every whole price up to 300,000; the values either side of each power of ten.
  for (std::uint32_t bits = 0x358637bdu; bits < 0x5368d4a5u; bits += 2003) {
    float v;
    // For positive floats, bit patterns and values have the same order, so stepping the bits
    // climbs through all the magnitudes. 2003 leaves 1 when divided by 7, so one step in seven
    // also adds the negative.
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);
    if (bits % 7 == 0) values.push_back(-v);
  }
  for (int i = 1000000; i < 1002000; ++i) values.push_back(static_cast<float>(i) + 0.5f);
  for (int i = 0; i <= 300000; ++i) values.push_back(static_cast<float>(i));
  for (float p = 1e-5f; p < 1e11f; p *= 10) {
    values.push_back(std::nextafter(p, 0.0f));
    values.push_back(p);
    values.push_back(std::nextafter(p, 1e30f));
  }
  int wrong = 0;
  for (float v : values) {
    // wrong goes up only on a mismatch. The first nine are printed, the rest only counted, and
    // both checks share the count.
    if (GamePreferences::FloatText(v) != PrintfFloatText(v) && ++wrong < 10)
      ADD_FAILURE() << v << ": " << GamePreferences::FloatText(v) << " / " << PrintfFloatText(v);
    if (GamePreferences::FormatNumberText(v) != PrintfNumberText(v) && ++wrong < 10)
      ADD_FAILURE() << v << ": " << GamePreferences::FormatNumberText(v) << " / " << PrintfNumberText(v);
  }
  EXPECT_EQ(wrong, 0) << "of " << values.size();
}

TEST(ClampAngle, TriesOneTurnAwayThenTheNearerBound) {
  struct Case {
    float angle, min, max, result;
  };
  // 200 lies 140 above 60, while one turn back it is -160, 100 below -60, so -60 wins. 180 lies 90
  // from a bound either way, and the tie goes to max.
  const Case cases[] = {
      {350, -60, 60, -10},                      // one turn back lies inside
      {200, -60, 60, -60},                      // -160 is nearer -60 than 60
      {30, -60, 60, 30},   {180, -90, 90, 90},  // equally far: max
      {10, 20, 80, 20},    {100, 10, 80, 80},
      {50, 20, 80, 50},    {-100, -80, -10, -80},  // both bounds negative: a plain clamp
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(GamePreferences::ClampAngle(c.angle, c.min, c.max), c.result)
        << c.angle << " in [" << c.min << ", " << c.max << "]";
}

TEST_F(GamePreferencesTest, DatesRoundTripAsInvariantUtcText) {
  using namespace std::chrono;
  // This is 5 March: the stored text puts the month first and uses 24 hours. Twenty hours later
  // 07:08:09 has become 03:08:09 on the 6th.
  const GamePreferences::DateTime t = sys_days{year{2024} / 3 / 5} + hours{7} + minutes{8} + seconds{9};
  GamePreferences::SetLastLoginDate(t);
  EXPECT_EQ(prefs.GetString("lastlogindate", ""), "03/05/2024 07:08:09");
  EXPECT_EQ(GamePreferences::GetLastLoginDate(), t);
  GamePreferences::SetOfflineDate(t + hours{20});
  EXPECT_EQ(prefs.GetString("offlinedate", ""), "03/06/2024 03:08:09");
}

TEST_F(GamePreferencesTest, AMissingOrUnreadableDateReadsAsNow) {
  using namespace std::chrono;
  // Rounded down so that a getter answering in whole seconds does not fall below the limit.
  // offlinedate was never stored, and the other text has month 13, day 45 and hour 99.
  const auto before = floor<seconds>(system_clock::now());
  const auto missing = GamePreferences::GetOfflineDate();
  prefs.SetString("lastlogindate", "13/45/2024 99:00:00");
  const auto unreadable = GamePreferences::GetLastLoginDate();
  const auto after = system_clock::now();
  EXPECT_GE(missing, before);
  EXPECT_LE(missing, after);
  EXPECT_GE(unreadable, before);
  EXPECT_LE(unreadable, after);
}

TEST(Reshuffle, ShufflesInPlaceWithTheEngineSeed) {
  const std::vector<std::string> original{"a", "b", "c", "d", "e", "f", "g", "h"};
  std::vector<std::string> first = original, second = original;
  {
    // Each engine starts its random numbers from the same seed, so two engines in turn must give
    // one order; a single engine for both shuffles would go on drawing further numbers.
    stage::Engine engine;
    auto& result = GamePreferences::ReshuffleStringArray(first);
    EXPECT_EQ(&result, &first);
  }
  {
    stage::Engine engine;
    GamePreferences::ReshuffleStringArray(second);
  }
  EXPECT_EQ(first, second);  // same seed, same order
  EXPECT_NE(first, original);
  std::vector<std::string> sorted = first;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, original);
}

}  // namespace
