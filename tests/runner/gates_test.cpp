// Gates, pools and obstacles on their own: values and texts, the row's duplicate check, travel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "runner/BonusGateController.h"
#include "runner/GateController.h"
#include "runner/GateMultController.h"
#include "runner/LevelGenerator.h"
#include "runner/LevelInfo.h"
#include "runner/ObstacleController.h"
#include "runner/Rotate.h"
#include "stage/content.h"
#include "stage/engine.h"
#include "stage/physics.h"
#include "stage/render.h"
#include "stage/scene.h"
#include "stage/tween.h"

namespace kicks::test {
namespace {

// Builds gates, a bonus pool, an obstacle and turntables in a headless engine and checks them
// without a runner. MakeLevel has to run before MakeGate, because it sets the shared `gates`
// parent that the new gates go under and that LevelInfo collects from. The row tests then call
// CollectGates and FixGatesVal directly, with no engine step. Travel, pool text, pulsing and
// spinning depend on time, so those tests advance the engine in steps of 0.02 s.
constexpr float kDt = 0.02f;

class GatesTest : public ::testing::Test {
 protected:
  stage::Engine engine{stage::EngineOptions::Headless()};

  // Returns nullptr when the text does not load. The EXPECT does not stop the test, so callers
  // assert the result before they dereference it.
  stage::Object* FromJson(const std::string& file, const std::string& json) {
    stage::ContentError error;
    stage::Template t = engine.content().LoadTemplateFromText(file, json, &error);
    EXPECT_TRUE(t) << error.ToString();
    return t ? engine.scene().Instantiate(t) : nullptr;
  }

  /// A gate with a value text, a post and both looks, in a row at `z`.
  GateController* MakeGate(const std::string& name, bool adder, float x, float z, int value = 0) {
    // The parent is read from `gates` at this moment and is null until MakeLevel has run; a gate
    // made earlier would not be a child of ParentGates, and CollectGates would miss it.
    stage::Object* o = engine.scene().CreateObject(name, gates);
    o->SetTag("Gate");
    o->transform().SetPosition({x, 0, z});
    o->AddBehaviour<stage::BoxVolume>();
    auto* gate = o->AddBehaviour<GateController>();
    gate->isAdderGate = adder;
    gate->textMPro = engine.scene().CreateObject("Text", o)->AddBehaviour<stage::TextMesh>();
    gate->sticksList = {engine.scene().CreateObject("Post", o)};
    // The order counts: index 0 is shown for a plus gate and index 1 for a minus gate.
    gate->gateColor = {engine.scene().CreateObject("PlusLook", o),
                       engine.scene().CreateObject("MinusLook", o)};
    gate->gateValue = value;
    return gate;
  }

  /// The current level, with bounds for the redraws.
  LevelInfo* MakeLevel(int minAdd, int maxAdd, int minSub, int maxSub) {
    auto* generator = engine.scene().CreateObject("Generator")->AddBehaviour<LevelGenerator>();
    stage::Object* level = engine.scene().CreateObject("Level");
    generator->currentLevel = level;
    auto* info = level->AddBehaviour<LevelInfo>();
    info->minAdderGate = minAdd;
    info->maxAdderGate = maxAdd;
    info->minNonAdderGate = minSub;
    info->maxNonAdderGate = maxSub;
    gates = engine.scene().CreateObject("Gates", level);
    info->ParentGates = gates;
    return info;
  }

  stage::Object* gates = nullptr;
};

// Below 100 a value is kept, from 100 it drops to a multiple of 10 and from 1000 to a multiple of
// 100: 109 gives 100, 999 gives 990 and 1999 gives 1900. Zero and negative draws are lifted to 1.
TEST(GateRollTest, ShownValuesRoundDownAndNeverFallBelowOne) {
  const std::pair<int, int> cases[] = {{1, 1},       {2, 2},     {3, 3},     {100, 100},   {101, 100},
                                       {109, 100},   {250, 250}, {999, 990}, {1000, 1000}, {1234, 1200},
                                       {1999, 1900}, {0, 1},     {-7, 1}};
  for (auto [drawn, shown] : cases) EXPECT_EQ(LevelInfo::RoundGateValue(drawn), shown) << drawn;
}

TEST_F(GatesTest, SetUpRollsEachCollectedGateWithinItsBounds) {
  LevelInfo* level = MakeLevel(1, 3, 0, 0);
  // The bounds 1..3 include the upper one here. Thirty gates make it very likely that all three
  // values turn up: with even, independent draws one would be missing in about 1.6 of 100,000
  // runs.
  for (int row = 0; row < 30; ++row) MakeGate("Plus" + std::to_string(row), true, 0, float(row) * 10);
  GateController* minus = MakeGate("Minus", false, 0, 500);
  engine.scene().CreateObject("Decoration", gates);
  stage::Object* group = engine.scene().CreateObject("Group", gates);
  GateController* nested = MakeGate("Nested", true, 0, 600, 77);
  // Now a grandchild of `gates`, so the collection must pass it by and its 77 must survive the
  // roll.
  nested->object().transform().SetParent(&group->transform(), true);

  level->CollectGates();
  ASSERT_EQ(level->allGatesList.size(), 31u) << "only direct children that carry a gate";
  level->RollGateValues();

  std::set<int> seen;
  for (GateController* g : level->allGatesList)
    if (g->isAdderGate) seen.insert(g->gateValue);
  EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
  // The rounding lifts a draw of 0 to 1. The stored value stays positive; the minus sign is added
  // for the text.
  EXPECT_EQ(minus->gateValue, 1) << "bounds 0..0 show 1";
  EXPECT_EQ(minus->textMPro->text, "-1$");
  EXPECT_EQ(nested->gateValue, 77) << "a nested gate keeps its template value";
}

TEST_F(GatesTest, PassedGateReportsItsSignedValueAndHidesItsParts) {
  MakeLevel(0, 0, 0, 0);
  GateController* gate = MakeGate("Minus", false, 0, 10);
  gate->SetGateValue(40);
  EXPECT_EQ(gate->textMPro->text, "-40$");
  EXPECT_TRUE(gate->gateColor[1]->activeSelf());
  EXPECT_FALSE(gate->gateColor[0]->activeSelf());

  // The sign is applied to the returned number and not to the stored one, otherwise the second
  // call would give +40. Reading the value also closes the volume and hides text, post and look.
  for (int call = 0; call < 3; ++call) EXPECT_EQ(gate->GetValueFromGate(), -40);
  EXPECT_FALSE(gate->GetBehaviour<stage::BoxVolume>()->enabled());
  EXPECT_FALSE(gate->textMPro->object().activeSelf());
  EXPECT_FALSE(gate->sticksList[0]->activeSelf());
  EXPECT_FALSE(gate->gateColor[1]->activeSelf());

  GateController* plus = MakeGate("Plus", true, 0, 20);
  plus->SetGateValue(1500);
  EXPECT_EQ(plus->textMPro->text, "+1.5K$");
  EXPECT_EQ(plus->GetValueFromGate(), 1500);
}

TEST_F(GatesTest, MultiplyAndDivideGatesShowAndReportTheirFactor) {
  struct Case {
    bool mult;
    float factor;
    const char* text;
    float reported;
  };
  // A divide gate reports its factor negated, so the sign tells the operation and the magnitude
  // the factor: ÷2 comes back as -2.
  const Case cases[] = {{true, 2, "X2", 2}, {true, 1.5f, "X1.5", 1.5f}, {false, 2, "÷2", -2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    stage::Object* o = engine.scene().CreateObject("Mult");
    auto* gate = o->AddBehaviour<GateMultController>();
    gate->multGate = c.mult;
    gate->gateValue = c.factor;
    gate->textMPro = engine.scene().CreateObject("Text", o)->AddBehaviour<stage::TextMesh>();
    gate->gateColor = {engine.scene().CreateObject("MultLook", o), engine.scene().CreateObject("DivLook", o)};
    engine.Step(kDt);  // the gate sets itself up
    EXPECT_EQ(gate->textMPro->text, c.text);
    EXPECT_TRUE(gate->gateColor[c.mult ? 0 : 1]->activeSelf());
    EXPECT_FALSE(gate->gateColor[c.mult ? 1 : 0]->activeSelf());
    EXPECT_EQ(gate->GetValueFromGate(), c.reported);
    EXPECT_FALSE(gate->shownLook()->activeSelf());
  }
}

// Both gates add 20 at z = 10, so the second is redrawn as 137 or 138. Neither can equal 20 again,
// and both would round to 130, which makes a rounded redraw visible.
TEST_F(GatesTest, DuplicateCheckRedrawsTheSecondGateOfARow) {
  LevelInfo* level = MakeLevel(137, 139, 5, 6);
  GateController* first = MakeGate("A", true, -3, 10, 20);
  GateController* second = MakeGate("B", true, 3, 10, 20);
  level->CollectGates();
  second->FixGatesVal();
  EXPECT_NE(second->gateValue, 20);
  EXPECT_GE(second->gateValue, 137);
  EXPECT_LT(second->gateValue, 139) << "the redraw excludes the upper bound";
  EXPECT_EQ(first->gateValue, 20);
  EXPECT_EQ(second->textMPro->text, "+" + std::to_string(second->gateValue) + "$")
      << "a redraw is not rounded";
}

// The redraw bounds 50..60 contain neither 20 nor 30, so an unwanted redraw would show as a
// changed value.
TEST_F(GatesTest, DuplicateCheckLeavesMixedRowsOtherRowsAndLaterPartnersAlone) {
  LevelInfo* level = MakeLevel(50, 60, 50, 60);
  // A plus and a minus gate both showing 20.
  MakeGate("Plus", true, -3, 10, 20);
  GateController* minus = MakeGate("Minus", false, 3, 10, 20);
  // The same value one row further on.
  GateController* otherRow = MakeGate("OtherRow", true, 0, 11, 20);
  // Three in a row: the last compares only with the row's first gate, not with its twin.
  MakeGate("R1", true, -3, 20, 20);
  MakeGate("R2", true, 0, 20, 30);
  GateController* r3 = MakeGate("R3", true, 3, 20, 30);
  level->CollectGates();

  minus->FixGatesVal();
  otherRow->FixGatesVal();
  r3->FixGatesVal();
  EXPECT_EQ(minus->gateValue, 20);
  EXPECT_EQ(otherRow->gateValue, 20);
  EXPECT_EQ(r3->gateValue, 30);
}

TEST_F(GatesTest, DuplicateCheckGivesUpAfterTenDraws) {
  LevelInfo* level = MakeLevel(20, 21, 0, 0);  // every redraw is 20 again
  MakeGate("A", true, -3, 10, 20);
  GateController* second = MakeGate("B", true, 3, 10, 20);
  level->CollectGates();
  // The clash with A cannot be resolved within these bounds, so the call has to return with the
  // duplicate in place instead of drawing forever.
  second->FixGatesVal();
  EXPECT_EQ(second->gateValue, 20);
}

TEST_F(GatesTest, AbTestGateKeepsItsFixedValue) {
  LevelInfo* level = MakeLevel(20, 30, 0, 0);
  MakeGate("A", true, -3, 10, 7);
  GateController* ab = MakeGate("B", true, 3, 10);
  ab->isAbTest = true;
  // The fixed 7 wins twice: over the 25 passed to SetGateValue, and over the duplicate check,
  // although A holds 7 in the same row and a redraw from 20..30 was possible.
  ab->abGateValue = 7;
  level->CollectGates();
  ab->SetGateValue(25);
  ab->FixGatesVal();
  EXPECT_EQ(ab->gateValue, 7);
  EXPECT_EQ(ab->textMPro->text, "+7$");
}

TEST_F(GatesTest, PlusGateTravelIsLimitedToThreeButAMultiplyGateIsNot) {
  stage::Object* plus =
      FromJson("gates/plus.json", R"({ "name": "Plus", "transform": { "position": [1, 0, 0] },
      "components": [ { "type": "GateController", "isMovableGate": true, "distanceToMove": 5 } ] })");
  stage::Object* mult =
      FromJson("gates/mult.json", R"({ "name": "Mult", "transform": { "position": [1, 0, 0] },
      "components": [ { "type": "GateMultController", "isMovableGate": true, "distanceToMove": 5, "gateValue": 2 } ] })");
  ASSERT_TRUE(plus && mult);
  plus->GetBehaviour<GateController>()->SetGateValue(10);
  plus->GetBehaviour<GateController>()->SetGateValue(20);  // a redraw does not add a second path
  float plusMax = 0, multMax = 0, plusMin = 10;
  for (int i = 0; i < 150; ++i) {
    engine.Step(kDt);
    plusMax = std::max(plusMax, plus->transform().localPosition().x - 1);
    plusMin = std::min(plusMin, plus->transform().localPosition().x - 1);
    multMax = std::max(multMax, mult->transform().localPosition().x - 1);
  }
  // The 150 steps cover 3 s. Positions are sampled once per step and a turning point can fall
  // between two samples, hence the tolerances. The plus gate asks for 5 but is held to 3.
  EXPECT_NEAR(plusMax, 3, 0.05f);
  EXPECT_NEAR(plusMin, 0, 0.05f);
  EXPECT_NEAR(multMax, 5, 0.1f);
}

TEST_F(GatesTest, PoolTextFloatsUpAndHides) {
  stage::Object* pool = engine.scene().CreateObject("Pool");
  auto* bonus = pool->AddBehaviour<BonusGateController>();
  bonus->textMPro = engine.scene().CreateObject("Text", pool)->AddBehaviour<stage::TextMesh>();
  bonus->textMPro->object().SetActive(false);
  bonus->AnimText(1);
  EXPECT_EQ(bonus->textMPro->text, "X1");
  EXPECT_TRUE(bonus->textMPro->object().activeSelf());
  // 0.6 s, enough for the rise to end; the text is then hidden but keeps its height of 3.
  for (int i = 0; i < 30; ++i) engine.Step(kDt);
  EXPECT_FALSE(bonus->textMPro->object().activeSelf());
  EXPECT_NEAR(bonus->textMPro->object().transform().localPosition().y, 3, 1e-4f);
}

// The Rotate component starts disabled, and the obstacle's set-up enables it because isRotatable
// is true. The parts start pulsing with a delay from one to the next: P0 is running after the
// first step, P1 has joined after nine steps, or 0.18 s, and P2 has not.
TEST_F(GatesTest, ObstaclePartsPulseOneAfterAnotherAndItSpinsWhenRotatable) {
  stage::Object* o = FromJson("obstacles/saw.json", R"({ "name": "Saw", "tag": "Obstacle",
      "components": [ { "type": "ObstacleController", "isRotatable": true, "value": 30, "_rotate": "@" },
                      { "type": "Rotate", "enabled": false, "speed": 90, "Rotate_Y": true } ],
      "children": [ { "name": "P0" }, { "name": "P1" }, { "name": "P2" } ] })");
  ASSERT_TRUE(o);
  engine.Step(kDt);
  auto* obstacle = o->GetBehaviour<ObstacleController>();
  ASSERT_EQ(obstacle->childsList.size(), 3u);
  EXPECT_TRUE(o->GetBehaviour<Rotate>()->enabled());
  EXPECT_TRUE(engine.tweens().IsTweening(o->child(0)));
  EXPECT_FALSE(engine.tweens().IsTweening(o->child(1)));
  for (int i = 0; i < 8; ++i) engine.Step(kDt);  // 0.16 s
  EXPECT_TRUE(engine.tweens().IsTweening(o->child(1)));
  EXPECT_FALSE(engine.tweens().IsTweening(o->child(2)));
  EXPECT_NE(o->transform().eulerAngles().y, 0.0f);
}

TEST_F(GatesTest, TurntableSpinsAtItsSpeedUnlessLocked) {
  stage::Object* free = engine.scene().CreateObject("Free");
  auto* spin = free->AddBehaviour<Rotate>();
  spin->speed = 90;
  spin->Rotate_Y = true;
  stage::Object* locked = engine.scene().CreateObject("Locked");
  // A start angle other than zero shows that the lock holds the given orientation and does not
  // reset it.
  locked->transform().SetEulerAngles({0, 30, 0});
  auto* lock = locked->AddBehaviour<Rotate>();
  lock->speed = 90;
  lock->Rotate_X = lock->Rotate_Z = true;
  lock->lockChildRotation = true;
  // The 50 steps last 1 s, so the free table turns by 90 degrees. The locked one is checked after
  // each step, since a turn that is undone later would escape a single check at the end.
  for (int i = 0; i < 50; ++i) {
    engine.Step(kDt);
    EXPECT_NEAR(glm::length(locked->transform().eulerAngles() - stage::Vec3(0, 30, 0)), 0, 1e-3f);
  }
  EXPECT_NEAR(free->transform().eulerAngles().y, 90, 0.05f);
}

}  // namespace
}  // namespace kicks::test
