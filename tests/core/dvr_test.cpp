/*
 * Checks how tuning values travel from a remote source into the static fields of DVR. Some cases
 * put values in the scripted publisher of a stage::Engine, call EnsureLoaded and compare the
 * fields; others call CheckRemote and Saturated32 directly, or hand CheckRemote to a desktop
 * publisher that reads a file and override texts. The fields are static and shared by all cases,
 * so an earlier load is forgotten before each test, and remote values must be in place before
 * EnsureLoaded runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "core/DVR.h"
#include "stage/engine.h"
#include "stage/services.h"
#include "stage/services_desktop.h"
#include "stage/services_scripted.h"
#include "temp_dir.h"

using kicks::DVR;

namespace {

// The tuning values are fetched once per run of the game; every test case plays a fresh run.
class FreshTuningEachTest : public ::testing::EmptyTestEventListener {
  // Without the reset, EnsureLoaded would keep the values fetched by an earlier test, and results
  // would depend on the order in which tests run.
  void OnTestStart(const ::testing::TestInfo&) override { DVR::ResetForTests(); }
};

// The variable exists for its initialiser, which runs during static initialisation, so the
// listener is in place when the first test starts. GoogleTest takes ownership of an appended
// listener, so nothing here deletes it.
const bool kListenerInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshTuningEachTest);
  return true;
}();

// The cast is not checked at run time: it holds only while the engine's publisher is the scripted
// one, as it is for the engines these tests build without arguments.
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
  // Whole vectors are compared, so a missing, repeated, extra or reordered request fails the case.
  // A new tuning variable needs an entry here as well as an expectation above.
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

  // The store now says 9, but the second EnsureLoaded asks nothing: the field stays 2 and the
  // count of reads stays at 11, one for each variable.
  sdk.remote["I_META_BUTTON"] = std::int64_t{9};
  DVR::EnsureLoaded();
  EXPECT_EQ(DVR::META_BUTTON, 2);
  EXPECT_EQ(sdk.remoteReads.size(), 11u);
}

// Every variable against hostile values: a value the text gives a meaning (huge: never; 0 or
// below: from the first level) is taken as it is; only one that would break the game falls
// back to the default, reported once on the channel that reaches standard error. A value of
// the wrong type never gets past the SDK, which answers with the default.
TEST(DVR, OnlyValuesThatWouldBreakTheGameFallBackToTheDefault) {
  using Value = std::variant<std::int64_t, double, bool>;
  using Read = std::function<Value()>;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::int64_t huge = std::int64_t{1} << 40;
  struct Case {
    const char* name;
    Value remote;
    Value expected;
    bool refused;  // reported and replaced by the default
  };
  // Rows of the wrong type expect the default with refused false, since the SDK swaps them before
  // DVR sees them; nan for F_SPEED_MULTIPLIER has the right type and is therefore refused. The
  // speed rows fence the accepted range: 0.05 falls back and 0.1 serves, 8.0 serves and 8.5 falls
  // back.
  const Case cases[] = {
      {"I_INT_LEVEL_START", true, std::int64_t{3}, false},  // wrong type: the SDK answers the default
      {"I_INT_LEVEL_START", std::int64_t{-1}, std::int64_t{-1}, false},
      {"I_INT_LEVEL_START", std::int64_t{0}, std::int64_t{0}, false},
      {"I_INT_LEVEL_START", huge, huge, false},
      {"I_INT_LEVEL_START", nan, std::int64_t{3}, false},
      {"I_INTERSTITIAL_INTERVAL", 2.5, std::int64_t{45}, false},
      {"I_INTERSTITIAL_INTERVAL", std::int64_t{-30}, std::int64_t{45}, true},
      {"I_INTERSTITIAL_INTERVAL", std::int64_t{0}, std::int64_t{0}, false},  // at every chance
      {"I_INTERSTITIAL_INTERVAL", std::int64_t{30}, std::int64_t{30}, false},
      {"I_INTERSTITIAL_INTERVAL", std::int64_t{INT64_MAX}, std::int64_t{INT64_MAX}, false},  // none
      {"F_SPEED_MULTIPLIER", true, 1.0, false},
      {"F_SPEED_MULTIPLIER", -1.5, 1.0, true},
      {"F_SPEED_MULTIPLIER", 0.0, 1.0, true},
      {"F_SPEED_MULTIPLIER", 1e-6, 1.0, true},
      {"F_SPEED_MULTIPLIER", 0.05, 1.0, true},
      {"F_SPEED_MULTIPLIER", 0.1, 0.1, false},
      {"F_SPEED_MULTIPLIER", 1.5, 1.5, false},
      {"F_SPEED_MULTIPLIER", 8.0, 8.0, false},
      {"F_SPEED_MULTIPLIER", 8.5, 1.0, true},
      {"F_SPEED_MULTIPLIER", 1e30, 1.0, true},
      {"F_SPEED_MULTIPLIER", nan, 1.0, true},
      {"F_SPEED_MULTIPLIER", inf, 1.0, true},
      {"I_LEVEL_STORAGE", 2.0, std::int64_t{1}, false},
      {"I_LEVEL_STORAGE", std::int64_t{-1}, std::int64_t{1}, true},
      {"I_LEVEL_STORAGE", std::int64_t{0}, std::int64_t{0}, false},
      {"I_LEVEL_STORAGE", std::int64_t{7}, std::int64_t{7}, false},  // above 5: list 0
      {"I_LEVEL_STORAGE", huge, huge, false},
      {"I_LEVEL_STORAGE", std::int64_t{INT64_MIN}, std::int64_t{1}, true},
      {"I_META_BUTTON", false, std::int64_t{5}, false},
      {"I_META_BUTTON", std::int64_t{-5}, std::int64_t{-5}, false},
      {"I_META_BUTTON", std::int64_t{0}, std::int64_t{0}, false},
      {"I_META_BUTTON", huge, huge, false},  // no showroom button
      {"I_META_FORCED", nan, std::int64_t{4}, false},
      {"I_META_FORCED", std::int64_t{-4}, std::int64_t{-4}, false},
      {"I_META_FORCED", std::int64_t{0}, std::int64_t{0}, false},  // never forces
      {"I_META_FORCED", std::int64_t{INT64_MAX}, std::int64_t{INT64_MAX}, false},
      {"I_REWIND_RV_BUTTON", true, std::int64_t{3}, false},
      {"I_REWIND_RV_BUTTON", std::int64_t{-3}, std::int64_t{-3}, false},
      {"I_REWIND_RV_BUTTON", huge, huge, false},
      {"B_ENABLE_IDFA", std::int64_t{0}, true, false},
      {"B_ENABLE_IDFA", false, false, false},
      {"B_ENABLE_GDPR", nan, false, false},
      {"B_ENABLE_GDPR", std::int64_t{-1}, false, false},
      {"B_BANNER_BOTTOM", std::int64_t{1}, false, false},
      {"B_BANNER_BOTTOM", huge, false, false},
      {"B_META_CASH", 1.0, false, false},
      {"B_META_CASH", std::int64_t{0}, false, false},
  };
  // Each entry is a function because the field has to be read after that row's EnsureLoaded.
  // Variants are equal only when they hold the same alternative, so the expected column must carry
  // the field's own type: std::int64_t{0} does not equal false.
  const std::map<std::string, Read> fields{
      {"I_INT_LEVEL_START", [] { return Value(DVR::INT_LEVEL_START); }},
      {"I_INTERSTITIAL_INTERVAL", [] { return Value(DVR::INTERSTITIAL_INTERVAL); }},
      {"F_SPEED_MULTIPLIER", [] { return Value(DVR::SPEED_MULTIPLIER); }},
      {"B_ENABLE_IDFA", [] { return Value(DVR::ENABLE_IDFA); }},
      {"B_ENABLE_GDPR", [] { return Value(DVR::ENABLE_GDPR); }},
      {"I_LEVEL_STORAGE", [] { return Value(DVR::LEVEL_STORAGE); }},
      {"B_BANNER_BOTTOM", [] { return Value(DVR::BANNER_BOTTOM); }},
      {"I_META_BUTTON", [] { return Value(DVR::META_BUTTON); }},
      {"I_META_FORCED", [] { return Value(DVR::META_FORCED); }},
      {"I_REWIND_RV_BUTTON", [] { return Value(DVR::REWIND_RV_BUTTON); }},
      {"B_META_CASH", [] { return Value(DVR::META_CASH); }},
  };
  std::vector<std::string> said;
  const auto saved = DVR::onRefused;
  DVR::onRefused = [&](const std::string& text) { said.push_back(text); };
  for (const Case& c : cases) {
    // Each row needs a new load; without the reset, later rows would be compared with the values
    // of the first. The new engine starts with no remote values, so just this row's variable is
    // set.
    DVR::ResetForTests();
    said.clear();
    stage::Engine engine;
    Sdk(engine).remote[c.name] = c.remote;
    DVR::EnsureLoaded();
    // The index &c - cases works because c is a reference into the array; a copy would lie
    // elsewhere.
    EXPECT_EQ(fields.at(c.name)(), c.expected) << c.name << " case " << (&c - cases);
    ASSERT_EQ(said.size(), c.refused ? 1u : 0u) << c.name << " case " << (&c - cases);
    if (c.refused) {
      EXPECT_NE(said[0].find(c.name), std::string::npos) << said[0];
      EXPECT_NE(said[0].find("default"), std::string::npos) << said[0];
    }
  }
  DVR::onRefused = saved;
}

// The check every source of remote values passes: names, types, and what would break the game.
TEST(DVR, CheckRemoteRefusesUnknownNamesWrongTypesAndBreakingValues) {
  using V = DVR::RemoteValue;
  struct Case {
    const char* name;
    V value;
    const char* refusal;  // part of the line, nullptr when the value serves
  };
  // The type needed follows from the variable: F_SPEED_MULTIPLIER takes the integer 2 as well as a
  // double, while B_META_CASH refuses the integer 1. 1e20 lies above the 64-bit limit of about
  // 9.22e18.
  const Case cases[] = {
      {"I_META_BUTTON", V(std::int64_t{99}), nullptr},
      {"I_META_BUTON", V(std::int64_t{99}), "not a tuning variable"},
      {"", V(true), "not a tuning variable"},
      {"I_META_BUTTON", V(1e20), "not a 64-bit integer"},  // an integer beyond 64 bits reads as a number
      {"I_META_BUTTON", V(true), "not a 64-bit integer"},
      {"F_SPEED_MULTIPLIER", V(std::int64_t{2}), nullptr},
      {"F_SPEED_MULTIPLIER", V(false), "not a number"},
      {"F_SPEED_MULTIPLIER", V(std::numeric_limits<double>::infinity()), "finite"},  // 1e400
      {"B_META_CASH", V(std::int64_t{1}), "not a boolean"},
      {"B_META_CASH", V(true), nullptr},
      {"I_INTERSTITIAL_INTERVAL", V(std::int64_t{-1}), "negative interval"},
  };
  for (const Case& c : cases) {
    const std::string refusal = DVR::CheckRemote(c.name, c.value);
    // An empty answer means accepted. The null check comes first because searching for a null
    // pointer is undefined.
    if (!c.refusal) {
      EXPECT_EQ(refusal, "") << c.name;
    } else {
      EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.name << ": " << refusal;
      EXPECT_EQ(refusal.find('\n'), std::string::npos) << "one line";
    }
  }
}

TEST(DVR, IntegersSaturateToThirtyTwoBits) {
  EXPECT_EQ(DVR::Saturated32(5), 5);
  EXPECT_EQ(DVR::Saturated32(-5), -5);
  // Plain shortening would keep the low 32 bits, turning 2^32 + 1 into 1 and INT64_MIN into 0.
  // Saturating gives the nearest 32-bit limit, so a huge threshold stays huge.
  EXPECT_EQ(DVR::Saturated32((std::int64_t{1} << 32) + 1), INT32_MAX);
  EXPECT_EQ(DVR::Saturated32(INT64_MIN), INT32_MIN);
}

// remote.json and --remote on the desktop pass the same check: each refused value is one line
// and the default applies; the others serve.
TEST(DVR, RemoteFileAndOverridesPassTheGamesCheck) {
  kicks::test::TempDir dir;
  // The temporary stream closes at the end of the statement, so the whole text is written before
  // the publisher opens the file.
  std::ofstream(dir.File("remote.json")) << R"({"I_META_BUTTON": 99999999999999999999, "I_LEVEL_STORAGE": 9,
      "I_INTERSTITIAL_INTERVAL": -5, "B_META_CASH": "yes", "I_NOT_OURS": 1, "I_META_FORCED": 7})";
  stage::Engine engine;
  stage::DesktopPublisher p(nullptr, dir.path());
  std::vector<std::string> said;
  // Both hooks are set before the first override, because AddRemoteOverride already checks and
  // reports.
  p.checkRemote = DVR::CheckRemote;
  p.onRefused = [&](const std::string& text) { said.push_back(text); };
  std::string error;
  EXPECT_TRUE(p.AddRemoteOverride("I_META_BUTON=3", &error)) << error;  // told, not fatal
  EXPECT_TRUE(p.AddRemoteOverride("F_SPEED_MULTIPLIER=1e400", &error)) << error;
  EXPECT_TRUE(p.AddRemoteOverride("I_INT_LEVEL_START=99999999999999999999", &error)) << error;
  // Exactly INT64_MAX, so this one still fits and serves. The three above are refused: an unknown
  // name, a number past the range of double and an integer past 64 bits.
  EXPECT_TRUE(p.AddRemoteOverride("I_REWIND_RV_BUTTON=9223372036854775807", &error)) << error;
  EXPECT_EQ(said.size(), 3u);
  EXPECT_EQ(p.GetRemoteDouble("F_SPEED_MULTIPLIER", 1.0), 1.0);
  EXPECT_EQ(p.GetRemoteInt("I_INT_LEVEL_START", 3), 3);
  EXPECT_EQ(p.GetRemoteInt("I_REWIND_RV_BUTTON", 3), INT64_MAX);
  // The file is read at the first ask: four of its six values are refused.
  EXPECT_EQ(p.GetRemoteInt("I_META_BUTTON", 5), 5);
  // Three lines from the overrides plus four from the file: I_META_BUTTON beyond 64 bits, the
  // interval of -5, a string for B_META_CASH and the unknown I_NOT_OURS.
  EXPECT_EQ(said.size(), 7u);
  EXPECT_EQ(p.GetRemoteInt("I_LEVEL_STORAGE", 1), 9);
  EXPECT_EQ(p.GetRemoteInt("I_INTERSTITIAL_INTERVAL", 45), 45);
  EXPECT_FALSE(p.GetRemoteBool("B_META_CASH", false));
  EXPECT_EQ(p.GetRemoteInt("I_META_FORCED", 4), 7);
  for (const std::string& line : said) EXPECT_EQ(line.find('\n'), std::string::npos) << line;

  // These texts fail as a whole: an array instead of an object, a number past the range of double,
  // and an object that never ends. Each gives an empty result and one line naming the source
  // passed in. Here 1e400 costs the whole text, while in an override it cost one value.
  for (const char* text : {"[1, 2]", "{\"F_SPEED_MULTIPLIER\": 1e400}", "{"}) {
    said.clear();
    EXPECT_TRUE(p.CheckRemoteObject(text, "remote.json").empty()) << text;
    ASSERT_EQ(said.size(), 1u) << text;
    EXPECT_NE(said[0].find("remote.json is not"), std::string::npos) << said[0];
  }
}

}  // namespace
