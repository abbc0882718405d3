// Drawing a steady frame allocates nothing: the renderer keeps its text layouts until their
// text changes and its per-frame lists keep their capacity. Checked on the real first level
// while the runner runs (meshes, world text, particles, world and screen canvases), drawn by
// Mesa both ways a frame can go: into an offscreen target copied to the window (screenshots,
// the browser) and straight into the window's framebuffer (the played window).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "alloc_counter.h"
#include "core/DVR.h"
#include "runner/PlayerController.h"
#include "stage/desktop/renderer.h"
#include "stage/desktop/window.h"
#include "stage/engine.h"
#include "stage/object.h"
#include "stage/scene.h"
#include "stage/ui.h"

namespace {

constexpr float kDt = 1.0f / 60;

// Mesa keeps blocks of its driver for the life of the process (see desktop_test.cpp).
struct DriverAllocations {
#if defined(__SANITIZE_ADDRESS__)
  DriverAllocations() { __lsan_disable(); }
  ~DriverAllocations() { __lsan_enable(); }
#endif
};

class RenderAllocations : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    stage::WindowOptions wo;
    wo.hidden = true;
    wo.forceOffscreen = true;
    std::string error;
    window_ = stage::Window::Open(wo, &error);
    if (!window_) GTEST_SKIP() << "no GL context here: " << error;
    stage::RendererOptions options;
    options.offscreen = GetParam();
    renderer_ = stage::Renderer::Create(window_->gles(), &error, options);
    ASSERT_TRUE(renderer_) << error;
  }
  void TearDown() override {
    renderer_.reset();
    window_.reset();
  }

  // Allocations made by Render over `frames` frames, the engine stepped (uncounted) between.
  long CountedRenders(stage::Engine& engine, int frames) {
    long total = 0;
    for (int i = 0; i < frames; ++i) {
      engine.Step(kDt);
      kicks_test_alloc::AllocationCount count;
      renderer_->Render(engine, engine.screenWidth(), engine.screenHeight());
      total += count.count();
    }
    return total;
  }

  DriverAllocations driver_;  // first, so it outlasts the window
  std::unique_ptr<stage::Window> window_;
  std::unique_ptr<stage::Renderer> renderer_;
};

TEST_P(RenderAllocations, SteadyLevelFrameAllocatesNothing) {
  kicks::DVR::ResetForTests();
  stage::Engine engine(stage::EngineOptions::Headless());
  ASSERT_TRUE(engine.LoadSceneNow("level"));
  for (int i = 0; i < 5; ++i) engine.Step(kDt);
  engine.input().PointerDown({engine.screenWidth() * 0.5f, engine.screenHeight() * 0.55f});
  engine.Step(kDt);
  engine.input().PointerUp();
  ASSERT_NE(kicks::PlayerController::instance, nullptr);

  // The first frames of the run start its effects; they lay out the texts, bake their glyphs
  // and size the lists.
  CountedRenders(engine, 30);
  const stage::Renderer::Stats& stats = renderer_->stats();
  ASSERT_GT(stats.meshes, 50);
  ASSERT_GT(stats.quads, 20);  // text and interface

  EXPECT_EQ(CountedRenders(engine, 30), 0);
}

// A text that changes is laid out again, and once it stays put the frames are steady again.
TEST_P(RenderAllocations, ChangedTextIsLaidOutOnceThenSteady) {
  stage::Engine engine(stage::EngineOptions::Headless());
  stage::Object* canvas = engine.scene().CreateObject("Canvas");
  canvas->AddBehaviour<stage::Canvas>();
  canvas->AddBehaviour<stage::UiRect>()->sizeDelta = {1080, 1920};
  stage::Object* label = engine.scene().CreateObject("Label", canvas);
  label->AddBehaviour<stage::UiRect>()->sizeDelta = {800, 200};
  auto* text = label->AddBehaviour<stage::Text>();
  text->text = "100";
  text->fontSize = 80;

  CountedRenders(engine, 3);
  EXPECT_EQ(CountedRenders(engine, 5), 0);
  // A longer text than any before: its lists must grow.
  text->text = "123,456,789 coins";
  EXPECT_GT(CountedRenders(engine, 1), 0);
  EXPECT_EQ(CountedRenders(engine, 5), 0);
  const int quads = renderer_->stats().quads;
  EXPECT_GE(quads, 15);  // every glyph but the space
}

INSTANTIATE_TEST_SUITE_P(Targets, RenderAllocations, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Offscreen" : "Window";
                         });

}  // namespace
