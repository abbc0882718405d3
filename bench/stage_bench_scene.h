// The steady scene of the engine's frame budget: 2,000 objects, 1,000 endless tweens and 200
// trigger volumes crossed by one moving volume. Shared by the benchmark and the allocation
// test so both measure the same frame. Also the 500-object template the copy benchmarks use.
#pragma once

#include "stage/behaviour.h"
#include "stage/content.h"
#include "stage/engine.h"
#include "stage/physics.h"
#include "stage/scene.h"
#include "stage/tween.h"

namespace stage_bench {

// Moves its object back and forth along z in fixed steps, like the runner.
class Shuttle : public stage::Behaviour {
 public:
  float speed = 20, length = 400;
  int enters = 0;
  void FixedUpdate() override {
    stage::Transform& t = transform();
    stage::Vec3 p = t.localPosition();
    p.z += speed * time().deltaTime;
    if (p.z > length || p.z < 0) speed = -speed;
    t.SetLocalPosition(p);
  }
  void OnTriggerEnter(stage::Volume&) override { ++enters; }
};

// A behaviour with per-frame work, as most scene objects have.
class Spinner : public stage::Behaviour {
 public:
  void Update() override { transform().Rotate({0, 90 * time().deltaTime, 0}); }
};

struct SteadyScene {
  static constexpr int kObjects = 2000, kTweens = 1000, kVolumes = 200;
  Shuttle* shuttle = nullptr;

  // `scale` times the objects, tweens and volumes, the track as much longer.
  explicit SteadyScene(stage::Engine& engine, int scale = 1) {
    stage::Scene& scene = engine.scene();
    stage::Object* track = scene.CreateObject("Track");
    int made = 1;
    for (int i = 0; i < kVolumes * scale; ++i, ++made) {
      stage::Object* gate = scene.CreateObject("Gate", track);
      gate->SetTag("Gate");
      gate->transform().SetLocalPosition({0, 0, 2.0f * float(i)});
      gate->AddBehaviour<stage::BoxVolume>()->size = {4, 2, 0.5f};
    }
    for (int i = 0; i < kTweens * scale; ++i, ++made) {
      stage::Object* coin = scene.CreateObject("Coin", track);
      coin->transform().SetLocalPosition({float(i % 7), 1, float(i)});
      stage::LocalMoveAxis(coin->transform(), 0, float(i % 7) + 3, 1.0f + float(i % 5) * 0.1f)
          .SetEase(stage::Ease::Linear)
          .SetLoops(-1, stage::LoopType::Yoyo);
      if (i % 2 == 0) coin->AddBehaviour<Spinner>();
    }
    stage::Object* runner = scene.CreateObject("Runner");
    ++made;
    auto* volume = runner->AddBehaviour<stage::BoxVolume>();
    volume->moving = true;
    shuttle = runner->AddBehaviour<Shuttle>();
    shuttle->length *= float(scale);
    while (made < kObjects * scale) {
      scene.CreateObject("Prop", track)->AddBehaviour<Spinner>();
      ++made;
    }
  }
};

/// A stretch of track as a template among `engine`'s prototypes: a root and 499 parts, each at
/// its own place on a 10-wide grid with a box volume.
inline stage::Template BlockTemplate(stage::Engine& engine) {
  stage::Scene& protos = engine.content().prototypes();
  stage::Object* root = protos.CreateObject("Block");
  for (int i = 0; i < 499; ++i) {
    stage::Object* part = protos.CreateObject("Part", root);
    part->transform().SetLocalPosition({float(i % 10), 0, float(i / 10)});
    part->AddBehaviour<stage::BoxVolume>();
  }
  return stage::Template(root);
}

}  // namespace stage_bench
