// The scheduler: routines and delayed calls, when they resume, what stops them, how time
// scale affects them.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "stage/behaviour.h"
#include "stage/engine.h"
#include "stage/routine.h"
#include "stage/scene.h"
#include "stage/scheduler.h"
#include "stage/tween.h"

namespace {

using stage::Engine;
using stage::Object;
using stage::Routine;

// Steps an engine by hand, mostly in 0.1 s frames, and checks when coroutine routines and named
// delayed calls run, stop or fail. A test starts work on a behaviour, steps the engine through the
// fixture, then compares what was recorded with the frames it expects. Host's routines append to
// one shared trace, so tests with several phases clear it in between; delayed calls bump local
// counters instead. The frame count carries on from phase to phase, which is why later
// expectations name frames such as 13 and 18.
class Host : public stage::Behaviour {
 public:
  std::vector<std::string> trace;
  Routine Steps(float wait) {
    trace.push_back("begin");
    co_await stage::Seconds(wait);
    trace.push_back("after " + std::to_string(time().frameCount));
  }
  Routine RealSteps(float wait) {
    co_await stage::RealSeconds(wait);
    trace.push_back("real " + std::to_string(time().frameCount));
  }
  Routine Frames(int n) {
    for (int i = 0; i < n; ++i) {
      trace.push_back("frame " + std::to_string(time().frameCount));
      // The wait comes after the entry, so the start itself records one, and a last resume is
      // needed after the final entry for the loop to end.
      co_await stage::NextFrame();
    }
  }
  Routine Throws() {
    co_await stage::NextFrame();
    throw std::runtime_error("routine broke");
  }
  Routine StopsItself() {
    // Called from inside the running body, which cannot be torn down here: the next line still
    // runs, and the routine ends at the wait after it.
    StopRoutine("self");
    trace.push_back("still running until the next wait");
    co_await stage::NextFrame();
    trace.push_back("never");
  }
};

class Routines : public ::testing::Test {
 protected:
  Routines() {
    // At 100 s, one fixed step is far longer than the two seconds or less that a test simulates.
    engine.time().fixedDeltaTime = 100;
    obj = engine.scene().CreateObject("Host");
    host = obj->AddBehaviour<Host>();
  }
  void Steps(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) engine.Step(dt);
  }
  bool LogHas(const std::string& part) const {
    for (auto& l : const_cast<Engine&>(engine).log().lines())
      if (l.text.find(part) != std::string::npos) return true;
    return false;
  }
  Engine engine;
  Object* obj;
  Host* host;
};

TEST_F(Routines, RunAtOnceToTheFirstWaitAndResumeInLaterFramesOnly) {
  host->StartRoutine("zero", host->Steps(0));
  EXPECT_EQ(host->trace, (std::vector<std::string>{"begin"}));
  engine.Step(0.1f);  // frame 1: Seconds(0) resumes here, the frame after it was started
  EXPECT_EQ(host->trace.back(), "after 1");

  host->trace.clear();
  host->StartRoutine("frames", host->Frames(3));
  EXPECT_EQ(host->trace, (std::vector<std::string>{"frame 1"})) << "frame 1 already ran its step 5";
  // Frames 2 and 3 add an entry each; the third step resumes the loop once more, finds i at 3 and
  // lets the routine finish.
  Steps(3);
  EXPECT_EQ(host->trace, (std::vector<std::string>{"frame 1", "frame 2", "frame 3"}));
  EXPECT_FALSE(host->IsRoutineRunning("frames"));
  EXPECT_EQ(engine.scheduler().routineCount(), 0u);
}

TEST_F(Routines, ScaledWaitsStandStillAtTimeScaleZeroWhileRealWaitsRun) {
  host->StartRoutine("scaled", host->Steps(0.25f));
  host->StartRoutine("real", host->RealSteps(0.25f));
  engine.time().timeScale = 0;
  Steps(10);
  // Real time reaches 0.3 s in frame 3, the first total past 0.25 s, while ten frames at scale
  // zero add nothing to the scaled wait.
  EXPECT_EQ(host->trace, (std::vector<std::string>{"begin", "real 3"}));
  EXPECT_TRUE(host->IsRoutineRunning("scaled"));
  engine.time().timeScale = 1;
  Steps(2);
  EXPECT_TRUE(host->IsRoutineRunning("scaled")) << "0.2 s of scaled time so far";
  Steps(1);
  EXPECT_EQ(host->trace.back(), "after 13");

  // Half speed: a 0.25 s wait takes 5 frames of 0.1 s (0.05 s each).
  host->trace.clear();
  engine.time().timeScale = 0.5f;
  host->StartRoutine(host->Steps(0.25f));
  Steps(4);
  EXPECT_EQ(host->trace.size(), 1u);
  Steps(1);
  EXPECT_EQ(host->trace.back(), "after 18");
}

TEST_F(Routines, StopByNameAllAndOnDeactivate) {
  host->StartRoutine("a", host->Frames(100));
  // Names need not be unique: the second start leaves the first running, and one stop by name ends
  // both.
  host->StartRoutine("a", host->Frames(100));
  host->StartRoutine("b", host->Frames(100));
  EXPECT_EQ(engine.scheduler().routineCount(), 3u);
  host->StopRoutine("a");
  EXPECT_FALSE(host->IsRoutineRunning("a"));
  EXPECT_TRUE(host->IsRoutineRunning("b"));
  host->StopAllRoutines();
  EXPECT_EQ(engine.scheduler().routineCount(), 0u);

  host->StartRoutine("b", host->Frames(100));
  obj->SetActive(false);
  EXPECT_FALSE(host->IsRoutineRunning("b")) << "deactivating the object stops its routines";
  host->trace.clear();
  // Calling Frames() creates the routine without running its body, so a refused start leaves no
  // entry in the trace.
  host->StartRoutine("c", host->Frames(100));
  EXPECT_TRUE(host->trace.empty()) << "nothing runs on an inactive object";
  EXPECT_FALSE(host->IsRoutineRunning("c"));
  EXPECT_TRUE(LogHas("inactive"));
  obj->SetActive(true);
  Steps(2);
  EXPECT_TRUE(host->trace.empty()) << "stopped routines do not come back";

  // Disabling only the behaviour keeps its routines (the object is still active).
  host->StartRoutine("d", host->Frames(100));
  host->SetEnabled(false);
  Steps(1);
  EXPECT_TRUE(host->IsRoutineRunning("d"));
}

TEST_F(Routines, StoppingItselfWhileRunningIsSafe) {
  // The body reaches its StopRoutine call inside this StartRoutine, so the name must be registered
  // before the body begins, or the stop would find nothing.
  host->StartRoutine("self", host->StopsItself());
  Steps(2);
  EXPECT_EQ(host->trace, (std::vector<std::string>{"still running until the next wait"}));
  EXPECT_FALSE(host->IsRoutineRunning("self"));
}

TEST_F(Routines, AnExceptionEndsOnlyThatRoutine) {
  host->StartRoutine("bad", host->Throws());
  host->StartRoutine("good", host->Frames(3));
  Steps(1);
  EXPECT_FALSE(host->IsRoutineRunning("bad"));
  EXPECT_TRUE(host->IsRoutineRunning("good"));
  EXPECT_TRUE(LogHas("routine broke"));
}

TEST_F(Routines, UntilAndFutures) {
  bool flag = false;
  stage::Future<int> future;
  struct Waiter : stage::Behaviour {
    std::vector<std::string> got;
    // A coroutine keeps its own copy of its parameters, so the flag comes by pointer to let the
    // test's later write be seen. The flag must outlive the wait.
    Routine WaitFlag(bool* f) {
      co_await stage::Until([f] { return *f; });
      got.push_back("flag " + std::to_string(time().frameCount));
    }
    Routine WaitFuture(stage::Future<int> fut) {
      co_await fut;
      got.push_back("future " + std::to_string(fut.value().value_or(-1)));
    }
  };
  auto* w = obj->AddBehaviour<Waiter>();
  w->StartRoutine(w->WaitFlag(&flag));
  w->StartRoutine(w->WaitFuture(future));
  Steps(3);
  EXPECT_TRUE(w->got.empty());
  flag = true;
  future.Complete(42);
  Steps(1);
  EXPECT_EQ(w->got, (std::vector<std::string>{"flag 4", "future 42"}));
}

TEST_F(Routines, DelayedCallsRunOnScaledTimeAndKeepRunningWhileInactive) {
  int once = 0, repeats = 0;
  host->Invoke("once", 0.25f, [&] { ++once; });
  // First due at 0.1 s, then every 0.2 s: the runs fall at 0.1 and 0.3 s of scaled time.
  host->InvokeRepeating("tick", 0.1f, 0.2f, [&] { ++repeats; });
  EXPECT_TRUE(host->IsInvoking("once"));
  EXPECT_TRUE(host->IsInvoking());
  obj->SetActive(false);  // unlike routines, delayed calls go on
  Steps(2);
  EXPECT_EQ(once, 0);
  EXPECT_EQ(repeats, 1);  // t = 0.1
  engine.time().timeScale = 0;
  Steps(5);
  EXPECT_EQ(once, 0);
  EXPECT_EQ(repeats, 1);
  engine.time().timeScale = 1;
  Steps(1);  // t = 0.3
  EXPECT_EQ(once, 1);
  EXPECT_EQ(repeats, 2);
  EXPECT_FALSE(host->IsInvoking("once"));
  EXPECT_TRUE(host->IsInvoking("tick"));
  host->CancelInvoke("tick");
  EXPECT_FALSE(host->IsInvoking());
  Steps(5);
  EXPECT_EQ(repeats, 2);

  // A zero delay from Update runs in the same frame's step 5; one that re-arms itself runs
  // once a frame, not in a loop.
  int chain = 0;
  std::function<void()> again = [&] {
    ++chain;
    // The function refers to itself by reference, so it must outlive the last pending call; the
    // CancelInvoke below drops that one before the test returns.
    host->Invoke("chain", 0, again);
  };
  host->Invoke("chain", 0, again);
  Steps(3);
  EXPECT_EQ(chain, 3);
  host->CancelInvoke();
  EXPECT_FALSE(host->IsInvoking());
}

TEST_F(Routines, DestroyCancelsRoutinesDelayedCallsAndTweens) {
  obj->SetActive(true);
  int calls = 0;
  host->StartRoutine("r", host->Frames(100));
  host->Invoke("later", 0.5f, [&] { ++calls; });
  Object* other = engine.scene().CreateObject("Other");
  stage::LocalMoveAxis(obj->transform(), 0, 5, 1.0f).SetLoops(-1, stage::LoopType::Yoyo);
  // A tween owned by another object but targeting this one goes too.
  stage::To(
      obj, [] { return 0.0f; }, [&](float) { ++calls; }, 1.0f, 2.0f);
  EXPECT_TRUE(engine.tweens().IsTweening(obj));
  stage::Destroy(obj);
  Steps(1);
  EXPECT_EQ(engine.scheduler().routineCount(), 0u);
  EXPECT_EQ(engine.scheduler().invokeCount(), 0u);
  EXPECT_FALSE(engine.tweens().IsTweening(obj));
  const int before = calls;
  // One more second would reach the delayed call due at 0.5 s and still lies inside the 2 s value
  // tween, so a survivor of either kind would raise the count.
  Steps(10);
  EXPECT_EQ(calls, before);
  EXPECT_EQ(engine.scene().roots().size(), 1u);
  EXPECT_EQ(engine.scene().roots()[0], other);
}

}  // namespace
