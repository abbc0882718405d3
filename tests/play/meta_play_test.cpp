// The meta world on the real content, over a real store file, driven through the pointer and
// the interface's buttons: the bot keeps shoes and sells for coins over four levels, the forced
// visit opens the showroom, the walker pays part of a closet, the game is closed and started
// again, the rest of the price is paid, the closet is selected, the walker leaves through the
// exit volume, the next run fills the new closet, and the collection shows what was kept.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Bot.h"
#include "core/DVR.h"
#include "core/GamePreferences.h"
#include "economy/UIController.h"
#include "meta/CharacterMovement.h"
#include "meta/CollectionController.h"
#include "meta/RoomController.h"
#include "meta/RoomItemController.h"
#include "meta/ShelfController.h"
#include "runner/PlayerController.h"
#include "runner/WatchBoxPosController.h"
#include "runner/WatchInfo.h"
#include "stage/engine.h"
#include "stage/physics.h"
#include "stage/prefs.h"
#include "stage/scene.h"
#include "stage/services.h"
#include "stage/ui.h"
#include "temp_dir.h"

namespace kicks::test {
namespace {

constexpr float kDt = 1.0f / 60;

class MetaPlay : public ::testing::Test {
 protected:
  /// Starts the game on the store file, as the player starting the app again.
  void StartGame() {
    engine.reset();
    DVR::ResetForTests();  // tuning is fetched once per run of the game
    stage::EngineOptions options = stage::EngineOptions::Headless();
    options.prefs = stage::SqlitePrefs::Open(dir.File("prefs.sqlite"), nullptr);
    ASSERT_NE(options.prefs, nullptr);
    engine = std::make_unique<stage::Engine>(options);
    ASSERT_TRUE(engine->LoadSceneNow("level"));
    Step(5);
    ASSERT_NE(UIController::instance, nullptr);
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine->Step(kDt);
  }
  template <class Done>
  bool StepUntil(Done done, float seconds) {
    for (int i = 0; i < int(seconds * 60); ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }
  void Press(stage::Object* o) {
    ASSERT_TRUE(o && o->activeInHierarchy()) << (o ? o->path() : "null") << " is not on screen";
    auto* b = o->GetBehaviour<stage::Button>();
    ASSERT_TRUE(b && b->interactable);
    b->Click();
  }
  UIController& ui() { return *UIController::instance; }
  CharacterMovement& walker() { return *CharacterMovement::instance; }
  RoomItemController* Pad(const std::string& name) {
    stage::Object* o = engine->scene().Find("/ShowRoom/Pads/" + name);
    return o ? o->GetBehaviour<RoomItemController>() : nullptr;
  }

  /// Walks the walker into the target's trigger with the bot's thumb on the joystick; false
  /// when it does not get there in time.
  bool WalkInto(app::Bot& bot, stage::Object& target, float seconds = 20) {
    for (int i = 0; i < int(seconds * 60); ++i) {
      if (bot.WalkInto(target)) {
        Step();
        return true;
      }
      Step();
    }
    bot.ReleaseStick();
    return false;
  }

  TempDir dir;
  std::unique_ptr<stage::Engine> engine;
};

TEST_F(MetaPlay, KeepPayAClosetAcrossARestartSelectItFillItAndSeeTheCollection) {
  ASSERT_NO_FATAL_FAILURE(StartGame());

  // Four levels: two kept, two sold. Finishing level 4 schedules the forced showroom visit.
  app::Bot bot(*engine);
  bot.buyUpgrades = false;
  const app::Bot::Choice choices[] = {app::Bot::Choice::Keep, app::Bot::Choice::Keep,
                                      app::Bot::Choice::SellWithSpin, app::Bot::Choice::SellWithSpin};
  std::vector<std::pair<int, int>> kept;  // model, variant
  for (app::Bot::Choice c : choices) {
    ASSERT_TRUE(bot.PlayLevel(c)) << bot.Summary();
    if (c == app::Bot::Choice::Keep) {
      ASSERT_NE(bot.decision().find("keep"), std::string::npos) << bot.Summary();
    }
  }
  for (int s = 0; s < 6; ++s) {
    const int model = engine->prefs().GetInt("0_boxID_" + std::to_string(s) + "_posIndex", -1);
    if (model < 0) continue;
    kept.emplace_back(model,
                      engine->prefs().GetInt(
                          "0_boxID_" + std::to_string(s) + "_" + std::to_string(model) + "_shapeType", 0));
  }
  ASSERT_EQ(kept.size(), 2u) << "two shoes stand in the first closet";
  ASSERT_EQ(GamePreferences::GetLevel(), 4);

  // The level-5 start opens the showroom by itself.
  ASSERT_TRUE(StepUntil([&] { return ui().metaPlace == UIController::MetaPlace::ShowRoom; }, 3));
  ASSERT_TRUE(StepUntil([&] { return walker().allowMovement; }, 2));
  EXPECT_EQ(GamePreferences::GetIfIsForceMeta(), 2);
  RoomItemController* closet = Pad("Closet1Pad");
  ASSERT_NE(closet, nullptr);
  ASSERT_EQ(closet->status, roomItemStatus::CanBuy);
  ASSERT_GT(closet->price, 100);
  // The shoes kept so far stand in the showroom's copy of the first closet.
  int shown = 0;
  for (WatchBoxPosController* slot : Pad("Closet0Pad")->allShoes) {
    // An empty slot holds its anchor only; a filled one the copy of the stored shoe too.
    std::vector<WatchInfo*> infos;
    slot->object().GetBehavioursInChildren(infos);
    shown += infos.size() > 1 ? 1 : 0;
  }
  EXPECT_EQ(shown, 2);

  // Pay part of the closet: the coins run out before the price.
  auto thumb = std::make_unique<app::Bot>(*engine);
  // What four levels earn depends on the seeded draws (the spin, the tracks); the payment must
  // stop half way whatever they were.
  ASSERT_GT(GamePreferences::GetGameCoins(), 10);
  GamePreferences::SubtractGameCoins(GamePreferences::GetGameCoins() - float(closet->price / 2));
  const float coins = GamePreferences::GetGameCoins();
  ASSERT_LT(coins, float(closet->price)) << "the test wants a payment that stops half way";
  ASSERT_TRUE(WalkInto(*thumb, closet->object()));
  ASSERT_TRUE(StepUntil([&] { return GamePreferences::GetGameCoins() < 1; }, 20));
  const int left = closet->requiredMoney;
  EXPECT_EQ(left, closet->price - int(coins));
  EXPECT_GT(closet->filler->fillAmount, 0);

  // Close the game and start it again: the amount left comes back from the store.
  ASSERT_NO_FATAL_FAILURE(StartGame());
  EXPECT_EQ(GamePreferences::GetIfIsForceMeta(), 2) << "the forced visit happened once";
  EXPECT_TRUE(ui().isFirstTap);
  closet = Pad("Closet1Pad");
  EXPECT_EQ(closet->requiredMoney, left);
  EXPECT_NEAR(closet->filler->fillAmount, 1 - float(left) / float(closet->price), 1e-5f);

  // With the coins of a later sale, finish paying and hold still to use the new closet.
  GamePreferences::AddGameCoins(float(left) + 37);
  thumb = std::make_unique<app::Bot>(*engine);
  Press(ui().showRoomBT);
  ASSERT_TRUE(StepUntil(
      [&] { return ui().metaPlace == UIController::MetaPlace::ShowRoom && walker().allowMovement; }, 3));
  ASSERT_TRUE(WalkInto(*thumb, closet->object()));
  ASSERT_TRUE(StepUntil([&] { return closet->status == roomItemStatus::Select; }, 20));
  EXPECT_FLOAT_EQ(GamePreferences::GetGameCoins(), 37);
  EXPECT_EQ(engine->prefs().GetInt("1_BoxUnlockValue", 0), 1);
  ASSERT_TRUE(StepUntil([&] { return closet->status == roomItemStatus::Selected; }, 4));
  EXPECT_EQ(GamePreferences::GetBoxIDToUseInLevel(), 1);
  EXPECT_EQ(Pad("Closet0Pad")->status, roomItemStatus::Select);

  // Out through the exit volume, as through the button.
  stage::Object* exit = engine->scene().FindWithTag("NextLevelTrigger");
  ASSERT_NE(exit, nullptr);
  WalkInto(*thumb, *exit);
  ASSERT_TRUE(StepUntil([&] { return ui().metaPlace == UIController::MetaPlace::StartScreen; }, 2));
  EXPECT_TRUE(ui().isFirstTap);
  EXPECT_TRUE(ui().mainPanel->activeInHierarchy());
  EXPECT_FALSE(engine->scene().Find("/ShowRoom")->activeInHierarchy());
  EXPECT_EQ(PlayerController::instance->currentBoxID, 1) << "the box in use is chosen anew";

  // The next run that brings shoes not stored yet keeps them in the new closet (shoes already
  // stored can only be sold).
  for (int tries = 0; tries < 4; ++tries) {
    ASSERT_TRUE(thumb->PlayLevel(app::Bot::Choice::Keep)) << thumb->Summary();
    if (thumb->decision().find("keep") != std::string::npos) break;
  }
  ASSERT_NE(thumb->decision().find("keep"), std::string::npos) << thumb->Summary();
  const int model = engine->prefs().GetInt("1_boxID_0_posIndex", -1);
  ASSERT_GE(model, 0) << "the first slot of closet 1 holds the kept shoe: " << thumb->Summary();
  kept.emplace_back(model, engine->prefs().GetInt("1_boxID_0_" + std::to_string(model) + "_shapeType", 0));

  // The collection shows every kept variant in its slot, and a marker where none was kept.
  ASSERT_TRUE(StepUntil([&] { return ui().isFirstTap; }, 3));
  Press(ui().collectionBt);
  Step(3);
  ASSERT_NE(CollectionController::instance, nullptr);
  const std::set<std::pair<int, int>> collected(kept.begin(), kept.end());
  int shoesShown = 0;
  for (stage::Object* o : CollectionController::instance->shelfs) {
    auto* shelf = o->GetBehaviour<ShelfController>();
    if (shelf->isFake) continue;
    for (std::size_t s = 0; s < 4 && s < shelf->positionsOfShoes.size(); ++s) {
      stage::Object* slot = shelf->positionsOfShoes[s];
      ASSERT_EQ(slot->children().size(), 1u) << o->name() << " slot " << s;
      const auto* info = slot->child(0)->GetBehaviour<WatchInfo>();
      const bool isKept = collected.count({shelf->shelfId, int(s)}) > 0;
      EXPECT_EQ(info != nullptr, isKept) << o->name() << " slot " << s;
      if (info) {
        EXPECT_EQ(info->id, shelf->shelfId);
        ++shoesShown;
      }
    }
  }
  EXPECT_EQ(shoesShown, int(collected.size()));
}

// A player who has played long enough to hold 40 million coins, a balance that counts in steps
// of 4: the bot walks the real showroom with the joystick and stands on every pad it can reach.
// Every cash item is bought, each for its price or at most one step of the balance more.
TEST_F(MetaPlay, WithFortyMillionCoinsEveryCashItemTheWalkerStandsOnIsBought) {
  {
    auto store = stage::SqlitePrefs::Open(dir.File("prefs.sqlite"), nullptr);
    ASSERT_NE(store, nullptr);
    store->SetFloat(GamePreferences::coinsfloat, 4e7f);
    store->SetInt(GamePreferences::level, 9);  // past both doors
    store->SetInt(GamePreferences::isforceMeta, 2);
  }
  ASSERT_NO_FATAL_FAILURE(StartGame());
  std::vector<RoomItemController*> forCash;
  long long prices = 0;
  for (RoomItemController* item : RoomController::instance->items)
    if (item->status == roomItemStatus::CanBuy) {
      forCash.push_back(item);
      prices += item->price;
    }
  ASSERT_GE(forCash.size(), 4u);

  app::Bot bot(*engine);
  bot.buyUpgrades = false;
  bot.plannedVisit = app::Bot::Visit::ShowRoom;
  bot.BeginLevel(app::Bot::Choice::SellNoSpin);
  bool entered = false;
  for (int frame = 0; frame < 60 * 300; ++frame) {
    bot.BeforeStep();
    Step();
    entered = entered || ui().metaPlace == UIController::MetaPlace::ShowRoom;
    if (entered && ui().metaPlace == UIController::MetaPlace::StartScreen) break;
  }
  ASSERT_TRUE(entered);
  ASSERT_EQ(ui().metaPlace, UIController::MetaPlace::StartScreen) << "the visit did not end";
  std::string events;
  for (const std::string& e : bot.metaEvents()) events += " " + e;
  // Only the pads the walker stood on: where the bot could not find its way, nothing was asked.
  std::erase_if(forCash, [&](RoomItemController* item) {
    const bool missed = events.find("could not reach " + item->object().name()) != std::string::npos;
    if (missed) prices -= item->price;
    return missed;
  });
  ASSERT_GE(forCash.size(), 4u) << events;
  for (RoomItemController* item : forCash) {
    EXPECT_NE(item->status, roomItemStatus::CanBuy) << item->object().name() << " not bought:" << events;
    const std::string key =
        std::to_string(item->ID) + (item->isCosemtic ? "_WallWatchUnlock" : "_BoxUnlockValue");
    EXPECT_EQ(engine->prefs().GetInt(key, 0), 1) << key;
  }
  const double charged = 4e7 - double(GamePreferences::GetGameCoins());
  EXPECT_GE(charged, double(prices)) << events;
  EXPECT_LT(charged, double(prices) + 4.0 * double(forCash.size())) << events;
}

}  // namespace
}  // namespace kicks::test
