// Objects and their transforms: Euler order and axes, world and local values through a
// parent chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "stage/behaviour.h"
#include "stage/engine.h"
#include "stage/math.h"
#include "stage/scene.h"
#include "vec_near.h"

namespace {

using kicks::test::ExpectNear;
using kicks::test::ExpectSameRotation;
using stage::Euler;
using stage::Quat;
using stage::ToEuler;
using stage::Vec3;

TEST(Rotation, AxesAndEulerOrder) {
  // Left-handed, +y up: a quarter turn about y takes forward to right.
  ExpectNear(Euler({0, 90, 0}) * stage::kForward, stage::kRight);
  // About x, forward tips down; about z, right turns to up.
  ExpectNear(Euler({90, 0, 0}) * stage::kForward, {0, -1, 0});
  ExpectNear(Euler({0, 0, 90}) * stage::kRight, stage::kUp);
  // z first, then x, then y.
  const Vec3 v(0.3f, -0.2f, 0.9f);
  const Vec3 byHand = Euler({0, 40, 0}) * (Euler({25, 0, 0}) * (Euler({0, 0, 70}) * v));
  ExpectNear(Euler({25, 40, 70}) * v, byHand);
}

TEST(Rotation, ToEulerRoundTripsIntoZeroTo360) {
  const Vec3 cases[] = {{0, 0, 0},   {10, 20, 30},  {-30, 200, 45}, {80, -170, 5},
                        {0, 270, 0}, {359, 1, 180}, {90, 30, 0},    {-90, 0, 0}};
  for (const Vec3& e : cases) {
    const Vec3 back = ToEuler(Euler(e));
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      EXPECT_LT(back[i], 360.0f);
    }
    ExpectSameRotation(Euler(back), Euler(e));
  }
  ExpectNear(ToEuler(Euler({0, -90, 0})), {0, 270, 0}, 1e-3f);
  ExpectNear(ToEuler(Euler({10, 20, 30})), {10, 20, 30}, 1e-3f);
}

TEST(Rotation, LookRotationAndDeltaAngle) {
  ExpectSameRotation(stage::LookRotation(stage::kRight), Euler({0, 90, 0}));
  ExpectNear(stage::LookRotation({0, 0, -1}) * stage::kForward, {0, 0, -1});
  // Straight down with up = +y still gives a usable rotation.
  ExpectSameRotation(stage::LookRotation({0, -1, 0}), Euler({90, 0, 0}));
  EXPECT_FLOAT_EQ(stage::DeltaAngle(350, 10), 20);
  EXPECT_FLOAT_EQ(stage::DeltaAngle(10, 350), -20);
  EXPECT_FLOAT_EQ(stage::DeltaAngle(0, 540), 180);
}

class TransformTest : public ::testing::Test {
 protected:
  stage::Engine engine;
  stage::Object* parent = engine.scene().CreateObject("Parent");
  stage::Object* child = engine.scene().CreateObject("Child", parent);
};

TEST_F(TransformTest, WorldAndLocalThroughAParent) {
  stage::Transform& p = parent->transform();
  stage::Transform& c = child->transform();
  p.SetPosition({10, 0, 0});
  p.SetEulerAngles({0, 90, 0});
  p.SetLocalScale({2, 2, 2});
  c.SetLocalPosition({0, 0, 1});
  ExpectNear(c.position(), {12, 0, 0});  // forward of the parent is +x, scaled by 2
  ExpectNear(c.forward(), stage::kRight);
  ExpectNear(c.lossyScale(), {2, 2, 2});
  ExpectNear(p.InverseTransformPoint(c.position()), {0, 0, 1});
  ExpectNear(p.TransformPoint({0, 1, 0}), {10, 2, 0});

  c.SetPosition({10, 4, 0});
  ExpectNear(c.localPosition(), {0, 2, 0});
  c.SetRotation(Euler({0, 180, 0}));
  ExpectNear(c.localEulerAngles(), {0, 90, 0}, 1e-3f);

  c.Translate({0, 0, 1}, /*local*/ true);  // along the child's own forward (-z in the world)
  ExpectNear(c.position(), {10, 4, -1});
  c.Translate({1, 0, 0});
  ExpectNear(c.position(), {11, 4, -1});
}

TEST_F(TransformTest, SetParentKeepsOrResetsTheWorldPlacement) {
  stage::Transform& p = parent->transform();
  p.SetPosition({0, 5, 0});
  p.SetEulerAngles({0, 90, 0});
  p.SetLocalScale({2, 1, 1});
  stage::Object* loose = engine.scene().CreateObject("Loose");
  stage::Transform& t = loose->transform();
  t.SetPosition({3, 0, 0});
  t.SetEulerAngles({0, 45, 0});

  t.SetParent(&p, /*keepWorld*/ true);
  ExpectNear(t.position(), {3, 0, 0});
  ExpectSameRotation(t.rotation(), Euler({0, 45, 0}));
  ExpectNear(t.lossyScale(), {1, 1, 1});
  EXPECT_EQ(parent->children().back(), loose);

  t.SetParent(nullptr, /*keepWorld*/ false);  // local values stay, so the world moves
  EXPECT_EQ(loose->parent(), nullptr);
  ExpectSameRotation(t.rotation(), t.localRotation());

  // A parent cannot become its own descendant's child.
  p.SetParent(&child->transform());
  EXPECT_EQ(parent->parent(), nullptr);
}

// Spinners turn every frame: turns repeated many thousand times stay unit rotations and on their
// angle, however turns of different sizes, axes and spaces interleave.
TEST_F(TransformTest, RepeatedTurnsStayUnitAndOnTheirAngle) {
  struct Spin {
    Vec3 step;
    bool world;
    stage::Transform* t;
  };
  auto make = [&](const char* name) { return &engine.scene().CreateObject(name)->transform(); };
  Spin spins[] = {{{0, 1.5f, 0}, false, make("A")},
                  {{0, -0.75f, 0}, false, make("B")},
                  {{0, 1.5f, 0}, false, make("SameAsA")},
                  {{0.3f, 0, 0.2f}, false, make("TwoAxes")},
                  {{0, 0, 2.5f}, true, make("World")}};
  constexpr int kTurns = 24000;
  float worst = 0;
  for (int i = 0; i < kTurns; ++i)
    for (Spin& s : spins) {
      s.t->Rotate(s.step, s.world);
      worst = std::max(worst, std::abs(glm::length(s.t->localRotation()) - 1));
    }
  EXPECT_LT(worst, 2e-6f);
  for (const Spin& s : spins) {
    // The turn to the power kTurns, by squaring in double precision.
    glm::dquat expected(1, 0, 0, 0), base = glm::normalize(glm::dquat(Euler(s.step)));
    for (int n = kTurns; n > 0; n >>= 1) {
      if (n & 1) expected = expected * base;
      base = base * base;
    }
    ExpectSameRotation(s.t->localRotation(), Quat(expected));
  }
}

// A local turn is the very product of the rotation and the turn, bit for bit, however the
// rotation and the turn's angles are signed.
TEST_F(TransformTest, LocalTurnIsTheExactProduct) {
  stage::Transform& t = engine.scene().CreateObject("Turned")->transform();
  const Vec3 starts[] = {{0, 0, 0}, {10, 20, 30}, {-75, 140, -5}, {89, -179, 45}, {0.001f, 0, -0.002f}};
  const Vec3 turns[] = {{0, 1.5f, 0}, {-3, 0.25f, 7}, {90, -90, 180}, {0, 0, -0.001f}};
  for (const Vec3& start : starts)
    for (const Vec3& turn : turns) {
      t.SetLocalEulerAngles(start);
      Quat expected = t.localRotation() * Euler(turn);
      if (std::abs(glm::dot(expected, expected) - 1) > 1e-6f) expected = glm::normalize(expected);
      t.Rotate(turn);
      const Quat got = t.localRotation();
      EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
          << "from " << start.x << "," << start.y << "," << start.z << " by " << turn.x << "," << turn.y
          << "," << turn.z;
    }
}

// Transforms of a scene share blocks, and a destroyed object's place goes to the next one made:
// however objects come and go, each keeps its own placement, and its parent's world moves it.
TEST_F(TransformTest, ObjectsMadeAndDestroyedKeepTheirOwnPlacement) {
  stage::Scene& scene = engine.scene();
  stage::Object* root = scene.CreateObject("Root");
  std::vector<stage::Object*> live;
  auto make = [&](int n) {
    stage::Object* o = scene.CreateObject("Part", root);
    o->transform().SetLocalPosition({float(n), 0, 0});
    live.push_back(o);
  };
  for (int n = 0; n < 3000; ++n) make(n);  // the small blocks and a run of pages
  std::vector<stage::Object*> kept;
  for (std::size_t i = 0; i < live.size(); ++i)
    if (i % 3 == 0)
      stage::Destroy(live[i]);
    else
      kept.push_back(live[i]);
  live.swap(kept);
  engine.Step(1.0f / 60);
  for (int n = 3000; n < 5000; ++n) make(n);  // the freed places first, then new places
  root->transform().SetLocalPosition({0, 0, 5});
  for (stage::Object* o : live) {
    EXPECT_EQ(&o->transform().object(), o);
    const float x = o->transform().localPosition().x;
    ExpectNear(o->transform().position(), {x, 0, 5});
  }
  std::vector<const stage::Transform*> places;
  for (stage::Object* o : live) places.push_back(&o->transform());
  std::sort(places.begin(), places.end());
  EXPECT_EQ(std::adjacent_find(places.begin(), places.end()), places.end())
      << "two objects share a transform";
}

}  // namespace
