// Tweens: every timed interpolation of the game. Each has a duration, an ease (default
// out-quad), a delay, loops (count or endless -1; restart or yoyo), an integer id, a target
// object, scaled or real-time update, OnUpdate and OnComplete. Start values are taken when the
// tween starts (after its delay). Destroying the target kills its tweens without completion.
//
//   stage::LocalMoveAxis(t, 0, x + 3, 1.0f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo);
//   stage::Kill(obj, /*complete*/ true);
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "stage/math.h"

namespace stage {

class Engine;
class Object;
class Transform;
class Tweens;
class Random;
struct Time;

enum class Ease : std::uint8_t {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InQuart,
  OutQuart,
  InOutQuart,
  InSine,
  OutSine,
  InOutSine,
  OutElastic,
  OutBounce,
  InBack,
  OutBack
};
enum class LoopType : std::uint8_t { Restart, Yoyo };
/// How a rotation tween reaches its end: the shortest way, or by adding the given Euler
/// angles to the start rotation (full turns included).
enum class RotateMode { Fast, LocalAxisAdd, WorldAxisAdd };

/// Penner's equations; t in [0, 1], 0 maps to 0 and 1 to 1.
float Evaluate(Ease ease, float t);

/// Handle to a tween; stays safe to use after the tween is gone (calls then do nothing).
class Tween {
 public:
  Tween() = default;
  Tween& SetEase(Ease e);
  Tween& SetDelay(float seconds);
  /// `count` plays in all (-1 endless); a yoyo loop is one way.
  Tween& SetLoops(int count, LoopType type = LoopType::Restart);
  Tween& SetId(int id);
  Tween& SetTarget(Object* target);
  /// True: advances with real time, unaffected by the time scale.
  Tween& SetUpdate(bool realTime);
  Tween& OnUpdate(std::function<void()> fn);
  Tween& OnComplete(std::function<void()> fn);

  bool active() const;
  /// Stops it; with `complete` it first jumps to its end and runs OnComplete.
  void Kill(bool complete = false);
  /// Jumps to its end (the end of its last loop) and runs OnComplete.
  void Complete();
  float elapsed() const;

 private:
  friend class Tweens;
  Tween(Tweens* owner, std::uint32_t slot, std::uint32_t generation)
      : owner_(owner), slot_(slot), generation_(generation) {}
  Tweens* owner_ = nullptr;
  std::uint32_t slot_ = 0;
  std::uint32_t generation_ = 0;
};

/// What a tween keeps beside itself between steps: one value of up to sixteen bytes (a start
/// position, colour or rotation), so a tween's start needs no allocation of its own.
class TweenState {
 public:
  template <class T>
  T get() const {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= kBytes);
    T v;
    std::memcpy(&v, bytes_, sizeof(T));
    return v;
  }
  template <class T>
  void set(const T& v) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= kBytes);
    std::memcpy(bytes_, &v, sizeof(T));
  }

 private:
  static constexpr std::size_t kBytes = 16;
  alignas(16) unsigned char bytes_[kBytes] = {};
};

/// The tween facility of an engine (frame step 6).
class Tweens {
 public:
  explicit Tweens(Engine& engine);
  ~Tweens();

  /// A tween that calls `apply(state, u)` with the eased progress u in [0, 1] (yoyo runs it
  /// back); `capture(state)` runs when the tween starts, so start values are read then. The
  /// state is the tween's own and starts zeroed.
  Tween Create(Object* target, float duration, std::function<void(TweenState&)> capture,
               std::function<void(TweenState&, float u)> apply);

  /// The transform properties whose one-axis tweens are stepped without a call through a
  /// function object, from a dense list of their own (still in creation order with the other
  /// tweens): a scene's bobbing coins and pulsing props are mostly these.
  enum class Axis : std::uint8_t { LocalPosition = 1, LocalScale };
  /// A tween of one component (`axis` 0 x, 1 y, 2 z) of `property` of `t` to `end`; its
  /// target is t's object and it behaves as any other tween.
  Tween CreateAxis(Transform& t, Axis property, int axis, float end, float duration);

  /// Kills every tween whose target is `target`; returns how many.
  int Kill(const Object* target, bool complete = false);
  int Kill(int id, bool complete = false);
  void KillAll(bool complete = false);
  bool IsTweening(const Object* target) const;
  int activeCount() const;

  void Tick(const Time& time);
  Engine& engine() { return engine_; }

 private:
  friend class Tween;
  struct Data;     // what a step reads and writes
  struct Cold;     // the rest of a tween
  struct Lane;     // a one-axis tween's step, in the dense list of those
  struct LaneKey;  // its age and slot, beside it in a list of their own
  Cold& cold(const Data& d) const;
  Data* Get(std::uint32_t slot, std::uint32_t generation) const;
  void Finish(Data& d, bool complete);
  template <class Match>
  int KillWhere(Match match, bool complete);  // live tweens for which match(d) holds
  void Advance(Data& d, float dt);
  void Capture(Data& d);                                 // reads the start values
  void Apply(Data& d, float u);                          // writes the value at eased progress u
  Data& Allot(std::uint32_t& slot);                      // a pool entry, reset, for a new tween
  Tween Start(Data& d, Object* target, float duration);  // lists a new tween
  void Prefetch(std::size_t i) const;                    // asks for the tween live_[i] and what it writes
  /// Steps the axis tweens from lane_[j] on that are older than `before` (a serial) and below
  /// `m`; returns where it stopped.
  std::size_t StepLane(std::size_t j, std::size_t m, std::uint64_t before, const Time& time);
  template <bool kAskAhead, bool kToEnd>
  std::size_t StepLaneRun(std::size_t j, std::size_t m, std::uint64_t before, const Time& time);
  void StepAside(std::size_t j, float dt);  // a lane entry's step through Advance
  /// Copies what the lane's step reads from an axis tween's record (no-op for other tweens);
  /// call after any change of those.
  void Relane(Data& d);
  float ElapsedOf(const Data& d) const;
  /// Calls fn(d) for every listed tween, general and axis, in creation order.
  template <class Fn>
  void InOrder(Fn fn);
  /// Returns the slots of finished tweens to the pool once no callback is running.
  void Collect();
  void Link(std::uint32_t slot);
  void Unlink(std::uint32_t slot);
  Engine& engine_;
  // Entries sit side by side in blocks, so a tick walks memory in order; a block never moves,
  // so an entry's address holds while callbacks create tweens. A slot's two records sit at
  // the same index of their blocks.
  static constexpr std::size_t kBlock = 256;
  static constexpr std::size_t kSmallBlocks = 16;     // step blocks before they are runs of pages
  static constexpr std::size_t kPrefetchFrom = 4096;  // live tweens from which a tick asks ahead
  std::vector<std::unique_ptr<Data[]>> blocks_;
  std::vector<std::unique_ptr<Cold[]>> coldBlocks_;
  std::vector<void*> runs_;   // step records from stage::pages, after the small blocks
  Data* nextData_ = nullptr;  // the next step record never handed out
  std::size_t dataRoom_ = 0;  // records left from nextData_ in its block or run
  Cold* nextCold_ = nullptr;
  std::size_t coldRoom_ = 0;
  std::vector<Data*> slots_;
  std::vector<Cold*> cold_;  // by slot, as slots_
  std::vector<std::uint32_t> free_;
  std::vector<Data*> live_;  // tweens but axis ones, in creation order; nullptr where collected
  std::vector<std::uint64_t> liveSerials_;  // by live_ index: their ages, read by the merge with lane_
  std::vector<Lane> lane_;                  // axis tweens, in creation order
  std::vector<LaneKey> laneKeys_;           // by lane_ index; collected ones have no slot
  std::size_t laneGaps_ = 0;                // collected entries in lane_
  std::vector<std::uint32_t> dead_;         // finished, waiting for Collect
  std::vector<std::uint32_t> ring_;         // scratch of Kill(target)
  std::size_t gaps_ = 0;                    // nullptr entries in live_
  std::uint64_t nextSerial_ = 0;
  int killDepth_ = 0;
  int busy_ = 0;  // ticks and callbacks in progress; slots are only reused outside them
  int activeCount_ = 0;
  bool collecting_ = false;
};

// ---- transform tweens (target: the transform's object) ----
Tween MoveTo(Transform& t, const Vec3& end, float duration);        // world position
Tween MoveAxis(Transform& t, int axis, float end, float duration);  // one world axis (0 x, 1 y, 2 z)
Tween LocalMoveTo(Transform& t, const Vec3& end, float duration);
Tween LocalMoveAxis(Transform& t, int axis, float end, float duration);
Tween RotateTo(Transform& t, const Vec3& endEuler, float duration, RotateMode mode = RotateMode::Fast);
Tween LocalRotateTo(Transform& t, const Vec3& endEuler, float duration, RotateMode mode = RotateMode::Fast);
Tween ScaleTo(Transform& t, const Vec3& end, float duration);
Tween ScaleTo(Transform& t, float end, float duration);
Tween ScaleAxis(Transform& t, int axis, float end, float duration);

/// v(t) = v0 + p·(1 − t/d)·w(t), w = sin(π·n·t/d), negative half-waves of w scaled by
/// `elasticity`. Ends where it started.
Tween PunchScale(Transform& t, const Vec3& punch, float duration, int vibrato = 10, float elasticity = 1);
Tween PunchPosition(Transform& t, const Vec3& punch, float duration, int vibrato = 10, float elasticity = 1);
Tween PunchRotation(Transform& t, const Vec3& punch, float duration, int vibrato = 10, float elasticity = 1);
/// `vibrato` way-points, each a random direction within `randomness` degrees of the reverse
/// of the last, of length `strength` (fading: times 1 − t/d); ends on the start position.
Tween ShakePosition(Transform& t, float duration, float strength = 1, int vibrato = 10, float randomness = 90,
                    bool snapping = false, bool fadeOut = true, bool local = false);
/// lerp(a, b, u) + up·h·4f(1−f), f = frac(u·k): `jumps` hops of `height` to world `end`.
Tween Jump(Transform& t, const Vec3& end, float height, int jumps, float duration, bool local = false);

// ---- values through a getter and a setter (pass the object the value belongs to) ----
Tween To(Object* target, std::function<float()> get, std::function<void(float)> set, float end,
         float duration);
Tween To(Object* target, std::function<Vec3()> get, std::function<void(const Vec3&)> set, const Vec3& end,
         float duration);
Tween To(Object* target, std::function<Color()> get, std::function<void(const Color&)> set, const Color& end,
         float duration);

/// Kills the tweens whose target is `target`, in the target's engine (none for null). Tweens
/// by id are killed through their engine's Tweens.
int Kill(const Object* target, bool complete = false);

}  // namespace stage
