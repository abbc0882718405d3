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
  Scheduler() = default;
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  void Start(Behaviour& owner, const std::string& name, Routine r);
  void Stop(Behaviour& owner, const std::string& name);
  void StopAll(Behaviour& owner);
  bool IsRunning(const Behaviour& owner, const std::string& name) const;

  void Invoke(Behaviour& owner, const std::string& name, float delay, float repeat, std::function<void()> fn);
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
    Routine::Handle handle;  // null once finished or stopped (the entry is swept later)
    int frame;               // frame it last ran in: never resumed again in that frame
    bool running;            // on the call stack right now: its frame cannot be destroyed yet
    bool stopped;            // stopped while running; destroyed as soon as it suspends
  };
  struct Delayed {
    Behaviour* owner;
    std::string name;
    float remaining;
    float repeat;  // < 0: once
    std::function<void()> fn;
    bool cancelled;
    int frame;  // frame it was made in: that frame's time had passed already
  };
  void Resume(std::size_t index, int frame);
  void Destroy(Running& r);  // r must not be executing
  void StopOne(Running& r);  // destroys r, or marks it when it is executing
  void Cancel(Delayed& d);
  void Sweep();
  std::vector<Running> routines_;
  std::vector<Delayed> invokes_;
  bool ticking_ = false;
  bool dirty_ = false;  // entries finished, stopped or cancelled wait to be swept
};

}  // namespace stage
