/*
 * Plays the panel that ends a level: which choices it offers, how a sale turns into coins, and
 * what happens when the box is full or an advertisement does not pay. A FinishRig supplies the
 * engine, player, panels, wheel and scripted services; a test starts it with a level and a balance
 * where they matter, sets the player's state, opens the panel, presses buttons and steps time.
 * State goes in before Open, which picks the offers from it. Payment normally arrives with the
 * money animation, so time has to be stepped before the coins are checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "economy/finish_rig.h"
#include "stage/services_scripted.h"

using kicks::GamePreferences;
using kicks::test::FinishRig;

namespace {

// ---- the offers ----

struct OfferCase {
  // The name becomes part of the test's name, so it must be unique and hold only letters, digits
  // or underscores. The rows below fill the fields by position, so moving one bool here changes
  // the meaning of the rows without a compile error.
  const char* name;
  bool seen, stored, dirty, full, closetForSale, adReady;
  // expected visibility
  bool keep, fix, grayFix, banner, percentage, haveIt, extended, newCloset;
  bool throughWheel;  // selling goes through the spin wheel
  bool sellCentred;
};

class FinishOffers : public ::testing::TestWithParam<OfferCase> {};

TEST_P(FinishOffers, ShowsTheChoicesTheShoesAndBoxesAllow) {
  const OfferCase& c = GetParam();
  FinishRig rig;
  rig.sdk().rewardedReady = c.adReady;
  // Shoes are marked as seen before Start, but the box is filled after it. The player's flags are
  // then set by hand, after Start and before Open, so that Open finds exactly the state of the
  // row.
  if (c.seen) rig.MarkSeen();
  rig.Start(3);
  if (c.stored) rig.StoreInBox();
  rig.player->isDurty = c.dirty;
  rig.player->noMoreSpace = c.full;
  rig.player->moreClosetExist = c.closetForSale;
  rig.Open();

  EXPECT_TRUE(rig.Shown(rig.ui->finishPanelInGame));
  EXPECT_EQ(rig.Shown(rig.ui->keepButton), c.keep);
  EXPECT_EQ(rig.Shown(rig.ui->fixBt), c.fix);
  EXPECT_EQ(rig.Shown(rig.ui->grayFix), c.grayFix);
  EXPECT_EQ(rig.Shown(rig.ui->newWatchBanner), c.banner);
  EXPECT_EQ(rig.Shown(rig.ui->percentageNewWatch), c.percentage);
  EXPECT_EQ(rig.Shown(rig.ui->uHaveItTextObject), c.haveIt);
  EXPECT_EQ(rig.Shown(rig.ui->extendedBoxPanel), c.extended);
  EXPECT_EQ(rig.Shown(rig.ui->byNewBoxAdBt), c.newCloset);
  // Shoes already in the box sell at once; the others go through the wheel, even when they are
  // dirty or have been seen before.
  EXPECT_EQ(rig.ui->shoesNotExist, c.throughWheel);
  auto& sell = rig.Rect(&rig.ui->sellButton->object());
  // Sell stands at -250 to leave room for keep or repair, greyed out or not. For shoes already
  // owned it moves to the middle and grows to 1.2 times its size.
  EXPECT_FLOAT_EQ(sell.anchoredPosition.x, c.sellCentred ? 0.0f : -250.0f);
  EXPECT_FLOAT_EQ(rig.ui->sellButton->transform().localScale().x, c.sellCentred ? 1.2f : 1.0f);
  // A duplicate raises the counter by one and reports the level given to Start, here 3, with a
  // value of 0. The space after the colon belongs to the event's name.
  if (c.stored) {
    EXPECT_EQ(GamePreferences::GetShoeDuplicate(), 1);
    EXPECT_EQ(rig.DesignEvent("ShoeDuplicate: level_3"), 0.0f);
    if (c.full) {
      EXPECT_FLOAT_EQ(rig.Rect(&rig.ui->sellExtended->object()).anchoredPosition.x, 0);
    }
  } else {
    EXPECT_EQ(GamePreferences::GetShoeDuplicate(), 0);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, FinishOffers,
    ::testing::Values(
        //        name                            seen   stored dirty  full   closet adReady
        //        keep   fix    grayFix banner percent haveIt extended newCloset wheel  centred
        OfferCase{"NewClean",                     false, false, false, false, true,  true,
                  true,  false, false,  true,  true,   false, false,   false,    true,  false},
        OfferCase{"NewDirtyAdReady",              false, false, true,  false, true,  true,
                  false, true,  false,  false, false,  false, false,   false,    true,  false},
        OfferCase{"NewDirtyNoAd",                 false, false, true,  false, true,  false,
                  false, false, true,   false, false,  false, false,   false,    true,  false},
        OfferCase{"SeenDirty",                    true,  false, true,  false, true,  true,
                  false, true,  false,  false, false,  false, false,   false,    true,  false},
        OfferCase{"SeenClean",                    true,  false, false, false, true,  true,
                  true,  false, false,  false, false,  false, false,   false,    true,  false},
        OfferCase{"Owned",                        true,  true,  false, false, true,  true,
                  false, false, false,  false, false,  true,  false,   false,    false, true},
        OfferCase{"OwnedBoxFull",                 true,  true,  false, true,  true,  true,
                  false, false, false,  false, false,  false, true,    false,    false, true},
        OfferCase{"NewCleanBoxFullClosetForSale", false, false, false, true,  true,  true,
                  true,  false, false,  true,  true,   false, true,    true,     true,  false},
        OfferCase{"NewCleanAllClosetsBought",     false, false, false, true,  false, true,
                  true,  false, false,  true,  true,   false, true,    false,    true,  false}),
    [](const ::testing::TestParamInfo<OfferCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(FinishPanel, NewShoesWriteHowRareTheyAre) {
  FinishRig rig;
  rig.Start();
  rig.Open();
  EXPECT_EQ(rig.own->infoText->text, "12.5% OF PEOPLE\n\rHAVE THESE SHOES");
}

// ---- selling ----

TEST(FinishPanel, DuplicateSellsAtOnceForTheTruncatedResellPrice) {
  FinishRig rig;
  rig.SetResellFactor(1.5f);
  rig.MarkSeen();
  rig.Start(0, 1000);
  rig.StoreInBox();
  // 333 at a factor of 1.5 is 499.5, paid as 499, so the balance goes from 1000 to 1499 and is
  // shown as 1.5K. The two events keep both sums: 333 before the factor and 499 after it.
  rig.player->moneyInGame = 333;
  rig.Open();

  rig.ui->sellButton->Click();
  EXPECT_FALSE(rig.Shown(rig.ui->spinner));
  EXPECT_FALSE(rig.Shown(rig.ui->finishPanelInGame));
  EXPECT_FALSE(rig.Shown(rig.ui->mainPanel));
  EXPECT_TRUE(rig.Shown(rig.ui->coinObjectFinishGame));
  rig.StepFor(1.3f);
  EXPECT_FLOAT_EQ(rig.Coins(), 1000);  // paid when the first piece arrives, 1.35 s in
  rig.StepFor(0.1f);
  EXPECT_FLOAT_EQ(rig.Coins(), 1000 + 499);
  EXPECT_EQ(rig.ui->coinTMPROList[0]->text, "1.5K");
  EXPECT_FLOAT_EQ(rig.DesignEvent("MoneyCollected_NoBonus:level_0"), 333);
  EXPECT_FLOAT_EQ(rig.DesignEvent("MoneyCollected:level_0"), 499);
  rig.StepFor(1.0f);
  EXPECT_FLOAT_EQ(rig.Coins(), 1000 + 499);  // the later pieces pay nothing
  EXPECT_FALSE(rig.ui->lastPieceOfMoney);
  // Every piece must end hidden and back at the origin, ready for the next animation.
  for (stage::Object* piece : rig.ui->moneyAnimParent->children()) {
    EXPECT_FALSE(piece->activeSelf());
    EXPECT_EQ(rig.Rect(piece).anchoredPosition, stage::Vec2(0, 0));
  }
  // The sale ends in the next-level sequence.
  auto& progression = static_cast<stage::ScriptedAnalytics&>(rig.engine.analytics());
  // back() on an empty vector is undefined, so an empty list has to stop the test here.
  ASSERT_FALSE(progression.events.empty());
  EXPECT_EQ(progression.events.back().status, "complete");
}

TEST(FinishPanel, ClaimedSpinMultipliesTheSaleBeforeItIsTruncated) {
  FinishRig rig;
  rig.SetResellFactor(1.2f);
  // All eight entries are 3, so the claim pays X3 wherever the wheel stands and the result does
  // not hang on chance.
  rig.wheel->valueList.assign(8, 3);
  rig.Start(4);
  rig.player->moneyInGame = 100;
  rig.Open();

  rig.ui->sellButton->Click();
  EXPECT_TRUE(rig.Shown(rig.ui->spinner));
  EXPECT_TRUE(rig.wheel->isSpinning());
  rig.StepFor(0.5f);
  rig.wheel->OnClickClaimButton();  // the scripted advertisement pays at once
  ASSERT_EQ(rig.sdk().calls.back().placement, "ClaimInSpinePanel_LEVEL_4");
  EXPECT_TRUE(rig.ui->isBonusMoney);
  EXPECT_FALSE(rig.Shown(rig.ui->spinner));
  // The wheel's text shows 100 × 3 without the resell factor, while the payment includes it: 100 ×
  // 1.2 × 3 = 360. The NoBonus event stays at the bare 100.
  EXPECT_EQ(rig.wheel->tradeMoneyAfterMultiplyValue->text, "300");
  rig.StepFor(2.0f);
  EXPECT_FLOAT_EQ(rig.Coins(), 360);
  EXPECT_FLOAT_EQ(rig.DesignEvent("MoneyCollected_NoBonus:level_4"), 100);
  EXPECT_FLOAT_EQ(rig.DesignEvent("MoneyCollected:level_4"), 360);
}

// 1.1 × 65 = 71.5: the truncation comes after the multiplier, so X3 pays 214, not 3 × 71.
TEST(FinishPanel, TheMultiplierAppliesToTheUntruncatedSale) {
  FinishRig rig;
  rig.SetResellFactor(1.1f);
  rig.wheel->valueList.assign(8, 3);
  rig.Start(4);
  rig.player->moneyInGame = 65;
  rig.Open();
  rig.ui->sellButton->Click();
  rig.StepFor(0.5f);
  rig.wheel->OnClickClaimButton();
  rig.StepFor(2.0f);
  EXPECT_FLOAT_EQ(rig.Coins(), 214);
}

TEST(FinishPanel, EachMoneyAnimationPaysOnce) {
  FinishRig rig;
  rig.Start(0, 10);
  rig.ui->AnimateMoney(50);
  // The flag is up as soon as the animation starts and down once the payment has been made; a new
  // call raises it again.
  EXPECT_TRUE(rig.ui->lastPieceOfMoney);
  rig.StepFor(3);
  EXPECT_FLOAT_EQ(rig.Coins(), 60);
  EXPECT_FALSE(rig.ui->lastPieceOfMoney);

  rig.ui->AnimateMoney(70);  // re-arms and pays again
  EXPECT_TRUE(rig.ui->lastPieceOfMoney);
  rig.StepFor(3);
  EXPECT_FLOAT_EQ(rig.Coins(), 130);
  EXPECT_EQ(rig.ui->coinTMPROList[0]->text, "130");

  // A second animation started while the first is in flight does not swallow either payment.
  rig.ui->AnimateMoney(5);
  rig.StepFor(0.5f);
  // Half a second in, the first piece of the 5 has not landed yet, so both sums are due together:
  // 130 + 5 + 7 = 142.
  rig.ui->AnimateMoney(7);
  rig.StepFor(3);
  EXPECT_FLOAT_EQ(rig.Coins(), 142);
}

TEST(FinishPanel, MoneyPiecesFlyToTheCoinCounter) {
  FinishRig rig;
  rig.Start();
  rig.ui->AnimateMoney(1);
  stage::Object* piece = rig.ui->moneyAnimParent->child(0);
  rig.StepFor(0.4f);  // scattered
  const stage::Vec2 scattered = rig.Rect(piece).anchoredPosition;
  EXPECT_LE(std::fabs(scattered.x), 350.0f);
  EXPECT_LE(std::fabs(scattered.y), 300.0f);
  EXPECT_FLOAT_EQ(piece->transform().localScale().x, 1);
  // 0.4 + 0.45 + 0.49 is 1.34 s, just ahead of the arrival at 1.35 s. Screen positions are
  // compared because anchored positions are relative to each object's own anchor and parent.
  rig.StepFor(0.45f + 0.49f);  // almost home
  const stage::Vec2 counter = rig.Rect(rig.ui->finalMoneyAnimTransform).screenPosition();
  const stage::Vec2 at = rig.Rect(piece).screenPosition();
  EXPECT_NEAR(at.x, counter.x, 2.0f);
  EXPECT_NEAR(at.y, counter.y, 2.0f);
}

TEST(FinishPanel, AnimationWithoutPiecesStillPaysAndMovesOn) {
  FinishRig rig;
  rig.Start(0, 0);
  for (stage::Object* piece : rig.ui->moneyAnimParent->children()) stage::Destroy(piece);
  rig.engine.Step(kicks::test::kFinishDt);
  rig.ui->AnimateMoney(25);
  // There is no step after the call: without a piece to wait for, the payment comes at once.
  EXPECT_FLOAT_EQ(rig.Coins(), 25);
}

TEST(FinishPanel, BrokenNumbersNeverReachTheBalance) {
  {
    FinishRig rig;  // a resell factor that is not a number
    // The factor makes the whole sale NaN, and adding that would spoil the balance for good, since
    // NaN plus any number is NaN. The sale pays nothing instead.
    rig.SetResellFactor(std::numeric_limits<float>::quiet_NaN());
    rig.MarkSeen();
    rig.Start(0, 100);
    rig.StoreInBox();
    rig.Open();
    rig.ui->OnClickSellWatchButton();
    rig.StepFor(2);
    EXPECT_FLOAT_EQ(rig.Coins(), 100);
  }
  {
    FinishRig rig;  // an infinite multiplier, and a sale too big for a whole number of coins
    rig.SetResellFactor(3e6f);
    rig.Start(0, 100);
    rig.player->moneyInGame = 1000;
    rig.ui->isBonusMoney = true;
    rig.ui->SellWatch(std::numeric_limits<float>::infinity());
    rig.StepFor(2);
    EXPECT_TRUE(std::isfinite(rig.Coins()));
    EXPECT_FLOAT_EQ(rig.Coins(), 100);

    // 1000 × 3e6 is 3e9, above what a 32-bit integer holds, so the payment stops at 2147483520,
    // the largest float below 2^31. Floats of that size are 128 apart, so the 100 already there is
    // less than one step.
    rig.ui->isBonusMoney = false;
    rig.ui->SellWatch(1);
    rig.StepFor(2);
    EXPECT_TRUE(std::isfinite(rig.Coins()));
    EXPECT_FLOAT_EQ(rig.Coins(), 100 + 2147483520.0f);
  }
}

// ---- the full box ----

TEST(FinishPanel, BuyingTheBiggerBoxChargesWhatTheBalanceAllowsAndOffersAnew) {
  // The price is 5000, so 6000 leaves 1000. 4999 is one short: nothing is taken, yet the bigger
  // box is still granted and the panel comes back.
  for (float balance : {6000.0f, 4999.0f}) {
    FinishRig rig;
    rig.Start(0, balance);
    rig.player->noMoreSpace = true;
    rig.Open();
    ASSERT_TRUE(rig.Shown(rig.ui->extendedBoxPanel));
    rig.ui->OnClickBuyExtendedBox();
    EXPECT_EQ(GamePreferences::GetIfExtendedBox(), 1);
    EXPECT_FLOAT_EQ(rig.Coins(), balance >= 5000 ? balance - 5000 : balance);
    EXPECT_TRUE(rig.Shown(rig.ui->finishPanelInGame));
  }
}

// The bigger box adds no slot, so the box stays full: the offer chosen anew must not sell the
// same box again, and a stale press must not charge twice.
TEST(FinishPanel, TheBiggerBoxIsSoldOnce) {
  FinishRig rig;
  rig.ui->buyExtendedBoxBt = rig.Node("BuyBigBox", rig.ui->extendedBoxPanel, {0.5f, 0.5f}, {0, 170});
  // 12000 covers the price twice. The second press, at 7000, is therefore refused because the box
  // is already owned and not for want of coins.
  rig.Start(0, 12000);
  rig.player->noMoreSpace = true;
  rig.Open();
  ASSERT_TRUE(rig.Shown(rig.ui->buyExtendedBoxBt));
  rig.ui->OnClickBuyExtendedBox();
  rig.StepFor(1.0f / 60);
  EXPECT_FLOAT_EQ(rig.Coins(), 7000);
  EXPECT_TRUE(rig.Shown(rig.ui->extendedBoxPanel)) << "the box is still full: sell or a new closet";
  EXPECT_FALSE(rig.Shown(rig.ui->buyExtendedBoxBt));
  rig.ui->OnClickBuyExtendedBox();
  EXPECT_FLOAT_EQ(rig.Coins(), 7000);
  EXPECT_EQ(GamePreferences::GetIfExtendedBox(), 1);
}

TEST(FinishPanel, SkippingTheFullBoxLeavesTheSaleAlone) {
  FinishRig rig;
  rig.Start();
  rig.player->noMoreSpace = true;
  rig.Open();
  // Skipping leaves the panel as it looks for owned shoes, with no keep button, sell in the middle
  // and uHaveItTextObject shown, although these shoes are new.
  rig.ui->OnClickSkipExtendedBox();
  EXPECT_FALSE(rig.Shown(rig.ui->extendedBoxPanel));
  EXPECT_FALSE(rig.Shown(rig.ui->keepButton));
  EXPECT_TRUE(rig.Shown(rig.ui->uHaveItTextObject));
  EXPECT_FLOAT_EQ(rig.Rect(&rig.ui->sellButton->object()).anchoredPosition.x, 0);
}

// ---- advertisements that do not pay ----

TEST(FinishPanel, UnpaidRepairBringsThePanelBack) {
  FinishRig rig;
  rig.Start(2);
  rig.player->isDurty = true;
  rig.Open();
  ASSERT_TRUE(rig.Shown(rig.ui->fixBt));

  // Closed early: the same offers come back, so the player can try again or sell.
  rig.sdk().nextRewarded = stage::ScriptedPublisher::RewardedOutcome::Close;
  // The scripted advertisement answers within the call, so its outcome has to be set first and the
  // panel can be checked without stepping time. The placement ends in the level given to Start.
  rig.ui->FixAndKeepShoes();
  EXPECT_EQ(rig.sdk().calls.back().placement, "FixItButton_Level_2");
  EXPECT_TRUE(rig.Shown(rig.ui->finishPanelInGame));
  EXPECT_TRUE(rig.Shown(rig.ui->fixBt));
  EXPECT_FALSE(rig.Shown(rig.ui->keepButton));
  EXPECT_TRUE(rig.player->isDurty);

  // Failed to show with none ready: the repair greys out; selling still works.
  rig.sdk().nextRewarded = stage::ScriptedPublisher::RewardedOutcome::Fail;
  rig.sdk().rewardedReady = false;
  rig.ui->FixAndKeepShoes();
  EXPECT_TRUE(rig.Shown(rig.ui->finishPanelInGame));
  EXPECT_FALSE(rig.Shown(rig.ui->fixBt));
  EXPECT_TRUE(rig.Shown(rig.ui->grayFix));
  // Time must be running at its normal rate after the failure, or the animations that follow would
  // not keep their timing.
  EXPECT_FLOAT_EQ(rig.engine.time().timeScale, 1);
  rig.ui->sellButton->Click();
  EXPECT_TRUE(rig.Shown(rig.ui->spinner));
}

TEST(FinishPanel, SilentNewClosetAdvertisementGivesThePanelBackInTime) {
  FinishRig rig;
  rig.Start(1);
  rig.player->noMoreSpace = true;
  rig.player->moreClosetExist = true;
  rig.Open();
  ASSERT_TRUE(rig.Shown(rig.ui->byNewBoxAdBt));

  // NeverStarts gives no answer at all, so only the timeout can bring the panel back.
  rig.sdk().nextRewarded = stage::ScriptedPublisher::RewardedOutcome::NeverStarts;
  rig.ui->OnClickByClosetByAds();
  EXPECT_EQ(rig.sdk().calls.back().placement, "Buy_Closet_By_Ads_1");
  EXPECT_FALSE(rig.Shown(rig.ui->finishPanelInGame));
  // One second short of the timeout the panel is still away; 1.1 s more goes past it by 0.1 s. The
  // same offers must then be back and isShowingRV cleared.
  rig.StepFor(rig.ads->rewardedAnswerTimeout - 1);
  EXPECT_FALSE(rig.Shown(rig.ui->finishPanelInGame));
  rig.StepFor(1.1f);
  EXPECT_TRUE(rig.Shown(rig.ui->finishPanelInGame));
  EXPECT_TRUE(rig.Shown(rig.ui->extendedBoxPanel));
  EXPECT_TRUE(rig.Shown(rig.ui->byNewBoxAdBt));
  EXPECT_FALSE(rig.ads->isShowingRV);
}

TEST(FinishPanel, PaidNewClosetKeepsTheShoes) {
  FinishRig rig;
  rig.Start();
  rig.player->noMoreSpace = true;
  rig.player->moreClosetExist = true;
  rig.Open();
  // With no outcome set, the scripted advertisement pays. The new closet makes room, so
  // noMoreSpace drops and the panels close without a sale.
  rig.ui->OnClickByClosetByAds();
  EXPECT_FALSE(rig.Shown(rig.ui->finishPanelInGame));
  EXPECT_FALSE(rig.Shown(rig.ui->extendedBoxPanel));
  EXPECT_FALSE(rig.Shown(rig.ui->mainPanel));
  EXPECT_FALSE(rig.player->noMoreSpace);
}

// ---- the unlock panel ----

TEST(FinishPanel, UnlockPanelPlaysTheProgress) {
  // One row ends part of the way, where the percentage is shown; the other ends at 1, where the
  // new shoe is shown instead.
  struct Case {
    float end;
    bool percentShown;
    const char* text;
  };
  for (const Case& c : {Case{0.35f, true, "35% unlocked"}, Case{1.0f, false, ""}}) {
    FinishRig rig;
    // The parts of the unlock panel are made here and wired up before Start. Those whose
    // appearance is checked later begin hidden, so being shown proves that the panel switched them
    // on.
    rig.ui->unlockObject = rig.Node("Unlock", nullptr, {0.5f, 0.5f}, {0, 0}, false);
    rig.ui->unlockPercentageTMPRO = rig.TextAt(rig.ui->unlockObject, "Percent");
    rig.ui->unlockPercentageTMPRO->object().SetActive(false);
    rig.ui->awesomeObject = rig.Node("Awesome", rig.ui->unlockObject, {0.5f, 0.5f}, {0, 0}, false);
    rig.ui->nextButtonUnlockObject = rig.Node("Next", rig.ui->unlockObject, {0.5f, 0.5f}, {0, 0}, false);
    rig.ui->newWatchUnlockedObject = rig.Node("NewShoe", rig.ui->unlockObject, {0.5f, 0.5f}, {0, 0}, false);
    rig.ui->blackUnlockWatchImage = rig.Node("Black", rig.ui->unlockObject)->AddBehaviour<stage::Image>();
    rig.ui->mainClockToUnlockImage = rig.Node("Main", rig.ui->unlockObject)->AddBehaviour<stage::Image>();
    rig.Start();
    rig.ui->SetUnlockPanel("shoe", "shoe_dark", 0.1f, c.end);
    EXPECT_EQ(rig.ui->mainClockToUnlockImage->sprite, "shoe");
    rig.ui->ShowUnlockPanel();
    EXPECT_TRUE(rig.Shown(rig.ui->unlockObject));
    // The dark picture covers what is still locked, so its fill is one minus the progress: a start
    // of 0.1 gives 0.9, and an end of 0.35 gives 0.65.
    EXPECT_FLOAT_EQ(rig.ui->blackUnlockWatchImage->fillAmount, 0.9f);
    rig.StepFor(0.2f);
    const float mid = rig.ui->blackUnlockWatchImage->fillAmount;
    EXPECT_LT(mid, 0.9f);
    EXPECT_GT(mid, 1 - c.end);
    // At 0.2 s the fill is still on its way, and awesomeObject must wait for it to finish; by 0.5
    // s the fill has reached its end.
    EXPECT_FALSE(rig.Shown(rig.ui->awesomeObject));
    rig.StepFor(0.3f);
    EXPECT_NEAR(rig.ui->blackUnlockWatchImage->fillAmount, 1 - c.end, 1e-6);
    EXPECT_EQ(rig.Shown(&rig.ui->unlockPercentageTMPRO->object()), c.percentShown);
    if (c.percentShown) {
      EXPECT_EQ(rig.ui->unlockPercentageTMPRO->text, c.text);
    }
    EXPECT_EQ(rig.Shown(rig.ui->newWatchUnlockedObject), !c.percentShown);
    EXPECT_TRUE(rig.Shown(rig.ui->awesomeObject));
    EXPECT_TRUE(rig.Shown(rig.ui->nextButtonUnlockObject));
  }
}

}  // namespace
