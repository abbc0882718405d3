#include "stage/physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "stage/content.h"
#include "stage/engine.h"
#include "stage/registry.h"
#include "stage/scene.h"

namespace {

using stage::BoxVolume;
using stage::Object;
using stage::SphereVolume;
using stage::Vec3;
using stage::Volume;

// Writes "Enter:Other" / "Stay:Other" / "Exit:Other" for every trigger callback it receives.
struct Recorder : stage::Behaviour {
  std::vector<std::string>* log = nullptr;
  std::string prefix;
  void Put(const char* kind, Volume& other) { log->push_back(prefix + kind + ":" + other.object().name()); }
  void OnTriggerEnter(Volume& other) override { Put("Enter", other); }
  void OnTriggerStay(Volume& other) override { Put("Stay", other); }
  void OnTriggerExit(Volume& other) override { Put("Exit", other); }
};

class PhysicsTest : public ::testing::Test {
 protected:
  stage::Engine engine{stage::EngineOptions::Headless()};
  std::vector<std::string> log;

  Object* Make(const std::string& name, Vec3 position, Vec3 size, bool moving = false) {
    Object* o = engine.scene().CreateObject(name);
    o->transform().SetPosition(position);
    auto* box = o->AddBehaviour<BoxVolume>();
    box->size = size;
    box->moving = moving;
    return o;
  }
  Recorder* Listen(Object* o, const std::string& prefix) {
    auto* r = o->AddBehaviour<Recorder>();
    r->log = &log;
    r->prefix = prefix;
    return r;
  }
  // One fixed step per frame: dt equals fixedDeltaTime.
  void StepAt(Object* runner, float z) {
    runner->transform().SetPosition({0, 0.5f, z});
    engine.Step(0.02f);
  }
  std::vector<std::string> Take() { return std::exchange(log, {}); }
  /// A moving runner stepped into a gate, its enter heard and taken: {runner, gate}.
  std::pair<Object*, Object*> RunnerInGate() {
    Object* runner = Make("Runner", {0, 0.5f, 5}, {1, 1, 1}, true);
    Object* gate = Make("Gate", {0, 1, 5}, {4, 2, 0.5f});
    Listen(runner, "R.");
    StepAt(runner, 5.0f);
    EXPECT_EQ(Take().size(), 1u);
    return {runner, gate};
  }
};

TEST_F(PhysicsTest, RunnerThroughGateGetsEnterStayExitOnBothSides) {
  Object* runner = Make("Runner", {0, 0.5f, 0}, {1, 1, 1}, /*moving*/ true);
  Object* gate = Make("Gate", {0, 1, 5}, {4, 2, 0.5f});
  Listen(runner, "R.");
  Listen(gate, "G.");

  StepAt(runner, 3.0f);  // 1.25 short of the gate
  EXPECT_TRUE(Take().empty());
  StepAt(runner, 4.5f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"R.Enter:Gate", "G.Enter:Runner"}));
  StepAt(runner, 5.0f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"R.Stay:Gate", "G.Stay:Runner"}));
  StepAt(runner, 5.5f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"R.Stay:Gate", "G.Stay:Runner"}));
  StepAt(runner, 7.0f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"R.Exit:Gate", "G.Exit:Runner"}));
  StepAt(runner, 8.0f);
  EXPECT_TRUE(Take().empty());

  // Two solid volumes never trigger; two non-moving triggers are never tested.
  runner->GetBehaviour<BoxVolume>()->isTrigger = false;
  gate->GetBehaviour<BoxVolume>()->isTrigger = false;
  StepAt(runner, 5.0f);
  EXPECT_TRUE(Take().empty());
  runner->GetBehaviour<BoxVolume>()->isTrigger = true;
  gate->GetBehaviour<BoxVolume>()->isTrigger = true;
  runner->GetBehaviour<BoxVolume>()->moving = false;
  StepAt(runner, 5.0f);
  EXPECT_TRUE(Take().empty());
}

TEST_F(PhysicsTest, SeveralFixedStepsInOneFrameEachDeliverStay) {
  Object* runner = Make("Runner", {0, 0.5f, 5}, {1, 1, 1}, true);
  Make("Gate", {0, 1, 5}, {4, 2, 0.5f});
  Listen(runner, "");
  engine.Step(0.02f);
  Take();
  engine.Step(0.06f);  // three fixed steps
  EXPECT_EQ(Take(), (std::vector<std::string>{"Stay:Gate", "Stay:Gate", "Stay:Gate"}));
}

TEST_F(PhysicsTest, DisabledOrHiddenVolumeSendsItsExitToTheOtherSideOnly) {
  Object* runner = Make("Runner", {0, 0.5f, 5}, {1, 1, 1}, true);
  Object* gate = Make("Gate", {0, 1, 5}, {4, 2, 0.5f});
  Listen(runner, "R.");
  Listen(gate, "G.");
  StepAt(runner, 5.0f);
  ASSERT_EQ(Take().size(), 2u);

  // The gate's own behaviours stay active but hear nothing from a volume that is off.
  gate->GetBehaviour<BoxVolume>()->SetEnabled(false);
  StepAt(runner, 5.0f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"R.Exit:Gate"}));
  StepAt(runner, 5.0f);
  StepAt(runner, 9.0f);
  EXPECT_TRUE(Take().empty());

  // Back on while overlapping: a fresh contact.
  StepAt(runner, 5.0f);
  gate->GetBehaviour<BoxVolume>()->SetEnabled(true);
  StepAt(runner, 5.0f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"R.Enter:Gate", "G.Enter:Runner"}));

  // Hiding the object behaves the same.
  gate->SetActive(false);
  StepAt(runner, 5.0f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"R.Exit:Gate"}));
  const std::vector<Volume*> touched = engine.physics().OverlapSphere({0, 1, 5}, 0.1f);
  EXPECT_EQ(std::count(touched.begin(), touched.end(), gate->GetBehaviour<BoxVolume>()), 0);

  // Hiding the runner: the gate hears the exit, the hidden runner's behaviours nothing.
  gate->SetActive(true);
  StepAt(runner, 5.0f);
  ASSERT_EQ(Take().size(), 2u);
  runner->SetActive(false);
  engine.Step(0.02f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"G.Exit:Runner"}));
}

TEST_F(PhysicsTest, DestroyedVolumeLeavesSilentlyEvenWithAnExitQueued) {
  Object* runner = Make("Runner", {0, 0.5f, 5}, {1, 1, 1}, true);
  Object* gate = Make("Gate", {0, 1, 5}, {4, 2, 0.5f});
  Object* other = Make("Other", {0, 1, 5.2f}, {4, 2, 0.5f});
  Listen(runner, "R.");
  StepAt(runner, 5.0f);
  ASSERT_EQ(Take().size(), 2u);

  stage::Destroy(gate);
  // Switched off, then destroyed before its exit went out.
  other->GetBehaviour<BoxVolume>()->SetEnabled(false);
  stage::Destroy(other);
  StepAt(runner, 5.0f);
  StepAt(runner, 5.0f);
  EXPECT_TRUE(Take().empty());
}

// Its exit names it whether or not it was switched on again since, and whichever way it goes.
TEST_F(PhysicsTest, VolumeSwitchedOffThenFreedBeforeTheStepIsNotNamedByItsExit) {
  struct Case {
    const char* what;
    bool onAgain, offAgain;
  };
  for (const Case c :
       {Case{"off", false, false}, Case{"off, on", true, false}, Case{"off, on, off", true, true}}) {
    SCOPED_TRACE(c.what);
    auto [runner, gate] = RunnerInGate();

    // The exit it queued names it; its memory goes before that exit would go out.
    auto* volume = gate->GetBehaviour<BoxVolume>();
    volume->SetEnabled(false);
    if (c.onAgain) volume->SetEnabled(true);
    if (c.offAgain) volume->SetEnabled(false);
    stage::Destroy(gate);
    engine.scene().FlushDestroys(0);
    StepAt(runner, 5.0f);
    EXPECT_TRUE(Take().empty());
    stage::Destroy(runner);
    engine.Step(0.02f);
  }
}

TEST_F(PhysicsTest, VolumeSwitchedOffAndOnBetweenStepsExitsThenEntersAgain) {
  auto [runner, gate] = RunnerInGate();
  auto* volume = gate->GetBehaviour<BoxVolume>();
  volume->SetEnabled(false);
  volume->SetEnabled(true);
  StepAt(runner, 5.0f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"R.Exit:Gate", "R.Enter:Gate"}));
  StepAt(runner, 5.0f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"R.Stay:Gate"}));
}

// On enter: switches its own volume off, as a gate does once it has been passed.
struct SwitchSelfOff : stage::Behaviour {
  void OnTriggerEnter(Volume&) override { GetBehaviour<BoxVolume>()->SetEnabled(false); }
};

TEST_F(PhysicsTest, VolumeSwitchedOffInItsOwnEnterExitsOnceBeforeTheNextEvents) {
  Object* runner = Make("Runner", {0, 0.5f, 5}, {1, 1, 1}, true);
  Object* gate = Make("Gate", {0, 1, 5}, {4, 2, 0.5f});
  Object* wall = Make("Wall", {0, 1, 5.4f}, {4, 2, 0.5f});
  Listen(runner, "R.");
  gate->AddBehaviour<SwitchSelfOff>();
  Listen(gate, "G.");  // after the switch: its side is cut off before its turn
  Listen(wall, "W.");

  StepAt(runner, 5.0f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"R.Enter:Gate", "R.Enter:Wall", "W.Enter:Runner"}));
  // Two fixed steps in one frame: the exit comes ahead of the first step's stays, and once.
  engine.Step(0.04f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"R.Exit:Gate", "R.Stay:Wall", "W.Stay:Runner", "R.Stay:Wall",
                                              "W.Stay:Runner"}));
  StepAt(runner, 9.0f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"R.Exit:Wall", "W.Exit:Runner"}));
}

// On exit: switches another volume off (its own contact with the runner is ending this step).
struct SwitchOffOnExit : stage::Behaviour {
  Volume* target = nullptr;
  void OnTriggerExit(Volume&) override {
    if (target) target->SetEnabled(false);
  }
};

TEST_F(PhysicsTest, VolumeSwitchedOffBeforeItsExitEventStillExitsTheOtherSideOnce) {
  Object* runner = Make("Runner", {0, 0.5f, 5}, {1, 1, 1}, true);
  Make("First", {0, 1, 5}, {4, 2, 0.5f});
  Object* second = Make("Second", {0, 1, 5.2f}, {4, 2, 0.5f});
  Listen(runner, "R.");
  runner->AddBehaviour<SwitchOffOnExit>()->target = second->GetBehaviour<BoxVolume>();
  Listen(second, "S.");
  StepAt(runner, 5.0f);
  Take();

  // Both contacts end in the same step; the first exit switches the second volume off before
  // its own exit went out: the runner still hears it, once, and the switched-off side does not.
  StepAt(runner, 9.0f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"R.Exit:First", "R.Exit:Second"}));
  StepAt(runner, 9.0f);
  EXPECT_TRUE(Take().empty());
}

// On enter: destroys its own object and switches off another gate's volume, as a gate that
// switches its row off does.
struct SwitchOff : stage::Behaviour {
  Volume* neighbour = nullptr;
  int* enters = nullptr;
  void OnTriggerEnter(Volume&) override {
    ++*enters;
    if (neighbour) neighbour->SetEnabled(false);
    stage::Destroy(&object());
  }
};

TEST_F(PhysicsTest, CallbacksMayDestroyAndDisableVolumesMidDispatch) {
  Object* runner = Make("Runner", {0, 0.5f, 5}, {1, 1, 1}, true);
  Object* first = Make("First", {-0.5f, 1, 5}, {1, 2, 0.5f});
  Object* second = Make("Second", {0.5f, 1, 5}, {1, 2, 0.5f});
  Listen(runner, "R.");
  Listen(second, "S.");
  int enters = 0;
  auto* switchOff = first->AddBehaviour<SwitchOff>();
  switchOff->neighbour = second->GetBehaviour<BoxVolume>();
  switchOff->enters = &enters;

  StepAt(runner, 5.0f);
  EXPECT_EQ(enters, 1);
  // The runner hears the first gate; the second was switched off before its turn.
  EXPECT_EQ(Take(), (std::vector<std::string>{"R.Enter:First"}));
  EXPECT_EQ(engine.scene().Find("First"), nullptr);

  StepAt(runner, 5.0f);
  StepAt(runner, 9.0f);
  EXPECT_TRUE(Take().empty());
}

// On enter: deactivates the runner's own object (the volume dispatching it goes away).
struct HideSelf : stage::Behaviour {
  void OnTriggerEnter(Volume&) override { object().SetActive(false); }
};

TEST_F(PhysicsTest, ReceiverHiddenDuringItsCallbackGetsNothingMore) {
  Object* runner = Make("Runner", {0, 0.5f, 5}, {1, 1, 1}, true);
  Object* a = Make("A", {0, 1, 5}, {4, 2, 0.5f});
  Object* b = Make("B", {0, 1, 5.2f}, {4, 2, 0.5f});
  runner->AddBehaviour<HideSelf>();
  Listen(runner, "R.");  // after HideSelf, so it is inactive by its turn
  Listen(a, "A.");
  Listen(b, "B.");
  StepAt(runner, 5.0f);
  EXPECT_TRUE(Take().empty());
}

// Every pair a test of all pairs would report, in the order it would report them: movers in
// listing order, each against every later-listed or non-moving volume in listing order.
std::vector<std::string> PairsOfEveryTest(const stage::PhysicsWorld& world) {
  std::vector<std::string> out;
  const std::vector<Volume*>& vs = world.volumes();
  for (std::size_t i = 0; i < vs.size(); ++i) {
    Volume* a = vs[i];
    if (!a || !a->moving) continue;
    for (std::size_t j = 0; j < vs.size(); ++j) {
      Volume* b = vs[j];
      if (j == i || !b || (b->moving && j < i) || (!a->isTrigger && !b->isTrigger)) continue;
      if (&a->object() == &b->object() || !a->Overlaps(*b)) continue;
      out.push_back(a->object().name() + "|" + b->object().name());
    }
  }
  return out;
}

// Writes "Self|Other" for the enters and stays it hears; exits are counted apart.
struct PairLog : stage::Behaviour {
  std::vector<std::string>* log = nullptr;
  int* exits = nullptr;
  void Put(Volume& other) { log->push_back(object().name() + "|" + other.object().name()); }
  void OnTriggerEnter(Volume& other) override { Put(other); }
  void OnTriggerStay(Volume& other) override { Put(other); }
  void OnTriggerExit(Volume&) override { ++*exits; }
};
// The test's own type, copied with its template; this file is part of the test program, so its
// initialiser always runs.
[[maybe_unused]] const bool kRegistered = [] {
  STAGE_REGISTER(PairLog);
  return true;
}();

// Copies of a template (some of their parts moving) made and freed between steps, kept across
// steps, freed in the middle of the list and at its end, their volumes switched off and on: the
// world lists exactly the volumes that are on, the enters and stays follow the order of a test
// of every pair, and once the copies go the list is empty again.
TEST_F(PhysicsTest, CopiesMadeAndFreedAroundStepsMatchATestOfEveryPair) {
  stage::Scene& protos = engine.content().prototypes();
  Object* root = protos.CreateObject("Block");
  for (int i = 0; i < 12; ++i) {
    Object* part = protos.CreateObject("P" + std::to_string(i), root);
    const int column = i % 4, row = i / 4;
    part->transform().SetLocalPosition({float(column), 0, float(row)});
    auto* box = part->AddBehaviour<BoxVolume>();
    box->size = {1.2f, 1, 1.2f};
    box->moving = i % 5 == 0;
    part->AddBehaviour<PairLog>();
  }
  const stage::Template block(root);
  std::mt19937 gen(11);
  std::uniform_real_distribution<float> unit(0, 1);
  int exits = 0;
  std::vector<Object*> copies;
  std::size_t judged = 0;
  int made = 0;
  auto place = [&] {
    Object* o = engine.scene().Instantiate(block);
    o->SetName("C" + std::to_string(made++));
    o->transform().SetPosition({unit(gen) * 8, 0, unit(gen) * 8});
    for (Object* part : o->children()) {
      part->SetName(o->name() + part->name());
      part->GetBehaviour<PairLog>()->log = &log;
      part->GetBehaviour<PairLog>()->exits = &exits;
    }
    return o;
  };
  for (int step = 0; step < 40; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    for (int i = 0; i < 3; ++i) stage::Destroy(place());  // never reach a step
    if (copies.size() < 6 || gen() % 2 == 0) copies.push_back(place());
    if (copies.size() > 3 && gen() % 3 == 0) {
      const std::size_t at = gen() % 2 == 0 ? copies.size() - 1 : gen() % copies.size();
      stage::Destroy(copies[at]);
      copies.erase(copies.begin() + long(at));
    }
    for (Object* o : copies)
      for (Object* part : o->children()) {
        auto* box = part->GetBehaviour<BoxVolume>();
        if (gen() % 15 == 0) box->SetEnabled(!box->enabled());
        if (box->moving) part->transform().Translate({unit(gen) - 0.5f, 0, unit(gen) - 0.5f});
      }
    engine.scene().FlushDestroys(0);
    std::size_t on = 0;
    for (Object* o : copies)
      for (Object* part : o->children()) on += part->GetBehaviour<BoxVolume>()->enabled() ? 1 : 0;
    const std::vector<Volume*>& listed = engine.physics().volumes();
    EXPECT_EQ(std::size_t(std::count_if(listed.begin(), listed.end(), [](Volume* v) { return v; })), on);
    log.clear();
    engine.Step(0.02f);
    const std::vector<std::string> pairs = PairsOfEveryTest(engine.physics());
    // Each pair is heard by its mover first, then by the other side.
    std::vector<std::string> firsts;
    for (std::size_t i = 0; i < log.size(); i += 2) firsts.push_back(log[i]);
    EXPECT_EQ(firsts, pairs);
    if (::testing::Test::HasFailure()) return;
    judged += pairs.size();
  }
  EXPECT_GT(judged, 40u);
  EXPECT_GT(exits, 0);
  for (Object* o : copies) stage::Destroy(o);
  engine.scene().FlushDestroys(0);
  EXPECT_TRUE(engine.physics().volumes().empty());
}

// Asks the world what touches its object's place as its object goes.
struct AsksTheWorld : stage::Behaviour {
  std::vector<Volume*>* found = nullptr;
  void OnDestroy() override { *found = engine().physics().OverlapSphere(transform().position(), 3); }
};

// A tree of volumes freed before any step gave them their shapes, listed between volumes that
// stay or at the list's end: none of its entries outlives its destroy, a callback of the tree
// asking the world meanwhile finds only the volumes that stay, and those still meet.
TEST_F(PhysicsTest, TreeFreedBeforeTheStepLeavesNoEntryBehind) {
  struct Case {
    const char* what;
    bool last, asks;
  };
  for (const Case c : {Case{"between, asking", false, true}, Case{"last, quiet", true, false}}) {
    SCOPED_TRACE(c.what);
    auto [runner, gate] = RunnerInGate();
    Object* tree = Make("Tree", {0, 1, 5}, {1, 1, 1});
    for (int i = 0; i < 3; ++i) {
      Object* part = engine.scene().CreateObject("Part", tree);
      part->AddBehaviour<BoxVolume>();
    }
    std::vector<Volume*> found;
    if (c.asks) tree->AddBehaviour<AsksTheWorld>()->found = &found;
    Object* after = c.last ? nullptr : Make("After", {0, 1, 5}, {1, 1, 1});
    stage::Destroy(tree);
    engine.scene().FlushDestroys(0);

    std::vector<Volume*> stay = {runner->GetBehaviour<BoxVolume>(), gate->GetBehaviour<BoxVolume>()};
    if (after) stay.push_back(after->GetBehaviour<BoxVolume>());
    if (c.asks) {
      std::sort(found.begin(), found.end());
      std::vector<Volume*> expected = stay;
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(found, expected);
    }
    std::vector<Volume*> listed = engine.physics().volumes();
    ASSERT_FALSE(listed.empty());
    EXPECT_NE(listed.back(), nullptr);
    listed.erase(std::remove(listed.begin(), listed.end(), nullptr), listed.end());
    EXPECT_EQ(listed, stay);

    StepAt(runner, 5.0f);
    std::vector<std::string> heard = Take();
    EXPECT_NE(std::find(heard.begin(), heard.end(), "R.Stay:Gate"), heard.end());
    if (after) {
      EXPECT_NE(std::find(heard.begin(), heard.end(), "R.Enter:After"), heard.end());
    }
    for (Object* o : {runner, gate, after}) stage::Destroy(o);
    engine.scene().FlushDestroys(0);
    EXPECT_TRUE(engine.physics().volumes().empty());
  }
}

TEST_F(PhysicsTest, OverlapSphereFindsVolumesByTheirSurface) {
  Make("Near", {0, 0, 4}, {1, 1, 1});     // centre 4 away, face 3.5 away
  Make("Wide", {6.5f, 0, 0}, {4, 1, 1});  // centre 6.5 away, face 4.5 away
  Make("Far", {0, 0, -6}, {1, 1, 1});     // face 5.5 away
  Object* off = Make("Off", {1, 0, 0}, {1, 1, 1});
  off->GetBehaviour<BoxVolume>()->SetEnabled(false);
  Object* hidden = Make("Hidden", {-1, 0, 0}, {1, 1, 1});
  hidden->SetActive(false);
  Object* ball = engine.scene().CreateObject("Ball");
  ball->transform().SetPosition({0, 5.4f, 0});
  ball->AddBehaviour<SphereVolume>()->radius = 0.5f;  // surface 4.9 away

  std::vector<std::string> names;
  for (Volume* v : engine.physics().OverlapSphere({0, 0, 0}, 5)) names.push_back(v->object().name());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Ball", "Near", "Wide"}));

  // Into a kept buffer: emptied first, the same volumes in the same order.
  std::vector<Volume*> kept = {nullptr, nullptr, nullptr, nullptr, nullptr};
  engine.physics().OverlapSphere({0, 0, 0}, 5, kept);
  EXPECT_EQ(kept, engine.physics().OverlapSphere({0, 0, 0}, 5));
  engine.physics().OverlapSphere({0, 0, 0}, std::nanf(""), kept);
  EXPECT_TRUE(kept.empty());
}

TEST_F(PhysicsTest, OverlapsFollowRotationAndScale) {
  struct Case {
    const char* what;
    Vec3 aPos, aEuler, aScale, bPos;
    bool sphereB;
    bool expected;
    Vec3 bEuler;
  };
  const Case cases[] = {
      // A unit box turned 45° about y reaches 0.707 along x; a box at 1.15 (face 0.65) misses it
      // although their axis-aligned bounds overlap.
      {"rotated box misses", {0, 0, 0}, {0, 45, 0}, {1, 1, 1}, {1.15f, 0, 1.15f}, false, false, {0, 0, 0}},
      {"rotated box corner hits", {0, 0, 0}, {0, 45, 0}, {1, 1, 1}, {1.15f, 0, 0}, false, true, {0, 0, 0}},
      // Crossed edges (A's along z, B's along y): only the cross product of the two edges
      // separates them, no face normal does.
      {"crossed edges apart", {0, 0, 0}, {0, 0, 45}, {1, 1, 1}, {1.6f, 0, 0}, false, false, {0, 45, 0}},
      {"crossed edges touch", {0, 0, 0}, {0, 0, 45}, {1, 1, 1}, {1.3f, 0, 0}, false, true, {0, 45, 0}},
      {"scaled box reaches", {0, 0, 0}, {0, 0, 0}, {3, 1, 1}, {1.9f, 0, 0}, false, true, {0, 0, 0}},
      {"box and sphere apart", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0.9f, 0.9f, 0}, true, false, {0, 0, 0}},
      {"box and sphere touch", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0.9f, 0, 0}, true, true, {0, 0, 0}},
      {"sphere in turned box", {0, 0, 0}, {0, 45, 0}, {1, 1, 1}, {0.9f, 0, 0}, true, true, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    Object* a = engine.scene().CreateObject("A");
    a->transform().SetPosition(c.aPos);
    a->transform().SetEulerAngles(c.aEuler);
    a->transform().SetLocalScale(c.aScale);
    Volume* va = a->AddBehaviour<BoxVolume>();
    Object* b = engine.scene().CreateObject("B");
    b->transform().SetPosition(c.bPos);
    b->transform().SetEulerAngles(c.bEuler);
    Volume* vb =
        c.sphereB ? static_cast<Volume*>(b->AddBehaviour<SphereVolume>()) : b->AddBehaviour<BoxVolume>();
    EXPECT_EQ(va->Overlaps(*vb), c.expected) << c.what;
    EXPECT_EQ(vb->Overlaps(*va), c.expected) << c.what << " (reversed)";
    stage::Destroy(a);
    stage::Destroy(b);
    engine.Step(0.02f);
  }

  // Two spheres: radii scale with the largest axis.
  Object* s1 = engine.scene().CreateObject("S1");
  auto* v1 = s1->AddBehaviour<SphereVolume>();
  s1->transform().SetLocalScale({1, 2, 1});
  Object* s2 = engine.scene().CreateObject("S2");
  s2->transform().SetPosition({1.45f, 0, 0});
  auto* v2 = s2->AddBehaviour<SphereVolume>();
  EXPECT_TRUE(v1->Overlaps(*v2));
  s2->transform().SetPosition({1.55f, 0, 0});
  EXPECT_FALSE(v1->Overlaps(*v2));
}

// The separating-axis test against a brute-force answer: sample the first box densely and
// ask the second for its signed distance. Only clear cases are judged (the samples' spacing
// bounds the error), which random placements and rotations produce in both kinds.
TEST_F(PhysicsTest, BoxOverlapAgreesWithSampling) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> unit(0, 1);
  Object* a = engine.scene().CreateObject("A");
  Object* b = engine.scene().CreateObject("B");
  auto* va = a->AddBehaviour<BoxVolume>();
  auto* vb = b->AddBehaviour<BoxVolume>();
  int judged[2] = {0, 0};
  for (int round = 0; round < 60; ++round) {
    va->size = {0.4f + unit(gen), 0.4f + unit(gen), 0.4f + unit(gen)};
    vb->size = {0.4f + unit(gen), 0.4f + unit(gen), 0.4f + unit(gen)};
    a->transform().SetEulerAngles({360 * unit(gen), 360 * unit(gen), 360 * unit(gen)});
    b->transform().SetEulerAngles({360 * unit(gen), 360 * unit(gen), 360 * unit(gen)});
    b->transform().SetPosition({2.4f * unit(gen) - 1.2f, 2.4f * unit(gen) - 1.2f, 2.4f * unit(gen) - 1.2f});
    constexpr int kN = 8;
    float nearest = 1e9f;
    for (int i = 0; i <= kN; ++i)
      for (int j = 0; j <= kN; ++j)
        for (int k = 0; k <= kN; ++k) {
          Vec3 local = (Vec3(i, j, k) / float(kN) - Vec3(0.5f)) * va->size;
          nearest = std::min(nearest, vb->Distance(a->transform().TransformPoint(local)));
        }
    const float margin = 0.5f * glm::length(va->size) / kN + 1e-3f;
    if (nearest < -1e-3f) {
      EXPECT_TRUE(va->Overlaps(*vb)) << "round " << round;
      ++judged[1];
    } else if (nearest > margin) {
      EXPECT_FALSE(va->Overlaps(*vb)) << "round " << round;
      ++judged[0];
    }
  }
  EXPECT_GT(judged[0], 10) << judged[0] << " " << judged[1];
  EXPECT_GT(judged[1], 10);
}

TEST_F(PhysicsTest, CharacterMoverStopsAtWallSlidesAndStandsOnGround) {
  Object* walker = engine.scene().CreateObject("Walker");
  auto* mover = walker->AddBehaviour<stage::CharacterMover>();
  mover->radius = 0.5f;
  mover->height = 2;
  walker->AddBehaviour<BoxVolume>();  // its own trigger volume never blocks it
  Make("Wall", {0, 1, 3}, {10, 4, 1})->GetBehaviour<BoxVolume>()->isTrigger = false;
  Make("Pad", {0, 0.5f, 1.5f}, {2, 1, 1});  // a trigger: walked through

  for (int i = 0; i < 50; ++i) mover->Move({0, -0.2f, 0.2f});
  Vec3 p = walker->transform().position();
  EXPECT_NEAR(p.z, 2.0f, 0.02f);  // the wall's face at 2.5 less the radius
  EXPECT_FLOAT_EQ(p.y, 0.0f);
  EXPECT_TRUE(mover->isGrounded);

  // Pushing into the wall at an angle keeps the sideways part.
  for (int i = 0; i < 10; ++i) mover->Move({0.1f, 0, 0.1f});
  p = walker->transform().position();
  EXPECT_NEAR(p.x, 1.0f, 0.02f);
  EXPECT_NEAR(p.z, 2.0f, 0.02f);
  EXPECT_TRUE(mover->isGrounded);  // still standing, no downward push needed

  // A single long move does not pass through the wall.
  mover->Move({0, 0, 10});
  EXPECT_LT(walker->transform().position().z, 2.05f);

  // In the air it is not grounded.
  walker->transform().SetPosition({-3, 2, 0});
  mover->Move({0.1f, 0, 0});
  EXPECT_FALSE(mover->isGrounded);

  // Standing on top of a solid block counts as grounded.
  Make("Step", {-6, 0.5f, 0}, {2, 1, 2})->GetBehaviour<BoxVolume>()->isTrigger = false;
  walker->transform().SetPosition({-6, 1.5f, 0});
  for (int i = 0; i < 10; ++i) mover->Move({0, -0.2f, 0});
  EXPECT_NEAR(walker->transform().position().y, 1.0f, 0.02f);
  EXPECT_TRUE(mover->isGrounded);
}

}  // namespace
