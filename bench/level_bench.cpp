// A running frame of the real first level (budget: 0.2 ms): the level scene with its track,
// interface, camera rig and sounds, the runner running after the first tap. The timing pauses
// while a finished run is replaced by a fresh one.
#include <benchmark/benchmark.h>

#include "level_run.h"

#include "core/DVR.h"
#include "runner/PlayerController.h"
#include "stage/content.h"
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

// The shoe swap at a gate: the old 30-object model goes and a new one comes under the runner's
// anchor, its snap tweens started, and the frame's end frees the old one.
void BM_ShoeSwap(benchmark::State& state) {
  kicks::DVR::ResetForTests();
  stage::Engine engine(stage::EngineOptions::Headless());
  if (!StartRun(engine)) {
    state.SkipWithError("the level scene did not load");
    return;
  }
  stage::ContentError error;
  const stage::Template shoes[2] = {engine.content().LoadTemplate("templates/shoes/shoe_00_0", &error),
                                    engine.content().LoadTemplate("templates/shoes/shoe_01_0", &error)};
  if (!shoes[0] || !shoes[1]) {
    state.SkipWithError("no shoe templates");
    return;
  }
  stage::Object* anchor = engine.scene().CreateObject("Anchor");
  stage::Object* shoe = engine.scene().Instantiate(shoes[0], anchor);
  int next = 1;
  for (auto _ : state) {
    stage::Destroy(shoe);
    shoe = engine.scene().Instantiate(shoes[next], {0, 0, 0}, stage::Quat(1, 0, 0, 0));
    shoe->transform().SetParent(&anchor->transform(), true);
    stage::LocalMoveTo(shoe->transform(), {0, 0, 0}, 0.01f);
    stage::LocalRotateTo(shoe->transform(), {0, 0, 0}, 0.01f);
    stage::ScaleTo(shoe->transform(), 1.0f, 0.1f);
    engine.scene().FlushDestroys(0);
    next = 1 - next;
  }
  state.counters["objects"] = double(engine.scene().objectCount());
}
BENCHMARK(BM_ShoeSwap)->Unit(benchmark::kMicrosecond);

}  // namespace
