// Tween pool and stepping, the eases, and the transform and value tweens.
//
// Finished tweens are only marked dead while a tick or a callback runs; their slots return to
// the free list (and their captures are released) once nothing of the facility is on the
// stack, so a callback may kill or create tweens, its own included.
#include "stage/tween.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <memory>
#include <numbers>

#include "stage/behaviour.h"
#include "stage/engine.h"
#include "stage/object.h"
#include "stage/pages.h"
#include "stage/random.h"
#include "stage/scene.h"
#include "stage/time.h"

namespace stage {

// ---- eases ------------------------------------------------------------------------------

float Evaluate(Ease ease, float t) {
  // Exact end points whatever the curve's rounding: loops and completions land on them.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  constexpr float kPi = std::numbers::pi_v<float>;
  constexpr float kBack = 1.70158f;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return -t * (t - 2);
    case Ease::InOutQuad:
      return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
    case Ease::InQuart:
      return t * t * t * t;
    case Ease::OutQuart: {
      float s = t - 1;
      return 1 - s * s * s * s;
    }
    case Ease::InOutQuart: {
      if (t < 0.5f) return 8 * t * t * t * t;
      float s = t - 1;
      return 1 - 8 * s * s * s * s;
    }
    case Ease::InSine:
      return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine:
      return std::sin(t * kPi / 2);
    case Ease::InOutSine:
      return -0.5f * (std::cos(kPi * t) - 1);
    case Ease::OutElastic: {
      // Amplitude 1, period 0.3: the phase shift is a quarter period.
      constexpr float kPeriod = 0.3f;
      constexpr float kShift = kPeriod / 4;
      return std::pow(2.0f, -10 * t) * std::sin((t - kShift) * (2 * kPi) / kPeriod) + 1;
    }
    case Ease::OutBounce: {
      constexpr float kN = 7.5625f, kD = 2.75f;
      if (t < 1 / kD) return kN * t * t;
      if (t < 2 / kD) {
        t -= 1.5f / kD;
        return kN * t * t + 0.75f;
      }
      if (t < 2.5f / kD) {
        t -= 2.25f / kD;
        return kN * t * t + 0.9375f;
      }
      t -= 2.625f / kD;
      return kN * t * t + 0.984375f;
    }
    case Ease::InBack:
      return t * t * ((kBack + 1) * t - kBack);
    case Ease::OutBack: {
      float s = t - 1;
      return s * s * ((kBack + 1) * s + kBack) + 1;
    }
  }
  return t;
}

// ---- pool entries -----------------------------------------------------------------------

// A tween is two records under one slot: what a step reads and writes, packed into one cache
// line and laid side by side with the other tweens' (so a tick over a big pool walks a dense
// array), and the rest (callbacks, target, bookkeeping) in blocks of their own, read when a
// tween starts, ends, calls through a function object or is looked up.
struct alignas(64) Tweens::Data {
  std::uint32_t generation = 1;
  bool alive = false;
  bool started = false;  // capture has run
  bool realTime = false;
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::OutQuad;
  std::uint8_t kind = 0;  // 0: through `capture` and `apply`; else the Axis it writes
  std::uint8_t axis = 0;
  bool hasUpdate = false;  // onUpdate is set: the step asks this byte, not the function elsewhere
  int loops = 1;           // -1 endless
  std::uint32_t slot = 0;  // its own index in slots_ and cold_
  float duration = 0;
  float delay = 0;        // still to wait before the start
  float local = 0;        // seconds into the current loop
  float elapsed = 0;      // seconds since the start, all loops
  std::int64_t loop = 0;  // index of the current one-way play
  TweenState state;
};

struct Tweens::Cold {
  Object* target = nullptr;
  std::function<void(TweenState&, float)> apply;
  std::function<void()> onUpdate;
  int id = -1;
  std::uint64_t serial = 0;  // creation order
  std::uint32_t liveAt = 0;  // index in live_, or for an axis tween in lane_
  // Neighbours in the target's ring of tweens, in creation order (Object::tweens_ is the first).
  std::uint32_t prevOfTarget = 0, nextOfTarget = 0;
  bool linked = false;
  std::function<void(TweenState&)> capture;
  std::function<void()> onComplete;
};

// A one-axis position or scale tween's step, side by side with the other axis tweens' in
// creation order: a tick runs through them with no pointer to follow to the entry and no call.
// Copies of its record's step values, refreshed by Relane whenever they change; while `ready`
// its seconds (`local`, `elapsed`) are kept here and not in the record. Half a cache line, its
// age and slot apart, so a thousand of them take half the core's first cache they took as
// records (BM_BusyFrame/1 keeps this).
struct alignas(32) Tweens::Lane {
  float local = 0;
  float elapsed = 0;
  float duration = 0;
  float start = 0, end = 0;
  // kReady: started, alive, of some length and without an update call; kBack: on a backward
  // yoyo play; kRealTime: runs on unscaled time.
  static constexpr std::uint8_t kReady = 1, kBack = 2, kRealTime = 4;
  std::uint8_t flags = 0;
  Ease ease = Ease::OutQuad;
  std::uint8_t at = 0;  // the component written: its byte in `transform` (Transform::OffsetOf)
  Transform* transform = nullptr;
};

struct Tweens::LaneKey {
  std::uint64_t serial = 0;  // as the tween's Cold::serial
  std::uint32_t slot = 0;    // kNoSlot once collected
};

namespace {
constexpr std::uint32_t kNoSlot = 0xffffffffu;
constexpr std::uint64_t kNoSerial = ~std::uint64_t{0};
}  // namespace

inline Tweens::Cold& Tweens::cold(const Data& d) const { return *cold_[d.slot]; }

namespace {

// What an axis tween keeps in its state: its start, its end and the transform it writes.
struct AxisState {
  float start;
  float end;
  Transform* transform;
};

// Exact at both ends (a at 0, b at 1), unlike a + (b - a)·u.
template <class T>
T Lerp(const T& a, const T& b, float u) {
  return a * (1 - u) + b * u;
}

// The eased progress at the end of play `loop`: a backward yoyo play ends on the start.
float EndProgress(LoopType type, std::int64_t loop) {
  return type == LoopType::Yoyo && (loop & 1) ? 0.0f : 1.0f;
}

bool TargetGone(const Object* target) { return target && target->destroyed(); }

}  // namespace

// ---- handle -------------------------------------------------------------------------------

Tween& Tween::SetEase(Ease e) {
  if (auto* d = owner_ ? owner_->Get(slot_, generation_) : nullptr) {
    d->ease = e;
    owner_->Relane(*d);
  }
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  if (auto* d = owner_ ? owner_->Get(slot_, generation_) : nullptr)
    if (!d->started) d->delay = std::max(0.0f, seconds);
  return *this;
}

Tween& Tween::SetLoops(int count, LoopType type) {
  if (auto* d = owner_ ? owner_->Get(slot_, generation_) : nullptr) {
    d->loops = count < 0 ? -1 : std::max(1, count);
    d->loopType = type;
    owner_->Relane(*d);
  }
  return *this;
}

Tween& Tween::SetId(int id) {
  if (auto* d = owner_ ? owner_->Get(slot_, generation_) : nullptr) owner_->cold(*d).id = id;
  return *this;
}

Tween& Tween::SetTarget(Object* target) {
  if (auto* d = owner_ ? owner_->Get(slot_, generation_) : nullptr) {
    owner_->Unlink(slot_);
    owner_->cold(*d).target = target;
    owner_->Link(slot_);
    if (TargetGone(target)) owner_->Finish(*d, false);  // as its destroy would have
  }
  return *this;
}

Tween& Tween::SetUpdate(bool realTime) {
  if (auto* d = owner_ ? owner_->Get(slot_, generation_) : nullptr) {
    d->realTime = realTime;
    owner_->Relane(*d);
  }
  return *this;
}

Tween& Tween::OnUpdate(std::function<void()> fn) {
  if (auto* d = owner_ ? owner_->Get(slot_, generation_) : nullptr) {
    owner_->cold(*d).onUpdate = std::move(fn);
    d->hasUpdate = bool(owner_->cold(*d).onUpdate);
    owner_->Relane(*d);
  }
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
  if (auto* d = owner_ ? owner_->Get(slot_, generation_) : nullptr)
    owner_->cold(*d).onComplete = std::move(fn);
  return *this;
}

bool Tween::active() const { return owner_ && owner_->Get(slot_, generation_); }

void Tween::Kill(bool complete) {
  if (auto* d = owner_ ? owner_->Get(slot_, generation_) : nullptr) owner_->Finish(*d, complete);
}

void Tween::Complete() { Kill(true); }

float Tween::elapsed() const {
  auto* d = owner_ ? owner_->Get(slot_, generation_) : nullptr;
  return d ? owner_->ElapsedOf(*d) : 0.0f;
}

// ---- facility -----------------------------------------------------------------------------

Tweens::Tweens(Engine& engine) : engine_(engine) {
  static_assert(sizeof(Data) == 64, "a step's record is one cache line");
  static_assert(sizeof(Lane) == 32, "an axis step is half a cache line");
  slots_.reserve(256);
  free_.reserve(256);
  live_.reserve(256);
  liveSerials_.reserve(256);
  lane_.reserve(256);
  laneKeys_.reserve(256);
}

Tweens::~Tweens() {
  static_assert(std::is_trivially_destructible_v<Data>, "a run of step records is given back whole");
  for (void* run : runs_) pages::GiveRun(run);
}

Tweens::Data* Tweens::Get(std::uint32_t slot, std::uint32_t generation) const {
  if (slot >= slots_.size()) return nullptr;
  Data* d = slots_[slot];
  return d->alive && d->generation == generation ? d : nullptr;
}

Tweens::Data& Tweens::Allot(std::uint32_t& slot) {
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(slots_.size());
    if (dataRoom_ == 0) {
      if (blocks_.size() < kSmallBlocks) {
        blocks_.push_back(std::make_unique<Data[]>(kBlock));
        nextData_ = blocks_.back().get();
        dataRoom_ = kBlock;
      } else {
        runs_.reserve(runs_.size() + 1);
        void* run = pages::TakeRun();
        runs_.push_back(run);
        dataRoom_ = pages::kRun / sizeof(Data);
        nextData_ = std::uninitialized_default_construct_n(static_cast<Data*>(run), dataRoom_) - dataRoom_;
      }
    }
    if (coldRoom_ == 0) {
      coldBlocks_.push_back(std::make_unique<Cold[]>(kBlock));
      nextCold_ = coldBlocks_.back().get();
      coldRoom_ = kBlock;
    }
    cold_.push_back(nextCold_++);
    --coldRoom_;
    slots_.push_back(nextData_++);
    --dataRoom_;
  }
  Data& d = *slots_[slot];
  const std::uint32_t generation = d.generation;
  d = Data{};
  d.generation = generation;
  d.slot = slot;
  *cold_[slot] = Cold{};
  return d;
}

Tween Tweens::Create(Object* target, float duration, std::function<void(TweenState&)> capture,
                     std::function<void(TweenState&, float u)> apply) {
  assert(apply && "a tween needs something to apply");
  std::uint32_t slot = 0;
  Data& d = Allot(slot);
  cold(d).capture = std::move(capture);
  cold(d).apply = std::move(apply);
  return Start(d, target, duration);
}

Tween Tweens::CreateAxis(Transform& t, Axis property, int axis, float end, float duration) {
  assert(axis >= 0 && axis < 3);
  std::uint32_t slot = 0;
  Data& d = Allot(slot);
  d.kind = static_cast<std::uint8_t>(property);
  d.axis = static_cast<std::uint8_t>(axis);
  d.state.set(AxisState{0, end, &t});
  return Start(d, &t.object(), duration);
}

Tween Tweens::Start(Data& d, Object* target, float duration) {
  d.alive = true;
  cold(d).target = target;
  d.duration = std::max(0.0f, duration);
  cold(d).serial = nextSerial_++;
  if (d.kind == 0) {
    cold(d).liveAt = static_cast<std::uint32_t>(live_.size());
    live_.push_back(&d);
    liveSerials_.push_back(cold(d).serial);
  } else {
    cold(d).liveAt = static_cast<std::uint32_t>(lane_.size());
    const auto s = d.state.get<AxisState>();
    Lane& e = lane_.emplace_back();
    laneKeys_.push_back({cold(d).serial, d.slot});
    e.transform = s.transform;
    e.at = s.transform->OffsetOf(s.transform->AxisOf(d.kind == std::uint8_t(Axis::LocalPosition), d.axis));
    Relane(d);
  }
  Link(d.slot);
  ++activeCount_;
  const Tween handle(this, d.slot, d.generation);
  // A target already taken by a destroy gets no tween (its destroy killed the ones it had).
  if (TargetGone(target)) Finish(d, false);
  return handle;
}

// A target's tweens form a ring through their slots, ordered by creation, so killing them by
// target costs what that target has, not what the whole pool holds.
void Tweens::Link(std::uint32_t slot) {
  Data& d = *slots_[slot];
  if (!cold(d).target) return;
  std::uint32_t& head = cold(d).target->tweens_;
  cold(d).linked = true;
  if (head == Object::kNoTween) {
    head = cold(d).prevOfTarget = cold(d).nextOfTarget = slot;
    return;
  }
  // Usually the newest: walk back from the last while the neighbour is younger.
  std::uint32_t after = cold_[head]->prevOfTarget;
  while (cold_[after]->serial > cold(d).serial && after != head) after = cold_[after]->prevOfTarget;
  const bool first = cold_[after]->serial > cold(d).serial;  // younger than everything: a new head
  if (first) after = cold_[head]->prevOfTarget;
  const std::uint32_t before = cold_[after]->nextOfTarget;
  cold(d).prevOfTarget = after;
  cold(d).nextOfTarget = before;
  cold_[after]->nextOfTarget = slot;
  cold_[before]->prevOfTarget = slot;
  if (first) head = slot;
}

void Tweens::Unlink(std::uint32_t slot) {
  Data& d = *slots_[slot];
  if (!cold(d).linked) return;
  cold(d).linked = false;
  std::uint32_t& head = cold(d).target->tweens_;
  if (cold(d).nextOfTarget == slot) {
    head = Object::kNoTween;
    return;
  }
  cold_[cold(d).prevOfTarget]->nextOfTarget = cold(d).nextOfTarget;
  cold_[cold(d).nextOfTarget]->prevOfTarget = cold(d).prevOfTarget;
  if (head == slot) head = cold(d).nextOfTarget;
}

void Tweens::Relane(Data& d) {
  if (d.kind == 0) return;
  Lane& e = lane_[cold(d).liveAt];
  const auto s = d.state.get<AxisState>();
  e.duration = d.duration;
  e.start = s.start;
  e.end = s.end;
  e.ease = d.ease;
  const bool ready = d.alive && d.started && d.duration > 0 && !d.hasUpdate;
  const bool wasReady = e.flags & Lane::kReady;
  if (ready && !wasReady) {
    e.local = d.local;
    e.elapsed = d.elapsed;
  } else if (!ready && wasReady) {
    d.local = e.local;
    d.elapsed = e.elapsed;
  }
  const bool back = d.loopType == LoopType::Yoyo && (d.loop & 1);
  e.flags = static_cast<std::uint8_t>((ready ? Lane::kReady : 0) | (back ? Lane::kBack : 0) |
                                      (d.realTime ? Lane::kRealTime : 0));
}

float Tweens::ElapsedOf(const Data& d) const {
  if (d.kind != 0 && (lane_[cold(d).liveAt].flags & Lane::kReady)) return lane_[cold(d).liveAt].elapsed;
  return d.elapsed;
}

void Tweens::Capture(Data& d) {
  if (d.kind == 0) {
    if (cold(d).capture) cold(d).capture(d.state);
    return;
  }
  auto s = d.state.get<AxisState>();
  const Vec3 v =
      d.kind == std::uint8_t(Axis::LocalPosition) ? s.transform->localPosition() : s.transform->localScale();
  s.start = v[d.axis];
  d.state.set(s);
}

[[gnu::always_inline]] inline void Tweens::Apply(Data& d, float u) {
  if (d.kind == 0) return cold(d).apply(d.state, u);
  const auto s = d.state.get<AxisState>();
  // One float of the transform written in place, then marked as its setter marks it: no
  // vector read back, no branch on the property or the axis (BM_BusyFrame keeps this).
  *s.transform->AxisOf(d.kind == std::uint8_t(Axis::LocalPosition), d.axis) = Lerp(s.start, s.end, u);
  s.transform->MarkDirty();
}

// Inside the tick's loop: a step of a thousand tweens is mostly this.
[[gnu::always_inline]] inline void Tweens::Advance(Data& d, float dt) {
  if (!d.started) {
    if (d.delay > 0) {
      d.delay -= dt;
      if (d.delay > 0) return;
      dt = -d.delay;  // the rest of the frame after the delay runs the tween
      d.delay = 0;
    }
    d.started = true;
    Capture(d);
    if (!d.alive) return;
  }
  d.elapsed += dt;
  d.local += dt;
  if (d.duration <= 0) {
    d.loop = d.loops < 0 ? d.loop : d.loops - 1;
    Finish(d, true);
    return;
  }
  if (d.local >= d.duration) {
    const float plays = std::floor(d.local / d.duration);
    const auto passed = static_cast<std::int64_t>(plays);
    if (d.loops >= 0 && d.loop + passed >= d.loops) {
      d.loop = d.loops - 1;
      Finish(d, true);
      return;
    }
    d.loop += passed;
    d.local = std::clamp(d.local - plays * d.duration, 0.0f, d.duration);
  }
  float f = d.local / d.duration;
  if (d.loopType == LoopType::Yoyo && (d.loop & 1)) f = 1 - f;
  // f is in [0, 1] here, where the linear ease is f itself: no call for the common case.
  Apply(d, d.ease == Ease::Linear ? f : Evaluate(d.ease, f));
  if (d.alive && d.hasUpdate) cold(d).onUpdate();
}

// A big pool's entries and the transforms they write lie far apart in memory: the tick asks
// for an entry a few tweens ahead, and for what it writes once that entry has arrived
// (BM_BusyFrame/100 keeps this). A finished entry may name a freed object: a prefetch of it
// reads nothing.
[[gnu::always_inline]] inline void Tweens::Prefetch(std::size_t i) const {
  constexpr std::size_t kFar = 32, kNear = 16;
  if (i + kFar < live_.size() && live_[i + kFar]) __builtin_prefetch(live_[i + kFar]);
  if (i + kNear < live_.size() && live_[i + kNear]) {
    const Data& d = *live_[i + kNear];
    if (cold(d).target) cold(d).target->transform_->Prefetch();
  }
}

void Tweens::Tick(const Time& time) {
  ++busy_;
  // Tweens created by callbacks of this tick land behind `n` and `m` (never in a slot still
  // listed here: slots return to the pool only after the tick) and start next tick.
  const std::size_t n = live_.size(), m = lane_.size();
  // A small pool and its transforms stay in the core's cache between frames: asking ahead would
  // only cost the asking (BM_BusyFrame/1 keeps this).
  const bool askAhead = n > kPrefetchFrom;
  // The two lists merged by age, so tweens step in creation order whatever their kind: the
  // general tweens older than the next axis tween, then the axis tweens older than the next
  // general one, and so on.
  std::size_t i = 0, j = 0;
  while (i < n || j < m) {
    const std::uint64_t nextAxis = j < m ? laneKeys_[j].serial : kNoSerial;
    for (; i < n; ++i) {
      if (askAhead) Prefetch(i);
      if (!live_[i]) continue;
      Data& d = *live_[i];
      if (j < m && liveSerials_[i] > nextAxis) break;
      // A destroy kills its target's tweens there and then, so a live tween's target is live.
      if (!d.alive) continue;
      Advance(d, d.realTime ? time.unscaledDeltaTime : time.deltaTime);
    }
    if (j < m) j = StepLane(j, m, i < n ? liveSerials_[i] : kNoSerial, time);
  }
  --busy_;
  Collect();
}

// The axis tweens in a run: a thousand bobbing coins are this loop. A step that ends a play, or
// of a tween not ready here, goes through Advance; the rest is the same arithmetic as there,
// bit for bit (BM_BusyFrame keeps this).
inline std::size_t Tweens::StepLane(std::size_t j, std::size_t m, std::uint64_t before, const Time& time) {
  // A small pool and its transforms stay in the core's cache: no asking ahead. With no general
  // tween younger, the run goes to the end without comparing ages.
  if (m > kPrefetchFrom)
    return before == kNoSerial ? StepLaneRun<true, true>(j, m, before, time)
                               : StepLaneRun<true, false>(j, m, before, time);
  return before == kNoSerial ? StepLaneRun<false, true>(j, m, before, time)
                             : StepLaneRun<false, false>(j, m, before, time);
}

template <bool kAskAhead, bool kToEnd>
std::size_t Tweens::StepLaneRun(std::size_t j, std::size_t m, std::uint64_t before, const Time& time) {
  const float scaled = time.deltaTime, real = time.unscaledDeltaTime;
  constexpr std::size_t kAhead = 16;
  Lane* lane = lane_.data();
  for (; j < m && (kToEnd || laneKeys_[j].serial < before); ++j) {
    // A collected entry's transform may be gone: asking for it reads nothing.
    if (kAskAhead && j + kAhead < m) lane[j + kAhead].transform->Prefetch();
    Lane& e = lane[j];
    const float dt = e.flags & Lane::kRealTime ? real : scaled;
    const float local = e.local + dt;
    if (!(e.flags & Lane::kReady) || !(local < e.duration)) {
      StepAside(j, dt);
      lane = lane_.data();  // callbacks may have added tweens
      continue;
    }
    e.local = local;
    e.elapsed += dt;
    float f = local / e.duration;
    if (e.flags & Lane::kBack) f = 1 - f;
    const float u = e.ease == Ease::Linear ? f : Evaluate(e.ease, f);
    *e.transform->AtOffset(e.at) = Lerp(e.start, e.end, u);
    e.transform->MarkDirty();
  }
  return j;
}

void Tweens::StepAside(std::size_t j, float dt) {
  const std::uint32_t slot = laneKeys_[j].slot;
  if (slot == kNoSlot) return;
  Data& d = *slots_[slot];
  if (!d.alive) return;
  // The record holds the seconds while Advance (and what it calls back) runs.
  if (lane_[j].flags & Lane::kReady) {
    d.local = lane_[j].local;
    d.elapsed = lane_[j].elapsed;
    lane_[j].flags &= static_cast<std::uint8_t>(~Lane::kReady);
  }
  Advance(d, dt);
  Relane(d);
}

void Tweens::Finish(Data& d, bool complete) {
  if (!d.alive) return;
  d.alive = false;
  Relane(d);
  --activeCount_;
  dead_.push_back(d.slot);
  if (complete && !TargetGone(cold(d).target)) {
    ++busy_;
    if (!d.started) {
      d.started = true;
      Capture(d);
    }
    if (d.loops > 0) d.loop = d.loops - 1;
    Apply(d, Evaluate(d.ease, EndProgress(d.loopType, d.loop)));
    if (cold(d).onUpdate) cold(d).onUpdate();
    if (cold(d).onComplete) cold(d).onComplete();
    --busy_;
  }
  Collect();
}

void Tweens::Collect() {
  if (busy_ > 0 || collecting_ || dead_.empty()) return;
  collecting_ = true;
  const std::size_t firstFree = free_.size();
  for (std::uint32_t slot : dead_) {
    Data& d = *slots_[slot];
    Unlink(slot);
    if (d.kind == 0) {
      live_[cold(d).liveAt] = nullptr;
      ++gaps_;
    } else {
      laneKeys_[cold(d).liveAt].slot = kNoSlot;
      ++laneGaps_;
    }
    free_.push_back(slot);
  }
  dead_.clear();
  if (gaps_ * 2 > live_.size()) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < live_.size(); ++i) {
      Data* d = live_[i];
      if (!d) continue;
      cold(*d).liveAt = static_cast<std::uint32_t>(kept);
      liveSerials_[kept] = liveSerials_[i];
      live_[kept++] = d;
    }
    live_.resize(kept);
    liveSerials_.resize(kept);
    gaps_ = 0;
  }
  if (laneGaps_ * 2 > lane_.size()) {
    std::size_t kept = 0;
    for (std::size_t j = 0; j < lane_.size(); ++j) {
      if (laneKeys_[j].slot == kNoSlot) continue;
      cold_[laneKeys_[j].slot]->liveAt = static_cast<std::uint32_t>(kept);
      lane_[kept] = lane_[j];
      laneKeys_[kept++] = laneKeys_[j];
    }
    lane_.resize(kept);
    laneKeys_.resize(kept);
    laneGaps_ = 0;
  }
  // Releasing captures may run destructors that touch tweens; the pool is consistent by now.
  for (std::size_t i = firstFree; i < free_.size(); ++i) {
    Data& d = *slots_[free_[i]];
    ++d.generation;
    cold(d).capture = nullptr;
    cold(d).apply = nullptr;
    cold(d).onUpdate = nullptr;
    d.hasUpdate = false;
    cold(d).onComplete = nullptr;
    cold(d).target = nullptr;
  }
  collecting_ = false;
}

template <class Fn>
void Tweens::InOrder(Fn fn) {
  const std::size_t n = live_.size(), m = lane_.size();
  std::size_t i = 0, j = 0;
  for (;;) {
    while (i < n && !live_[i]) ++i;
    while (j < m && laneKeys_[j].slot == kNoSlot) ++j;
    if (i == n && j == m) return;
    const bool general = j == m || (i < n && liveSerials_[i] < laneKeys_[j].serial);
    fn(general ? *live_[i++] : *slots_[laneKeys_[j++].slot]);
  }
}

template <class Match>
int Tweens::KillWhere(Match match, bool complete) {
  int count = 0;
  ++busy_;
  InOrder([&](Data& d) {
    if (d.alive && match(d)) {
      Finish(d, complete);
      ++count;
    }
  });
  --busy_;
  Collect();
  return count;
}

int Tweens::Kill(const Object* target, bool complete) {
  if (!target || target->tweens_ == Object::kNoTween) return 0;
  // In creation order, as a walk of the whole pool would. The ring is copied first: callbacks
  // may create tweens (not this call's) or retarget them.
  std::vector<std::uint32_t> local;
  std::vector<std::uint32_t>& ring = killDepth_ > 0 ? local : ring_;
  ring.clear();
  std::uint32_t slot = target->tweens_;
  do {
    ring.push_back(slot);
    slot = cold_[slot]->nextOfTarget;
  } while (slot != target->tweens_);
  int count = 0;
  ++busy_;
  ++killDepth_;
  for (std::uint32_t s : ring) {
    Data& d = *slots_[s];
    if (d.alive && cold(d).target == target) {
      Finish(d, complete);
      ++count;
    }
  }
  --killDepth_;
  --busy_;
  Collect();
  return count;
}

int Tweens::Kill(int id, bool complete) {
  if (id == -1) return 0;
  return KillWhere([this, id](const Data& d) { return cold(d).id == id; }, complete);
}

void Tweens::KillAll(bool complete) {
  ++busy_;
  InOrder([&](Data& d) { Finish(d, complete); });
  --busy_;
  Collect();
}

// A query by identity: the object may be gone already (a caller asking whether its destroy
// took the tweens along), so it is compared, never read.
bool Tweens::IsTweening(const Object* target) const {
  if (!target) return false;
  for (const Data* d : live_)
    if (d && d->alive && cold(*d).target == target) return true;
  for (const LaneKey& k : laneKeys_)
    if (k.slot != kNoSlot && slots_[k.slot]->alive && cold_[k.slot]->target == target) return true;
  return false;
}

int Tweens::activeCount() const { return activeCount_; }

// ---- transform tweens ---------------------------------------------------------------------

namespace {

Tweens& TweensOf(Transform& t) { return t.object().scene().engine().tweens(); }

Color LerpColor(const Color& a, const Color& b, float u) {
  return {Lerp(a.r, b.r, u), Lerp(a.g, b.g, u), Lerp(a.b, b.b, u), Lerp(a.a, b.a, u)};
}

// A value tween of a transform property: start read at the start, end fixed now.
// The property's reader and writer are template arguments, so each step calls them directly.
template <auto Get, auto Set, class T>
Tween ValueTween(Transform& t, T end, float duration) {
  Transform* tr = &t;
  return TweensOf(t).Create(
      &t.object(), duration, [tr](TweenState& s) { s.set(Get(*tr)); },
      [tr, end](TweenState& s, float u) { Set(*tr, Lerp(s.get<T>(), end, u)); });
}

// One component of a vector property; the other components stay as they are at each step, so
// tweens of different axes combine.
template <auto Get, auto Set>
Tween AxisTween(Transform& t, int axis, float end, float duration) {
  assert(axis >= 0 && axis < 3);
  Transform* tr = &t;
  return TweensOf(t).Create(
      &t.object(), duration, [tr, axis](TweenState& s) { s.set(Get(*tr)[axis]); },
      [tr, end, axis](TweenState& s, float u) {
        // Set by member, not through an index: the vector stays in registers instead of going
        // through memory the setter then reads back (BM_Step's thousand axis tweens keep this).
        Vec3 v = Get(*tr);
        const float x = Lerp(s.get<float>(), end, u);
        if (axis == 0)
          v.x = x;
        else if (axis == 1)
          v.y = x;
        else
          v.z = x;
        Set(*tr, v);
      });
}

Vec3 WorldPosition(const Transform& t) { return t.position(); }
Vec3 LocalPosition(const Transform& t) { return t.localPosition(); }
Vec3 LocalScale(const Transform& t) { return t.localScale(); }
void SetWorldPosition(Transform& t, const Vec3& v) { t.SetPosition(v); }
void SetLocalPosition(Transform& t, const Vec3& v) { t.SetLocalPosition(v); }
void SetLocalScale(Transform& t, const Vec3& v) { t.SetLocalScale(v); }

Tween RotateTween(Transform& t, const Vec3& endEuler, float duration, RotateMode mode, bool local) {
  Transform* tr = &t;
  // Added turns compose with the start rotation: on the right in the object's own axes, on
  // the left in world axes. Either way the angle grows with u, so 360 degrees is a full turn.
  if (mode == RotateMode::LocalAxisAdd) {
    return TweensOf(t).Create(
        &t.object(), duration, [tr](TweenState& s) { s.set(tr->localRotation()); },
        [tr, endEuler](TweenState& s, float u) {
          tr->SetLocalRotation(s.get<Quat>() * Euler(endEuler * u));
        });
  }
  if (mode == RotateMode::WorldAxisAdd) {
    return TweensOf(t).Create(
        &t.object(), duration, [tr](TweenState& s) { s.set(tr->rotation()); },
        [tr, endEuler](TweenState& s, float u) { tr->SetRotation(Euler(endEuler * u) * s.get<Quat>()); });
  }
  const Quat end = Euler(endEuler);
  return TweensOf(t).Create(
      &t.object(), duration,
      [tr, local](TweenState& s) { s.set(local ? tr->localRotation() : tr->rotation()); },
      [tr, end, local](TweenState& s, float u) {
        const Quat start = s.get<Quat>();
        Quat q = u == 0 ? start : u == 1 ? end : glm::slerp(start, end, u);
        if (local)
          tr->SetLocalRotation(q);
        else
          tr->SetRotation(q);
      });
}

// sin(π·n·u) with its negative half-waves scaled by the elasticity, faded by (1 − u).
float PunchWave(float u, int vibrato, float elasticity) {
  u = std::clamp(u, 0.0f, 1.0f);
  float w = std::sin(std::numbers::pi_v<float> * static_cast<float>(vibrato) * u);
  if (w < 0) w *= elasticity;
  return (1 - u) * w;
}

template <class Get, class Set>
Tween PunchTween(Transform& t, const Vec3& punch, float duration, int vibrato, float elasticity, Get get,
                 Set set) {
  Transform* tr = &t;
  return TweensOf(t).Create(
      &t.object(), duration, [tr, get](TweenState& s) { s.set(get(*tr)); },
      [tr, punch, vibrato, elasticity, set](TweenState& s, float u) {
        set(*tr, s.get<Vec3>() + punch * PunchWave(u, vibrato, elasticity));
      });
}

// A unit vector within `degrees` of `axis` (uniform over that cap of the sphere).
Vec3 RandomInCone(Random& random, const Vec3& axis, float degrees) {
  constexpr float kPi = std::numbers::pi_v<float>;
  const float cosMax = std::cos(std::clamp(degrees, 0.0f, 180.0f) * kPi / 180);
  const float cosTheta = random.Range(cosMax, 1.0f);
  const float sinTheta = std::sqrt(std::max(0.0f, 1 - cosTheta * cosTheta));
  const float phi = random.Range(0.0f, 2 * kPi);
  const Vec3 helper = std::abs(axis.x) < 0.9f ? kRight : kUp;
  const Vec3 u = glm::normalize(glm::cross(axis, helper));
  const Vec3 v = glm::cross(axis, u);
  return glm::normalize(axis * cosTheta + (u * std::cos(phi) + v * std::sin(phi)) * sinTheta);
}

}  // namespace

Tween MoveTo(Transform& t, const Vec3& end, float duration) {
  return ValueTween<WorldPosition, SetWorldPosition>(t, end, duration);
}

Tween MoveAxis(Transform& t, int axis, float end, float duration) {
  return AxisTween<WorldPosition, SetWorldPosition>(t, axis, end, duration);
}

Tween LocalMoveTo(Transform& t, const Vec3& end, float duration) {
  return ValueTween<LocalPosition, SetLocalPosition>(t, end, duration);
}

Tween LocalMoveAxis(Transform& t, int axis, float end, float duration) {
  return TweensOf(t).CreateAxis(t, Tweens::Axis::LocalPosition, axis, end, duration);
}

Tween RotateTo(Transform& t, const Vec3& endEuler, float duration, RotateMode mode) {
  return RotateTween(t, endEuler, duration, mode, false);
}

Tween LocalRotateTo(Transform& t, const Vec3& endEuler, float duration, RotateMode mode) {
  return RotateTween(t, endEuler, duration, mode, true);
}

Tween ScaleTo(Transform& t, const Vec3& end, float duration) {
  return ValueTween<LocalScale, SetLocalScale>(t, end, duration);
}

Tween ScaleTo(Transform& t, float end, float duration) { return ScaleTo(t, Vec3(end), duration); }

Tween ScaleAxis(Transform& t, int axis, float end, float duration) {
  return TweensOf(t).CreateAxis(t, Tweens::Axis::LocalScale, axis, end, duration);
}

Tween PunchScale(Transform& t, const Vec3& punch, float duration, int vibrato, float elasticity) {
  return PunchTween(t, punch, duration, vibrato, elasticity, LocalScale, SetLocalScale);
}

Tween PunchPosition(Transform& t, const Vec3& punch, float duration, int vibrato, float elasticity) {
  return PunchTween(t, punch, duration, vibrato, elasticity, LocalPosition, SetLocalPosition);
}

Tween PunchRotation(Transform& t, const Vec3& punch, float duration, int vibrato, float elasticity) {
  // The swing is in the object's own axes, so a zero swing gives back the start exactly.
  Transform* tr = &t;
  return TweensOf(t).Create(
      &t.object(), duration, [tr](TweenState& s) { s.set(tr->localRotation()); },
      [tr, punch, vibrato, elasticity](TweenState& s, float u) {
        const float w = PunchWave(u, vibrato, elasticity);
        const Quat start = s.get<Quat>();
        tr->SetLocalRotation(w == 0 ? start : start * Euler(punch * w));
      });
}

Tween ShakePosition(Transform& t, float duration, float strength, int vibrato, float randomness,
                    bool snapping, bool fadeOut, bool local) {
  struct State {
    Vec3 start{0};
    std::vector<Vec3> points;  // offsets: rest, the way-points, rest
  };
  const int n = std::max(0, vibrato);
  auto s = std::make_shared<State>();
  s->points.reserve(static_cast<std::size_t>(n) + 2);  // the start allocates nothing
  Transform* tr = &t;
  Random* random = &t.object().scene().engine().random();
  auto capture = [tr, s, n, strength, randomness, fadeOut, local, random](TweenState&) {
    s->start = local ? tr->localPosition() : tr->position();
    s->points.clear();
    s->points.push_back(Vec3(0));
    Vec3 dir = RandomInCone(*random, kUp, 180);
    for (int i = 1; i <= n; ++i) {
      if (i > 1) dir = RandomInCone(*random, -dir, randomness);
      float fade = fadeOut ? 1 - static_cast<float>(i) / static_cast<float>(n + 1) : 1;
      s->points.push_back(dir * (strength * fade));
    }
    s->points.push_back(Vec3(0));
  };
  auto apply = [tr, s, snapping, local](TweenState&, float u) {
    const int segments = static_cast<int>(s->points.size()) - 1;
    Vec3 p = s->start;
    const float x = std::clamp(u, 0.0f, 1.0f) * static_cast<float>(segments);
    const int i = static_cast<int>(x);
    if (i < segments) {  // at the very end it rests exactly on the start, snapped or not
      p += Lerp(s->points[i], s->points[i + 1], x - static_cast<float>(i));
      if (snapping) p = glm::round(p);
    }
    if (local)
      tr->SetLocalPosition(p);
    else
      tr->SetPosition(p);
  };
  return TweensOf(t).Create(&t.object(), duration, std::move(capture), std::move(apply));
}

Tween Jump(Transform& t, const Vec3& end, float height, int jumps, float duration, bool local) {
  Transform* tr = &t;
  const float k = static_cast<float>(std::max(1, jumps));
  return TweensOf(t).Create(
      &t.object(), duration,
      [tr, local](TweenState& s) { s.set(local ? tr->localPosition() : tr->position()); },
      [tr, end, height, k, local](TweenState& s, float u) {
        float x = u * k;
        float f = x - std::floor(x);
        Vec3 p = Lerp(s.get<Vec3>(), end, u) + kUp * (height * 4 * f * (1 - f));
        if (local)
          tr->SetLocalPosition(p);
        else
          tr->SetPosition(p);
      });
}

// ---- values through a getter and a setter -------------------------------------------------

namespace {

template <class T, class Lerper>
Tween GetSetTween(Object* target, std::function<T()> get, std::function<void(const T&)> set, const T& end,
                  float duration, Lerper lerp) {
  assert(get && set);
  Tweens& tweens = target ? target->scene().engine().tweens() : Engine::current().tweens();
  return tweens.Create(
      target, duration, [get = std::move(get)](TweenState& s) { s.set(get()); },
      [set = std::move(set), end, lerp](TweenState& s, float u) { set(lerp(s.get<T>(), end, u)); });
}

}  // namespace

Tween To(Object* target, std::function<float()> get, std::function<void(float)> set, float end,
         float duration) {
  std::function<void(const float&)> setter = [set = std::move(set)](const float& v) { set(v); };
  return GetSetTween<float>(target, std::move(get), std::move(setter), end, duration, Lerp<float>);
}

Tween To(Object* target, std::function<Vec3()> get, std::function<void(const Vec3&)> set, const Vec3& end,
         float duration) {
  return GetSetTween<Vec3>(target, std::move(get), std::move(set), end, duration, Lerp<Vec3>);
}

Tween To(Object* target, std::function<Color()> get, std::function<void(const Color&)> set, const Color& end,
         float duration) {
  return GetSetTween<Color>(target, std::move(get), std::move(set), end, duration, LerpColor);
}

int Kill(const Object* target, bool complete) {
  return target ? target->scene().engine().tweens().Kill(target, complete) : 0;
}

}  // namespace stage
