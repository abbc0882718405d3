// Scene reload from already parsed content: what a level restart costs once the level's
// templates are cached (target: at most 2 ms for 500 objects).
#include <benchmark/benchmark.h>

#include <string>

#include "stage/behaviour.h"
#include "stage/content.h"
#include "stage/engine.h"
#include "stage/physics.h"
#include "stage/registry.h"
#include "stage/render.h"
#include "stage/scene.h"

namespace stage {
namespace {

// A behaviour with references in both directions, as game objects have.
class BenchLink : public Behaviour {
 public:
  int weight = 0;
  Object* target = nullptr;
  BoxVolume* volume = nullptr;
  void Fields(FieldSet& f) override {
    f("weight", weight);
    f("target", target);
    f("volume", volume);
  }
};
// The benchmark's own type; this file is part of the benchmark program, so its initialiser always runs.
[[maybe_unused]] const bool kRegistered = [] {
  STAGE_REGISTER(BenchLink);
  return true;
}();

// 50 roots of 10 objects each: a root with a renderer and 9 children with volumes; every child
// links to a child of the next root, so the copy has to remap references between roots.
std::string SceneJson(int roots, int childrenPerRoot) {
  std::string s = R"({ "name": "BenchScene", "children": [)";
  for (int r = 0; r < roots; ++r) {
    if (r) s += ",";
    std::string name = "Root" + std::to_string(r);
    std::string next = "Root" + std::to_string((r + 1) % roots);
    s += R"({ "name": ")" + name + R"(", "transform": { "position": [0, 0, )" + std::to_string(r * 10) +
         R"(] }, "components": [ { "type": "MeshRenderer", "mesh": 0 } ], "children": [)";
    for (int c = 0; c < childrenPerRoot; ++c) {
      if (c) s += ",";
      std::string child = "C" + std::to_string(c);
      s += R"({ "name": ")" + child + R"(", "transform": { "position": [)" + std::to_string(c) +
           R"(, 0, 0] }, "components": [ { "type": "BoxVolume", "size": [1, 2, 1] },
               { "type": "BenchLink", "weight": )" +
           std::to_string(c) + R"(, "target": "@)" + next + "/" + child + R"(", "volume": "@)" + name + "/" +
           child + R"(" } ] })";
    }
    s += "] }";
  }
  s += "] }";
  return s;
}

void BM_SceneReload500(benchmark::State& state) {
  Engine engine(EngineOptions::Headless());
  ContentError error;
  Template scene = engine.content().LoadTemplateFromText("scenes/bench.json", SceneJson(50, 9), &error);
  if (!scene) {
    state.SkipWithError(error.ToString().c_str());
    return;
  }
  engine.content().InstantiateScene(scene, engine.scene());
  for (auto _ : state) {
    engine.scene().ClearForLoad();
    engine.content().InstantiateScene(scene, engine.scene());
  }
  state.counters["objects"] = double(engine.scene().objectCount());
}
BENCHMARK(BM_SceneReload500)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace stage
