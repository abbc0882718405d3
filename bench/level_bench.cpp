// A running frame of the real first level (budget: 0.2 ms): the level scene with its track,
// interface, camera rig and sounds, the runner running after the first tap. The timing pauses
// while a finished run is replaced by a fresh one.
#include <benchmark/benchmark.h>

#include "level_run.h"

#include "core/DVR.h"
#include "runner/PlayerController.h"
#include "stage/engine.h"
#include "stage/scene.h"
#include "stage/tween.h"

namespace {

using kicks::bench::kFrame;
using kicks::bench::StartRun;

// Runs the frames of the level for as long as `running` says a run is still measured, and
// starts a new run (untimed) when it is not.
template <typename Running>
void RunFrames(benchmark::State& state, Running running) {
  kicks::DVR::ResetForTests();
  stage::Engine engine(stage::EngineOptions::Headless());
  if (!StartRun(engine)) {
    state.SkipWithError("the level scene did not load");
    return;
  }
  long runs = 1;
  for (auto _ : state) {
    engine.Step(kFrame);
    if (!running(*kicks::PlayerController::instance)) {
      state.PauseTiming();
      if (!StartRun(engine)) {
        state.SkipWithError("the level scene did not reload");
        break;
      }
      ++runs;
      state.ResumeTiming();
    }
  }
  state.counters["objects"] = double(engine.scene().objectCount());
  state.counters["tweens"] = double(engine.tweens().activeCount());
  state.counters["runs"] = double(runs);
}

// Every frame of the run from the first step to the finish line: gates, mud, cleaner, pools and
// the effects they start included.
void BM_LevelRunningFrame(benchmark::State& state) {
  RunFrames(state, [](const kicks::PlayerController& p) { return !p.IsGamePaused(); });
}
BENCHMARK(BM_LevelRunningFrame)->Unit(benchmark::kMicrosecond);

// The stretch before the first row of gates: a frame in which the runner touches nothing.
void BM_LevelSteadyFrame(benchmark::State& state) {
  RunFrames(state, [](const kicks::PlayerController& p) { return p.transform().position().z < 18; });
}
BENCHMARK(BM_LevelSteadyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
