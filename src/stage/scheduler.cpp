// Routines and delayed calls. Entries are visited by index and only swept after a Tick, so
// starting, stopping or cancelling from inside a routine or a call is always safe. A routine's
// frame is never destroyed while it is executing: stopping it then only marks it.
#include "stage/scheduler.h"

#include <algorithm>
#include <exception>

#include "stage/behaviour.h"
#include "stage/debug.h"
#include "stage/time.h"

namespace stage {

namespace {

// Waits end within this much of their length, so a sum of float frame times that lands a hair
// short of the wait does not cost a whole extra frame.
constexpr float kEpsilon = 1e-5f;

std::string CurrentExceptionText() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace

void Routine::promise_type::unhandled_exception() {
  // The routine ends here (final suspend); the scheduler destroys it like any finished one.
  Debug::LogError("Routine ended by an exception: " + CurrentExceptionText());
}

Scheduler::~Scheduler() {
  for (Running& r : routines_)
    if (r.handle) r.handle.destroy();
}

// ---- routines ----

void Scheduler::Start(Behaviour& owner, const std::string& name, Routine r) {
  Routine::Handle h = r.Release();
  if (!h) return;
  const int frame = owner.time().frameCount;
  owner.scheduled_ = true;
  routines_.push_back({&owner, name, h, frame, false, false});
  Resume(routines_.size() - 1, frame);
}

void Scheduler::Resume(std::size_t index, int frame) {
  Routine::Handle h = routines_[index].handle;
  routines_[index].running = true;
  h.resume();
  Running& r = routines_[index];  // the vector may have grown meanwhile
  r.running = false;
  r.frame = frame;
  if (r.stopped || h.done()) Destroy(r);
}

void Scheduler::Destroy(Running& r) {
  r.handle.destroy();
  r.handle = {};
  r.owner = nullptr;
  dirty_ = true;
}

void Scheduler::StopOne(Running& r) {
  if (r.running) {
    r.stopped = true;
    dirty_ = true;
  } else {
    Destroy(r);
  }
}

void Scheduler::Stop(Behaviour& owner, const std::string& name) {
  for (Running& r : routines_)
    if (r.owner == &owner && r.handle && !r.stopped && r.name == name) StopOne(r);
}

void Scheduler::StopAll(Behaviour& owner) {
  if (!owner.scheduled_) return;
  for (Running& r : routines_)
    if (r.owner == &owner && r.handle) StopOne(r);
}

bool Scheduler::IsRunning(const Behaviour& owner, const std::string& name) const {
  for (const Running& r : routines_)
    if (r.owner == &owner && r.handle && !r.stopped && r.name == name) return true;
  return false;
}

// ---- delayed calls ----

void Scheduler::Invoke(Behaviour& owner, const std::string& name, float delay, float repeat,
                       std::function<void()> fn) {
  owner.scheduled_ = true;
  invokes_.push_back(
      {&owner, name, std::max(delay, 0.0f), repeat, std::move(fn), false, owner.time().frameCount});
}

bool Scheduler::IsInvoking(const Behaviour& owner, const std::string& name) const {
  for (const Delayed& d : invokes_)
    if (d.owner == &owner && !d.cancelled && d.name == name) return true;
  return false;
}

bool Scheduler::IsInvokingAny(const Behaviour& owner) const {
  for (const Delayed& d : invokes_)
    if (d.owner == &owner && !d.cancelled) return true;
  return false;
}

void Scheduler::CancelInvoke(Behaviour& owner, const std::string& name) {
  for (Delayed& d : invokes_)
    if (d.owner == &owner && !d.cancelled && d.name == name) Cancel(d);
}

void Scheduler::CancelAllInvokes(Behaviour& owner) {
  if (!owner.scheduled_) return;
  for (Delayed& d : invokes_)
    if (d.owner == &owner && !d.cancelled) Cancel(d);
}

void Scheduler::Cancel(Delayed& d) {
  d.cancelled = true;
  d.owner = nullptr;
  d.fn = nullptr;
  dirty_ = true;
}

void Scheduler::Forget(Behaviour& owner) {
  if (!owner.scheduled_) return;  // most behaviours never start one: no walk over the lists
  StopAll(owner);
  for (Running& r : routines_)
    if (r.owner == &owner) r.owner = nullptr;  // stopped while running: finishes without its owner
  CancelAllInvokes(owner);
}

// ---- the frame ----

void Scheduler::Tick(const Time& time) {
  const bool outer = !ticking_;
  ticking_ = true;
  const int frame = time.frameCount;

  for (std::size_t i = 0; i < routines_.size(); ++i) {
    Running& r = routines_[i];
    if (!r.handle || r.stopped || r.running || r.frame == frame) continue;
    RoutineWait& wait = r.handle.promise().wait;
    bool ready = false;
    switch (wait.kind) {
      case RoutineWait::Kind::NextFrame:
        ready = true;
        break;
      case RoutineWait::Kind::Scaled:
        wait.remaining -= time.deltaTime;
        ready = wait.remaining <= kEpsilon;
        break;
      case RoutineWait::Kind::Real:
        wait.remaining -= time.unscaledDeltaTime;
        ready = wait.remaining <= kEpsilon;
        break;
      case RoutineWait::Kind::Until:
        try {
          ready = !wait.predicate || wait.predicate();
        } catch (...) {
          Debug::LogError("Routine '" + r.name +
                          "' ended: its wait condition threw: " + CurrentExceptionText());
          Destroy(r);
          continue;
        }
        break;
    }
    if (ready) Resume(i, frame);
  }

  // Calls made during this pass wait for the next frame; a call that re-arms itself with no
  // delay therefore runs once a frame, not forever.
  const std::size_t count = invokes_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Delayed& d = invokes_[i];
    if (d.cancelled) continue;
    if (frame > d.frame) d.remaining -= time.deltaTime;
    if (d.remaining > kEpsilon) continue;
    // Run a moved-out copy: the call may add entries (moving the vector) or cancel itself.
    std::function<void()> fn = std::move(d.fn);
    const bool once = d.repeat < 0;
    if (once) {
      Cancel(d);
    } else {
      d.remaining += d.repeat;
    }
    try {
      fn();
    } catch (...) {
      Debug::LogError("Delayed call '" + invokes_[i].name + "' threw: " + CurrentExceptionText());
    }
    if (!once && !invokes_[i].cancelled) invokes_[i].fn = std::move(fn);
  }

  if (outer) {
    ticking_ = false;
    Sweep();
  }
}

void Scheduler::Sweep() {
  if (!dirty_ || ticking_) return;
  for (const Running& r : routines_)
    if (r.running) return;  // called from inside a routine's first run; sweep next frame
  routines_.erase(
      std::remove_if(routines_.begin(), routines_.end(), [](const Running& r) { return !r.handle; }),
      routines_.end());
  invokes_.erase(
      std::remove_if(invokes_.begin(), invokes_.end(), [](const Delayed& d) { return d.cancelled; }),
      invokes_.end());
  dirty_ = false;
}

std::size_t Scheduler::routineCount() const {
  std::size_t n = 0;
  for (const Running& r : routines_)
    if (r.handle && !r.stopped) ++n;
  return n;
}

std::size_t Scheduler::invokeCount() const {
  std::size_t n = 0;
  for (const Delayed& d : invokes_)
    if (!d.cancelled) ++n;
  return n;
}

}  // namespace stage
