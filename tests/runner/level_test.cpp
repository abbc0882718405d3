// Choosing and building the level template, and the level description's set-up.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "core/DVR.h"
#include "economy/UIController.h"
#include "runner/GateController.h"
#include "runner/LevelGenerator.h"
#include "runner/LevelInfo.h"
#include "runner/PlayerController.h"
#include "stage/content.h"
#include "stage/engine.h"
#include "stage/prefs.h"
#include "stage/scene.h"
#include "stage/services.h"
#include "stage/services_scripted.h"

namespace kicks::test {
namespace {

// Checks how a level is chosen, built and set up. The generator takes a remote tuning value to
// select one of six template lists, then the saved level index to pick a template from it, drawing
// at random once the index runs past the end. The built level's LevelInfo then passes its values
// on to the interface, the gates and the player. Some tests let the first frame do all this, so
// lists, preferences and remote values must be in place before it; others fill the array and call
// CreateLevel() directly.
constexpr float kDt = 0.02f;

class LevelTest : public ::testing::Test {
 protected:
  // DVR keeps its state outside the engine, so a tuning value read by one test would otherwise
  // carry over into the next. Tests that create a further engine reset it again for the same
  // reason.
  void SetUp() override { DVR::ResetForTests(); }

  /// A level template whose root is named after it and carries a LevelInfo.
  stage::Template Level(const std::string& name, bool unlock = true) {
    stage::ContentError error;
    stage::Template t =
        engine.content().LoadTemplateFromText("levels/" + name + ".json",
                                              R"({ "name": ")" + name +
                                                  R"(", "components": [ { "type": "LevelInfo",
            "isUnlockAvailable": )" + (unlock ? "true" : "false") +
                                                  R"(, "perStartValue": 0.25, "perEndValue": 0.5,
            "mainWatchSprite": "shoe_red", "blackWatchSprit": "shoe_black" } ] })",
                                              &error);
    // A fatal assertion cannot be used in a function that returns a value, so a bad template is
    // reported here and still returned.
    EXPECT_TRUE(t) << error.ToString();
    return t;
  }
  // The names carry the index, for example A_0 to A_24, so the name of a built level tells which
  // entry was picked.
  std::vector<stage::Template> List(const std::string& prefix, int count) {
    std::vector<stage::Template> out;
    for (int i = 0; i < count; ++i) out.push_back(Level(prefix + "_" + std::to_string(i)));
    return out;
  }
  LevelGenerator* MakeGenerator() {
    stage::Object* o = engine.scene().CreateObject("Generator");
    // The offset of 7 shows whether a level is placed at the generator's position instead of at
    // the origin.
    o->transform().SetPosition({0, 0, 7});
    return o->AddBehaviour<LevelGenerator>();
  }
  // Gives a readable name when no level was built, so a failed comparison prints text instead of
  // following a null pointer.
  std::string Built(LevelGenerator* g) { return g->currentLevel ? g->currentLevel->name() : "(none)"; }

  stage::Engine engine{stage::EngineOptions::Headless()};
};

TEST_F(LevelTest, TuningValueSelectsTheList) {
  struct Case {
    // Held in 64 bits so that values too large for an int reach the generator unchanged.
    std::int64_t remote;
    const char* first;  // first template of the chosen list, nullptr for none
  };
  // Values 0 to 5 name a list directly, anything above 5 falls back to list zero, and a negative
  // value is refused in favour of list one. Cut to 32 bits, the two large values would look like 5
  // and -1 and wrongly give L5_0 and L1_0.
  const Case cases[] = {{0, "L0_0"},
                        {1, "L1_0"},
                        {5, "L5_0"},
                        {7, "L0_0"},
                        {-1, "L1_0"},  // refused: the default list
                        {1000, "L0_0"},
                        // Above 5, however far: not the low 32 bits (5 and -1 here).
                        {(std::int64_t{1} << 32) + 5, "L0_0"},
                        {0xFFFFFFFFll, "L0_0"},
                        {INT64_MAX, "L0_0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remote);
    // Each case needs its own engine, because the list is chosen in the generator's first frame.
    stage::Engine local{stage::EngineOptions::Headless()};
    DVR::ResetForTests();
    static_cast<stage::ScriptedPublisher&>(local.publisher()).remote["I_LEVEL_STORAGE"] = c.remote;
    stage::ContentError error;
    auto make = [&](const std::string& name) {
      return local.content().LoadTemplateFromText("levels/" + name + ".json",
                                                  R"({ "name": ")" + name + R"(" })", &error);
    };
    auto* g = local.scene().CreateObject("Generator")->AddBehaviour<LevelGenerator>();
    // Pointers to the six lists let the loop below fill them by number, so list 3 gets L3_0 and
    // L3_1.
    std::vector<stage::Template>* lists[] = {&g->levelListZero,  &g->levelListOne,  &g->levelListTwo,
                                             &g->levelListThree, &g->levelListFour, &g->levelListFive};
    for (int l = 0; l < 6; ++l)
      for (int i = 0; i < 2; ++i)
        lists[l]->push_back(make("L" + std::to_string(l) + "_" + std::to_string(i)));
    local.Step(kDt);
    if (c.first) {
      ASSERT_EQ(g->LevelsArray.size(), 2u);
      // A template is named after its path without the extension, while the object built from it
      // takes the name given inside the JSON.
      EXPECT_EQ(g->LevelsArray[0].name(), std::string("levels/") + c.first);
      EXPECT_EQ(g->currentLevel ? g->currentLevel->name() : "", c.first);
    } else {
      EXPECT_TRUE(g->LevelsArray.empty());
      EXPECT_EQ(g->currentLevel, nullptr) << "nothing to build, and no crash";
    }
  }
}

TEST_F(LevelTest, SavedIndexPicksTheTemplateThenLoopsFromTheTenth) {
  auto* ui = engine.scene().CreateObject("UI")->AddBehaviour<UIController>();
  LevelGenerator* g = MakeGenerator();
  g->levelListOne = List("A", 25);

  // Index 24 is the last of 25 templates, so it is still used as it stands, without looping.
  engine.prefs().SetInt("level", 24);
  engine.Step(kDt);
  EXPECT_EQ(Built(g), "A_24");
  EXPECT_FALSE(g->startLooping);
  EXPECT_EQ(g->currentLevel->transform().position(), stage::Vec3(0, 0, 7));
  EXPECT_FLOAT_EQ(ui->percentageOfStart, 0.25f) << "the unlock step goes to the interface";
  EXPECT_FLOAT_EQ(ui->percentageOfEnd, 0.5f);

  // 25 is the first index past the end and 300 lies far beyond it; both must draw from the same
  // range.
  for (int saved : {25, 300}) {
    SCOPED_TRACE(saved);
    stage::Engine e{stage::EngineOptions::Headless()};
    DVR::ResetForTests();
    stage::ContentError error;
    auto* u = e.scene().CreateObject("UI")->AddBehaviour<UIController>();
    auto* loop = e.scene().CreateObject("Generator")->AddBehaviour<LevelGenerator>();
    for (int i = 0; i < 25; ++i)
      loop->levelListOne.push_back(e.content().LoadTemplateFromText(
          "levels/B_" + std::to_string(i) + ".json",
          R"({ "name": "B_)" + std::to_string(i) +
              R"(", "components": [ { "type": "LevelInfo", "perStartValue": 0.25 } ] })",
          &error));
    e.prefs().SetInt("level", saved);
    e.Step(kDt);
    ASSERT_NE(loop->currentLevel, nullptr);
    // Skips the two characters "B_", so "B_17" gives 17.
    const int index = std::stoi(loop->currentLevel->name().substr(2));
    EXPECT_GE(index, 9);
    EXPECT_LE(index, 24);
    EXPECT_TRUE(loop->startLooping);
    // The template carries a start value of 0.25, so the 0 seen by the interface comes from this
    // flag being switched off for looped levels.
    EXPECT_FALSE(loop->currentLevel->GetBehaviour<LevelInfo>()->isUnlockAvailable);
    EXPECT_FLOAT_EQ(u->percentageOfStart, 0) << "a looped level hands no unlock step over";
    EXPECT_EQ(e.prefs().GetInt("level", 0), saved) << "the saved index is never wrapped";
  }
}

TEST_F(LevelTest, LoopingDrawsEveryIndexFromNineToTheEnd) {
  LevelGenerator* g = MakeGenerator();
  // Filling the array directly skips the choice of list, and no frame is run, so only
  // CreateLevel() is under test.
  g->LevelsArray = List("C", 12);
  engine.prefs().SetInt("level", 40);
  std::set<std::string> drawn;
  // Only three indexes can be drawn from twelve levels (9, 10 and 11), so with even draws the
  // chance that 200 of them miss one is negligible.
  for (int i = 0; i < 200; ++i) {
    g->CreateLevel();
    drawn.insert(Built(g));
    // CreateLevel() builds another level on each pass, so the previous one is removed here to keep
    // them from piling up.
    stage::Destroy(g->currentLevel);
  }
  EXPECT_EQ(drawn, (std::set<std::string>{"C_9", "C_10", "C_11"}));
}

TEST_F(LevelTest, UnplayableIndexOrListBuildsNothingOrTheLastLevel) {
  LevelGenerator* g = MakeGenerator();
  g->LevelsArray = List("D", 5);

  engine.prefs().SetInt("level", -1);  // a damaged store reads as the first level
  g->CreateLevel();
  EXPECT_EQ(Built(g), "D_0");
  stage::Destroy(g->currentLevel);

  // Looping starts at index 9, which a list of five does not have, so the last entry, D_4, is
  // built instead. The looping flag is still set.
  engine.prefs().SetInt("level", 7);  // past a list too short to loop over
  g->CreateLevel();
  EXPECT_EQ(Built(g), "D_4");
  EXPECT_TRUE(g->startLooping);
  EXPECT_TRUE(
      engine.log().Contains("Level list 0 has only 5 levels, too few to loop; replaying its last level"));

  LevelGenerator* empty = MakeGenerator();
  // The parameter must be set before FillLevelsArray(), which reads it; -1 matches no list and
  // leaves the array empty.
  empty->parameter = -1;
  empty->FillLevelsArray();
  engine.prefs().SetInt("level", 0);
  empty->CreateLevel();
  EXPECT_EQ(empty->currentLevel, nullptr);
  EXPECT_TRUE(engine.log().Contains("Level list -1 has no levels; no level is built"));
  engine.Step(kDt);  // the scene still runs
}

TEST_F(LevelTest, SetUpPlacesTheRunnerAndRollsTheCollectedGates) {
  stage::ContentError error;
  // Equal minimum and maximum make the random roll predictable. The rolled values are then rounded
  // down: 1234 becomes 1200 for the adder gate and 157 becomes 150 for the other.
  stage::Template level = engine.content().LoadTemplateFromText("levels/gated.json", R"({ "name": "Gated",
      "components": [ { "type": "LevelInfo", "minAdderGate": 1234, "maxAdderGate": 1234, "minNonAdderGate": 157,
                        "maxNonAdderGate": 157, "ParentGates": "@Gates", "watchesBoxTransform": "@Box",
                        "isUnlockAvailable": false } ],
      "children": [
        { "name": "Gates", "children": [
            { "name": "Plus", "tag": "Gate", "components": [ { "type": "GateController" } ] },
            { "name": "Minus", "tag": "Gate", "transform": { "position": [0, 0, 30] },
              "components": [ { "type": "GateController", "isAdderGate": false } ] } ] },
        { "name": "Box", "transform": { "position": [0, 0, 120], "euler": [0, 90, 0] } } ] })",
                                                                &error);
  ASSERT_TRUE(level) << error.ToString();
  stage::Object* runner = engine.scene().CreateObject("Runner");
  auto* player = runner->AddBehaviour<PlayerController>();
  // The box area starts as a child of the runner, so the set-up has to move it to the place of the
  // level's own "Box".
  player->watchesBoxTransform = engine.scene().CreateObject("BoxArea", runner);
  LevelGenerator* g = MakeGenerator();
  g->levelListOne = {level};
  engine.Step(kDt);

  ASSERT_NE(g->currentLevel, nullptr);
  auto* info = g->currentLevel->GetBehaviour<LevelInfo>();
  // The gates are collected in child order, so index 0 is "Plus" and index 1 is "Minus".
  ASSERT_EQ(info->allGatesList.size(), 2u);
  EXPECT_EQ(info->allGatesList[0]->gateValue, 1200);
  EXPECT_EQ(info->allGatesList[1]->gateValue, 150);
  EXPECT_EQ(player->moneyInGame, 1);
  const stage::Vec3 box = player->watchesBoxTransform->transform().position();
  // The level stands at the generator's z of 7 and its box at 120 within it, so the world position
  // is 7 + 120 = 127.
  EXPECT_NEAR(box.z, 127, 1e-4f);
  EXPECT_NEAR(player->watchesBoxTransform->transform().eulerAngles().y, 90, 1e-3f);
}

}  // namespace
}  // namespace kicks::test
