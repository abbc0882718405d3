// The engine at scale: the steady frame beside 20,000 static volumes, destroying a 500-object
// copy beside 5,000 live tweens, and the worst running frame of every level of the first
// designer list (whose levels instantiate shoes and flakes while the runner runs).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "Bot.h"
#include "core/DVR.h"
#include "core/GamePreferences.h"
#include "runner/PlayerController.h"
#include "stage/content.h"
#include "stage_bench_scene.h"

namespace {

constexpr float kFrame = 1.0f / 60;

// The steady scene with 20,000 more volumes that never move, spread along the track.
void BM_StepAmongStaticVolumes(benchmark::State& state) {
  stage::Engine engine;
  stage_bench::SteadyScene scene(engine);
  stage::Object* field = engine.scene().CreateObject("Field");
  for (int i = 0; i < 20000; ++i) {
    stage::Object* o = engine.scene().CreateObject("Static", field);
    const int column = i % 20, layer = i / 20 % 5, row = i / 100;  // 20 across, 5 high, 200 deep
    o->transform().SetLocalPosition({float(column) * 3 - 30, float(layer) * 3, float(row) * 2});
    o->AddBehaviour<stage::BoxVolume>()->size = {1, 1, 1};
  }
  for (int i = 0; i < 120; ++i) engine.Step(kFrame);
  for (auto _ : state) engine.Step(kFrame);
  state.counters["volumes"] = double(engine.physics().volumes().size());
  state.counters["enters"] = double(scene.shuttle->enters);
}
BENCHMARK(BM_StepAmongStaticVolumes)->Unit(benchmark::kMicrosecond);

// A behaviour with an OnDestroy, as game objects have.
class Mortal : public stage::Behaviour {
 public:
  int* gone = nullptr;
  void OnDestroy() override { ++*gone; }
};

// Destroying a 500-object copy (a root and 499 children with volumes) beside 5,000 endless
// tweens on other objects; the copy is built again outside the timing.
void BM_DestroyBesideTweens(benchmark::State& state) {
  stage::Engine engine;
  for (int i = 0; i < 5000; ++i) {
    stage::Object* o = engine.scene().CreateObject("Coin");
    stage::LocalMoveAxis(o->transform(), 0, 3, 1).SetLoops(-1, stage::LoopType::Yoyo);
  }
  const stage::Template t = stage_bench::BlockTemplate(engine);
  int gone = 0;
  for (int i = 0; i < 3; ++i) engine.Step(kFrame);
  for (auto _ : state) {
    state.PauseTiming();
    stage::Object* copy = engine.scene().Instantiate(t);
    copy->AddBehaviour<Mortal>()->gone = &gone;
    stage::LocalMoveAxis(copy->transform(), 1, 2, 1);
    state.ResumeTiming();
    stage::Destroy(copy);
    engine.scene().FlushDestroys(0);
  }
  state.counters["tweens"] = double(engine.tweens().activeCount());
  state.counters["destroyed"] = double(gone);
}
BENCHMARK(BM_DestroyBesideTweens)->Unit(benchmark::kMillisecond);

// Plays every level of the first list with the bot and keeps the slowest running frame (wall
// time of one Step while the runner runs). Play is the same on every pass (fixed seed and steps),
// so each frame's cost is the least of nine passes: what a frame really costs, without the
// machine's own interruptions, which a single pass would report as the worst frame. The frame
// that builds a level (its generator instantiates the whole track in the first Step of the scene)
// is reported on its own as `build_us`. The benchmark's own time is that of one pass.
void BM_WorstRunningFrameOfListOne(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  constexpr int kLevels = 30;
  std::vector<std::vector<double>> cost(kLevels), build(kLevels);  // per level, per frame
  long frames = 0, passes = 0;
  bool same = true;
  for (auto _ : state) {
    kicks::DVR::ResetForTests();
    stage::Engine engine(stage::EngineOptions::Headless());
    if (!engine.LoadSceneNow("level")) {
      state.SkipWithError("the level scene did not load");
      return;
    }
    frames = 0;
    for (int level = 0; level < kLevels; ++level) {
      kicks::GamePreferences::SetLevel(level);
      if (!engine.LoadSceneNow("level")) {
        state.SkipWithError("the level scene did not reload");
        return;
      }
      app::Bot bot(engine);
      bot.BeginLevel(app::Bot::Choice::Auto);
      std::size_t run = 0, built = 0;
      long loads = -1;  // a scene's first Step builds its level
      for (int i = 0; i < 60 * 120 && !bot.LevelDone(); ++i) {
        bot.BeforeStep();
        // The runner on its track: not paused, and not walking the showroom or the collection.
        const kicks::PlayerController* player = kicks::PlayerController::instance;
        const bool running =
            player && !player->IsGamePaused() && !player->isShowRoom && !player->isCollectionView;
        const auto from = Clock::now();
        const bool building = engine.sceneLoads() != loads;
        loads = engine.sceneLoads();
        engine.Step(kFrame);
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - from).count();
        if (!running) continue;
        std::vector<double>& into = building ? build[level] : cost[level];
        std::size_t& at = building ? built : run;
        if (passes == 0)
          into.push_back(us);
        else if (at < into.size())
          into[at] = std::min(into[at], us);
        else
          same = false;
        ++at;
        ++frames;
      }
      if (passes > 0 && (run != cost[level].size() || built != build[level].size())) same = false;
    }
    ++passes;
  }
  if (!same) state.SkipWithError("the passes did not play the same frames");
  double worst = 0, worstBuild = 0, worstLevel = -1;
  for (int level = 0; level < kLevels; ++level) {
    for (double us : cost[level])
      if (us > worst) {
        worst = us;
        worstLevel = level + 1;
      }
    for (double us : build[level]) worstBuild = std::max(worstBuild, us);
  }
  state.counters["worst_us"] = worst;
  state.counters["worst_level"] = worstLevel;
  state.counters["build_us"] = worstBuild;
  state.counters["frames"] = double(frames);
}
BENCHMARK(BM_WorstRunningFrameOfListOne)->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace
