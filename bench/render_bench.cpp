// One drawn frame of a running level at 540 × 960 (budget: 5 ms, 200 frames a second, on
// Mesa's software renderer pinned to two cores): the world, its canvases and the interface,
// drawn straight into the window as the game's window draws them, and the swap, unpaced. The
// engine's step is not timed; the level frame benchmark measures it.
#include <benchmark/benchmark.h>

#include "level_run.h"

#include <string>

#include "core/DVR.h"
#include "runner/PlayerController.h"
#include "stage/desktop/renderer.h"
#include "stage/desktop/window.h"
#include "stage/engine.h"

namespace {

using kicks::bench::kFrame;
using kicks::bench::StartRun;

void BM_RenderLevelFrame(benchmark::State& state) {
  // A real window on a real display: SDL's offscreen fallback has no swap worth measuring.
  stage::WindowOptions wo;
  wo.title = "kicks_bench";
  std::string error;
  std::unique_ptr<stage::Window> window = stage::Window::Open(wo, &error);
  if (!window || window->driver() == "offscreen") {
    const std::string why = error.empty() ? "SDL fell back to its offscreen driver" : error;
    state.SkipWithError(("no display to draw on (run under xvfb-run): " + why).c_str());
    return;
  }
  // Drawn as the game's window draws: straight into the window's framebuffer.
  stage::RendererOptions ro;
  ro.offscreen = false;
  std::unique_ptr<stage::Renderer> renderer = stage::Renderer::Create(window->gles(), &error, ro);
  if (!renderer) {
    state.SkipWithError(("cannot draw: " + error).c_str());
    return;
  }

  kicks::DVR::ResetForTests();
  stage::Engine engine(stage::EngineOptions::Headless());  // 540 × 960, the window's size
  if (!StartRun(engine)) {
    state.SkipWithError("the level scene did not load");
    return;
  }
  const int width = engine.screenWidth(), height = engine.screenHeight();
  // The first frames bake glyphs and size the batches.
  for (int i = 0; i < 3; ++i) {
    renderer->Render(engine, width, height);
    window->SwapBuffers();
  }

  long runs = 1;
  for (auto _ : state) {
    state.PauseTiming();
    window->PumpEvents(engine);
    engine.Step(kFrame);
    if (kicks::PlayerController::instance->IsGamePaused()) {
      if (!StartRun(engine)) {
        state.SkipWithError("the level scene did not reload");
        break;
      }
      ++runs;
    }
    state.ResumeTiming();
    renderer->Render(engine, width, height);
    window->SwapBuffers();
  }
  const stage::Renderer::Stats& stats = renderer->stats();
  state.counters["meshes"] = double(stats.meshes);
  state.counters["culled"] = double(stats.culled);
  state.counters["drawCalls"] = double(stats.drawCalls);
  state.counters["quads"] = double(stats.quads);
  state.counters["samples"] = double(renderer->samples());
  state.counters["runs"] = double(runs);
  state.SetLabel(renderer->glRenderer());
}
// CPU is the whole process's, the driver's drawing threads included: the frame's work, which
// other programs on the same cores disturb far less than its wall time.
BENCHMARK(BM_RenderLevelFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
