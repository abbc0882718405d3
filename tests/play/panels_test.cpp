// The panels' numbers and pictures on the real content: the finish panel says the price, what
// SELL pays and what KEEP adds; the unlock card darkens the part of its shoe still locked; the
// showroom's first visit points at the cheapest pad in reach until a pad is paid, and a pad paid
// off gets its cheer.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Bot.h"
#include "core/DVR.h"
#include "core/GamePreferences.h"
#include "economy/UIController.h"
#include "economy/UpgradeManager.h"
#include "meta/RoomItemController.h"
#include "meta/ShowRoomHint.h"
#include "play/meta_scene.h"
#include "runner/PlayerController.h"
#include "stage/engine.h"
#include "stage/object.h"
#include "stage/ui.h"

namespace kicks::test {
namespace {

constexpr float kDt = 1.0f / 60;

class Panels : public ::testing::Test {
 protected:
  void SetUp() override {
    DVR::ResetForTests();
    engine = std::make_unique<stage::Engine>(stage::EngineOptions::Headless());
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine->Step(kDt);
  }
  bool PlayUntil(app::Bot& bot, const std::function<bool()>& done, int maxFrames = 60 * 120) {
    for (int i = 0; i < maxFrames && !done(); ++i) {
      bot.BeforeStep();
      engine->Step(kDt);
    }
    return done();
  }
  static std::string TextOf(stage::Object* root, const std::string& path) {
    stage::Object* o = root ? root->Find(path) : nullptr;
    auto* t = o ? o->GetBehaviour<stage::Text>() : nullptr;
    return t ? t->text : "<none>";
  }
  static bool Shown(const stage::Object* o) { return o && o->activeInHierarchy(); }

  std::unique_ptr<stage::Engine> engine;
};

TEST_F(Panels, FinishSaysThePriceWhatSellPaysAndWhatKeepAddsThenTheUnlockCardFillsTheShoe) {
  ASSERT_TRUE(engine->LoadSceneNow("level"));
  Step(5);
  app::Bot bot(*engine);
  bot.BeginLevel(app::Bot::Choice::Keep);
  UIController& ui = *UIController::instance;
  ASSERT_TRUE(PlayUntil(bot, [&] { return Shown(ui.finishPanelInGame); }));

  const int money = PlayerController::instance->moneyInGame;
  const float factor = UpgradeManager::instance->GetResellPriceValue(-1);
  const auto coins = static_cast<float>(static_cast<std::int64_t>(factor * static_cast<float>(money)));
  const std::string price = GamePreferences::FormatNumberText(static_cast<float>(money));
  EXPECT_EQ(TextOf(ui.finishPanelInGame, "Price/Amount"), "$" + price);
  stage::Object* sell = &ui.sellButton->object();
  EXPECT_EQ(TextOf(sell, "Pays/Amount"), "+" + GamePreferences::FormatNumberText(coins));
  // New shoes are sold through the wheel, whose best sector is X5.
  ASSERT_TRUE(ui.shoesNotExist);
  EXPECT_TRUE(Shown(sell->Find("Bonus")));
  EXPECT_EQ(TextOf(sell, "Bonus/Text"), "UP TO X5");
  EXPECT_EQ(TextOf(ui.keepButton, "Adds"), "+$" + price + " closet");

  // The first level brings the next shoe from nothing to a quarter: only its top is uncovered.
  ASSERT_TRUE(PlayUntil(bot, [&] { return Shown(ui.unlockObject); }));
  Step(40);  // the fill's tween ends
  ASSERT_FLOAT_EQ(ui.percentageOfStart, 0.25f);
  stage::Object& dark = ui.blackUnlockWatchImage->object();
  const float top = dark.Find("Collar")->GetBehaviour<stage::UiRect>()->worldRect().y;
  EXPECT_FLOAT_EQ(dark.Find("Collar")->GetBehaviour<stage::Image>()->fillAmount, 0) << "the top is uncovered";
  EXPECT_FLOAT_EQ(dark.Find("Outsole")->GetBehaviour<stage::Image>()->fillAmount, 1) << "the sole still dark";
  for (stage::Object* piece : dark.children()) {
    const stage::Rect r = piece->GetBehaviour<stage::UiRect>()->worldRect();
    if (r.y >= top) {
      EXPECT_FLOAT_EQ(piece->GetBehaviour<stage::Image>()->fillAmount, 0) << piece->name();
    }
  }
  EXPECT_FALSE(Shown(ui.mainClockToUnlockImage->object().Find("Shine")))
      << "the shine waits for the whole shoe";
}

TEST_F(Panels, ShowRoomPointsAtTheCheapestPadInReachUntilThePlayerPaysAndCheersAPaidPad) {
  GamePreferences::AddGameCoins(1000);
  ASSERT_TRUE(meta_scene::OpenShowRoom(*engine));
  ShowRoomHint* hint = ShowRoomHint::instance;
  ASSERT_NE(hint, nullptr);
  Step();
  ASSERT_TRUE(Shown(hint->hintPanel));
  EXPECT_EQ(TextOf(hint->hintPanel, "Text"), "STAND ON A PAD TO BUY");

  // The dearer pads cost up to 2000; the cheapest the balance pays is the plant's, 150.
  RoomItemController* target = hint->Target();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->requiredMoney, 150);
  for (const RoomItemController* p : hint->pads)
    if (p->status == roomItemStatus::CanBuy && p->requiredMoney > 0) {
      EXPECT_GE(p->requiredMoney, 150);
    }
  ASSERT_TRUE(Shown(hint->arrow));
  EXPECT_NEAR(hint->arrow->transform().position().x, target->transform().position().x, 1e-4f);
  EXPECT_NEAR(hint->arrow->transform().position().z, target->transform().position().z, 1e-4f);

  // A first payment ends the hint, and paying the pad off cheers.
  target->RemoveRequired(100);
  Step();
  EXPECT_FALSE(Shown(hint->hintPanel));
  EXPECT_FALSE(Shown(hint->arrow));
  EXPECT_FALSE(Shown(hint->cheer));
  target->RemoveRequired(50);
  EXPECT_TRUE(Shown(hint->cheer));
  Step(60);
  EXPECT_TRUE(Shown(hint->cheer));
  Step(50);
  EXPECT_FALSE(Shown(hint->cheer)) << "the cheer goes after a moment";
}

}  // namespace
}  // namespace kicks::test
