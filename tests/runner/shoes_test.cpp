// The shoe shown in the runner's box: the choice by price, swaps and their spin, variants.
#include <gtest/gtest.h>

#include "core/GamePreferences.h"
#include "runner/runner_rig.h"
#include "stage/tween.h"

namespace kicks::test {
namespace {

class ShoesTest : public ::testing::Test {
 protected:
  // The single step runs the set-up, and the sounds recorded until then are thrown away, so a test
  // sees only the sounds it causes itself. Options must be passed here, because the templates and
  // the runner's JSON are made from them.
  void Build(RigOptions o = {}) {
    rig = std::make_unique<RunnerRig>(std::move(o));
    rig->Build();
    rig->Step();
    rig->TakeSounds();
  }
  PlayerController& player() { return *rig->player; }
  // A swap's spin is a tween on `rotationSkin`, so a running tween there means the box is turning.
  bool Spinning() { return rig->engine->tweens().IsTweening(player().rotationSkin); }

  std::unique_ptr<RunnerRig> rig;
};

TEST_F(ShoesTest, DearestAffordableModelFollowsThePriceUpAndDown) {
  Build();  // catalogue 0, 50, 120, 300
  struct Step {
    int price;
    int shown;
    bool reload;
    bool spin;
  };
  const Step steps[] = {
      {130, 2, true, false},   // the first choice loads without a spin
      {200, 2, false, false},  // same band: nothing reloads
      {40, 0, true, true},     // a falling price swaps down to the free model
      {1, 0, false, false},   {5000, 3, true, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.price);
    // 60 frames of 0.02 s are 1.2 s. Without the wait, a spin left from the previous price would
    // be taken for one started by this price.
    rig->Step(60);  // let earlier snaps and spins finish
    stage::Object* before = player().newShoe;
    player().moneyInGame = s.price;
    player().CheckToUpdateWatch(nullptr);
    EXPECT_EQ(rig->ShownShoeId(), s.shown);
    EXPECT_EQ(player().newShoe != before, s.reload);
    EXPECT_EQ(rig->TakeSounds(),
              s.reload ? std::vector<std::string>{"ShoeChange"} : std::vector<std::string>{});
    // Read straight after the call with no step between, while a spin just started is still
    // running.
    EXPECT_EQ(Spinning(), s.spin);
  }
  // The shoe sits in its model's variant-0 anchor once snapped.
  rig->Step(10);
  // Entry 3 is the model left by the last price, 5000.
  EXPECT_EQ(player().newShoe->parent(), player().watcheComponentsList[3].shapeObjectList[0]);
  EXPECT_NEAR(glm::length(player().newShoe->transform().localPosition()), 0.0f, 1e-5f);
}

// Reaching a dearer model names it for a moment; the first shoe, a swap down and a price that
// stays within the model's band say nothing.
TEST_F(ShoesTest, ADearerModelPopsUpItsName) {
  Build();  // catalogue 0, 50, 120, 300
  stage::TextMesh* name = player().modelNameText;
  ASSERT_NE(name, nullptr);
  auto price = [&](int p) {
    player().moneyInGame = p;
    player().CheckToUpdateWatch(nullptr);
  };
  price(60);  // the first choice
  EXPECT_FALSE(name->object().activeSelf());
  price(130);
  ASSERT_TRUE(name->object().activeSelf());
  EXPECT_EQ(name->text, "Model2");
  rig->StepSeconds(1.0f);
  price(310);  // a second swap within the time names the new model and starts the time again
  EXPECT_EQ(name->text, "Model3");
  rig->StepSeconds(1.0f);
  EXPECT_TRUE(name->object().activeSelf());
  EXPECT_NEAR(name->transform().localScale().x, 1.0f, 1e-4f) << "grown to full size";
  rig->StepSeconds(0.6f);
  EXPECT_FALSE(name->object().activeSelf()) << "hidden 1.5 s after the last swap";
  price(400);  // the same model
  price(20);   // down to the free one
  EXPECT_FALSE(name->object().activeSelf());
}

TEST_F(ShoesTest, TiesGoToTheEarlierEntry) {
  RigOptions o;
  // At a price of 60 both entries worth 50 are affordable and equally dear. Entry 1 must stay
  // chosen, so a later entry replaces the best one only when it is strictly dearer.
  o.catalogueValues = {10, 50, 50, 400};
  Build(o);
  player().moneyInGame = 60;
  player().CheckToUpdateWatch(nullptr);
  EXPECT_EQ(rig->ShownShoeId(), 1);
}

TEST_F(ShoesTest, FirstChoiceLoadsEvenOverTheSameModel) {
  Build();
  stage::ContentError error;
  stage::Object* placed =
      rig->engine->scene().Instantiate(rig->engine->content().LoadTemplate("shoes/shoe_0_0", &error));
  // The placed shoe is already model 0, the one a price of 10 chooses. A check that skipped
  // loading when the ids match would keep it, so the first choice must load regardless.
  player().newShoe = placed;
  player().moneyInGame = 10;
  player().CheckToUpdateWatch(nullptr);
  EXPECT_NE(player().newShoe, placed);
  EXPECT_EQ(rig->ShownShoeId(), 0);
  EXPECT_EQ(rig->TakeSounds(), std::vector<std::string>{"ShoeChange"});
  EXPECT_TRUE(placed->destroyed()) << "the scene's own shoe stays in the box";
}

TEST_F(ShoesTest, LooksAreReappliedWithinABand) {
  Build();
  player().moneyInGame = 130;
  player().CheckToUpdateWatch(nullptr);
  player().isDurty = true;
  player().isGreenSmell = true;
  // 130 and 200 both lie between 120 and 300, so the shoe is not reloaded, yet the flags set in
  // between must still reach it.
  player().moneyInGame = 200;
  player().CheckToUpdateWatch(nullptr);
  // Each template has two Mud parts, one of them nested under Model, so a count of 2 also shows
  // that the search goes below the direct children.
  EXPECT_EQ(rig->ShownLooks("Mud"), 2);
  EXPECT_EQ(rig->ShownLooks("Trush"), 1);
  EXPECT_EQ(rig->ShownLooks("OffWhite"), 0);
}

TEST_F(ShoesTest, PoolVariantsAndAMissingVariant) {
  RigOptions o;
  // Adds a template for variant 2 of model 1 only. Variant 3 has an anchor in the box but no
  // template, which is the missing case used below.
  o.extraVariants = {{1, 2}};
  Build(o);
  player().moneyInGame = 60;
  player().SetPlayer(nullptr);  // no upgrade table: the price stays, model 1 is carried
  ASSERT_EQ(player().currentWatchID, 1);
  rig->TakeSounds();

  player().CheckBonusWatch(1, 2);
  EXPECT_EQ(rig->ShownShoeId(), 1);
  EXPECT_EQ(rig->ShownShoeVariant(), 2);
  EXPECT_EQ(player().newShoe->parent(), player().watcheComponentsList[1].shapeObjectList[2]);
  EXPECT_EQ(player().moneyInGame, 60) << "a pool changes the shoe, not the price";
  EXPECT_EQ(rig->TakeSounds(), std::vector<std::string>{"ShoeChange"});

  player().CheckBonusWatch(1, 3);  // no variant 3 of model 1
  // A missing variant still takes the old shoe away and plays the sound, leaving `newShoe` null.
  // Code that runs after a pool has to cope with that.
  EXPECT_EQ(player().newShoe, nullptr);
  EXPECT_EQ(rig->TakeSounds(), std::vector<std::string>{"ShoeChange"});

  // The next choice brings a plain shoe back.
  player().CheckToUpdateWatch(nullptr);
  EXPECT_EQ(rig->ShownShoeId(), 1);
  EXPECT_EQ(rig->ShownShoeVariant(), 0);
  // The catalogue entry's variant is back at 0, so a pool's variant does not carry over into later
  // choices by price.
  EXPECT_EQ(player().watcheComponentsList[1].shapeValue, 0);
}

TEST_F(ShoesTest, OffWhiteMarkMovesWithTheCustomisedShoeOnly) {
  Build();
  rig->gameManager->isGameOn = true;
  player().moneyInGame = 60;
  player().CheckToUpdateWatch(nullptr);
  rig->TakeSounds();
  // The station is created on top of the runner, so the one step that follows enters its trigger.
  rig->MakeTrackObject("OffWhite", "OffWhite");
  rig->Step();
  EXPECT_TRUE(player().IsOffWhite());
  EXPECT_EQ(rig->ShownLooks("OffWhite"), 1);
  // The mark is stored by model and variant, here model 1, variant 0.
  EXPECT_EQ(GamePreferences::GetOffWhiteShoes(1, 0), 1);
  EXPECT_EQ(rig->TakeSounds(), std::vector<std::string>{"Tag"});

  player().moneyInGame = 200;  // model 2
  player().CheckToUpdateWatch(nullptr);
  EXPECT_EQ(GamePreferences::GetOffWhiteShoes(1, 0), 0) << "a swap clears the mark of the shoe it takes away";
  EXPECT_EQ(GamePreferences::GetOffWhiteShoes(2, 0), 0) << "only the station writes a mark";
  EXPECT_EQ(rig->ShownLooks("OffWhite"), 1) << "the new shoe shows the customisation";
}

TEST_F(ShoesTest, ShoeSizeLabel) {
  Build();
  rig->engine->prefs().SetFloat("CurrentSize", 42.5f);
  player().UpdateShoeSize();
  EXPECT_EQ(player().text_ShoeSize->text, "42.5");
  EXPECT_TRUE(player().text_ShoeSize->object().activeSelf());
  // A stored size of 0 hides the label's object instead of showing a zero.
  rig->engine->prefs().SetFloat("CurrentSize", 0);
  player().UpdateShoeSize();
  EXPECT_FALSE(player().text_ShoeSize->object().activeSelf());
}

}  // namespace
}  // namespace kicks::test
