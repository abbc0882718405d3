// Small runner effects: score texts that remove themselves, falling flakes, footprints, skid
// marks, turntables, button punches and labels that face the camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/GameManager.h"
#include "runner/FootStep.h"
#include "runner/OffWhiteParticlesController.h"
#include "runner/Rotate.h"
#include "runner/ScoreController.h"
#include "runner/SkidMarksMaker.h"
#include "runner/UILookatCamera.h"
#include "runner/WiggleButtons.h"
#include "stage/content.h"
#include "stage/engine.h"
#include "stage/render.h"
#include "stage/scene.h"
#include "stage/tween.h"
#include "stage/ui.h"
#include "vec_near.h"

namespace {

// Exact in binary, so sums of frames land on whole durations.
constexpr float kDt = 1.0f / 32;

using kicks::test::ExpectNear;
using kicks::test::ExpectSameRotation;

class FeedbackTest : public ::testing::Test {
 protected:
  FeedbackTest() {
    gameManager = engine.scene().CreateObject("GameManager")->AddBehaviour<kicks::GameManager>();
  }

  stage::Template LoadTemplate(const std::string& file, const std::string& json) {
    stage::ContentError error;
    stage::Template t = engine.content().LoadTemplateFromText(file, json, &error);
    EXPECT_TRUE(t) << error.ToString();
    return t;
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.Step(kDt);
  }

  std::vector<stage::Object*> RootsNamed(const std::string& name) {
    std::vector<stage::Object*> out;
    for (stage::Object* r : engine.scene().roots())
      if (r->name() == name) out.push_back(r);
    return out;
  }

  stage::Engine engine;
  kicks::GameManager* gameManager;
};

// ---- score text -------------------------------------------------------------------------------

// Score texts appear from trigger callbacks, that is inside a physics step of a frame; this
// makes one there, with the lifetime given.
class ScoreSpawner : public stage::Behaviour {
 public:
  float lifetime = 0.5f;
  int frame = -1;  // the frame it was made in
  void FixedUpdate() override {
    if (frame >= 0) return;
    frame = time().frameCount;
    auto* s = engine().scene().CreateObject("Score")->AddBehaviour<kicks::ScoreController>();
    s->destroyAfter = lifetime;
  }
};

// 0.5 s of game time is 16 frames of 1/32 s.
TEST_F(FeedbackTest, ScoreTextGoesHalfASecondAfterItIsCreated) {
  auto* spawner = engine.scene().CreateObject("Spawner")->AddBehaviour<ScoreSpawner>();
  for (int f = 0; f < 4 && spawner->frame < 0; ++f) Step();  // physics runs from its second frame
  ASSERT_GE(spawner->frame, 0);
  EXPECT_EQ(kicks::ScoreController().destroyAfter, 0.5f);
  Step(15);
  EXPECT_NE(engine.scene().Find("Score"), nullptr);
  Step();
  EXPECT_EQ(engine.scene().Find("Score"), nullptr);
}

TEST_F(FeedbackTest, ScoreTextLifetimeIsGameTime) {
  auto* spawner = engine.scene().CreateObject("Spawner")->AddBehaviour<ScoreSpawner>();
  spawner->lifetime = 0.25f;
  for (int f = 0; f < 4 && spawner->frame < 0; ++f) Step();  // physics runs from its second frame
  ASSERT_GE(spawner->frame, 0);
  engine.time().timeScale = 0;
  Step(64);
  EXPECT_NE(engine.scene().Find("Score"), nullptr);
  engine.time().timeScale = 1;
  Step(7);
  EXPECT_NE(engine.scene().Find("Score"), nullptr);
  Step();
  EXPECT_EQ(engine.scene().Find("Score"), nullptr);
}

// ---- falling flakes ---------------------------------------------------------------------------

TEST_F(FeedbackTest, FlakesFallFromSpawnPointsAndGoWhenTheyLand) {
  stage::Template flake = LoadTemplate("fx/flake.json", R"({ "name": "Flake",
      "transform": { "scale": [0, 0, 0] },
      "components": [ { "type": "Rotate", "Rotate_Y": true, "speed": 1 } ] })");
  auto* fx = engine.scene().CreateObject("OffWhite")->AddBehaviour<kicks::OffWhiteParticlesController>();
  stage::Object* a = engine.scene().CreateObject("A", &fx->object());
  stage::Object* b = engine.scene().CreateObject("B", &fx->object());
  a->transform().SetPosition({-2, 10, 0});
  b->transform().SetPosition({2, 10, 0});
  b->transform().SetEulerAngles({0, 90, 0});
  fx->objTrans = {a, b};
  fx->offWhiteObj = flake;
  fx->waitTime = 0.5f;
  fx->moveTime = 1;
  Step();
  EXPECT_TRUE(fx->startPart);
  EXPECT_EQ(a->children().size() + b->children().size(), 0u);  // the first pause comes first

  Step(8);  // at least the shortest pause, 0.25 s
  int seen = 0;
  for (int f = 0; f < 32 * 4; ++f) {
    for (stage::Object* point : {a, b}) {
      for (stage::Object* c : point->children()) {
        ++seen;
        // Full size, turning at a whole speed in 90..149, falling straight down its point.
        ExpectNear(c->transform().localScale(), {1, 1, 1});
        auto* r = c->GetBehaviour<kicks::Rotate>();
        ASSERT_NE(r, nullptr);
        EXPECT_GE(r->speed, 90);
        EXPECT_LT(r->speed, 150);
        EXPECT_EQ(r->speed, static_cast<int>(r->speed));
        EXPECT_NEAR(c->transform().localPosition().x, 0, 1e-4f);
        EXPECT_GE(c->transform().localPosition().y, -70 - 1e-3f);
      }
    }
    Step();
  }
  EXPECT_GT(seen, 0);
  // Pauses of 0.25..0.5 s and falls of 1 s: never more than five flakes at once.
  EXPECT_LE(a->children().size() + b->children().size(), 5u);
}

// One flake from a single spawn point, followed from birth to landing: linear fall to -70.
TEST_F(FeedbackTest, AFlakeFallsLinearlyForMoveTime) {
  stage::Template flake = LoadTemplate("fx/flake.json", R"({ "name": "Flake",
      "components": [ { "type": "Rotate", "Rotate_Y": true } ] })");
  auto* fx = engine.scene().CreateObject("OffWhite")->AddBehaviour<kicks::OffWhiteParticlesController>();
  stage::Object* point = engine.scene().CreateObject("Point");
  point->transform().SetEulerAngles({0, 30, 0});
  fx->objTrans = {point};
  fx->offWhiteObj = flake;
  fx->waitTime = 10;  // one flake in the window below
  fx->moveTime = 1;
  Step();
  int frames = 0;
  while (point->children().empty() && frames < 32 * 10) {
    Step();
    ++frames;
  }
  ASSERT_EQ(point->children().size(), 1u);
  stage::Object* c = point->children()[0];
  EXPECT_NEAR(std::abs(c->transform().rotation().w), 1, 1e-5f);  // unrotated in the world
  // It starts at the point and already fell for the frame in which it was made.
  ExpectNear(c->transform().localPosition(), {0, -70.0f / 32, 0});
  Step(8);
  const float y1 = c->transform().localPosition().y;
  Step(8);
  const float y2 = c->transform().localPosition().y;
  EXPECT_NEAR(y2 - y1, 8 * (-70.0f / 32), 1e-3f);
  EXPECT_NEAR(y1, -70.0f * 9 / 32, 70.0f / 32 + 1e-3f);
  Step(17);
  EXPECT_TRUE(point->children().empty());
}

// ---- footprints -------------------------------------------------------------------------------

// A character that walks 1 unit along z per frame laying prints at (+-0.3, 0, 0.2) of itself.
class FootStepTest : public FeedbackTest {
 protected:
  FootStepTest() {
    left = LoadTemplate("fx/left.json", R"({ "name": "LeftPrint" })");
    right = LoadTemplate("fx/right.json", R"({ "name": "RightPrint" })");
    character = engine.scene().CreateObject("Character");
    feet = character->AddBehaviour<kicks::FootStep>();
    stage::Object* l = engine.scene().CreateObject("L", character);
    stage::Object* r = engine.scene().CreateObject("R", character);
    l->transform().SetLocalPosition({-0.3f, 0, 0.2f});
    r->transform().SetLocalPosition({0.3f, 0, 0.2f});
    feet->footsteps = {left, right};
    feet->pos = {l, r};
  }

  void Walk() {
    character->transform().SetPosition(character->transform().position() + stage::Vec3{0, 0, 1});
    Step();
  }

  stage::Template left, right;
  stage::Object* character;
  kicks::FootStep* feet;
};

TEST_F(FootStepTest, PrintsAlternateStayWhereLaidAndVanishTwoSecondsLater) {
  EXPECT_EQ(kicks::FootStep::instance, feet);
  gameManager->isGameOn = true;
  Step();
  feet->StartSkid();

  // print z (where it was laid) -> frame it appeared, frame it was last seen
  struct Seen {
    std::string name;
    float z;
    int first, last;
  };
  std::vector<Seen> prints;
  for (int f = 0; f < 160; ++f) {
    Walk();
    for (const char* name : {"LeftPrint", "RightPrint"}) {
      for (stage::Object* p : RootsNamed(name)) {
        const stage::Vec3 pos = p->transform().position();
        ExpectSameRotation(p->transform().rotation(), stage::Euler({90, 0, 0}));
        EXPECT_NEAR(pos.x, std::string(name) == "LeftPrint" ? -0.3f : 0.3f, 1e-4f);
        auto it = std::find_if(prints.begin(), prints.end(), [&](const Seen& s) { return s.z == pos.z; });
        if (it == prints.end())
          prints.push_back({name, pos.z, f, f});
        else
          it->last = f;
      }
    }
  }
  // 0.1 s is 3.2 frames: a print every third or fourth frame, feet taking turns.
  ASSERT_GE(prints.size(), 30u);
  for (std::size_t i = 0; i + 1 < prints.size(); ++i) {
    EXPECT_NE(prints[i].name, prints[i + 1].name);
    EXPECT_GE(prints[i + 1].first - prints[i].first, 3);
    EXPECT_LE(prints[i + 1].first - prints[i].first, 4);
  }
  // Laid where the character was then (it walks on), gone 2 s (64 frames) later.
  for (const Seen& s : prints) {
    if (s.first + 64 >= 160) break;
    EXPECT_FLOAT_EQ(s.z, float(s.first + 1) + 0.2f);
    EXPECT_EQ(s.last - s.first + 1, 64) << "print laid at frame " << s.first;
  }
}

TEST_F(FootStepTest, PrintsStopInTheFirstCycleAfterTheRunEnds) {
  gameManager->isGameOn = true;
  Step();
  feet->StartSkid();
  Walk();
  ASSERT_TRUE(feet->IsRoutineRunning("Footprints"));
  gameManager->isGameOn = false;
  std::size_t count = RootsNamed("LeftPrint").size() + RootsNamed("RightPrint").size();
  for (int f = 0; f < 5; ++f) Walk();
  EXPECT_FALSE(feet->IsRoutineRunning("Footprints"));
  EXPECT_EQ(RootsNamed("LeftPrint").size() + RootsNamed("RightPrint").size(), count);
  EXPECT_TRUE(character->children().size() == 2u);  // only the two placement nodes
  // Laid prints still go on their own clock.
  Step(64);
  EXPECT_TRUE(RootsNamed("LeftPrint").empty());
  EXPECT_TRUE(RootsNamed("RightPrint").empty());
}

TEST_F(FootStepTest, StopSkidEndsTheSequenceAndNothingStartsBeforeTheRun) {
  Step();
  feet->StartSkid();  // before the run: ends in its first cycle
  Step(10);
  EXPECT_TRUE(RootsNamed("LeftPrint").empty());
  EXPECT_EQ(character->children().size(), 2u);

  gameManager->isGameOn = true;
  feet->StartSkid();
  Step(8);
  feet->StopSkid();
  const std::size_t count = RootsNamed("LeftPrint").size() + RootsNamed("RightPrint").size();
  EXPECT_GT(count, 0u);
  Walk();
  Walk();
  Walk();
  Walk();
  EXPECT_EQ(RootsNamed("LeftPrint").size() + RootsNamed("RightPrint").size(), count);
}

// ---- skid marks -------------------------------------------------------------------------------

class SkidMarksTest : public FeedbackTest {
 protected:
  SkidMarksTest() {
    mark = engine.scene().CreateObject("Mark");
    sprite = mark->AddBehaviour<stage::SpriteRenderer>();
    sprite->color = {1, 1, 1, 1};
    mark->SetActive(false);
    mark->transform().SetPosition({0, -5, 0});
    maker = engine.scene().CreateObject("Maker")->AddBehaviour<kicks::SkidMarksMaker>();
    maker->footStepsSprite = mark;
    maker->emissionTime = 0.25f;
    maker->playerColor = {1, 0, 0, 0.5f};
  }
  stage::Object* mark;
  stage::SpriteRenderer* sprite;
  kicks::SkidMarksMaker* maker;
};

TEST_F(SkidMarksTest, AMakerPlacedBeforeTheRunDoesNothing) {
  maker->transform().SetPosition({3, 0, 3});
  Step();
  gameManager->isGameOn = true;
  Step(32);
  EXPECT_FALSE(mark->activeSelf());
  ExpectNear(mark->transform().position(), {0, -5, 0});
  EXPECT_EQ(sprite->color.g, 1);
  EXPECT_FALSE(maker->IsRoutineRunning("SkidMarks"));
}

TEST_F(SkidMarksTest, DuringTheRunTheOneMarkIsMovedEveryEmission) {
  gameManager->isGameOn = true;
  maker->transform().SetPosition({1, 0, 2});
  maker->transform().SetEulerAngles({0, 40, 0});
  Step();
  EXPECT_TRUE(mark->activeSelf());
  ExpectNear(mark->transform().position(), {1, 0, 2});
  ExpectSameRotation(mark->transform().rotation(), maker->transform().rotation());
  EXPECT_EQ(sprite->color.r, 1);
  EXPECT_EQ(sprite->color.g, 0);
  EXPECT_EQ(sprite->color.a, 0.5f);

  maker->transform().SetPosition({1, 0, 5});
  Step(7);  // under emissionTime: the mark stays put
  ExpectNear(mark->transform().position(), {1, 0, 2});
  Step();
  ExpectNear(mark->transform().position(), {1, 0, 5});
  EXPECT_EQ(RootsNamed("Mark").size(), 1u);  // moved, never copied

  gameManager->isGameOn = false;
  maker->transform().SetPosition({1, 0, 9});
  Step(16);
  ExpectNear(mark->transform().position(), {1, 0, 5});
  EXPECT_FALSE(maker->IsRoutineRunning("SkidMarks"));
}

// ---- turntable --------------------------------------------------------------------------------

TEST_F(FeedbackTest, LockedRotateShowsNoRotationAtTheEndOfAnyFrame) {
  for (bool world : {false, true}) {
    SCOPED_TRACE(world);
    stage::Object* o = engine.scene().CreateObject("Stand");
    o->transform().SetEulerAngles({10, 20, 30});
    const stage::Quat start = o->transform().rotation();
    auto* r = o->AddBehaviour<kicks::Rotate>();
    r->lockChildRotation = true;
    r->worldSpace = world;
    r->Rotate_X = r->Rotate_Y = r->Rotate_Z = true;
    r->speed = 400;
    for (int f = 0; f < 40; ++f) {
      Step();
      ExpectSameRotation(o->transform().rotation(), start);
    }
    stage::Destroy(o);
    Step();
  }
}

// Own axes versus world axes on a tilted object, speed × frame time degrees per frame.
TEST_F(FeedbackTest, RotateTurnsAboutOwnOrWorldAxes) {
  for (bool world : {false, true}) {
    SCOPED_TRACE(world);
    stage::Object* o = engine.scene().CreateObject("Stand");
    o->transform().SetEulerAngles({90, 0, 0});
    const stage::Quat start = o->transform().rotation();
    auto* r = o->AddBehaviour<kicks::Rotate>();
    r->worldSpace = world;
    r->Rotate_Y = true;
    r->speed = 90;
    Step(32);
    const stage::Quat turn = glm::angleAxis(glm::radians(90.0f), stage::Vec3{0, 1, 0});
    ExpectSameRotation(o->transform().rotation(), world ? turn * start : start * turn);
    ExpectSameRotation(r->initRot, start);
    stage::Destroy(o);
    Step();
  }
}

// A turntable keeps its frame's turns instead of working them out again: after many frames, with
// the frame time changing now and then, each one has turned bit for bit as Transform::Rotate by
// the same angles would have, about its own or the world axes, under a tilted parent.
TEST_F(FeedbackTest, RotateTurnsBitForBitAsRotateByAngles) {
  struct Case {
    bool x, y, z, world;
  };
  const Case cases[] = {{true, true, false, false},
                        {false, true, false, false},
                        {true, true, true, false},
                        {true, false, true, true},
                        {false, true, false, true}};
  stage::Object* parent = engine.scene().CreateObject("Tilted");
  parent->transform().SetEulerAngles({20, 35, -10});
  struct Pair {
    stage::Transform* spun;  // by the turntable
    stage::Transform* byHand;
  };
  std::vector<Pair> pairs;
  for (const Case& c : cases) {
    Pair p{&engine.scene().CreateObject("Spun", parent)->transform(),
           &engine.scene().CreateObject("ByHand", parent)->transform()};
    for (stage::Transform* t : {p.spun, p.byHand}) t->SetLocalEulerAngles({5, 10, 15});
    auto* r = p.spun->object().AddBehaviour<kicks::Rotate>();
    r->speed = 120;
    r->Rotate_X = c.x;
    r->Rotate_Y = c.y;
    r->Rotate_Z = c.z;
    r->worldSpace = c.world;
    pairs.push_back(p);
  }
  const float dts[] = {1.0f / 60, 1.0f / 60, 1.0f / 45, 1.0f / 60, 1.0f / 30};
  for (int frame = 0; frame < 600; ++frame) {
    const float dt = dts[frame / 20 % 5];
    engine.Step(dt);
    const float step = 120 * engine.time().deltaTime;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      const Case& c = cases[i];
      if (c.x) pairs[i].byHand->Rotate({step, 0, 0}, c.world);
      if (c.y) pairs[i].byHand->Rotate({0, step, 0}, c.world);
      if (c.z) pairs[i].byHand->Rotate({0, 0, step}, c.world);
    }
  }
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    SCOPED_TRACE(i);
    const stage::Quat a = pairs[i].spun->localRotation(), b = pairs[i].byHand->localRotation();
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << a.w << " " << a.x << " " << a.y << " " << a.z << " / "
                                                << b.w << " " << b.x << " " << b.y << " " << b.z;
    EXPECT_LT(std::abs(glm::dot(a, stage::Euler({5, 10, 15}))), 0.999f);  // it has turned
  }
}

// ---- button punch -----------------------------------------------------------------------------

// The punch runs on real time while the game is paused; a click during a punch first completes
// the old one, so the button always ends at its own scale.
TEST_F(FeedbackTest, WigglePlaysWhilePausedAndEndsAtTheOriginalScale) {
  stage::Object* o = engine.scene().CreateObject("Button");
  o->transform().SetLocalScale({2, 2, 2});
  auto* button = o->AddBehaviour<stage::Button>();
  auto* wiggle = o->AddBehaviour<kicks::WiggleButtons>();
  EXPECT_EQ(wiggle->buttonAnimate, button);
  Step();
  engine.time().timeScale = 0;

  button->Click();
  Step(2);
  const stage::Vec3 mid = o->transform().localScale();
  EXPECT_GT(glm::length(mid - stage::Vec3{2, 2, 2}), 0.05f);
  Step(6);
  ExpectNear(o->transform().localScale(), {2, 2, 2});

  for (int i = 0; i < 3; ++i) {
    button->Click();
    Step(3);
  }
  EXPECT_GT(glm::length(o->transform().localScale() - stage::Vec3{2, 2, 2}), 0.01f);
  Step(8);
  ExpectNear(o->transform().localScale(), {2, 2, 2});
  EXPECT_FALSE(engine.tweens().IsTweening(o));
}

// ---- labels -----------------------------------------------------------------------------------

TEST_F(FeedbackTest, LabelFacesTheWayTheMainCameraLooks) {
  stage::Object* camObject = engine.scene().CreateObject("MainCamera");
  camObject->AddBehaviour<stage::Camera>();
  camObject->transform().SetPosition({0, 8, -10});
  camObject->transform().SetEulerAngles({35, 10, 5});
  stage::Object* label = engine.scene().CreateObject("Label");
  label->transform().SetPosition({4, 1, 20});
  label->AddBehaviour<kicks::UILookatCamera>();
  Step();
  ExpectNear(label->transform().forward(), camObject->transform().forward());
  ExpectNear(label->transform().up(), camObject->transform().up());
  ExpectNear(label->transform().position(), {4, 1, 20});
}

}  // namespace
