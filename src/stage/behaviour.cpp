// Behaviour: the doors to the engine that game logic uses (enable flag, routines, delayed
// calls). The callbacks themselves are dispatched by Scene.
#include "stage/behaviour.h"

#include "stage/debug.h"
#include "stage/engine.h"
#include "stage/scene.h"
#include "stage/scheduler.h"

namespace stage {

Behaviour::~Behaviour() = default;

void Behaviour::SetEnabled(bool e) {
  // The scene hears of real changes only; setting the flag to the value it already has ends here.
  if (enabled_ == e) return;
  enabled_ = e;
  // A prototype only stores the flag: it is never woken, and a copy made by the copy constructor
  // takes the flag over.
  if (object_ && !object_->isPrototype()) object_->scene().OnBehaviourToggled(*this);
}

bool Behaviour::isActiveAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy(); }

// Follows object_ without a check, so the behaviour must be attached; the methods below test
// object_ before they call this.
Engine& Behaviour::engine() const { return object_->scene().engine(); }

// ---- routines ----

void Behaviour::StartRoutine(const std::string& name, Routine r) {
  // An empty routine is dropped without a warning, unlike one refused for its object's state.
  if (!r.valid()) return;
  if (!object_ || object_->isPrototype() || destroyed_ || !object_->activeInHierarchy()) {
    Debug::LogWarning("Routine '" + name + "' not started: the object '" + (object_ ? object_->name() : "") +
                      "' is inactive");
    return;  // `r` goes out of scope and its frame with it
  }
  engine().scheduler().Start(*this, name, std::move(r));
}

void Behaviour::StopRoutine(const std::string& name) {
  // The object test must come first, since engine() goes through object_. A detached or prototype
  // behaviour has nothing scheduled, so there is nothing to stop.
  if (object_ && !object_->isPrototype()) engine().scheduler().Stop(*this, name);
}

void Behaviour::StopAllRoutines() {
  if (object_ && !object_->isPrototype()) engine().scheduler().StopAll(*this);
}

bool Behaviour::IsRoutineRunning(const std::string& name) const {
  return object_ && !object_->isPrototype() && engine().scheduler().IsRunning(*this, name);
}

// ---- delayed calls ----

void Behaviour::Invoke(const std::string& name, float delaySeconds, std::function<void()> fn) {
  // Unlike StartRoutine, this does not ask whether the object is active, as delayed calls go on
  // while it is inactive.
  if (!object_ || object_->isPrototype() || destroyed_ || !fn) return;
  // The negative interval marks a call that does not repeat; InvokeRepeating can't pass one by
  // accident, as it refuses anything not above 0.
  engine().scheduler().Invoke(*this, name, delaySeconds, -1.0f, std::move(fn));
}

void Behaviour::InvokeRepeating(const std::string& name, float delaySeconds, float repeatSeconds,
                                std::function<void()> fn) {
  if (!object_ || object_->isPrototype() || destroyed_ || !fn) return;
  // Written as a negation so that NaN is refused too: `repeatSeconds <= 0` would be false for NaN
  // and let it through.
  if (!(repeatSeconds > 0)) {
    Debug::LogError("InvokeRepeating '" + name + "': the repeat interval must be above 0 seconds");
    return;
  }
  engine().scheduler().Invoke(*this, name, delaySeconds, repeatSeconds, std::move(fn));
}

bool Behaviour::IsInvoking(const std::string& name) const {
  return object_ && !object_->isPrototype() && engine().scheduler().IsInvoking(*this, name);
}

bool Behaviour::IsInvoking() const {
  return object_ && !object_->isPrototype() && engine().scheduler().IsInvokingAny(*this);
}

void Behaviour::CancelInvoke(const std::string& name) {
  if (object_ && !object_->isPrototype()) engine().scheduler().CancelInvoke(*this, name);
}

void Behaviour::CancelInvoke() {
  if (object_ && !object_->isPrototype()) engine().scheduler().CancelAllInvokes(*this);
}

}  // namespace stage
