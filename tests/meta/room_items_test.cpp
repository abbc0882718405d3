// Showroom items: start-up from the unlock records, the state transitions, cash payment, hold
// fills, rewards, content checks, doors and the shoes shown in the closets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "meta/RoomGate.h"
#include "room_rig.h"
#include "runner/WatchBoxPosController.h"

namespace kicks::test {
namespace {

using S = roomItemStatus;

// ---- start-up from the stored keys ------------------------------------------------------------

struct StartCase {
  // Each row gives the stored records first, then what the item must look like after its first
  // frame. The name labels a failure.
  const char* name;
  ItemSetup setup;
  // Closets and cosmetics have separate purchase records. One row sets the closet record for a
  // cosmetic with the same id and expects it to stay unbought.
  bool boxBought = false, cosmeticBought = false;
  // The closet rows use id 1, so 0 means that some other closet is in use and 1 means this one.
  int boxInUse = 0;
  // Empty means that no key is written and the full price is due, which is different from a stored
  // 0.
  std::optional<int> storedLeft;  // "_BoxDeductedPrice"
  S status;
  // The faces showing on the pad: P for cash, A for an advertisement, S for a bought closet, D for
  // the one in use, and none for a bought cosmetic.
  std::string faces;
  // A purchase outranks an old part payment: the bought closet with 40 still stored must report 0.
  int required;
  // The share already paid. With 30 left of 100 it is 1 - 30/100 = 0.7. It is compared for cash
  // items alone.
  float fill;
  std::string label;
  bool padShown = true;
  bool spinning;
};

TEST(RoomItems, StartUpRebuildsTheStateFromTheStoredKeys) {
  const StartCase cases[] = {
      {"new cash closet",
       {false, S::CanBuy, 1, 2, 100},
       false,
       false,
       0,
       {},
       S::CanBuy,
       "P",
       100,
       0,
       "100",
       true,
       false},
      {"cash payment resumes",
       {false, S::CanBuy, 1, 2, 100},
       false,
       false,
       0,
       30,
       S::CanBuy,
       "P",
       30,
       0.7f,
       "30",
       true,
       false},
      {"advertisement closet shows its run-time amount",
       {false, S::Ads, 1, 2, 100},
       false,
       false,
       0,
       {},
       S::Ads,
       "A",
       0,
       1,
       "0",
       true,
       false},
      {"bought closet",
       {false, S::CanBuy, 1, 2, 100},
       true,
       false,
       0,
       40,
       S::Select,
       "S",
       0,
       1,
       "0",
       true,
       true},
      {"bought closet in use",
       {false, S::Ads, 1, 2, 100},
       true,
       false,
       1,
       {},
       S::Selected,
       "D",
       0,
       1,
       "0",
       true,
       true},
      {"bought cosmetic",
       {true, S::CanBuy, 7, 9, 500},
       false,
       true,
       0,
       {},
       S::Cosmetic,
       "",
       0,
       1,
       "0",
       false,
       true},
      {"a closet record does not buy a cosmetic",
       {true, S::CanBuy, 7, 9, 500},
       true,
       false,
       0,
       {},
       S::CanBuy,
       "P",
       500,
       0,
       "500",
       true,
       false},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    RoomRig rig;
    // The records have to be in the store before the item's first frame, which is when it reads
    // them. SavelockedBox records a purchase, whatever its name suggests.
    if (c.boxBought) rig.save->SavelockedBox(c.setup.id);
    if (c.cosmeticBought) rig.save->SaveUnlockedWallWatches(c.setup.id);
    if (c.storedLeft) rig.save->SavelockedBoxMoneyStatus(c.setup.id, *c.storedLeft);
    GamePreferences::SetBoxIDToUseInLevel(c.boxInUse);
    RoomItemController* item = rig.MakeItem(c.setup);
    rig.Step();
    EXPECT_EQ(item->status, c.status);
    EXPECT_EQ(RoomRig::Faces(*item), c.faces);
    EXPECT_EQ(item->requiredMoney, c.required);
    if (c.status == S::CanBuy) {
      EXPECT_NEAR(item->filler->fillAmount, c.fill, 1e-6f);
    }
    EXPECT_EQ(item->price_Text->text, c.label);
    // This is the pad's own object. The thing on sale is objectLink, which stays in view when a
    // cosmetic's pad is hidden.
    EXPECT_EQ(item->object().activeSelf(), c.padShown);
    EXPECT_EQ(item->rotationScript->enabled(), c.spinning);
    EXPECT_EQ(item->objectLink->material.name,
              c.status == S::CanBuy || c.status == S::Ads ? "locked" : "unlocked");
    // Restoring a purchase goes through the same visible states as making one, so silence has to
    // be checked separately.
    EXPECT_TRUE(rig.TakeSounds().empty()) << "a start-up purchase plays no unlock";
  }
}

// ---- transitions ----------------------------------------------------------------------------

TEST(RoomItems, CheckItemPricesSwitchesOnlyLockedItemsBetweenCashAndAdvertisement) {
  RoomRig rig;
  rig.save->SavelockedBox(1);
  rig.save->SaveUnlockedWallWatches(5);
  // The setup lists, in order: whether it is a cosmetic, the starting status, the ID, the ADDID
  // and the price.
  RoomItemController* cash = rig.MakeItem({false, S::CanBuy, 2, 3, 100});
  RoomItemController* ad = rig.MakeItem({false, S::Ads, 3, 4, 60});
  RoomItemController* bought = rig.MakeItem({false, S::CanBuy, 1, 2, 10});
  RoomItemController* poster = rig.MakeItem({true, S::CanBuy, 5, 6, 10});
  rig.Step();
  ASSERT_EQ(bought->status, S::Select);
  ASSERT_EQ(poster->status, S::Cosmetic);

  // 80 coins lie between the two prices: the 100-coin item becomes an advertisement item and the
  // 60-coin one is offered for cash.
  GamePreferences::AddGameCoins(80);
  rig.room->CheckItemPrices();
  EXPECT_EQ(cash->status, S::Ads);
  EXPECT_EQ(RoomRig::Faces(*cash), "A");
  EXPECT_EQ(ad->status, S::CanBuy);
  EXPECT_EQ(RoomRig::Faces(*ad), "P");
  // An item that started as an advertisement item takes up its cash price when offered for cash.
  EXPECT_EQ(ad->requiredMoney, 60);
  EXPECT_EQ(ad->price_Text->text, "60");
  EXPECT_EQ(bought->status, S::Select);
  EXPECT_EQ(poster->status, S::Cosmetic) << "a bought cosmetic is never for sale again";
  EXPECT_FALSE(poster->object().activeSelf());

  // The balance is now 180, which covers the 100-coin item, so it returns to cash with its whole
  // price due.
  GamePreferences::AddGameCoins(100);
  rig.room->CheckItemPrices();
  EXPECT_EQ(cash->status, S::CanBuy);
  EXPECT_EQ(cash->requiredMoney, 100);
  EXPECT_EQ(poster->status, S::Cosmetic);
}

TEST(RoomItems, SelectingAClosetDeselectsThePreviousOne) {
  RoomRig rig;
  // Id 0 is also the default closet in use, so the first closet starts as Selected without a
  // stored choice.
  rig.save->SavelockedBox(0);
  rig.save->SavelockedBox(1);
  RoomItemController* first = rig.MakeItem({false, S::CanBuy, 0, 2, 10});
  RoomItemController* second = rig.MakeItem({false, S::CanBuy, 1, 3, 10});
  rig.Step();
  ASSERT_EQ(first->status, S::Selected);
  ASSERT_EQ(second->status, S::Select);

  second->ActivateFiller();
  // Filling takes 2 s: after 1.9 s nothing may have changed, after 2.1 s the choice must be made.
  rig.StepSeconds(1.9f);
  EXPECT_EQ(second->status, S::Select);
  rig.StepSeconds(0.2f);
  EXPECT_EQ(second->status, S::Selected);
  EXPECT_EQ(RoomRig::Faces(*second), "D");
  EXPECT_EQ(first->status, S::Select);
  EXPECT_EQ(RoomRig::Faces(*first), "S");
  // The choice is stored for the level, and not just shown on the pads.
  EXPECT_EQ(GamePreferences::GetBoxIDToUseInLevel(), 1);
  EXPECT_FALSE(second->isFilling);
  EXPECT_FLOAT_EQ(second->filler->fillAmount, 0);
  // Deselecting the first closet adds no sound of its own.
  EXPECT_EQ(rig.TakeSounds(), std::vector<std::string>{"Select"});

  second->ActivateFiller();  // the selected closet ignores holding still
  EXPECT_FALSE(second->isFilling);
}

// ---- cash payment -----------------------------------------------------------------------------

struct PayCase {
  // Each row starts from a balance and an amount due, takes one step, and gives both values
  // afterwards. What matters is that the amount due falls by what the balance really lost, which
  // can differ from the step asked for.
  const char* name;
  float balance;
  int required;
  // The amount asked for. It is capped at what is due: with 3 left, a step of 10 takes 3 and turns
  // 50 coins into 47.
  int step;
  int requiredAfter;
  float balanceAfter;
};

TEST(RoomItems, RemoveRequiredPaysOnlyWhatTheBalanceReallyLost) {
  const PayCase cases[] = {
      {"a step", 50, 30, 10, 20, 40},
      {"refused: balance below the step", 5, 30, 10, 30, 5},
      {"a step larger than what is left is capped", 50, 3, 10, 0, 47},
      // 1e9 counts in steps of 64: a 1-coin step takes 64, which pays the 30 left in full.
      {"balance too large to lose a single coin", 1e9f, 30, 1, 0, 1e9f - 64},
      {"a step of the balance's own size pays in full", 1e9f, 300, 64, 236, 1e9f - 64},
      {"nothing left to pay", 50, 0, 10, 0, 50},
  };
  for (const PayCase& c : cases) {
    SCOPED_TRACE(c.name);
    RoomRig rig;
    RoomItemController* item = rig.MakeItem({false, S::CanBuy, 1, 2, 30});
    rig.Step();
    GamePreferences::AddGameCoins(c.balance);
    // Set after the first frame, which would otherwise reset it from the price. No part payment is
    // stored at this point.
    item->requiredMoney = c.required;
    item->RemoveRequired(c.step);
    EXPECT_EQ(item->requiredMoney, c.requiredAfter);
    EXPECT_FLOAT_EQ(GamePreferences::GetGameCoins(), c.balanceAfter);
    // The remaining amount is written when something was paid; a refused or empty step leaves no
    // key.
    EXPECT_EQ(rig.save->CheckBoxSavedStatusPrice(1), c.requiredAfter != c.required);
  }
}

// The cash stream's arithmetic at every size of balance a player reaches, up to the cap: the walker's
// step table feeding RemoveRequired until the item is bought or the coins are gone. An affordable
// item is bought, for its price or at most one step of the balance's resolution more, never for
// less; an item beyond the balance takes all of it and keeps the rest to pay; no step is lost.
TEST(RoomItems, CashPurchasesCompleteAndChargeThePriceAtEveryBalance) {
  // 2^24 + 1 is no float: stored, it is 2^24; the float after 2^24 is 2^24 + 2.
  const double balances[] = {0, 1, 599, 600, 16777215, 16777216, 16777217, 16777218, 4e7, 1e9, 1e12};
  // Every price up to 200, the neighbours of round numbers and other edges, then a coarse sweep up
  // to 100000. Some prices occur twice, which does no harm because ids come from the position in
  // the list.
  std::vector<int> prices;
  for (int p = 1; p <= 200; ++p) prices.push_back(p);
  for (int edge : {100, 1000, 10000, 100000, 600, 65536})
    for (int p : {edge - 1, edge, edge + 1})
      if (p <= 100000) prices.push_back(p);
  for (int p = 237; p <= 100000; p += 211) prices.push_back(p);

  for (double exact : balances) {
    const float stored = static_cast<float>(exact);
    // One rig serves all the prices at a balance, so earlier items and their purchase records stay
    // in the store.
    RoomRig rig;
    for (std::size_t n = 0; n < prices.size(); ++n) {
      const int price = prices[n];
      // Reusing an id would find the previous item's purchase and start as bought. The ADDID may
      // be shared here because no reward is given.
      const int id = static_cast<int>(n) + 1;  // an item of its own for each price
      SCOPED_TRACE("balance " + GamePreferences::FloatText(stored) + ", price " + std::to_string(price));
      // Overwrites what the previous purchase left, so each price starts from the same balance.
      rig.prefs().SetFloat(GamePreferences::coinsfloat, stored);
      RoomItemController* item = rig.MakeItem({false, S::CanBuy, id, 2, price});
      rig.Step();
      // Read back rather than taken from the table, since the charge must be measured against what
      // the game really holds.
      const float balance = GamePreferences::GetGameCoins();  // the float the store holds
      ASSERT_EQ(item->requiredMoney, price);
      int steps = 0;
      // Ends when the item is bought or the coins are gone; the check inside also ends it when a
      // step changes nothing.
      while (item->status == S::CanBuy && GamePreferences::GetGameCoins() > 0) {
        const float before = GamePreferences::GetGameCoins();
        const int left = item->requiredMoney;
        item->RemoveRequired(CharacterMovement::CashStep(before, left));
        ++steps;
        // Without this a stalled payment would loop for ever. Leaving the loop lets the status
        // check below report how far it got.
        if (item->requiredMoney == left && item->status == S::CanBuy) break;  // a step that paid nothing
        // Reached when the step made progress, so the coins must have gone down as well.
        ASSERT_LT(GamePreferences::GetGameCoins(), before) << "a step was free";
      }
      // Subtracting in double keeps the difference exact, where float could round it.
      const double charged = double(balance) - double(GamePreferences::GetGameCoins());
      // Prices end at 100000, far below 2^24, so turning one into a float loses nothing.
      if (balance >= float(price)) {
        ASSERT_EQ(item->status, S::Select)
            << "stalled with " << item->requiredMoney << " left after " << steps << " steps";
        EXPECT_TRUE(rig.save->CheckUnlockBox(id));
        // The gap to the next float: 64 at 1e9 and 2 at 16777216. For small balances it is below
        // 1, so the limit uses 1.0 instead; with whole coins the strict comparison then demands
        // the exact price.
        const double resolution = double(std::nextafter(balance, INFINITY)) - double(balance);
        EXPECT_GE(charged, price) << "charged less than the price";
        EXPECT_LT(charged, price + std::max(resolution, 1.0)) << "charged more than one step above the price";
      } else {
        EXPECT_EQ(item->status, S::CanBuy);
        EXPECT_EQ(charged, double(balance)) << "the whole balance goes into the item";
        // With 599 coins and a price of 600, one coin is left to pay.
        EXPECT_EQ(item->requiredMoney, price - int(balance));
        if (balance > 0)
          EXPECT_EQ(rig.save->CheckBoxDeductedPrice(id), price - int(balance));
        else
          EXPECT_FALSE(rig.save->CheckBoxSavedStatusPrice(id)) << "nothing was paid";
      }
    }
  }
}

// An amount left to pay from a damaged store is put in range when the item loads, with a warning:
// never above the price (which would charge more than it), never 0 or below on an item not bought
// (which would leave it unbuyable for ever). The item is then bought for what the repair left.
TEST(RoomItems, AStoredAmountLeftOutOfRangeIsRepairedAtLoad) {
  struct Case {
    // The stored amount and what the load must turn it into, for a price of 600.
    int stored, required;
  };
  // Too much becomes the price, zero or less becomes 1, and 250 is in range and must stay. The
  // smallest int is written as a subtraction because 2147483648 does not fit in an int.
  const Case cases[] = {{1200, 600}, {2147483647, 600}, {0, 1}, {-5, 1}, {-2147483647 - 1, 1}, {250, 250}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    RoomRig rig;
    // Stored before the item exists, because the repair happens when it loads.
    rig.save->SavelockedBoxMoneyStatus(1, c.stored);
    RoomItemController* item = rig.MakeItem({false, S::CanBuy, 1, 2, 600});
    rig.Step();
    EXPECT_EQ(item->requiredMoney, c.required);
    EXPECT_EQ(rig.save->CheckBoxDeductedPrice(1), c.required) << "repaired in the store";
    const std::string warning = "prefs: 1_BoxDeductedPrice = " + std::to_string(c.stored) +
                                " is outside 1..600; using " + std::to_string(c.required);
    // The warning must appear for a changed amount and must be absent for the untouched 250.
    EXPECT_EQ(rig.engine->log().Contains(warning), c.stored != c.required);
    GamePreferences::AddGameCoins(1000);
    // 1000 coins cover the largest repaired amount, 600, so the loop ends with a purchase.
    while (item->status == S::CanBuy)
      item->RemoveRequired(CharacterMovement::CashStep(GamePreferences::GetGameCoins(), item->requiredMoney));
    // The charge is the repaired amount: 400 coins remain after 600, and 999 after 1.
    EXPECT_FLOAT_EQ(GamePreferences::GetGameCoins(), float(1000 - c.required));
  }
}

TEST(RoomItems, PayingTheLastCoinBuysTheClosetButDoesNotSelectIt) {
  RoomRig rig;
  RoomItemController* item = rig.MakeItem({false, S::CanBuy, 1, 2, 20});
  item->particle_Appear = stage::Template(rig.engine->scene().CreateObject("Sparkle"));
  rig.Step();
  GamePreferences::AddGameCoins(100);
  // Half of the 20 coins: fill, label and stored amount all move, but the item is still for sale.
  item->RemoveRequired(10);
  EXPECT_NEAR(item->filler->fillAmount, 0.5f, 1e-6f);
  EXPECT_EQ(item->price_Text->text, "10");
  EXPECT_EQ(rig.save->CheckBoxDeductedPrice(1), 10);
  EXPECT_EQ(item->status, S::CanBuy);
  // The last coins switch the state, the record, the material and the spinning within this one
  // call, with no frame in between.
  item->RemoveRequired(10);
  EXPECT_EQ(item->status, S::Select);
  EXPECT_EQ(RoomRig::Faces(*item), "S");
  EXPECT_TRUE(rig.save->CheckUnlockBox(1));
  EXPECT_EQ(rig.save->CheckBoxDeductedPrice(1), 0);
  EXPECT_EQ(item->objectLink->material.name, "unlocked");
  EXPECT_TRUE(item->rotationScript->enabled());
  // Still the default closet: buying ends at Select, and using it takes a separate hold on the
  // pad.
  EXPECT_EQ(GamePreferences::GetBoxIDToUseInLevel(), 0);
  EXPECT_EQ(rig.TakeSounds(), std::vector<std::string>{"Unlock"});
  EXPECT_FLOAT_EQ(GamePreferences::GetGameCoins(), 80);
  item->RemoveRequired(10);  // bought: nothing more is taken
  EXPECT_FLOAT_EQ(GamePreferences::GetGameCoins(), 80);
}

TEST(RoomItems, ACosmeticBoughtWithCashHidesItsPadForGood) {
  RoomRig rig;
  RoomItemController* poster = rig.MakeItem({true, S::CanBuy, 4, 5, 10});
  rig.Step();
  GamePreferences::AddGameCoins(10);
  poster->RemoveRequired(10);
  EXPECT_EQ(poster->status, S::Cosmetic);
  // The pad goes, while the poster itself stays on show.
  EXPECT_FALSE(poster->object().activeSelf());
  EXPECT_TRUE(poster->objectLink->object().activeSelf());
  EXPECT_TRUE(rig.save->IsWallWatchUnlocked(4));
  // The purchase must land in the cosmetics' record alone, or a closet with id 4 would look
  // bought.
  EXPECT_FALSE(rig.save->CheckUnlockBox(4));
}

// ---- hold fills and advertisements ------------------------------------------------------------

TEST(RoomItems, HoldingStillOnAnAdvertisementPadRequestsItsAdvertisement) {
  RoomRig rig;
  // The level becomes part of the placement name, next to the closet's ID.
  GamePreferences::SetLevel(6);
  RoomItemController* item = rig.MakeItem({false, S::Ads, 2, 7, 100});
  rig.Step();
  item->ActivateFiller();
  // Half of the 2 s hold. The tolerance of 0.02 allows for time advancing in whole frames.
  rig.StepSeconds(1.0f);
  EXPECT_NEAR(item->filler->fillAmount, 0.5f, 0.02f);
  EXPECT_TRUE(rig.RewardedPlacements().empty());
  rig.StepSeconds(1.05f);
  EXPECT_EQ(rig.RewardedPlacements(), std::vector<std::string>{"RoomItem_Closet2_LEVEL_6"});
  EXPECT_TRUE(item->isFilling) << "no new fill until the walker moves or leaves";
  EXPECT_FLOAT_EQ(item->filler->fillAmount, 0);
  // The 2.1 s that follow would fill the pad again, but isFilling is still set, so this call
  // starts nothing and one request remains.
  item->ActivateFiller();
  rig.StepSeconds(2.1f);
  EXPECT_EQ(rig.RewardedPlacements().size(), 1u);

  rig.room->GiveRewarded(99);  // no item carries it
  EXPECT_EQ(item->status, S::Ads);
  // Rewards find their item by ADDID, which is 7 here; the closet's own ID is 2.
  rig.room->GiveRewarded(7);
  EXPECT_EQ(item->status, S::Select);
  // The reward also releases the hold, so the same pad can next be used to select the closet.
  EXPECT_FALSE(item->isFilling);
  EXPECT_TRUE(rig.save->CheckUnlockBox(2));
  EXPECT_EQ(item->objectLink->material.name, "unlocked");
  EXPECT_EQ(rig.TakeSounds(), std::vector<std::string>{"Unlock"});
}

TEST(RoomItems, LeavingCancelsAHoldButKeepsTheShareAlreadyPaid) {
  RoomRig rig;
  RoomItemController* ad = rig.MakeItem({false, S::Ads, 2, 7, 100});
  RoomItemController* cash = rig.MakeItem({false, S::CanBuy, 3, 8, 100});
  rig.Step();
  ad->ActivateFiller();
  rig.StepSeconds(1.0f);
  ad->DeactivateFiller();
  EXPECT_FALSE(ad->isFilling);
  EXPECT_FLOAT_EQ(ad->filler->fillAmount, 0);
  // With the first second this makes 2.5 s, more than a full hold, so a timer left running would
  // have sent its request.
  rig.StepSeconds(1.5f);
  EXPECT_TRUE(rig.RewardedPlacements().empty()) << "a cancelled hold requests nothing";

  GamePreferences::AddGameCoins(100);
  // 40 of 100 coins are paid, so the fill is 0.4. It stands for money spent and outlives leaving,
  // while a hold's progress drops to 0.
  cash->RemoveRequired(40);
  cash->DeactivateFiller();
  EXPECT_NEAR(cash->filler->fillAmount, 0.4f, 1e-6f);
  // Holding still is no way to buy a cash item.
  cash->ActivateFiller();
  // Longer than a full hold, yet the item is unbought and still owes 60.
  rig.StepSeconds(2.5f);
  EXPECT_EQ(cash->status, S::CanBuy);
  EXPECT_EQ(cash->requiredMoney, 60);
}

// ---- content checks ---------------------------------------------------------------------------

TEST(RoomItems, ContentChecksRefuseFreeItemsAndSharedIds) {
  RoomRig rig;
  std::string why;
  RoomItemController* a = rig.MakeItem({false, S::CanBuy, 1, 2, 100});
  EXPECT_TRUE(a->Validate(why));
  a->price = 0;
  EXPECT_FALSE(a->Validate(why));
  // The message has to name the field at fault, so that whoever edits the content can find it.
  EXPECT_NE(why.find("price"), std::string::npos);
  // Each fault is undone before the next one is made, so a refusal can be put down to a single
  // cause.
  a->price = 100;

  RoomItemController* b = rig.MakeItem({true, S::CanBuy, 2, 3, 100});
  EXPECT_TRUE(rig.room->Validate(why));
  b->ID = 1;  // a cosmetic with a closet's id would share its "_BoxDeductedPrice"
  EXPECT_FALSE(rig.room->Validate(why));
  EXPECT_NE(why.find("ID 1"), std::string::npos);
  b->ID = 2;
  // GiveRewarded looks items up by ADDID, so a shared one would leave it unclear which item was
  // earned.
  b->ADDID = 2;
  EXPECT_FALSE(rig.room->Validate(why));
  EXPECT_NE(why.find("ADDID 2"), std::string::npos);
}

// ---- doors and the shoes on show --------------------------------------------------------------

TEST(RoomItems, DoorsOpenFromTheirLevelOnEveryEntry) {
  // One level below the border, one on it and one well above.
  for (int level : {3, 4, 9}) {
    SCOPED_TRACE(level);
    RoomRig rig;
    GamePreferences::SetLevel(level);
    stage::Scene& scene = rig.engine->scene();
    auto* gate = scene.CreateObject("Door")->AddBehaviour<RoomGate>();
    // Shown to the player as level 5, which is stored index 4; that is why the door opens from 4
    // on.
    gate->unlockAtLevel = 5;
    gate->unlock_Info = scene.CreateObject("Info", &gate->object())->AddBehaviour<stage::TextMesh>();
    gate->lockObject = scene.CreateObject("Lock", &gate->object());
    gate->door_Collider = scene.CreateObject("Blocker", &gate->object());
    gate->targetAngle = 90;
    gate->door_Left = scene.CreateObject("Left", &gate->object());
    gate->door_Right = scene.CreateObject("Right", &gate->object());
    // A tilt on another axis shows whether opening changes y and leaves the rest of the rotation
    // alone.
    gate->door_Right->transform().SetLocalEulerAngles({10, 0, 0});
    rig.room->gates = {gate};
    rig.Step();
    EXPECT_EQ(gate->unlock_Info->text, "UNLOCK \n\r LVL.5");

    const bool opens = level >= 4;
    // The second entry repeats the first: an unlocked door must swing and sound again, and still
    // end at the same angle rather than at twice the turn.
    for (int entry = 0; entry < 2; ++entry) {
      rig.room->LoadAllWatchesInShowRoom();
      // Lets the swing finish before the angles are read.
      rig.StepSeconds(1.1f);
      EXPECT_EQ(rig.TakeSounds(), opens ? std::vector<std::string>{"GateOpen"} : std::vector<std::string>{});
    }
    EXPECT_EQ(gate->door_Collider->activeSelf(), !opens);
    EXPECT_EQ(gate->lockObject->activeSelf(), !opens);
    EXPECT_EQ(gate->unlock_Info->object().activeSelf(), !opens);
    const stage::Vec3 left = gate->door_Left->transform().localEulerAngles();
    const stage::Vec3 right = gate->door_Right->transform().localEulerAngles();
    EXPECT_NEAR(left.y, opens ? 90 : 0, 0.1f);
    // The leaves turn in opposite directions; -90 degrees reads back as 270.
    EXPECT_NEAR(right.y, opens ? 270 : 0, 0.1f);
    EXPECT_NEAR(right.x, 10, 0.1f) << "the leaves keep their tilt";
  }
}

TEST(RoomItems, EnteringTheShowroomShowsTheStoredShoesOfEachCloset) {
  RoomRig rig;
  stage::Scene& scene = rig.engine->scene();
  RoomItemController* closet = rig.MakeItem({false, S::CanBuy, 1, 2, 100});
  for (int i = 0; i < 3; ++i) {
    stage::Object* slot = scene.CreateObject("Slot" + std::to_string(i), &closet->object());
    // Each slot gets its child before the controller is added, so the controller finds it in
    // place.
    scene.CreateObject("Anchor", slot);
    closet->allShoes.push_back(slot->AddBehaviour<WatchBoxPosController>());
  }
  auto& prefs = rig.prefs();
  // The first key maps a closet and slot to a record number, here closet 1, slot 0, record 4. The
  // other keys hold that record's fields.
  prefs.SetInt(SaveManager::PosIndexKey(1, 0), 4);  // kept and shown
  prefs.SetInt(SaveManager::SlotKey(1, 0, 4, "_activated"), 1);
  prefs.SetInt(SaveManager::SlotKey(1, 0, 4, "_bling"), 1);
  prefs.SetInt(SaveManager::SlotKey(1, 0, 4, "_shapeType"), 2);
  // The slot points to record 6, but no activated key is written for it, so the slot has to be
  // hidden.
  prefs.SetInt(SaveManager::PosIndexKey(1, 1), 6);  // a record that is not activated
  rig.Step();
  // Reads the keys into the slots: slot 0 takes record 4's values, slot 1 is switched off, and
  // slot 2, which has no key, is left as it was.
  rig.room->LoadAllWatchesInShowRoom();
  EXPECT_EQ(closet->allShoes[0]->activatedId, 4);
  EXPECT_EQ(closet->allShoes[0]->isBling, 1);
  EXPECT_EQ(closet->allShoes[0]->shapeValue, 2);
  EXPECT_FALSE(closet->allShoes[1]->object().activeSelf());
  EXPECT_TRUE(closet->allShoes[2]->object().activeSelf()) << "a slot without a record keeps its state";
  EXPECT_EQ(closet->allShoes[2]->activatedId, 0);
}

}  // namespace
}  // namespace kicks::test
