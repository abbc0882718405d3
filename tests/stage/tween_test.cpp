// Tweens driven through a headless engine with a fixed frame step.
#include "stage/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stage/behaviour.h"
#include "stage/engine.h"
#include "stage/object.h"
#include "stage/render.h"
#include "stage/scene.h"
#include "stage/ui.h"
#include "vec_near.h"

namespace {

using stage::Ease;
using stage::LoopType;
using stage::Vec3;

// Each test starts tweens through the free functions in stage, moves time on by stepping the
// fixture's engine, and reads the result back from the transform or from a captured variable. With
// the default step of 0.25 s a one-second tween takes four steps, so expected values can be worked
// out by hand at the quarter points. A tween moves only when the engine steps, except that
// Kill(true) and Complete apply the end value at once. Callbacks count into locals of the test, so
// those locals must outlive the tweens that refer to them.
class TweenTest : public ::testing::Test {
 protected:
  // Members initialise in declaration order: obj needs a living engine and tr needs obj, so these
  // three lines can't be reordered.
  stage::Engine engine;
  stage::Object* obj = engine.scene().CreateObject("Box");
  stage::Transform& tr = obj->transform();

  // The default step of 0.25 has an exact binary form, so repeated steps add up without rounding
  // and land right on delays and loop boundaries.
  void Run(int frames, float dt = 0.25f) {
    for (int i = 0; i < frames; ++i) engine.Step(dt);
  }
  float x() const { return obj->transform().localPosition().x; }
};

using kicks::test::ExpectNear;

// ---- eases ----------------------------------------------------------------------------------

TEST(TweenEase, EndPointsAndMidpoints) {
  struct Case {
    Ease ease;
    float half;  // value at t = 0.5
  };
  // Overshooting eases leave the range 0 to 1 here. OutElastic gives 1 + 2^-5 * 0.5 = 1.015625,
  // and InBack gives 2.70158 * 0.125 - 1.70158 * 0.25 = -0.0876975, which OutBack mirrors as 1 +
  // 0.0876975.
  const Case cases[] = {
      {Ease::Linear, 0.5f},
      {Ease::InQuad, 0.25f},
      {Ease::OutQuad, 0.75f},
      {Ease::InOutQuad, 0.5f},
      {Ease::InQuart, 0.0625f},
      {Ease::OutQuart, 0.9375f},
      {Ease::InOutQuart, 0.5f},
      {Ease::InSine, 1 - std::sqrt(0.5f)},
      {Ease::OutSine, std::sqrt(0.5f)},
      {Ease::InOutSine, 0.5f},
      {Ease::OutElastic, 1.015625f},
      {Ease::OutBounce, 0.765625f},
      {Ease::InBack, -0.0876975f},
      {Ease::OutBack, 1.0876975f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ease));
    // The ends are compared exactly because a tween has to land on its end value. The usual
    // elastic formula gives about 1.0005 at t = 1, so the curve alone isn't enough there.
    EXPECT_EQ(stage::Evaluate(c.ease, 0), 0.0f);
    EXPECT_EQ(stage::Evaluate(c.ease, 1), 1.0f);
    EXPECT_NEAR(stage::Evaluate(c.ease, 0.5f), c.half, 1e-5f);
  }
  // Quarter points where the halves meet or the curve turns.
  EXPECT_NEAR(stage::Evaluate(Ease::InOutQuad, 0.25f), 0.125f, 1e-6f);
  // The second half is 1 - 8 * (1 - t)^4, so t = 0.75 gives 1 - 8 / 256 = 0.96875.
  EXPECT_NEAR(stage::Evaluate(Ease::InOutQuart, 0.75f), 1 - 8 * std::pow(0.25f, 4.0f), 1e-6f);
  // 0.9 lies in the third of the four bounce arcs, between 2 / 2.75 and 2.5 / 2.75: 7.5625 * (0.9
  // - 2.25 / 2.75)^2 + 0.9375 = 0.988125.
  EXPECT_NEAR(stage::Evaluate(Ease::OutBounce, 0.9f), 0.988125f, 1e-5f);
}

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
  // No SetEase here: OutQuad has covered 1 - 0.5^2 = 0.75 of the way at half time, so x is 3,
  // where a linear tween would be at 2.
  stage::LocalMoveAxis(tr, 0, 4, 1);
  Run(2);  // t = 0.5
  EXPECT_FLOAT_EQ(x(), 4 * 0.75f);
}

// ---- loops, delay, time ---------------------------------------------------------------------

TEST_F(TweenTest, LoopsAtQuarterPoints) {
  struct Case {
    LoopType type;
    std::vector<float> xs;  // after each 0.25 s of two one-second plays from 0 to 4
  };
  // A boundary between plays belongs to the next play, so Restart already shows 0 at 1 s and never
  // 4. The last play has no successor and stays on its end value, and the ninth step checks that
  // it holds there.
  const Case cases[] = {
      {LoopType::Restart, {1, 2, 3, 0, 1, 2, 3, 4, 4}},
      {LoopType::Yoyo, {1, 2, 3, 4, 3, 2, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    // The start value is read from the transform, so without this reset the Yoyo case would begin
    // at the 4 left behind by Restart.
    tr.SetLocalPosition(Vec3(0));
    int completions = 0;
    stage::Tween tw =
        stage::LocalMoveAxis(tr, 0, 4, 1).SetEase(Ease::Linear).SetLoops(2, c.type).OnComplete([&] {
          ++completions;
        });
    for (std::size_t i = 0; i < c.xs.size(); ++i) {
      Run(1);
      EXPECT_FLOAT_EQ(x(), c.xs[i]) << "step " << i;
      // Index 7 is the eighth step, at 2 s. Completion fires once for the whole tween, not once
      // per play.
      EXPECT_EQ(completions, i >= 7 ? 1 : 0) << "step " << i;
    }
    EXPECT_FALSE(tw.active());
  }
}

TEST_F(TweenTest, EndlessYoyoKeepsGoing) {
  int completions = 0;
  stage::Tween tw =
      stage::LocalMoveAxis(tr, 0, 4, 1).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo).OnComplete([&] {
        ++completions;
      });
  Run(41);  // 10.25 s: eleventh play, forward
  // Ten full plays are over and the next is a quarter through: 4 * 0.25 = 1.
  EXPECT_FLOAT_EQ(x(), 1);
  Run(4);  // 11.25 s: backward
  // The twelfth play runs from 4 back to 0, so a quarter of the way through it x is 4 * (1 - 0.25)
  // = 3.
  EXPECT_FLOAT_EQ(x(), 3);
  EXPECT_TRUE(tw.active());
  EXPECT_EQ(completions, 0);
  // Elapsed time runs on across plays; it does not wrap to the 0.25 s spent in the current one.
  EXPECT_NEAR(tw.elapsed(), 11.25f, 1e-4f);
}

TEST_F(TweenTest, DelayWaitsAndStartValuesAreReadAtTheStart) {
  stage::LocalMoveAxis(tr, 0, 5, 1).SetEase(Ease::Linear).SetDelay(0.5f);
  Run(1);
  tr.SetLocalPosition(Vec3(1, 0, 0));  // moved while the tween waits
  Run(1);
  // This step uses up the rest of the delay exactly, so the tween has not moved x yet.
  EXPECT_FLOAT_EQ(x(), 1);
  Run(1);  // 0.25 s in
  // The start is 1, as set during the wait, so x is 1 + (5 - 1) * 0.25 = 2. A start read at
  // creation would give 1.25.
  EXPECT_FLOAT_EQ(x(), 2);
  Run(3);
  EXPECT_FLOAT_EQ(x(), 5);
}

TEST_F(TweenTest, RealTimeIgnoresTheTimeScale) {
  stage::Object* other = engine.scene().CreateObject("Other");
  stage::LocalMoveAxis(tr, 0, 4, 1).SetEase(Ease::Linear).SetUpdate(true);
  stage::LocalMoveAxis(other->transform(), 0, 4, 1).SetEase(Ease::Linear);
  // Zero scale stops scaled time, so the tween on other stays at its start, while the one with
  // SetUpdate(true) still advances by the full step.
  engine.time().timeScale = 0;
  Run(2);
  EXPECT_FLOAT_EQ(x(), 2);
  EXPECT_FLOAT_EQ(other->transform().localPosition().x, 0);
}

// ---- killing ----------------------------------------------------------------------------------

TEST_F(TweenTest, KillWithAndWithoutCompletion) {
  stage::Object* other = engine.scene().CreateObject("Other");
  int doneA = 0, doneB = 0;
  stage::Tween a = stage::LocalMoveAxis(tr, 0, 4, 1).SetEase(Ease::Linear).OnComplete([&] { ++doneA; });
  stage::Tween b =
      stage::LocalMoveAxis(other->transform(), 0, 4, 1).SetEase(Ease::Linear).OnComplete([&] { ++doneB; });
  Run(1);
  // Both stand at x = 1 after one step. Kill(true) jumps to the end value inside the call, before
  // another step; Kill(false) leaves the value where it is.
  a.Kill(true);
  b.Kill(false);
  EXPECT_FLOAT_EQ(x(), 4);
  EXPECT_FLOAT_EQ(other->transform().localPosition().x, 1);
  // Enough steps for b to reach its end, and for a to complete a second time, if either were still
  // running.
  Run(4);
  EXPECT_EQ(doneA, 1);
  EXPECT_EQ(doneB, 0);
  EXPECT_FLOAT_EQ(other->transform().localPosition().x, 1);
  EXPECT_FALSE(a.active());
  EXPECT_EQ(engine.tweens().activeCount(), 0);
}

TEST_F(TweenTest, CompletingAYoyoEndsOnItsLastPlay) {
  // Three one-way plays end at the far end, two at the start; not yet started ones too.
  stage::LocalMoveAxis(tr, 0, 4, 1).SetLoops(3, LoopType::Yoyo).Complete();
  EXPECT_FLOAT_EQ(x(), 4);
  // The start value has to be read by Complete itself, as the delay has not run out. This tween
  // goes from 4 to 8 and back, so it ends on 4, which differs from both 0 and 8.
  stage::LocalMoveAxis(tr, 0, 8, 1).SetLoops(2, LoopType::Yoyo).SetDelay(5).Complete();
  EXPECT_FLOAT_EQ(x(), 4);
}

TEST_F(TweenTest, KillByIdAndByTarget) {
  stage::Object* other = engine.scene().CreateObject("Other");
  stage::LocalMoveAxis(tr, 0, 4, 1).SetId(7);
  stage::LocalMoveAxis(tr, 1, 4, 1).SetId(8);
  stage::LocalMoveAxis(other->transform(), 0, 4, 1).SetId(7);
  stage::ScaleTo(other->transform(), 2, 1);
  EXPECT_EQ(engine.tweens().Kill(-1), 0);  // -1 is "no id"
  EXPECT_EQ(engine.tweens().Kill(7), 2);
  EXPECT_TRUE(engine.tweens().IsTweening(obj));
  EXPECT_EQ(stage::Kill(other, true), 1);
  EXPECT_FLOAT_EQ(other->transform().localScale().x, 2);
  EXPECT_EQ(engine.tweens().Kill(obj), 1);
  EXPECT_FALSE(engine.tweens().IsTweening(obj));
  EXPECT_EQ(engine.tweens().activeCount(), 0);
}

TEST_F(TweenTest, KillByTargetReachesTheTargetsEngine) {
  stage::LocalMoveAxis(tr, 0, 4, 1);
  stage::Engine newer;  // the current engine now, with tweens of its own
  stage::Object* other = newer.scene().CreateObject("Other");
  stage::LocalMoveAxis(other->transform(), 0, 4, 1);
  EXPECT_EQ(stage::Kill(obj), 1);
  EXPECT_FALSE(engine.tweens().IsTweening(obj));
  EXPECT_TRUE(newer.tweens().IsTweening(other));
  EXPECT_EQ(stage::Kill(nullptr), 0);
}

TEST_F(TweenTest, KilledInsideItsOwnCallbacks) {
  int updates = 0, completions = 0;
  // The handle is declared before the tween is built so that the callbacks can capture it by
  // reference; they run only later, once it has been assigned.
  stage::Tween self;
  self = stage::LocalMoveAxis(tr, 0, 4, 1)
             .OnUpdate([&] {
               ++updates;
               self.Kill(true);  // re-enters OnUpdate once, through the completion
               self.Kill(true);
             })
             .OnComplete([&] {
               ++completions;
               self.Kill(true);
             });
  Run(3);
  // The first step calls the update once and the completing kill calls it a second time. The kills
  // made inside that nested call, in OnComplete and on the following line must all do nothing, or
  // the counts would grow or the calls recurse without end.
  EXPECT_EQ(updates, 2);
  EXPECT_EQ(completions, 1);
  EXPECT_FLOAT_EQ(x(), 4);
}

TEST_F(TweenTest, StaleHandleLeavesTheSlotsNextTweenAlone) {
  stage::Tween old = stage::LocalMoveAxis(tr, 0, 4, 1);
  old.Kill();
  Run(1);  // the slot goes back to the pool
  stage::Tween fresh = stage::LocalMoveAxis(tr, 0, 8, 1).SetEase(Ease::Linear);
  // If the old handle still reached the slot, this would end the fresh tween and put x at 8.
  old.Kill(true);
  // Setters on a stale handle must be ignored as well: a delay of 3 s would hold x at 0 below, and
  // InBack would pull it negative at half time, instead of the linear 8 * 0.5 = 4.
  old.SetEase(Ease::InBack).SetLoops(-1).SetDelay(3);
  EXPECT_FALSE(old.active());
  EXPECT_EQ(old.elapsed(), 0);
  EXPECT_TRUE(fresh.active());
  Run(2);
  EXPECT_FLOAT_EQ(x(), 4);
  stage::Tween().Kill(true);  // a default handle is inert too
}

TEST_F(TweenTest, TweenCreatedByACallbackStartsNextFrame) {
  stage::LocalMoveAxis(tr, 0, 4, 0.25f).SetEase(Ease::Linear).OnComplete([&] {
    stage::LocalMoveAxis(tr, 1, 4, 1).SetEase(Ease::Linear);
  });
  Run(1);
  EXPECT_FLOAT_EQ(x(), 4);
  // The completion runs during the tween step, so the new tween is already counted as active but
  // has not advanced. Stepped in the same pass, y would be 1 already.
  EXPECT_FLOAT_EQ(tr.localPosition().y, 0);
  EXPECT_EQ(engine.tweens().activeCount(), 1);
  Run(1);
  EXPECT_FLOAT_EQ(tr.localPosition().y, 1);
}

// A behaviour that destroys a victim in Update (before the tween step of the same frame) and
// then tweens it.
struct Destroyer : stage::Behaviour {
  stage::Object* victim = nullptr;
  // Points at a local of the test, which must outlive this behaviour's tween. It has to be set
  // before victim, or at least before the next step, as the setter writes through it unchecked.
  float* sink = nullptr;
  void Update() override {
    if (!victim) return;
    // The destroy comes first on purpose, so that the tween is made for an object already taken.
    // The pointer is still used on the next statement, so this relies on the object staying in
    // memory until then.
    stage::Destroy(victim);
    stage::To(
        victim, [] { return 0.0f; }, [this](float v) { *sink = v; }, 5.0f, 1.0f);
    // Cleared so that later frames return early and don't touch an object that may be gone.
    victim = nullptr;
  }
};

TEST_F(TweenTest, DestroyedTargetNeverApplies) {
  float value = -1;
  int completions = 0;
  stage::To(
      obj, [] { return 0.0f; }, [&](float v) { value = v; }, 5.0f, 1.0f)
      .OnComplete([&] { ++completions; });
  Run(1);
  // Proves that the tween really ran before the destroy; otherwise the unchanged value below would
  // show nothing.
  ASSERT_GT(value, 0);
  auto* d = engine.scene().CreateObject("Destroyer")->AddBehaviour<Destroyer>();
  d->victim = obj;
  // -1 lies outside the tween's range of 0 to 5, so even a write of the start value would be
  // noticed.
  float late = -1;
  d->sink = &late;
  const float before = value;
  Run(4);
  EXPECT_EQ(value, before);
  EXPECT_EQ(late, -1);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(engine.tweens().activeCount(), 0);
}

TEST_F(TweenTest, ADestroyStopsItsTweensAtOnce) {
  stage::Tween own = stage::LocalMoveAxis(tr, 0, 4, 1);
  stage::Object* other = engine.scene().CreateObject("Other");
  stage::Tween moved = stage::LocalMoveAxis(other->transform(), 0, 4, 1);
  stage::Destroy(obj);
  // No step has run since Destroy, so the tweens must be stopped within that call and not at the
  // end of the frame.
  EXPECT_FALSE(own.active());
  EXPECT_FALSE(engine.tweens().IsTweening(obj));
  // Made for, or moved onto, an object a destroy has taken: it never runs.
  EXPECT_FALSE(stage::LocalMoveAxis(tr, 1, 4, 1).active());
  EXPECT_TRUE(moved.active());
  moved.SetTarget(obj);
  EXPECT_FALSE(moved.active());
  EXPECT_EQ(engine.tweens().activeCount(), 0);
  Run(2);
  EXPECT_EQ(other->transform().localPosition().x, 0);
}

// ---- transform tweens ----------------------------------------------------------------------

TEST_F(TweenTest, AxisTweensCombineAndWorldMovesFollowTheParent) {
  stage::Object* parent = engine.scene().CreateObject("Parent");
  parent->transform().SetPosition(Vec3(10, 0, 0));
  tr.SetParent(&parent->transform(), false);
  stage::MoveTo(tr, Vec3(12, 2, 2), 1).SetEase(Ease::Linear);
  Run(4);
  ExpectNear(tr.position(), Vec3(12, 2, 2));
  ExpectNear(tr.localPosition(), Vec3(2, 2, 2));

  stage::LocalMoveAxis(tr, 0, 0, 1).SetEase(Ease::Linear);
  stage::LocalMoveAxis(tr, 2, 6, 1).SetEase(Ease::Linear);
  Run(2);
  ExpectNear(tr.localPosition(), Vec3(1, 2, 4));
  ExpectNear(tr.position(), Vec3(11, 2, 4));  // the world placement follows each step
}

TEST_F(TweenTest, ARetargetedAxisTweenMovesItsTransformAndGoesWithItsNewTarget) {
  stage::Object* owner = engine.scene().CreateObject("Owner");
  stage::ScaleAxis(tr, 2, 3, 1).SetEase(Ease::Linear).SetTarget(owner);
  Run(2);
  ExpectNear(tr.localScale(), Vec3(1, 1, 2));
  EXPECT_FALSE(engine.tweens().IsTweening(obj));
  EXPECT_EQ(stage::Kill(owner, /*complete*/ true), 1);
  ExpectNear(tr.localScale(), Vec3(1, 1, 3));
}

// A pool far past its first blocks (the later step records come from runs of pages): every
// tween moves its own object, a freed slot's next tween writes only its own, and all land.
TEST_F(TweenTest, ABigPoolMovesEachObjectOnItsOwn) {
  constexpr int kMany = 40000;
  std::vector<stage::Object*> coins;
  for (int i = 0; i < kMany; ++i) {
    coins.push_back(engine.scene().CreateObject("Coin"));
    stage::LocalMoveAxis(coins.back()->transform(), i % 3, float(i), 1).SetEase(Ease::Linear);
  }
  Run(2);
  for (int i = 0; i < kMany; i += 3) stage::Kill(coins[std::size_t(i)]);  // their slots go back
  for (int i = 0; i < kMany; i += 3)
    stage::LocalMoveAxis(coins[std::size_t(i)]->transform(), 1, -float(i), 1).SetEase(Ease::Linear);
  Run(4);
  for (int i = 0; i < kMany; ++i) {
    const Vec3 p = coins[std::size_t(i)]->transform().localPosition();
    Vec3 want(0, 0, 0);
    if (i % 3 == 0) {
      want[0] = float(i) / 2;  // half way when killed, then moved along y
      want[1] = -float(i);
    } else {
      want[i % 3] = float(i);
    }
    ASSERT_EQ(p, want) << "coin " << i;
  }
  EXPECT_EQ(engine.tweens().activeCount(), 0);
}

// One-axis tweens step apart from the others, yet every tween still steps, completes and is
// killed in the order it was made, whatever its kind.
TEST_F(TweenTest, TweensOfEitherKindTakeTurnsByAge) {
  // The later of two tweens of one property writes last, and starts from what the earlier
  // one wrote in the same step.
  stage::LocalMoveAxis(tr, 0, 4, 1).SetEase(Ease::Linear);         // x 1, then 2
  stage::LocalMoveTo(tr, Vec3(8, 0, 0), 1).SetEase(Ease::Linear);  // from 1 to 8: 2.75, then 4.5
  Run(2);
  EXPECT_FLOAT_EQ(x(), 4.5f);
  engine.tweens().KillAll();
  tr.SetLocalPosition(Vec3(0));
  stage::LocalMoveTo(tr, Vec3(8, 0, 0), 1).SetEase(Ease::Linear);  // x 2, then 4
  stage::LocalMoveAxis(tr, 0, 4, 1).SetEase(Ease::Linear);         // from 2 to 4: 2.5, then 3
  Run(2);
  EXPECT_FLOAT_EQ(x(), 3);
  engine.tweens().KillAll();

  // Completions in creation order, ending in one step or killed together.
  for (const bool byKill : {false, true}) {
    SCOPED_TRACE(byKill);
    std::vector<int> order;
    float value = 0;
    stage::LocalMoveAxis(tr, 0, 4, 1).OnComplete([&] { order.push_back(0); });
    stage::To(
        obj, [&] { return value; }, [&](float v) { value = v; }, 1.0f, 1.0f)
        .OnComplete([&] { order.push_back(1); });
    stage::ScaleAxis(tr, 1, 2, 1).OnComplete([&] { order.push_back(2); });
    stage::LocalMoveAxis(tr, 2, 4, 1).OnComplete([&] { order.push_back(3); });
    stage::ScaleTo(tr, 3, 1).OnComplete([&] { order.push_back(4); });
    if (byKill)
      engine.tweens().KillAll(true);
    else
      Run(4);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(engine.tweens().activeCount(), 0);
  }
}

// A running axis tween takes a new ease, loops, time or update call at once; its elapsed time
// reads the same from its callbacks as from outside.
TEST_F(TweenTest, ARunningAxisTweenTakesChangesAtOnce) {
  stage::Tween tw = stage::LocalMoveAxis(tr, 0, 4, 1).SetEase(Ease::Linear);
  Run(1);
  EXPECT_FLOAT_EQ(x(), 1);
  tw.SetEase(Ease::InQuad);
  Run(1);
  EXPECT_FLOAT_EQ(x(), 1);  // 4 · 0.5²
  tw.SetEase(Ease::Linear).SetLoops(3, LoopType::Yoyo);
  Run(3);  // 1.25 s: backward
  EXPECT_FLOAT_EQ(x(), 3);
  std::vector<float> seen;
  tw.OnUpdate([&] { seen.push_back(tw.elapsed()); });
  Run(1);
  tw.OnUpdate(nullptr);
  Run(1);
  EXPECT_EQ(seen, std::vector<float>{1.5f});
  EXPECT_FLOAT_EQ(tw.elapsed(), 1.75f);
  EXPECT_FLOAT_EQ(x(), 1);
  engine.time().timeScale = 0;
  tw.SetUpdate(true);
  Run(1);
  EXPECT_FLOAT_EQ(x(), 0);
  Run(4);  // the third play, forward, ends at the far end
  EXPECT_FLOAT_EQ(x(), 4);
  EXPECT_FALSE(tw.active());
}

// Killing most tweens closes the gaps of the dense list: the rest keep their handles, their
// seconds and their order.
TEST_F(TweenTest, SurvivorsOfAKillKeepTheirHandlesAndTheirSeconds) {
  std::vector<stage::Object*> coins;
  std::vector<stage::Tween> kept;
  for (int i = 0; i < 30; ++i) {
    coins.push_back(engine.scene().CreateObject("Coin"));
    stage::Tween tw = stage::LocalMoveAxis(coins.back()->transform(), 0, 4, 1).SetEase(Ease::Linear);
    if (i % 5 == 0) kept.push_back(tw);
  }
  Run(1);
  for (int i = 0; i < 30; ++i)
    if (i % 5 != 0) stage::Kill(coins[std::size_t(i)]);
  Run(1);
  for (stage::Tween& tw : kept) {
    ASSERT_TRUE(tw.active());
    EXPECT_FLOAT_EQ(tw.elapsed(), 0.5f);
  }
  kept[1].SetEase(Ease::InQuad);
  stage::LocalMoveTo(coins[10]->transform(), Vec3(0), 1);  // younger: it writes last
  Run(1);
  EXPECT_FLOAT_EQ(coins[0]->transform().localPosition().x, 3);
  EXPECT_FLOAT_EQ(coins[5]->transform().localPosition().x, 4 * 0.75f * 0.75f);
  EXPECT_LT(coins[10]->transform().localPosition().x, 2);
  EXPECT_FLOAT_EQ(coins[1]->transform().localPosition().x, 1);
}

TEST_F(TweenTest, RotateFastTakesTheShortWay) {
  stage::RotateTo(tr, Vec3(0, 270, 0), 1).SetEase(Ease::Linear);
  Run(2);
  // From 0 to 270 the short way is -90 degrees, so half time is at -45. The long way would be at
  // 135.
  ExpectNear(tr.forward(), stage::Euler(Vec3(0, -45, 0)) * stage::kForward);
  Run(2);
  ExpectNear(tr.forward(), stage::Euler(Vec3(0, 270, 0)) * stage::kForward);
}

TEST_F(TweenTest, AxisAddSpinsAFullTurn) {
  const stage::Quat start = stage::Euler(Vec3(30, 0, 0));
  tr.SetLocalRotation(start);
  // A turn of 360 degrees ends on the rotation it began with, so blending between start and end
  // rotations would not move at all. This mode adds an angle about an axis instead.
  stage::LocalRotateTo(tr, Vec3(0, 360, 0), 1, stage::RotateMode::LocalAxisAdd).SetEase(Ease::Linear);
  std::vector<Vec3> forwards;
  for (int i = 0; i < 4; ++i) {
    Run(1);
    forwards.push_back(tr.forward());
  }
  for (int i = 0; i < 3; ++i)  // a quarter turn each step about the object's own up
    ExpectNear(forwards[i], start * (stage::Euler(Vec3(0, 90.0f * (i + 1), 0)) * stage::kForward));
  ExpectNear(forwards[3], start * stage::kForward);

  tr.SetRotation(start);
  stage::RotateTo(tr, Vec3(0, 180, 0), 1, stage::RotateMode::WorldAxisAdd).SetEase(Ease::Linear);
  Run(2);
  // The turn stands left of start here because it is about the world axis; in the loop above it
  // stands to the right, which makes it act about the object's own axis. The tilt of 30 degrees in
  // start keeps the two apart.
  ExpectNear(tr.forward(), stage::Euler(Vec3(0, 90, 0)) * (start * stage::kForward));
}

TEST_F(TweenTest, ScaleTweens) {
  stage::ScaleTo(tr, 3, 1).SetEase(Ease::Linear);
  Run(2);
  ExpectNear(tr.localScale(), Vec3(2));
  // Let the uniform tween finish first: it writes y too, and would compete with the single-axis
  // tween that follows.
  Run(2);
  stage::ScaleAxis(tr, 1, 1, 1).SetEase(Ease::Linear);
  Run(4);
  ExpectNear(tr.localScale(), Vec3(3, 1, 3));
}

// ---- punch, shake, jump ------------------------------------------------------------------

TEST_F(TweenTest, PunchFollowsItsWaveAndEndsWhereItStarted) {
  // Six half-waves over 1.2 s: a crest at 0.1 s, a trough at 0.3 s scaled by the elasticity.
  const Vec3 start(1, 2, 3);
  tr.SetLocalScale(start);
  stage::PunchScale(tr, Vec3(0.5f), 1.2f, 6, 0.5f).SetEase(Ease::Linear);
  Run(1, 0.1f);
  // Each half-wave lasts 0.2 s, so 0.1 s is the first crest, and the fade leaves 1 - 0.1 / 1.2 =
  // 11/12 of the punch.
  ExpectNear(tr.localScale(), start + Vec3(0.5f * (11.0f / 12)));
  Run(2, 0.1f);
  // At 0.3 s the fade is 1 - 0.3 / 1.2 = 0.75. The swing to the other side is also scaled by the
  // elasticity of 0.5, giving an offset of -0.1875.
  ExpectNear(tr.localScale(), start + Vec3(0.5f * 0.75f * -0.5f));
  Run(10, 0.1f);
  // Exact equality, as a punch that ended slightly off would drift further with each repeat.
  EXPECT_EQ(tr.localScale(), start);

  tr.SetLocalPosition(start);
  tr.SetLocalRotation(stage::Euler(Vec3(10, 20, 30)));
  const stage::Quat rot = tr.localRotation();
  stage::PunchPosition(tr, Vec3(0, 1, 0), 0.5f, 10, 1).SetEase(Ease::Linear);
  stage::PunchRotation(tr, Vec3(0, 0, 45), 0.5f, 10, 1).SetEase(Ease::Linear);
  Run(1, 0.1f);
  EXPECT_NE(tr.localPosition(), start);
  Run(5, 0.1f);
  EXPECT_EQ(tr.localPosition(), start);
  // The absolute value is needed because a quaternion and its negative are the same rotation.
  EXPECT_NEAR(std::abs(glm::dot(tr.localRotation(), rot)), 1, 1e-6f);
}

TEST_F(TweenTest, ShakeStaysWithinStrengthAndEndsOnTheStart) {
  const Vec3 start(3.3f, 1, -2);
  tr.SetPosition(start);
  stage::ShakePosition(tr, 0.5f, 0.7f, 10, 90).SetEase(Ease::Linear);
  float farthest = 0;
  // 29 steps reach about 0.483 s, just short of the end at 0.5 s; the two steps after the loop go
  // past it.
  for (int i = 0; i < 29; ++i) {
    Run(1, 1.0f / 60);
    farthest = std::max(farthest, glm::length(tr.position() - start));
  }
  // A lower bound as well, since a shake that never moved would pass the upper one.
  EXPECT_GT(farthest, 0.1f);
  EXPECT_LE(farthest, 0.7f + 1e-4f);
  Run(2, 1.0f / 60);
  EXPECT_EQ(tr.position(), start);
}

TEST_F(TweenTest, ShakeWayPointsReverseWithinTheRandomness) {
  // Way-points at every fifth of the time; with no randomness each one is the reverse of the
  // last, and the fade shortens them by 1 - t/d.
  stage::ShakePosition(tr, 1, 2, 4, 0, false, true, true).SetEase(Ease::Linear);
  std::vector<Vec3> points;
  for (int i = 0; i < 4; ++i) {
    Run(1, 0.2f);
    points.push_back(tr.localPosition());
  }
  // The expected lengths are 1.6, 1.2, 0.8 and 0.4. The end point is left out of these loops
  // because its offset is zero and can't be normalised.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(glm::length(points[i]), 2 * (1 - (i + 1) / 5.0f), 1e-4f);
  for (int i = 1; i < 4; ++i)
    EXPECT_NEAR(glm::dot(glm::normalize(points[i]), glm::normalize(points[i - 1])), -1, 1e-4f);
  Run(1, 0.2f);
  EXPECT_EQ(tr.localPosition(), Vec3(0));
}

TEST(TweenShake, SameSeedSamePathAndSnapping) {
  // A new engine for each call makes the seed the only thing that can change the path. The test
  // uses no fixture, so no second engine is alive beside it.
  auto path = [](std::uint32_t seed, bool snapping) {
    stage::EngineOptions options = stage::EngineOptions::Headless();
    options.seed = seed;
    stage::Engine engine(options);
    stage::Transform& t = engine.scene().CreateObject("Box")->transform();
    stage::ShakePosition(t, 1, 3, 10, 90, snapping, false).SetEase(Ease::Linear);
    std::vector<Vec3> out;
    for (int i = 0; i < 12; ++i) {
      engine.Step(0.1f);
      out.push_back(t.position());
    }
    return out;
  };
  EXPECT_EQ(path(5, false), path(5, false));
  EXPECT_NE(path(5, false), path(6, false));
  // The strength of 3 matters: offsets below half a unit would all round to zero and the check
  // would say little.
  for (const Vec3& p : path(5, true)) EXPECT_EQ(p, glm::round(p));
}

TEST_F(TweenTest, JumpPeaksAtItsHeightAndLandsOnTheEnd) {
  const Vec3 a(1, 0, 0), b(3, 0, 8);
  tr.SetPosition(a);
  stage::Jump(tr, b, 2, 1, 1).SetEase(Ease::Linear);
  Run(1);
  // The height follows a parabola, 2 * 4 * 0.25 * 0.75 = 1.5 at a quarter of the time, while x and
  // z move in a straight line.
  ExpectNear(tr.position(), Vec3(1.5f, 2 * 0.75f, 2));
  Run(1);
  ExpectNear(tr.position(), Vec3(2, 2, 4));
  Run(2);
  EXPECT_EQ(tr.position(), b);

  stage::Jump(tr, a, 1, 2, 1).SetEase(Ease::Linear);  // two hops: peaks at a quarter, lands at a half
  Run(1);
  // With two hops in one second, 0.25 s is the middle of the first.
  EXPECT_NEAR(tr.position().y, 1, 1e-5f);
  Run(1);
  EXPECT_NEAR(tr.position().y, 0, 1e-5f);
  Run(2);
  EXPECT_EQ(tr.position(), a);
}

// ---- values and interface ----------------------------------------------------------------

TEST_F(TweenTest, GetterSetterAndWidgetTweens) {
  float f = 2;
  stage::Color c(0, 0, 0, 1);
  stage::To(
      obj, [&] { return f; }, [&](float v) { f = v; }, 6.0f, 1)
      .SetEase(Ease::Linear);
  stage::To(
      obj, [&] { return c; }, [&](const stage::Color& v) { c = v; }, stage::Color(1, 0.5f, 0, 0), 1)
      .SetEase(Ease::Linear);
  auto* text = obj->AddBehaviour<stage::Text>();
  text->color = stage::Color(1, 0, 0, 1);
  auto* image = engine.scene().CreateObject("Image")->AddBehaviour<stage::Image>();
  image->fillAmount = 0;
  auto* mesh = engine.scene().CreateObject("Mesh")->AddBehaviour<stage::MeshRenderer>();
  mesh->material.color = stage::Color(0, 0, 0, 1);
  stage::FadeTo(*text, 0, 1).SetEase(Ease::Linear);
  stage::FillTo(*image, 1, 1).SetEase(Ease::Linear);
  stage::ColorTo(*mesh, stage::Color(1, 1, 1, 1), 1).SetEase(Ease::Linear);
  Run(2);
  EXPECT_FLOAT_EQ(f, 4);
  // The getter's colour is the start and all four channels move, alpha included. Halves and
  // quarters are exact in binary, so plain equality works.
  EXPECT_EQ(c, stage::Color(0.5f, 0.25f, 0, 0.5f));
  // A fade changes alpha alone; the red must come through untouched.
  EXPECT_EQ(text->color, stage::Color(1, 0, 0, 0.5f));
  EXPECT_FLOAT_EQ(image->fillAmount, 0.5f);
  EXPECT_EQ(mesh->material.color, stage::Color(0.5f, 0.5f, 0.5f, 1));
  Run(2);
  EXPECT_EQ(text->color.a, 0);
  EXPECT_EQ(image->fillAmount, 1);
}

}  // namespace
