// Growth without a bend: the steady busy frame (2,000 objects, 1,000 endless tweens, 200 volumes
// crossed by one moving volume) at 1, 10 and 100 times the work, beside a plain loop over flat
// arrays doing the same arithmetic. Budgets: the cost per object at 100 times within 1.3 times
// the cost at 1 times, and the engine's 1x frame within 2.5 times the flat loop's (`per_object`
// is the frame's time over its objects, so the two benchmarks compare in one run).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "stage/math.h"
#include "stage_bench_scene.h"

namespace {

constexpr float kFrame = 1.0f / 60;

benchmark::Counter PerObject(int objects) {
  return benchmark::Counter(double(objects),
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BusyFrame(benchmark::State& state) {
  const int scale = int(state.range(0));
  stage::Engine engine;
  stage_bench::SteadyScene scene(engine, scale);
  for (int i = 0; i < 120; ++i) engine.Step(kFrame);  // Starts, pools, contacts
  for (auto _ : state) engine.Step(kFrame);
  state.counters["objects"] = double(engine.scene().objectCount());
  state.counters["tweens"] = double(engine.tweens().activeCount());
  state.counters["per_object"] = PerObject(int(engine.scene().objectCount()));
}
BENCHMARK(BM_BusyFrame)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

// The same frame's arithmetic on flat arrays: every spinner turns by the frame's angle (one
// rotation, worked out once), every tween steps its time, turns at its ends (yoyo, linear) and
// writes one axis of its coin's position, the moving box steps and is tested against every
// volume, counting the ones it newly enters.
struct FlatScene {
  std::vector<stage::Quat> turns;  // spinners
  std::vector<stage::Vec3> coins;
  std::vector<float> from, to, duration, elapsed;
  std::vector<std::uint8_t> back;
  std::vector<stage::Vec3> gateMin, gateMax;
  std::vector<std::uint8_t> inside;
  float runnerZ = 0, speed = 20, length = 400;
  long enters = 0;

  explicit FlatScene(int scale) {
    const int tweens = stage_bench::SteadyScene::kTweens * scale;
    const int volumes = stage_bench::SteadyScene::kVolumes * scale;
    // Every other coin and every prop (the objects that are not the track, a gate, a coin or
    // the runner) spin.
    const int props = stage_bench::SteadyScene::kObjects * scale - 2 - volumes - tweens;
    const int spinners = (tweens + 1) / 2 + props;
    turns.assign(std::size_t(spinners), stage::Quat(1, 0, 0, 0));
    for (int i = 0; i < tweens; ++i) {
      coins.emplace_back(float(i % 7), 1, float(i));
      from.push_back(float(i % 7));
      to.push_back(float(i % 7) + 3);
      duration.push_back(1.0f + float(i % 5) * 0.1f);
    }
    elapsed.assign(coins.size(), 0);
    back.assign(coins.size(), 0);
    for (int i = 0; i < volumes; ++i) {
      gateMin.emplace_back(-2, -1, 2.0f * float(i) - 0.25f);
      gateMax.emplace_back(2, 1, 2.0f * float(i) + 0.25f);
    }
    inside.assign(gateMin.size(), 0);
    length *= float(scale);
  }

  void Step(float dt) {
    const stage::Quat turn(glm::radians(stage::Vec3(0, 90 * dt, 0)));
    for (stage::Quat& q : turns) q = q * turn;
    for (std::size_t i = 0; i < coins.size(); ++i) {
      float t = elapsed[i] + dt;
      if (t >= duration[i]) {
        t -= duration[i];
        back[i] ^= 1;
      }
      elapsed[i] = t;
      const float u = back[i] ? 1 - t / duration[i] : t / duration[i];
      coins[i].x = from[i] + (to[i] - from[i]) * u;
    }
    runnerZ += speed * dt;
    if (runnerZ > length || runnerZ < 0) speed = -speed;
    const stage::Vec3 lo(-0.5f, -0.5f, runnerZ - 0.5f), hi(0.5f, 0.5f, runnerZ + 0.5f);
    for (std::size_t i = 0; i < gateMin.size(); ++i) {
      const bool now = lo.x <= gateMax[i].x && hi.x >= gateMin[i].x && lo.y <= gateMax[i].y &&
                       hi.y >= gateMin[i].y && lo.z <= gateMax[i].z && hi.z >= gateMin[i].z;
      enters += now && !inside[i];
      inside[i] = now;
    }
  }
};

void BM_FlatBusyFrame(benchmark::State& state) {
  const int scale = int(state.range(0));
  FlatScene scene(scale);
  for (int i = 0; i < 120; ++i) scene.Step(kFrame);
  for (auto _ : state) {
    scene.Step(kFrame);
    benchmark::DoNotOptimize(scene.coins.data());
    benchmark::DoNotOptimize(scene.turns.data());
    benchmark::ClobberMemory();
  }
  state.counters["enters"] = double(scene.enters);
  state.counters["per_object"] = PerObject(stage_bench::SteadyScene::kObjects * scale);
}
BENCHMARK(BM_FlatBusyFrame)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
