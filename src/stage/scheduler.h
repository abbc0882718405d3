// Runs the routines and delayed calls of every behaviour, once per frame (frame step 5).
// Behaviour::StartRoutine / Invoke are the public doors; this is the engine side.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "stage/routine.h"

namespace stage {

class Behaviour;
struct Time;

class Scheduler {
 public:
  void Start(Behaviour& owner, const std::string& name, Routine r);
  void Stop(Behaviour& owner, const std::string& name);
  void StopAll(Behaviour& owner);
  bool IsRunning(const Behaviour& owner, const std::string& name) const;

  void Invoke(Behaviour& owner, const std::string& name, float delay, float repeat,
              std::function<void()> fn);
  bool IsInvoking(const Behaviour& owner, const std::string& name) const;
  bool IsInvokingAny(const Behaviour& owner) const;
  void CancelInvoke(Behaviour& owner, const std::string& name);
  void CancelAllInvokes(Behaviour& owner);

  /// Everything owned by `owner` goes (its object is being destroyed).
  void Forget(Behaviour& owner);
  /// Resumes routines whose wait is over and runs delayed calls that are due.
  void Tick(const Time& time);
  std::size_t routineCount() const;
  std::size_t invokeCount() const;

 private:
  struct Running {
    Behaviour* owner;
    std::string name;
    Routine::Handle handle;
    bool startedThisFrame;
  };
  struct Delayed {
    Behaviour* owner;
    std::string name;
    float remaining;
    float repeat;  // < 0: once
    std::function<void()> fn;
    bool cancelled;
  };
  std::vector<Running> routines_;
  std::vector<Delayed> invokes_;
  bool ticking_ = false;
};

}  // namespace stage
