#include <gtest/gtest.h>

#include <cmath>

#include "economy/finish_rig.h"
#include "stage/services_scripted.h"

using kicks::SpineTradeValueMultiply;
using kicks::test::FinishRig;

namespace {

TEST(SpinMultiplier, SectorBounds) {
  struct Case {
    float angle;
    int sector;
  };
  // Sectors are 45 degrees wide and centred on multiples of 45, so sector 0 wraps round from 337.5
  // to 22.5. An edge belongs to the sector that begins there: 22.4 is still 0, 22.5 is already 7.
  for (const Case& c :
       {Case{0, 0}, Case{359, 0}, Case{22.4f, 0}, Case{22.5f, 7}, Case{67.5f, 6}, Case{112.4f, 6},
        Case{157.5f, 4}, Case{202.5f, 3}, Case{247.5f, 2}, Case{292.5f, 1}, Case{337.4f, 1}, Case{337.5f, 0}})
    EXPECT_EQ(SpineTradeValueMultiply::AreaForAngle(c.angle, 5), c.sector) << c.angle;
  // NaN lies in no sector, so the second argument comes back unchanged.
  EXPECT_EQ(SpineTradeValueMultiply::AreaForAngle(std::nanf(""), 5), 5);
}

TEST(SpinMultiplier, StartShowsTheMoneyAndTheLabelsAndDelaysTheDecline) {
  FinishRig rig;
  rig.Start();
  rig.wheel->StartSpine(1500);
  EXPECT_EQ(rig.wheel->tradeMoneyValue->text, "1.5K");
  EXPECT_EQ(rig.wheel->valueTMPROList[0]->text, "X2");
  EXPECT_EQ(rig.wheel->valueTMPROList[3]->text, "X5");
  EXPECT_FALSE(rig.Shown(rig.wheel->afterMultiPlayMoney));

  // The two waits add up to 1.95 s and 2.02 s, on either side of the button's 2 s delay.
  rig.StepFor(1.95f);
  EXPECT_FALSE(rig.Shown(rig.wheel->noThanksButton));
  rig.StepFor(0.07f);
  EXPECT_TRUE(rig.Shown(rig.wheel->noThanksButton));
}

TEST(SpinMultiplier, DeclineButtonWaitsForGameTime) {
  FinishRig rig;
  rig.Start();
  rig.wheel->StartSpine(10);
  rig.engine.time().timeScale = 0;  // an interstitial is open
  rig.StepFor(5);
  EXPECT_FALSE(rig.Shown(rig.wheel->noThanksButton));
  rig.engine.time().timeScale = 1;
  // The five seconds at scale 0 counted for nothing, so the whole delay is still to run.
  rig.StepFor(2.05f);
  EXPECT_TRUE(rig.Shown(rig.wheel->noThanksButton));
}

// The needle turns towards smaller angles and meets the sectors in the order 0, 1, 2 ...
TEST(SpinMultiplier, ClaimReadsTheSectorUnderTheNeedle) {
  FinishRig rig;
  rig.Start();
  rig.player->moneyInGame = 250;
  rig.ui->spinner->SetActive(true);
  rig.wheel->StartSpine(250);
  rig.StepFor(0.5f);  // a quarter turn of 2 s: 270 degrees
  EXPECT_NEAR(rig.wheel->arrowParentTransform->transform().localEulerAngles().z, 270, 0.5f);
  rig.wheel->ClaimButtonClicked();
  // 270 lies between 247.5 and 292.5, which is sector 2; its value 4 turns 250 into 1000.
  EXPECT_EQ(rig.wheel->areaID, 2);
  EXPECT_FLOAT_EQ(rig.wheel->multiplayvalue, 4);
  EXPECT_FLOAT_EQ(rig.wheel->moneyAfterTradingGame, 1000);
  EXPECT_EQ(rig.wheel->tradeMoneyAfterMultiplyValue->text, "1K");
  EXPECT_TRUE(rig.Shown(rig.wheel->afterMultiPlayMoney));
  EXPECT_FALSE(rig.Shown(rig.ui->spinner));
  EXPECT_TRUE(rig.ui->isBonusMoney);
  // The needle stopped where it was read.
  rig.StepFor(0.5f);
  EXPECT_NEAR(rig.wheel->arrowParentTransform->transform().localEulerAngles().z, 270, 0.5f);
}

TEST(SpinMultiplier, ThreeTimes250Shows750) {
  FinishRig rig;
  // Eight equal sectors make the result independent of where the needle stands.
  rig.wheel->valueList.assign(8, 3);
  rig.Start();
  rig.wheel->StartSpine(250);
  rig.wheel->ClaimButtonClicked();
  EXPECT_EQ(rig.wheel->tradeMoneyAfterMultiplyValue->text, "750");
}

TEST(SpinMultiplier, DeclineSellsWithoutMultiplierEvenAfterAnEarlierClaim) {
  FinishRig rig;
  rig.Start(0, 0);
  rig.player->moneyInGame = 40;
  // Set as an earlier claim would leave it, so that the decline has something to clear.
  rig.ui->isBonusMoney = true;
  rig.ui->spinner->SetActive(true);
  rig.wheel->StartSpine(40);
  rig.wheel->OnClickNoThanks();
  EXPECT_FALSE(rig.ui->isBonusMoney);
  EXPECT_FALSE(rig.Shown(rig.ui->spinner));
  rig.StepFor(2);
  EXPECT_FLOAT_EQ(rig.Coins(), 40);

  // A claim that pays after the decline does not sell a second time.
  rig.wheel->ClaimButtonClicked();
  rig.StepFor(2);
  EXPECT_FLOAT_EQ(rig.Coins(), 40);
  EXPECT_FALSE(rig.ui->isBonusMoney);
}

TEST(SpinMultiplier, UnpaidClaimKeepsTheWheelTurning) {
  FinishRig rig;
  rig.Start();
  rig.ui->spinner->SetActive(true);
  rig.wheel->StartSpine(100);
  // The advertisement closes without a reward. OnClickClaimButton goes through it, while the other
  // tests call ClaimButtonClicked directly to act as a paid claim.
  rig.sdk().nextRewarded = stage::ScriptedPublisher::RewardedOutcome::Close;
  rig.wheel->OnClickClaimButton();
  EXPECT_TRUE(rig.wheel->isSpinning());
  EXPECT_TRUE(rig.Shown(rig.ui->spinner));
  EXPECT_FALSE(rig.ui->isBonusMoney);
  const float before = rig.wheel->arrowParentTransform->transform().localEulerAngles().z;
  rig.StepFor(0.25f);
  EXPECT_NE(rig.wheel->arrowParentTransform->transform().localEulerAngles().z, before);
}

}  // namespace

// Before the advertisement starts, the claim button says what a claim gives at this moment: the
// sector under the needle and the coins of the sale through it and the resell factor.
TEST(SpinMultiplier, ClaimButtonShowsTheMultiplierAndTheCoinsUnderTheNeedle) {
  FinishRig rig;
  rig.wheel->claimCaption = rig.TextAt(rig.ui->spinner, "ClaimCaption");
  rig.wheel->claimCoins = rig.TextAt(rig.ui->spinner, "ClaimCoins");
  rig.SetResellFactor(1.5f);
  rig.Start();
  rig.ui->spinner->SetActive(true);
  rig.wheel->StartSpine(111);
  rig.StepFor(0.5f);  // 270 degrees: sector 2, X4
  EXPECT_EQ(rig.wheel->claimCaption->text, "\u25B6 CLAIM X4");
  EXPECT_EQ(rig.wheel->claimCoins->text, "+666");  // 1.5 x 111 x 4
  rig.StepFor(0.25f);                              // 45 degrees on: 225, sector 3, X5
  EXPECT_EQ(rig.wheel->claimCaption->text, "\u25B6 CLAIM X5");
  EXPECT_EQ(rig.wheel->claimCoins->text, "+832");  // 832.5, truncated as the sale pays it
  // Once claimed the needle stops, and so does the button's text.
  rig.wheel->ClaimButtonClicked();
  rig.StepFor(0.5f);
  EXPECT_EQ(rig.wheel->claimCaption->text, "\u25B6 CLAIM X5");
}
