// The calls the real scene makes on its own: the start panel's showing greys the upgrades the
// player cannot pay, the settings restart or skip the level, the showroom's opening turns items
// the balance cannot pay into advertisement items, and an advertisement item's label shows its
// price.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/DVR.h"
#include "core/GamePreferences.h"
#include "economy/UIController.h"
#include "meta/RoomController.h"
#include "meta/RoomItemController.h"
#include "stage/engine.h"
#include "stage/prefs.h"
#include "stage/render.h"
#include "stage/scene.h"
#include "stage/services_scripted.h"
#include "stage/ui.h"

namespace kicks::test {
namespace {

constexpr float kDt = 1.0f / 60;

class SceneBindings : public ::testing::Test {
 protected:
  void StartAt(int level, float coins) {
    DVR::ResetForTests();
    engine = std::make_unique<stage::Engine>(stage::EngineOptions::Headless());
    engine->prefs().SetInt("level", level);
    engine->prefs().SetFloat("coinsfloat", coins);
    ASSERT_TRUE(engine->LoadSceneNow("level"));
    Step(5);
    ASSERT_NE(UIController::instance, nullptr);
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine->Step(kDt);
  }
  stage::Object* Find(const std::string& path) { return engine->scene().Find(path); }
  int Events(const std::string& name) {
    int n = 0;
    for (const auto& [event, value] :
         static_cast<stage::ScriptedPublisher&>(engine->publisher()).designEvents)
      n += event == name ? 1 : 0;
    return n;
  }
  void Press(const std::string& path) {
    stage::Object* o = Find(path);
    ASSERT_NE(o, nullptr) << path;
    o->GetBehaviour<stage::Button>()->onClick.Emit();
  }
  std::string Sprite(const std::string& path) { return Find(path)->GetBehaviour<stage::Image>()->sprite; }

  std::unique_ptr<stage::Engine> engine;
};

TEST_F(SceneBindings, TheStartPanelGreysTheUpgradesThePlayerCannotPay) {
  const std::string money = "/Canvas/MainPanel/AddMoneyGroup/AddMoneyButton/";
  const std::string income = "/Canvas/MainPanel/IncomeGroup/IncomeButton/";
  StartAt(4, 0);
  EXPECT_EQ(Events("Rewarded:StartPriceUpgrade:Suggested"), 1);
  EXPECT_EQ(Events("Rewarded:EndSellPriceUpgrade:Suggested"), 1);
  EXPECT_EQ(Sprite(money + "CoinVariant"), "rounded_grey");
  EXPECT_EQ(Sprite(income + "CoinVariant"), "rounded_grey");
  EXPECT_TRUE(Find(money + "AdVariant")->activeSelf());
  EXPECT_FALSE(Find(money + "CoinVariant")->activeSelf());

  StartAt(4, 1e9f);
  EXPECT_EQ(Events("Rewarded:StartPriceUpgrade:Suggested"), 0);
  EXPECT_EQ(Events("Rewarded:EndSellPriceUpgrade:Suggested"), 0);
  EXPECT_EQ(Sprite(money + "CoinVariant"), "rounded");
  EXPECT_TRUE(Find(money + "CoinVariant")->activeSelf());

  // The first two levels show no upgrade buttons, greyed or not.
  StartAt(1, 0);
  for (const std::string& b : {money, income}) {
    EXPECT_FALSE(Find(b + "CoinVariant")->activeSelf());
    EXPECT_FALSE(Find(b + "AdVariant")->activeSelf());
  }
}

TEST_F(SceneBindings, TheSettingsRestartOrSkipTheLevel) {
  StartAt(3, 50);
  engine->scene().CreateObject("Marker");  // goes with the scene
  ASSERT_NE(Find("/Marker"), nullptr);
  Press("/Canvas/Settings/Cog");
  Step(60);
  Press("/Canvas/Settings/Holder/Restart");
  Step(30);
  EXPECT_EQ(GamePreferences::GetLevel(), 3);
  ASSERT_NE(UIController::instance, nullptr);
  EXPECT_EQ(Find("/Marker"), nullptr) << "the scene was loaded again";
  Press("/Canvas/Settings/Cog");
  Step(60);
  Press("/Canvas/Settings/Holder/Skip");
  Step(5);
  EXPECT_EQ(GamePreferences::GetLevel(), 4);
  EXPECT_EQ(GamePreferences::GetGameCoins(), 50);
  ASSERT_NE(UIController::instance, nullptr);
  EXPECT_EQ(UIController::instance->levelText[0]->text, "level 5");
}

// The price label of an advertisement item reads its price, not 0; bought for cash after all,
// it asks the store what is left to pay.
TEST_F(SceneBindings, AnAdvertisementItemsLabelShowsItsPrice) {
  StartAt(5, 0);
  stage::Object* o = Find("/ShowRoom/Pads/Closet2Pad");
  ASSERT_NE(o, nullptr);
  auto* item = o->GetBehaviour<RoomItemController>();
  ASSERT_EQ(item->status, roomItemStatus::Ads);
  EXPECT_EQ(item->requiredMoney, item->price);
  EXPECT_EQ(item->price_Text->text, GamePreferences::FormatNumberText(float(item->price)));
  EXPECT_NE(item->price_Text->text, "0");

  engine->prefs().SetInt("2_BoxDeductedPrice", 700);  // a payment begun in an older game
  item->SetPrice();
  EXPECT_EQ(item->status, roomItemStatus::CanBuy);
  EXPECT_EQ(item->requiredMoney, 700);
}

}  // namespace
}  // namespace kicks::test
