// The caches that make large scenes cheap: world transforms kept until something above them
// moves, and the broad phase of trigger detection, each held against a recomputation.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "stage/engine.h"
#include "stage/physics.h"
#include "stage/scene.h"
#include "stage/tween.h"

namespace {

using stage::Object;
using stage::Quat;
using stage::Vec3;

// The world matrix as a walk up the parent chain computes it, with no cache involved.
stage::Mat4 ChainMatrix(const Object* o) {
  stage::Mat4 m(1);
  for (; o; o = o->parent()) {
    const stage::Transform& t = o->transform();
    stage::Mat4 local = glm::translate(stage::Mat4(1), t.localPosition()) * glm::mat4_cast(t.localRotation());
    m = glm::scale(local, t.localScale()) * m;
  }
  return m;
}

void ExpectNear(const stage::Mat4& a, const stage::Mat4& b, const std::string& what) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) ASSERT_NEAR(a[c][r], b[c][r], 1e-3f) << what << " [" << c << "][" << r << "]";
}

// Every kind of change to a random hierarchy, each followed by a read of every object: a stale
// world cache anywhere below a change shows as a mismatch.
TEST(TransformCache, FollowsEveryChangeAboveOrAtAnObject) {
  stage::Engine engine(stage::EngineOptions::Headless());
  std::mt19937 gen(11);
  std::uniform_real_distribution<float> unit(-1, 1);
  std::vector<Object*> objects;
  for (int i = 0; i < 40; ++i) {
    Object* parent = objects.empty() || gen() % 4 == 0 ? nullptr : objects[gen() % objects.size()];
    objects.push_back(engine.scene().CreateObject("O" + std::to_string(i), parent));
  }
  for (int round = 0; round < 400; ++round) {
    Object* o = objects[gen() % objects.size()];
    stage::Transform& t = o->transform();
    const Vec3 v(unit(gen) * 5, unit(gen) * 5, unit(gen) * 5);
    std::string what;
    switch (gen() % 7) {
      case 0:
        t.SetLocalPosition(v), what = "local position";
        break;
      case 1:
        t.SetLocalEulerAngles(v * 30.0f), what = "local rotation";
        break;
      case 2:
        t.SetLocalScale(Vec3(1.5f) + v * 0.1f), what = "local scale";
        break;
      case 3:
        t.SetPosition(v), what = "world position";
        break;
      case 4:
        t.Rotate(v * 10.0f, gen() % 2 == 0), what = "rotate";
        break;
      case 5: {
        Object* p = objects[gen() % objects.size()];
        t.SetParent(p == o ? nullptr : &p->transform(), gen() % 2 == 0);  // a cycle is refused
        what = "re-parent";
        break;
      }
      default:
        t.SetParent(nullptr, true), what = "to the root";
        break;
    }
    for (Object* each : objects) {
      ExpectNear(each->transform().localToWorld(), ChainMatrix(each),
                 what + " of " + o->name() + ", read at " + each->name());
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(TransformCache, TweenedParentCarriesItsVolumesIntoContact) {
  stage::Engine engine(stage::EngineOptions::Headless());
  struct Count : stage::Behaviour {
    int enters = 0, exits = 0;
    void OnTriggerEnter(stage::Volume&) override { ++enters; }
    void OnTriggerExit(stage::Volume&) override { ++exits; }
  };
  Object* runner = engine.scene().CreateObject("Runner");
  runner->AddBehaviour<stage::BoxVolume>()->moving = true;
  auto* count = runner->AddBehaviour<Count>();
  // A gate two levels below a carrier that a tween slides over the standing runner and away.
  Object* carrier = engine.scene().CreateObject("Carrier");
  carrier->transform().SetPosition({0, 0, 20});
  Object* arm = engine.scene().CreateObject("Arm", carrier);
  engine.scene().CreateObject("Gate", arm)->AddBehaviour<stage::BoxVolume>();
  stage::MoveAxis(carrier->transform(), 2, -20, 1.0f).SetEase(stage::Ease::Linear);
  for (int i = 0; i < 26; ++i) engine.Step(0.02f);  // the last trigger pass sees it at z 0
  EXPECT_EQ(count->enters, 1);
  EXPECT_EQ(count->exits, 0);
  for (int i = 0; i < 40; ++i) engine.Step(0.02f);
  EXPECT_EQ(count->enters, 1);
  EXPECT_EQ(count->exits, 1);
  // Re-parenting moves the gate too: under a parent at the runner, it is touched again.
  Object* here = engine.scene().CreateObject("Here");
  arm->transform().SetParent(&here->transform(), false);
  engine.Step(0.02f);
  EXPECT_EQ(count->enters, 2);
}

// Records the trigger events of a scene in the order they reach behaviours.
struct Log : stage::Behaviour {
  std::vector<std::string>* out = nullptr;
  void Put(const char* kind, stage::Volume& other) {
    out->push_back(object().name() + ">" + kind + ":" + other.object().name());
  }
  void OnTriggerEnter(stage::Volume& o) override { Put("E", o); }
  void OnTriggerStay(stage::Volume& o) override { Put("S", o); }
  void OnTriggerExit(stage::Volume& o) override { Put("X", o); }
};

// Every pair a test of all pairs would report, in the order it would report them: movers in
// listing order, each against every later-listed or non-moving volume in listing order.
std::vector<std::string> BruteForcePairs(stage::PhysicsWorld& world) {
  std::vector<std::string> out;
  const auto& vs = world.volumes();
  for (std::size_t i = 0; i < vs.size(); ++i) {
    stage::Volume* a = vs[i];
    if (!a || !a->moving || !a->isActiveAndEnabled()) continue;
    for (std::size_t j = 0; j < vs.size(); ++j) {
      stage::Volume* b = vs[j];
      if (j == i || !b || !b->isActiveAndEnabled() || (b->moving && j < i)) continue;
      if (!a->isTrigger && !b->isTrigger) continue;
      if (a->Overlaps(*b)) out.push_back(a->object().name() + "|" + b->object().name());
    }
  }
  return out;
}

// Random scenes of boxes and spheres, large and small, some far out, some moving each step and
// some switched off and on: the broad phase finds exactly the pairs the brute force finds, and
// the dispatched enters and stays follow its order.
TEST(BroadPhase, AgreesWithTestingEveryPairOnRandomScenes) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    stage::Engine engine(stage::EngineOptions::Headless());
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> unit(0, 1);
    std::vector<std::string> events;
    std::vector<Object*> objects;
    std::size_t judged = 0;
    for (int i = 0; i < 160; ++i) {
      Object* o = engine.scene().CreateObject("V" + std::to_string(i));
      const float spread = i % 40 == 0 ? 400.0f : 30.0f;
      o->transform().SetPosition({unit(gen) * spread, unit(gen) * 6, unit(gen) * spread});
      o->transform().SetEulerAngles({unit(gen) * 360, unit(gen) * 360, unit(gen) * 360});
      stage::Volume* v;
      if (gen() % 3 == 0) {
        auto* s = o->AddBehaviour<stage::SphereVolume>();
        s->radius = 0.2f + unit(gen) * 2;
        v = s;
      } else {
        auto* b = o->AddBehaviour<stage::BoxVolume>();
        b->size = i % 50 == 7 ? Vec3(200, 1, 200)
                              : Vec3(0.2f + unit(gen) * 4, 0.2f + unit(gen) * 4, 0.2f + unit(gen) * 4);
        v = b;
      }
      v->moving = i % 9 == 0;
      v->isTrigger = gen() % 5 != 0;
      o->AddBehaviour<Log>()->out = &events;
      objects.push_back(o);
    }
    for (int step = 0; step < 25; ++step) {
      for (Object* o : objects) {
        stage::Volume* v = o->GetBehaviour<stage::Volume>();
        if (v->moving) o->transform().Translate({unit(gen) * 4 - 2, 0, unit(gen) * 4 - 2});
        if (gen() % 40 == 0) v->SetEnabled(!v->enabled());
        if (gen() % 60 == 0) o->transform().Rotate({0, 45, 0});
      }
      events.clear();
      engine.Step(0.02f);
      const std::vector<std::string> pairs = BruteForcePairs(engine.physics());
      // Enters and stays go to the mover's side first, then the other's, pair by pair.
      std::vector<std::string> seen;
      for (const std::string& e : events) {
        const auto gt = e.find('>');
        const char kind = e[gt + 1];
        if (kind == 'X') continue;
        const std::string self = e.substr(0, gt), other = e.substr(e.find(':') + 1);
        const std::string pair = self + "|" + other;
        if (std::find(pairs.begin(), pairs.end(), pair) != pairs.end()) seen.push_back(pair);
      }
      EXPECT_EQ(seen, pairs) << "step " << step;
      if (::testing::Test::HasFailure()) return;
      judged += pairs.size();
    }
    EXPECT_GT(judged, 20u) << "the scene produced contacts to compare";
  }
}

}  // namespace
