// The first level's swiping hand: shown only there, swinging until the first drag of the run,
// and gone when the run ends without one.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/GameManager.h"
#include "core/GamePreferences.h"
#include "runner/SwipeHint.h"
#include "stage/engine.h"
#include "stage/input.h"
#include "stage/object.h"
#include "stage/scene.h"
#include "stage/ui.h"

namespace kicks::test {
namespace {

constexpr float kDt = 1.0f / 60;

class SwipeHintTest : public ::testing::Test {
 protected:
  void Build(int storedLevel) {
    GamePreferences::SetLevel(storedLevel);
    stage::Scene& scene = engine->scene();
    gameManager = scene.CreateObject("GameManager")->AddBehaviour<GameManager>();
    stage::Object* canvas = scene.CreateObject("Canvas");
    canvas->AddBehaviour<stage::Canvas>();
    canvas->AddBehaviour<stage::UiRect>();
    hintObject = scene.CreateObject("SwipeHint", canvas);
    hintObject->AddBehaviour<stage::UiRect>();
    hand = scene.CreateObject("Hand", hintObject)->AddBehaviour<stage::UiRect>();
    hand->anchoredPosition = {0, 30};
    hint = hintObject->AddBehaviour<SwipeHint>();
    hint->hand = hand;
    hint->swing = 200;
    hint->swingSeconds = 0.5f;
    hint->dragShare = 0.02f;  // 10.8 pixels of the 540-pixel test screen
    Step();
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine->Step(kDt);
  }
  stage::Input& input() { return engine->input(); }

  std::unique_ptr<stage::Engine> engine = std::make_unique<stage::Engine>(stage::EngineOptions::Headless());
  GameManager* gameManager = nullptr;
  stage::Object* hintObject = nullptr;
  stage::UiRect* hand = nullptr;
  SwipeHint* hint = nullptr;
};

TEST_F(SwipeHintTest, OnlyTheFirstLevelShowsIt) {
  Build(1);
  EXPECT_FALSE(hintObject->activeSelf());
}

TEST_F(SwipeHintTest, TheHandSwingsUntilTheFirstDragOfTheRun) {
  Build(0);
  ASSERT_TRUE(hintObject->activeSelf());
  // It swings from one side to the other about where it stands.
  float lo = hand->anchoredPosition.x, hi = lo;
  for (int i = 0; i < 60; ++i) {
    Step();
    lo = std::min(lo, hand->anchoredPosition.x);
    hi = std::max(hi, hand->anchoredPosition.x);
  }
  EXPECT_NEAR(lo, -200, 2);
  EXPECT_NEAR(hi, 200, 2);
  EXPECT_NEAR(hand->anchoredPosition.y, 30, 1e-3f);

  // A drag on the start screen, then the tap that starts the run, whose finger slides a little.
  input().PointerDown({100, 400});
  Step();
  input().PointerMove({300, 400});
  Step();
  input().PointerUp({300, 400});
  Step();
  EXPECT_TRUE(hintObject->activeSelf()) << "no run yet";
  input().PointerDown({270, 500});
  Step();
  gameManager->isGameOn = true;
  input().PointerMove({278, 500});
  Step();
  EXPECT_TRUE(hintObject->activeSelf()) << "8 pixels are no drag";
  input().PointerMove({282, 500});
  Step();
  EXPECT_FALSE(hintObject->activeSelf()) << "12 pixels are";
}

TEST_F(SwipeHintTest, ARunThatEndsWithoutADragTakesItAway) {
  Build(0);
  gameManager->isGameOn = true;
  Step(30);
  EXPECT_TRUE(hintObject->activeSelf());
  gameManager->isGameOn = false;
  Step();
  EXPECT_FALSE(hintObject->activeSelf());
}

}  // namespace
}  // namespace kicks::test
