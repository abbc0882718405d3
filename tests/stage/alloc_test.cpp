// A steady frame allocates nothing: global operator new is replaced by a counting one for
// this test binary (alloc_counter.h), counting only while a test asks it to.
#include <gtest/gtest.h>

#include "../../bench/stage_bench_scene.h"
#include "alloc_counter.h"
#include "stage/physics.h"
#include "stage/render.h"
#include "stage/ui.h"

namespace {

TEST(SteadyFrame, AllocatesNothing) {
  stage::Engine engine;
  stage_bench::SteadyScene scene(engine);
  // Warm-up: Starts, tween pools and contact lists reach their size.
  for (int i = 0; i < 200; ++i) engine.Step(1.0f / 60);
  ASSERT_GT(scene.shuttle->enters, 0) << "the moving volume crosses the gates";
  ASSERT_EQ(engine.tweens().activeCount(), stage_bench::SteadyScene::kTweens);

  const int entersBefore = scene.shuttle->enters;
  long allocations = 0;
  {
    kicks_test_alloc::AllocationCount count;
    for (int i = 0; i < 100; ++i) engine.Step(1.0f / 60);
    allocations = count.count();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_GT(scene.shuttle->enters, entersBefore) << "triggers fired during the measured frames";
}

// Switches a volume off and on again on alternate frames, so its exits queue and go out.
struct Blinker : stage::Behaviour {
  stage::Volume* volume = nullptr;
  int exits = 0;
  void Update() override { volume->SetEnabled(!volume->enabled()); }
  void OnTriggerExit(stage::Volume&) override { ++exits; }
};

TEST(SteadyFrame, WorldCanvasPressesAndQueuedExitsAllocateNothing) {
  stage::Engine engine(stage::EngineOptions::Headless());
  stage::Scene& scene = engine.scene();
  stage::Object* cam = scene.CreateObject("Camera");
  cam->SetTag("MainCamera");
  cam->transform().SetPosition({0, 0, -5});
  auto* camera = cam->AddBehaviour<stage::Camera>();

  stage::Object* panel = scene.CreateObject("Panel");
  panel->transform().SetLocalScale({0.01f, 0.01f, 0.01f});
  panel->AddBehaviour<stage::UiRect>()->sizeDelta = {200, 200};
  panel->AddBehaviour<stage::Canvas>()->renderMode = stage::Canvas::RenderMode::WorldSpace;
  stage::Object* buttonObject = scene.CreateObject("Button", panel);
  buttonObject->AddBehaviour<stage::UiRect>();
  int clicks = 0;
  buttonObject->AddBehaviour<stage::Button>()->onClick.Connect([&clicks] { ++clicks; });
  stage::Object* screen = scene.CreateObject("Screen");
  screen->AddBehaviour<stage::Canvas>();
  stage::Object* shade = scene.CreateObject("Shade", screen);
  shade->AddBehaviour<stage::UiRect>();  // at the screen's centre-bottom, away from the button
  shade->GetBehaviour<stage::UiRect>()->anchorMin =
      shade->GetBehaviour<stage::UiRect>()->anchorMax = {0.5f, 0};
  shade->AddBehaviour<stage::Image>()->raycastTarget = true;

  stage::Object* runner = scene.CreateObject("Runner");
  runner->AddBehaviour<stage::BoxVolume>()->moving = true;
  auto* blinker = runner->AddBehaviour<Blinker>();
  stage::Object* gate = scene.CreateObject("Gate");
  blinker->volume = gate->AddBehaviour<stage::BoxVolume>();

  // Presses land on the world button and are released off it: every frame hit-tests through
  // the camera ray, and no click (whose listeners are copied to be called) goes out.
  const stage::Vec3 on = camera->WorldToScreenPoint({0, 0, 0});
  const stage::Vec3 off = camera->WorldToScreenPoint({0.8f, 0.8f, 0});
  auto* button = buttonObject->GetBehaviour<stage::Button>();
  int presses = 0;
  auto frame = [&](int i) {
    if (i % 2 == 0)
      engine.input().PointerDown({on.x, on.y});
    else
      engine.input().PointerUp({off.x, off.y});
    engine.Step(0.02f);
    presses += button->pressed();
  };
  for (int i = 0; i < 20; ++i) frame(i);
  presses = 0;
  const int exitsBefore = blinker->exits;
  long allocations = 0;
  {
    kicks_test_alloc::AllocationCount count;
    for (int i = 0; i < 100; ++i) frame(i);
    allocations = count.count();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(presses, 50);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(blinker->exits - exitsBefore, 50);
}

}  // namespace
