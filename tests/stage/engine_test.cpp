// The frame loop, scene loads, the current-engine stack, input latching and random numbers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "stage/behaviour.h"
#include "stage/debug.h"
#include "stage/engine.h"
#include "stage/registry.h"
#include "stage/render.h"
#include "stage/scene.h"
#include "stage/scheduler.h"
#include "stage/tween.h"
#include "temp_dir.h"

namespace {

using stage::Engine;
using stage::Object;

std::vector<std::string> gTrace;

class Probe : public stage::Behaviour {
 public:
  int fixedSteps = 0;
  void Start() override {
    StartRoutine("each frame", EachFrame());
    stage::To(
        &object(), [] { return 0.0f; }, [](float) { gTrace.push_back("tween"); }, 1, 100);
  }
  void FixedUpdate() override {
    ++fixedSteps;
    EXPECT_TRUE(time().inFixedStep);
    EXPECT_FLOAT_EQ(time().deltaTime, time().fixedDeltaTime);
    gTrace.push_back("fixed");
  }
  void Update() override {
    EXPECT_FALSE(time().inFixedStep);
    gTrace.push_back(engine().input().GetPointerDown() ? "update+down" : "update");
  }
  void LateUpdate() override { gTrace.push_back("late"); }
  stage::Routine EachFrame() {
    for (;;) {
      co_await stage::NextFrame();
      gTrace.push_back("routine");
    }
  }
};
// The test's own types; this file is part of the test program, so its initialiser always runs.
[[maybe_unused]] const bool kRegistered = [] {
  STAGE_REGISTER(Probe);
  return true;
}();

TEST(Frame, StepsRunInEngineOrder) {
  Engine engine;
  engine.onFrameEnd = [] { gTrace.push_back("end"); };
  engine.scene().CreateObject("P")->AddBehaviour<Probe>();
  engine.Step(0.02f);  // first frame: Start, so no fixed step and no resumed routine yet
  gTrace.clear();
  engine.input().PointerDown({5, 5});
  engine.Step(0.02f);
  EXPECT_EQ(gTrace, (std::vector<std::string>{"fixed", "update+down", "routine", "tween", "late", "end"}));
}

TEST(Frame, FixedStepsFollowScaledTimeAndAreCapped) {
  Engine engine;
  auto* p = engine.scene().CreateObject("P")->AddBehaviour<Probe>();
  engine.Step(0);                                   // Start
  for (int i = 0; i < 10; ++i) engine.Step(0.05f);  // 0.5 s of 0.02 s steps
  EXPECT_EQ(p->fixedSteps, 25);
  engine.time().timeScale = 0.5f;
  for (int i = 0; i < 8; ++i) engine.Step(0.05f);  // 0.2 s scaled
  EXPECT_EQ(p->fixedSteps, 35);
  engine.time().timeScale = 0;
  engine.Step(0.05f);
  EXPECT_EQ(p->fixedSteps, 35);
  engine.time().timeScale = 1;
  engine.Step(10.0f);  // a hitch: at most 8 steps, and the backlog is dropped
  EXPECT_EQ(p->fixedSteps, 43);
  engine.Step(0.02f);
  EXPECT_EQ(p->fixedSteps, 44);
  EXPECT_EQ(engine.time().frameCount, 22);
  EXPECT_NEAR(engine.time().unscaledTime, 0.5f + 0.4f + 0.05f + 10.0f + 0.02f, 1e-3f);
  EXPECT_NEAR(engine.time().time, 0.5f + 0.2f + 10.0f + 0.02f, 1e-3f);
}

class Loads : public ::testing::Test {
 protected:
  Loads() {
    // Each test its own directory: ctest runs these in parallel processes.
    dir = temp.path();
    std::filesystem::create_directories(dir / "scenes");
    Write("scenes/one.json", R"({"objects": [{"name": "One", "components": [{"type": "Probe"}]}]})");
    Write("scenes/two.json", R"({"objects": [{"name": "Two"}, {"name": "Three"}]})");
    Write("scenes/bad.json", R"({"objects": [{"name": "Bad", "components": [{"type": "NoSuchType"}]}]})");
    stage::EngineOptions options = stage::EngineOptions::Headless();
    options.assetDir = dir.string();
    engine = std::make_unique<Engine>(options);
  }
  void Write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
  kicks::test::TempDir temp;
  std::filesystem::path dir;
  std::unique_ptr<Engine> engine;
};

TEST_F(Loads, LoadSceneTakesEffectAtTheEndOfTheStep) {
  ASSERT_TRUE(engine->LoadSceneNow("one"));
  EXPECT_EQ(engine->sceneName(), "one");
  Object* kept = engine->scene().CreateObject("Kept");
  engine->KeepAcrossLoads(kept);
  engine->Step(0.02f);

  static bool sawOldSceneLate;
  sawOldSceneLate = false;
  struct Loader : stage::Behaviour {
    void Update() override { engine().LoadScene("two"); }
    void LateUpdate() override { sawOldSceneLate = engine().scene().Find("One") != nullptr; }
  };
  engine->scene().Find("One")->AddBehaviour<Loader>();
  engine->Step(0.02f);  // the loader asks in Update; LateUpdate still sees the old scene
  EXPECT_TRUE(sawOldSceneLate);
  EXPECT_EQ(engine->sceneName(), "two");
  EXPECT_EQ(engine->scene().Find("One"), nullptr);
  EXPECT_NE(engine->scene().Find("Two"), nullptr);
  EXPECT_EQ(engine->scene().Find("Kept"), kept);
  EXPECT_EQ(engine->scene().objectCount(), 3u);
}

// A load at once from inside a routine frees nothing the routine still stands on: the
// objects go at the end of the frame.
TEST_F(Loads, LoadSceneNowFromARoutineIsSafe) {
  ASSERT_TRUE(engine->LoadSceneNow("one"));
  struct Switcher : stage::Behaviour {
    int after = 0;
    stage::Routine Switch() {
      co_await stage::NextFrame();
      engine().LoadSceneNow("two");
      ++after;  // this behaviour is destroyed by now, but its memory is still there
      co_await stage::NextFrame();
      ++after;  // never: the routine died with its object
    }
  };
  auto* s = engine->scene().Find("One")->AddBehaviour<Switcher>();
  s->StartRoutine(s->Switch());
  engine->Step(0.02f);
  EXPECT_EQ(engine->sceneName(), "two");
  EXPECT_EQ(engine->scene().objectCount(), 2u);
  EXPECT_EQ(engine->scheduler().routineCount(), 0u);
  engine->Step(0.02f);
}

TEST_F(Loads, AFailedLoadKeepsTheCurrentScene) {
  ASSERT_TRUE(engine->LoadSceneNow("one"));
  EXPECT_FALSE(engine->LoadSceneNow("bad"));
  EXPECT_FALSE(engine->LoadSceneNow("missing"));
  EXPECT_EQ(engine->sceneName(), "one");
  EXPECT_NE(engine->scene().Find("One"), nullptr);
  int errors = 0;
  for (auto& l : engine->log().lines())
    if (l.level == stage::Log::Level::Error) {
      ++errors;
      EXPECT_NE(l.text.find(".json"), std::string::npos) << l.text;  // names the file
    }
  EXPECT_EQ(errors, 2);
}

TEST(Engines, CurrentIsAStackAndTheLogFollowsIt) {
  EXPECT_FALSE(Engine::hasCurrent());
  stage::Debug::Log("no engine: spdlog only");
  {
    Engine outer;
    stage::Debug::Log("to outer");
    {
      Engine inner;
      EXPECT_EQ(&Engine::current(), &inner);
      stage::Debug::LogWarning("to inner");
      EXPECT_TRUE(inner.log().Contains("to inner"));
      EXPECT_FALSE(outer.log().Contains("to inner"));
    }
    EXPECT_EQ(&Engine::current(), &outer);
    EXPECT_TRUE(outer.log().Contains("to outer"));
  }
  EXPECT_FALSE(Engine::hasCurrent());
}

TEST(InputLatch, EdgesOfOneFrame) {
  stage::Input in;
  in.PointerDown({10, 20});
  in.PointerUp({12, 22});  // a tap shorter than a frame
  in.SetKey(stage::Key::Space, true);
  in.SetKey(stage::Key::Space, false);
  in.BeginFrame();
  EXPECT_TRUE(in.GetPointerDown());
  EXPECT_TRUE(in.GetPointerUp());
  EXPECT_TRUE(in.GetPointer());
  EXPECT_EQ(in.pointerPosition(), stage::Vec2(12, 22));
  EXPECT_TRUE(in.GetKeyDown(stage::Key::Space));
  in.BeginFrame();
  EXPECT_FALSE(in.GetPointerDown());
  EXPECT_FALSE(in.GetPointerUp());
  EXPECT_FALSE(in.GetPointer());
  EXPECT_FALSE(in.GetKeyDown(stage::Key::Space));

  in.PointerDown({1, 1});
  in.BeginFrame();
  in.PointerMove({3, 4});
  in.BeginFrame();
  EXPECT_TRUE(in.GetPointer());
  EXPECT_FALSE(in.GetPointerDown());
  EXPECT_EQ(in.pointerPosition(), stage::Vec2(3, 4));
  in.SetKey(stage::Key::Left, true);
  in.BeginFrame();
  in.BeginFrame();
  EXPECT_TRUE(in.GetKey(stage::Key::Left));
  EXPECT_FALSE(in.GetKeyDown(stage::Key::Left));
}

TEST(RandomNumbers, RangesAndSeeds) {
  stage::Random a(7), b(7);
  bool sawMin = false, sawMax = false;
  for (int i = 0; i < 2000; ++i) {
    const int v = a.Range(0, 3);
    EXPECT_EQ(v, b.Range(0, 3));
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3);
    sawMin |= v == 0;
    sawMax |= v == 2;
    const float f = a.Range(-1.5f, 2.5f);
    ASSERT_GE(f, -1.5f);
    ASSERT_LE(f, 2.5f);
    b.Range(-1.5f, 2.5f);
    ASSERT_LE(glm::length(a.insideUnitSphere()), 1.0f);
    b.insideUnitSphere();
  }
  EXPECT_TRUE(sawMin && sawMax);
  EXPECT_EQ(a.Range(5, 5), 5);
  EXPECT_EQ(a.Range(5, 2), 5);
  EXPECT_FLOAT_EQ(a.Range(2.0f, 2.0f), 2.0f);
}

// The engine's own rule on the standard generator: these numbers are what every build (g++ and
// libstdc++, clang and libc++ in the browser) must draw for seed 7.
TEST(RandomNumbers, SameDrawsOnEveryStandardLibrary) {
  stage::Random r(7);
  std::vector<int> small;
  for (int i = 0; i < 8; ++i) small.push_back(r.Range(0, 10));
  EXPECT_EQ(small, (std::vector<int>{5, 2, 1, 6, 3, 7, 7, 9}));
  EXPECT_EQ(r.Range(-1000000, 2000000000), 197432988);
  EXPECT_EQ(r.Range(-1000000, 2000000000), 1321904761);
  EXPECT_EQ(r.Range(-1000000, 2000000000), 310822158);
  EXPECT_FLOAT_EQ(r.Range(-1.5f, 2.5f), -0.444516629f);
  // The whole int range is one span and must not overflow.
  const int wide = r.Range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  EXPECT_LT(wide, std::numeric_limits<int>::max());
}

// The generator refreshes its state a word per draw: its output must stay the standard
// Mersenne Twister's, across several whole-state turns and after a reseed.
TEST(RandomNumbers, TwisterDrawsTheStandardSequence) {
  for (std::uint32_t seed : {1u, 7u, 5489u, 0xdeadbeefu}) {
    stage::Twister mine(seed);
    std::mt19937 standard(seed);
    for (int i = 0; i < 3 * 624 + 5; ++i) ASSERT_EQ(mine(), standard()) << "seed " << seed << " draw " << i;
    mine.seed(seed + 1);
    standard.seed(seed + 1);
    for (int i = 0; i < 700; ++i) ASSERT_EQ(mine(), standard()) << "reseeded " << seed << " draw " << i;
  }
}

}  // namespace

// The main camera is remembered between changes of the scene; every change that can make
// another camera the answer must be seen.
TEST(Engine, MainCameraFollowsTheScene) {
  Engine engine;
  stage::Scene& scene = engine.scene();
  EXPECT_EQ(engine.mainCamera(), nullptr);
  Object* plainObj = scene.CreateObject("Plain");
  auto* plain = plainObj->AddBehaviour<stage::Camera>();
  EXPECT_EQ(engine.mainCamera(), plain);  // untagged, but the only one
  Object* mainObj = scene.CreateObject("Main");
  auto* main = mainObj->AddBehaviour<stage::Camera>();
  EXPECT_EQ(engine.mainCamera(), plain);
  mainObj->SetTag("MainCamera");
  EXPECT_EQ(engine.mainCamera(), main);
  main->SetEnabled(false);
  EXPECT_EQ(engine.mainCamera(), plain);
  main->SetEnabled(true);
  EXPECT_EQ(engine.mainCamera(), main);
  Object* holder = scene.CreateObject("Holder");
  mainObj->transform().SetParent(&holder->transform());
  holder->SetActive(false);
  EXPECT_EQ(engine.mainCamera(), plain);
  holder->SetActive(true);
  EXPECT_EQ(engine.mainCamera(), main);
  // A second tagged camera earlier in the tree wins once it exists.
  Object* first = scene.CreateObject("First");
  first->SetTag("MainCamera");
  first->transform().SetParent(&holder->transform());
  mainObj->transform().SetParent(nullptr);
  auto* earlier = first->AddBehaviour<stage::Camera>();
  EXPECT_EQ(engine.mainCamera(), earlier);
  stage::Destroy(holder);
  engine.Step(1.0f / 60);
  EXPECT_EQ(engine.mainCamera(), main);
  mainObj->SetTag("Untagged");
  EXPECT_EQ(engine.mainCamera(), plain);
}
