// Timed sequences as C++20 coroutines. A routine belongs to a behaviour (Behaviour::
// StartRoutine) and dies with it. Awaitables: Seconds (scaled time, stands still at time
// scale 0), RealSeconds, NextFrame, Until(predicate) and any Future<T> of a service.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "stage/coroutine.h"

namespace stage {

/// What a suspended routine waits for; the scheduler checks it once per frame.
struct RoutineWait {
  enum class Kind { NextFrame, Scaled, Real, Until } kind = Kind::NextFrame;
  float remaining = 0;              // seconds, for Scaled and Real
  std::function<bool()> predicate;  // for Until
};

class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    Routine get_return_object() { return Routine(co::coroutine_handle<promise_type>::from_promise(*this)); }
    co::suspend_always initial_suspend() noexcept { return {}; }
    co::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = co::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  ~Routine() { Reset(); }

  bool valid() const { return bool(handle_); }
  bool done() const { return !handle_ || handle_.done(); }
  Handle handle() const { return handle_; }
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

namespace detail {
struct WaitAwaiter {
  RoutineWait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) { h.promise().wait = std::move(wait); }
  void await_resume() const noexcept {}
};
}  // namespace detail

/// Waits `s` seconds of scaled game time (0 resumes in the next frame).
inline detail::WaitAwaiter Seconds(float s) { return {{RoutineWait::Kind::Scaled, s, {}}}; }
/// Waits `s` seconds of real time, unaffected by the time scale.
inline detail::WaitAwaiter RealSeconds(float s) { return {{RoutineWait::Kind::Real, s, {}}}; }
/// Resumes in the next frame.
inline detail::WaitAwaiter NextFrame() { return {{RoutineWait::Kind::NextFrame, 0, {}}}; }
/// Resumes in the first frame in which `pred` is true (checked once per frame).
inline detail::WaitAwaiter Until(std::function<bool()> pred) {
  return {{RoutineWait::Kind::Until, 0, std::move(pred)}};
}

/// Result of an asynchronous service operation. Copies share one state; `co_await` it in a
/// routine to resume once it completes.
template <class T>
class Future {
 public:
  struct State {
    bool done = false;
    std::optional<T> value;
    std::function<void()> onDone;
  };
  Future() : state_(std::make_shared<State>()) {}

  bool done() const { return state_->done; }
  /// Empty until done; also empty when the operation failed.
  const std::optional<T>& value() const { return state_->value; }
  bool succeeded() const { return state_->done && state_->value.has_value(); }

  void Complete(std::optional<T> v) {
    if (state_->done) return;
    state_->done = true;
    state_->value = std::move(v);
    if (state_->onDone) state_->onDone();
  }
  void Fail() { Complete(std::nullopt); }

  auto operator co_await() const {
    auto st = state_;
    return detail::WaitAwaiter{{RoutineWait::Kind::Until, 0, [st] { return st->done; }}};
  }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace stage
