// Engine benchmarks: a steady frame of a busy scene (the 0.5 ms budget), creation of a
// template copy (20 and 500 objects), and routines.
#include <benchmark/benchmark.h>

#include "stage/content.h"
#include "stage_bench_scene.h"

namespace {

void BM_Step(benchmark::State& state) {
  stage::Engine engine;
  stage_bench::SteadyScene scene(engine);
  for (int i = 0; i < 120; ++i) engine.Step(1.0f / 60);  // warm-up: Starts, pools, contacts
  for (auto _ : state) engine.Step(1.0f / 60);
  state.counters["objects"] = double(engine.scene().objectCount());
  state.counters["tweens"] = double(engine.tweens().activeCount());
  state.counters["enters"] = double(scene.shuttle->enters);
}
BENCHMARK(BM_Step)->Unit(benchmark::kMicrosecond);

// Instantiating and destroying a 20-object template with references inside it.
void BM_InstantiateDestroy(benchmark::State& state) {
  stage::Engine engine;
  stage::Scene& protos = engine.content().prototypes();
  stage::Object* root = protos.CreateObject("Gate");
  for (int i = 0; i < 19; ++i) protos.CreateObject("Part", root)->AddBehaviour<stage::BoxVolume>();
  const stage::Template t(root);
  for (auto _ : state) {
    stage::Object* o = engine.scene().Instantiate(t);
    stage::Destroy(o);
    engine.Step(1.0f / 60);
  }
}
BENCHMARK(BM_InstantiateDestroy)->Unit(benchmark::kMicrosecond);

// Instancing and freeing a 500-object template (a root and 499 parts with volumes), as a level
// builds and drops a stretch of track (budget: 30 µs).
void BM_InstantiateDestroy500(benchmark::State& state) {
  stage::Engine engine;
  const stage::Template t = stage_bench::BlockTemplate(engine);
  engine.Step(1.0f / 60);
  for (auto _ : state) {
    stage::Object* o = engine.scene().Instantiate(t);
    stage::Destroy(o);
    engine.scene().FlushDestroys(0);
  }
  state.counters["objects"] = double(engine.scene().objectCount());
}
BENCHMARK(BM_InstantiateDestroy500)->Unit(benchmark::kMicrosecond);

class Waiter : public stage::Behaviour {
 public:
  stage::Routine Loop() {
    for (;;) co_await stage::Seconds(0.05f);
  }
};

// 1,000 routines waiting on scaled time.
void BM_Routines(benchmark::State& state) {
  stage::Engine engine;
  for (int i = 0; i < 1000; ++i) {
    auto* w = engine.scene().CreateObject("W")->AddBehaviour<Waiter>();
    w->StartRoutine("loop", w->Loop());
  }
  for (int i = 0; i < 10; ++i) engine.Step(1.0f / 60);
  for (auto _ : state) engine.Step(1.0f / 60);
}
BENCHMARK(BM_Routines)->Unit(benchmark::kMicrosecond);

}  // namespace
