/*
 * Tests two displays: an arrow that glides to the position for a value, and a sentence telling
 * what share of people own the carried shoe. The arrow cases set a target with UpdateArrow and
 * then run frames, because the move is spread over time. The sentence cases describe the shoe with
 * Carry, call SetWatchPercentage and read the text at once, with no frame in between.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "economy/WatchOwnPercent.h"
#include "economy/WatchValueController.h"
#include "runner/PlayerController.h"
#include "runner/WatchInfo.h"
#include "stage/engine.h"
#include "stage/scene.h"
#include "stage/ui.h"

using kicks::WatchOwnPercent;
using kicks::WatchValueController;

namespace {

constexpr float kDt = 1.0f / 60;

// Rounds to the nearest whole frame, so 0.25 s is 15 frames even if the float quotient falls just
// below 15.
void StepFor(stage::Engine& engine, float seconds) {
  for (int i = 0; i < static_cast<int>(std::lround(seconds / kDt)); ++i) engine.Step(kDt);
}

// Bands 100, 500, 2000, 10000; arrow at -300 (start), -150, 0, 150, 300; cap 10000.
TEST(ValueArrow, LandsInItsBand) {
  struct Case {
    float value;
    float x;
  };
  // For 1250 the share is taken of the band's upper bound: 150 * 1250 / 2000 = 93.75. Measuring
  // from 500 up to 2000 would give 75.
  for (const Case& c :
       {Case{50, -225}, Case{500, 0}, Case{20000, 300}, Case{1250, 93.75f}, Case{5000, 300}}) {
    // A new engine for each value starts the arrow at -300 again.
    stage::Engine engine;
    stage::Object* canvas = engine.scene().CreateObject("Canvas");
    canvas->AddBehaviour<stage::Canvas>();
    auto* gauge = canvas->AddBehaviour<WatchValueController>();
    gauge->arrow = engine.scene().CreateObject("Arrow", canvas);
    auto* rect = gauge->arrow->AddBehaviour<stage::UiRect>();
    rect->anchoredPosition = {-300, 40};
    engine.Step(kDt);

    WatchValueController::instance->UpdateArrow(c.value);
    StepFor(engine, 0.25f);
    EXPECT_NE(rect->anchoredPosition.x, c.x) << "still on its way at " << c.value;
    // 15 frames are too few to arrive; 33 in all must be enough.
    StepFor(engine, 0.3f);
    EXPECT_NEAR(rect->anchoredPosition.x, c.x, 1e-3) << c.value;
    EXPECT_FLOAT_EQ(rect->anchoredPosition.y, 40);
  }
}

TEST(ValueArrow, IgnoresAValueThatIsNotANumber) {
  stage::Engine engine;
  auto* gauge = engine.scene().CreateObject("Gauge")->AddBehaviour<WatchValueController>();
  gauge->arrow = engine.scene().CreateObject("Arrow");
  gauge->arrow->transform().SetLocalPosition({-300, 0, 0});
  // NaN compares false with every bound, so no band can claim it. Arrow and cap must stay as they
  // were, and the next real value must still work.
  gauge->UpdateArrow(std::nanf(""));
  StepFor(engine, 1);
  EXPECT_FLOAT_EQ(gauge->arrow->transform().localPosition().x, -300);
  EXPECT_EQ(gauge->maxValue, 10000);
  gauge->UpdateArrow(500);  // a plain object moves by its transform
  StepFor(engine, 1);
  EXPECT_NEAR(gauge->arrow->transform().localPosition().x, 0, 1e-3);
}

class OwnershipSentence : public ::testing::Test {
 protected:
  OwnershipSentence() {
    auto* player = engine.scene().CreateObject("Player")->AddBehaviour<kicks::PlayerController>();
    player->watcheComponentsList.resize(3);
    player->newShoe = engine.scene().CreateObject("Shoe");
    info = player->newShoe->AddBehaviour<kicks::WatchInfo>();
    // The local variable hides the member of the same name, hence the this->.
    this->player = player;
    own = engine.scene().CreateObject("Own")->AddBehaviour<WatchOwnPercent>();
    own->infoText = engine.scene().CreateObject("Info")->AddBehaviour<stage::Text>();
    own->infoText->text = "before";
    own->watchedPercentage = {{0, 40}, {1, 12.5f}, {1, 99}};
    own->goldDecrease = 7.5f;
    own->pinkDecrease = 10;
    own->diamondDecrease = 10;
  }
  // Two numbers are at work: id selects the percentage row, while currentWatchID is the index of
  // the entry whose bling and shape lower that percentage. Index 1 fits the list of three.
  void Carry(int id, bool bling, int shape) {
    info->id = id;
    player->currentWatchID = 1;
    player->watcheComponentsList[1].isBling = bling;
    player->watcheComponentsList[1].shapeValue = shape;
  }
  stage::Engine engine;
  kicks::PlayerController* player = nullptr;
  kicks::WatchInfo* info = nullptr;
  WatchOwnPercent* own = nullptr;
};

TEST_F(OwnershipSentence, LowersTheShareForSpecialShoesDownToZero) {
  Carry(1, true, 2);  // 12.5 - 10 - 10 is below zero
  own->SetWatchPercentage();
  EXPECT_EQ(own->infoText->text, "0% OF PEOPLE\n\rHAVE THESE SHOES");
  // Shape 1 takes off goldDecrease: 40 - 7.5 = 32.5.
  Carry(0, false, 1);
  own->SetWatchPercentage();
  EXPECT_EQ(own->infoText->text, "32.5% OF PEOPLE\n\rHAVE THESE SHOES");
  Carry(1, false, 0);  // the first row of the id counts
  own->SetWatchPercentage();
  EXPECT_EQ(own->infoText->text, "12.5% OF PEOPLE\n\rHAVE THESE SHOES");
}

TEST_F(OwnershipSentence, MissingShoeLeavesTheText) {
  // No percentage row has id 7, so the text set by the fixture must survive.
  Carry(7, false, 0);
  own->SetWatchPercentage();
  EXPECT_EQ(own->infoText->text, "before");
}

}  // namespace
