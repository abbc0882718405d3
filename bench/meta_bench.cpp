// Frames of the meta places on the real level scene: the showroom with the walker walking a
// small circle (budget 0.2 ms) and the collection while its wall is dragged.
#include <benchmark/benchmark.h>

#include "play/meta_scene.h"
#include "stage/scene.h"
#include "stage/tween.h"

namespace {

using namespace kicks::meta_scene;

void BM_ShowRoomFrame(benchmark::State& state) {
  kicks::DVR::ResetForTests();
  stage::Engine engine(stage::EngineOptions::Headless());
  if (!OpenShowRoom(engine)) {
    state.SkipWithError("the showroom did not open");
    return;
  }
  Circler stick(engine);
  for (auto _ : state) {
    stick.BeforeStep();
    engine.Step(kFrame);
  }
  if (kicks::UIController::instance->metaPlace != kicks::UIController::MetaPlace::ShowRoom)
    state.SkipWithError("the walker left the showroom");
  state.counters["objects"] = double(engine.scene().objectCount());
  state.counters["tweens"] = double(engine.tweens().activeCount());
}
BENCHMARK(BM_ShowRoomFrame)->Unit(benchmark::kMicrosecond);

void BM_CollectionFrame(benchmark::State& state) {
  kicks::DVR::ResetForTests();
  stage::Engine engine(stage::EngineOptions::Headless());
  if (!OpenCollection(engine)) {
    state.SkipWithError("the collection did not open");
    return;
  }
  Scroller finger(engine);
  for (auto _ : state) {
    finger.BeforeStep();
    engine.Step(kFrame);
  }
  state.counters["objects"] = double(engine.scene().objectCount());
  state.counters["tweens"] = double(engine.tweens().activeCount());
}
BENCHMARK(BM_CollectionFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
