// Whole runs of the first level on the real content, driven only through the pointer: a
// scripted finger that keeps to the left lane, and the autoplay bot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Bot.h"
#include "core/DVR.h"
#include "core/GameManager.h"
#include "core/GamePreferences.h"
#include "economy/UpgradeManager.h"
#include "play/catalogue.h"
#include "runner/GateController.h"
#include "runner/GateMultController.h"
#include "runner/LevelGenerator.h"
#include "runner/LevelInfo.h"
#include "runner/PlayerController.h"
#include "runner/RunProgress.h"
#include "runner/WatchInfo.h"
#include "services/SoundManager.h"
#include "stage/audio.h"
#include "stage/engine.h"
#include "stage/object.h"
#include "stage/render.h"
#include "stage/scene.h"
#include "stage/services.h"
#include "stage/services_scripted.h"
#include "stage/ui.h"

namespace kicks::test {
namespace {

constexpr float kDt = 1.0f / 60;
constexpr float kLeftLane = -2.5f;

// Lists its object when it is destroyed, so that a test can tell an object went without
// reading it after it was freed.
class GoneFlag : public stage::Behaviour {
 public:
  std::vector<const stage::Object*>* gone = nullptr;
  void OnDestroy() override {
    if (gone) gone->push_back(&object());
  }
};

// Every line the game itself writes to the debug log; a clean first level writes none of them.
const std::set<std::string> kGameLogLines = {"Level is not available",
                                             "all boxes are full",
                                             "No empty box is unlocked ",
                                             "we need new closet and it exist",
                                             "Slow Start",
                                             "Slow End",
                                             "ZoomIn",
                                             "ZoomOut"};

class LevelPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    DVR::ResetForTests();  // tuning is fetched once per run of the game; each test is a run
    stage::EngineOptions options = stage::EngineOptions::Headless();
    options.audio = audio;
    engine = std::make_unique<stage::Engine>(options);
    ASSERT_TRUE(engine->LoadSceneNow("level"));
    Step(5);  // set-up: the level is built, the gates rolled, the first shoe loaded
    player = PlayerController::instance;
    ASSERT_NE(player, nullptr);
    ASSERT_NE(LevelGenerator::instance, nullptr);
    ASSERT_NE(LevelGenerator::instance->currentLevel, nullptr);
    ASSERT_EQ(GamePreferences::GetLevel(), 0);
    // Sounds are told apart by their source's object name; the recorder sees clip names.
    ASSERT_NE(SoundManager::instance, nullptr);
    for (stage::AudioSource* s : SoundManager::instance->audioSouces)
      if (s && s->clip) soundOfClip[s->clip.clip->name] = s->object().name();
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine->Step(kDt);
  }

  float RunnerZ() const { return player->transform().position().z; }
  /// The shoe models made ahead: hidden copies at the scene's root.
  std::vector<stage::Object*> HiddenModels() const {
    std::vector<stage::Object*> out;
    for (stage::Object* root : engine->scene().roots())
      if (!root->activeSelf() && !root->destroyed() && root->GetBehaviour<WatchInfo>()) out.push_back(root);
    return out;
  }
  float RunnerX() const { return player->transform().position().x; }

  /// Steps until the runner's origin has passed world z `z` (the track object's row is behind it).
  void RunPast(float z) {
    for (int i = 0; i < 60 * 30 && RunnerZ() < z && !player->IsGamePaused(); ++i) Step();
    ASSERT_GE(RunnerZ(), z) << "the runner stopped before z " << z;
  }

  /// Names of the sounds played since the last call, in order.
  std::vector<std::string> TakeSounds() {
    std::vector<std::string> out;
    for (const std::string& clip : audio->TakeSounds()) {
      auto it = soundOfClip.find(clip);
      out.push_back(it == soundOfClip.end() ? "clip:" + clip : it->second);
    }
    return out;
  }

  /// The track object of the level at world z `z` in the lane left of the middle.
  template <typename B>
  B* LeftAt(float z) {
    std::vector<B*> found;
    CollectLeft(LevelGenerator::instance->currentLevel, z, found);
    EXPECT_EQ(found.size(), 1u) << "one object in the left lane at z " << z;
    return found.empty() ? nullptr : found.front();
  }
  template <typename B>
  void CollectLeft(stage::Object* o, float z, std::vector<B*>& out) {
    for (stage::Object* c : o->children()) {
      if (auto* b = c->GetBehaviour<B>()) {
        const stage::Vec3 p = c->transform().position();
        if (std::abs(p.z - z) < 0.01f && p.x < 0) out.push_back(b);
      }
      CollectLeft(c, z, out);
    }
  }

  int DearestAffordable(int price) const {
    return test::DearestAffordable(player->watcheComponentsList, price);
  }
  std::pair<int, int> ShownShoe() const {
    const WatchInfo* info = player->newShoe ? player->newShoe->GetBehaviour<WatchInfo>() : nullptr;
    return info ? std::pair{info->id, info->shapeValue} : std::pair{-1, -1};
  }
  std::string ShoeName(int id) const {
    for (const WatchComponent& e : player->watcheComponentsList)
      if (e.id == id) return e.shoesName;
    return "";
  }
  int ActiveLooks(const std::string& tag) const {
    std::vector<stage::Object*> looks;
    PlayerController::FindTagged(player->newShoe, tag, looks);
    return int(std::count_if(looks.begin(), looks.end(), [](stage::Object* o) { return o->activeSelf(); }));
  }

  /// The price went from `before` to `after`: the gate sound, then "ShoeChange" only when the
  /// dearest affordable model changed with it.
  std::vector<std::string> GateSounds(int before, int after) const {
    std::vector<std::string> s = {"PositiveGate"};
    if (DearestAffordable(before) != DearestAffordable(after)) s.push_back("ShoeChange");
    return s;
  }

  void ExpectPrice(int price) {
    EXPECT_EQ(player->moneyInGame, price);
    ASSERT_NE(player->priceText, nullptr);
    EXPECT_EQ(player->priceText->text, GamePreferences::FormatNumberText(float(price)) + "$");
  }

  stage::ScriptedPublisher& publisher() {
    return static_cast<stage::ScriptedPublisher&>(engine->publisher());
  }
  stage::ScriptedAnalytics& analytics() {
    return static_cast<stage::ScriptedAnalytics&>(engine->analytics());
  }

  std::shared_ptr<stage::RecordingAudio> audio = std::make_shared<stage::RecordingAudio>();
  std::unique_ptr<stage::Engine> engine;
  PlayerController* player = nullptr;
  std::map<std::string, std::string> soundOfClip;
};

// The left lane of the first level: plus gate, X2, mud, cleaner, plus gate, yellow pool, finish.
TEST_F(LevelPlay, LeftLaneRunToTheFinish) {
  EXPECT_EQ(LevelGenerator::instance->currentLevel->name(), "Level_01");

  // ---- the start screen ----
  ASSERT_NE(UpgradeManager::instance, nullptr);
  const int startPrice = UpgradeManager::instance->GetAdditionMoneyValue(-1);
  ASSERT_GE(startPrice, 1);
  ExpectPrice(startPrice);
  const int starterId = DearestAffordable(startPrice);
  EXPECT_EQ(ShownShoe(), std::pair(starterId, 0));
  EXPECT_EQ(player->currentWatchID, starterId);
  EXPECT_EQ(TakeSounds(), std::vector<std::string>{"ShoeChange"}) << "the first shoe is loaded at set-up";

  GateController* plus1 = LeftAt<GateController>(45);
  GateMultController* mult = LeftAt<GateMultController>(80);
  GateController* plus2 = LeftAt<GateController>(185);
  ASSERT_TRUE(plus1 && mult && plus2);
  ASSERT_TRUE(plus1->isAdderGate && plus2->isAdderGate);
  ASSERT_TRUE(mult->multGate);
  EXPECT_EQ(mult->gateValue, 2.0f);
  const int g1 = plus1->gateValue, g2 = plus2->gateValue;
  ASSERT_GE(g1, 1);
  ASSERT_GE(g2, 1);

  // ---- the first tap starts the run 0.2 s later ----
  const float w = float(engine->screenWidth()), h = float(engine->screenHeight());
  const stage::Vec2 tapAt{w * 0.5f, h * 0.55f};
  ASSERT_EQ(engine->ui().ButtonAt(tapAt), nullptr) << "the tap must not land on a button";
  const float startZ = RunnerZ();
  engine->input().PointerDown(tapAt);
  Step();
  engine->input().PointerUp();
  Step(6);
  EXPECT_FALSE(GameManager::instance->isGameOn) << "the run starts 0.2 s of real time after the tap";
  EXPECT_EQ(RunnerZ(), startZ);
  Step(10);
  ASSERT_TRUE(GameManager::instance->isGameOn);
  EXPECT_GT(RunnerZ(), startZ);
  ASSERT_EQ(analytics().events.size(), 2u);
  EXPECT_EQ(analytics().events[0].status, "init");
  EXPECT_EQ(analytics().events[1].status, "start");
  EXPECT_EQ(analytics().events[1].name, "Level0");

  // ---- a drag of the finger into the left lane ----
  const float perPixel = player->platformWidth / w * player->screenToWorldRatio * player->sensitivity;
  ASSERT_GT(perPixel, 0);
  float fingerX = w * 0.5f;
  const float fingerY = h * 0.4f;
  engine->input().PointerDown({fingerX, fingerY});
  Step();
  const float dragPx = (kLeftLane - RunnerX()) / perPixel;
  for (int i = 0; i < 5; ++i) {
    fingerX += dragPx / 5;
    engine->input().PointerMove({fingerX, fingerY});
    Step();
  }
  EXPECT_NEAR(RunnerX(), kLeftLane, 1e-3f);
  ASSERT_LT(RunnerZ(), 20) << "in the lane before the first row";

  // The finger stays down and still from here: no sideways movement.
  RunPast(46);
  EXPECT_NEAR(RunnerX(), kLeftLane, 1e-3f);
  int price = startPrice + g1;
  ExpectPrice(price);
  EXPECT_EQ(ShownShoe(), std::pair(DearestAffordable(price), 0));
  EXPECT_EQ(TakeSounds(), GateSounds(startPrice, price));

  RunPast(81);
  const int beforeMult = price;
  price = int(float(price) * 2.0f);
  ExpectPrice(price);
  EXPECT_EQ(ShownShoe(), std::pair(DearestAffordable(price), 0));
  EXPECT_EQ(TakeSounds(), GateSounds(beforeMult, price));

  RunPast(116);
  ExpectPrice(price);
  EXPECT_TRUE(player->isDurty);
  EXPECT_GT(ActiveLooks("Mud"), 0) << "the shoe shows its dirt";
  EXPECT_EQ(TakeSounds(), std::vector<std::string>{"Pool"});

  RunPast(151);
  ExpectPrice(price);
  EXPECT_FALSE(player->isDurty);
  EXPECT_EQ(ActiveLooks("Mud"), 0) << "the cleaner took the dirt off";
  EXPECT_EQ(TakeSounds(), std::vector<std::string>{"Cleaning"});

  RunPast(186);
  const int beforePlus2 = price;
  price += g2;
  ExpectPrice(price);
  EXPECT_EQ(ShownShoe(), std::pair(DearestAffordable(price), 0));
  EXPECT_EQ(TakeSounds(), GateSounds(beforePlus2, price));

  RunPast(216);
  ExpectPrice(price);
  EXPECT_EQ(ShownShoe(), std::pair(DearestAffordable(price), 3)) << "the yellow pool gives variant 3";
  EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"Pool", "ShoeChange"}));

  // ---- the finish line ----
  const std::size_t designBefore = publisher().designEvents.size();
  for (int i = 0; i < 60 * 10 && !player->IsGamePaused(); ++i) Step();
  ASSERT_TRUE(player->IsGamePaused()) << "the finish line pauses the runner";
  EXPECT_NEAR(RunnerZ(), 250, 2.0f);
  EXPECT_NEAR(RunnerX(), kLeftLane, 1e-3f);
  ExpectPrice(price);
  EXPECT_EQ(ShownShoe(), std::pair(DearestAffordable(price), 3));
  EXPECT_FALSE(player->priceTag->activeSelf()) << "the price tag is hidden at the finish";
  ASSERT_NE(player->newShoe, nullptr);
  ASSERT_NE(player->watchFinishTransform, nullptr);
  EXPECT_EQ(player->newShoe->parent(), player->watchFinishTransform) << "the shoe is on the stand";

  // The finish names the shoe carried when the level was set up, then its colour.
  const std::vector<std::pair<std::string, float>> finishEvents(
      publisher().designEvents.begin() + long(designBefore), publisher().designEvents.end());
  const std::vector<std::pair<std::string, float>> expected = {{ShoeName(starterId), 0.0f}, {"Yellow", 0.0f}};
  EXPECT_EQ(finishEvents, expected);

  // The stand's half-second glide ends; the runner stays paused where it stopped.
  const float stopZ = RunnerZ();
  Step(60);
  EXPECT_TRUE(player->IsGamePaused());
  EXPECT_EQ(RunnerZ(), stopZ);
  EXPECT_EQ(analytics().events.size(), 2u) << "no completion before the player decides";

  for (const stage::Log::Line& line : engine->log().lines()) {
    EXPECT_EQ(kGameLogLines.count(line.text), 0u) << "unexpected game log line: " << line.text;
    EXPECT_EQ(line.level, stage::Log::Level::Info) << line.text;
  }
}

// The autoplay bot plays the first level through to the finish line.
TEST_F(LevelPlay, BotReachesTheFinish) {
  app::Bot bot(*engine);
  // The bot returns when the next level is stored; while the finish panel offers it nothing to
  // choose, it waits at the stand, which is what is checked then.
  const bool levelChanged = bot.PlayLevel(app::Bot::Choice::Auto, 60 * 25);
  EXPECT_GT(bot.price(), 0) << "the bot saw the finish";
  EXPECT_FALSE(bot.shoe().empty());
  ASSERT_GE(analytics().events.size(), 2u);
  EXPECT_EQ(analytics().events[1].status, "start");
  EXPECT_EQ(analytics().events[1].name, "Level0");
  if (!levelChanged) {
    PlayerController* p = PlayerController::instance;
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsGamePaused());
    EXPECT_NEAR(p->transform().position().z, 250, 2.0f);
    EXPECT_EQ(GamePreferences::GetLevel(), 0);
    ASSERT_EQ(p, player);
    EXPECT_EQ(bot.price(), p->moneyInGame);
    if (bot.decision().empty()) {
      // Whatever lanes it took, the shoe on the stand is the dearest model its price pays for.
      ASSERT_NE(p->newShoe, nullptr);
      EXPECT_EQ(p->newShoe->parent(), p->watchFinishTransform) << "the shoe waits on the stand";
      EXPECT_EQ(ShownShoe().first, DearestAffordable(p->moneyInGame));
    }
  } else {
    EXPECT_EQ(GamePreferences::GetLevel(), 1);
  }
}

// While the start panel is up the runner makes the models the first row of gates can bring, and
// waits where it stands; the tap that starts the run then copies none.
TEST_F(LevelPlay, FirstRowModelsAreMadeWhileTheStartPanelIsUp) {
  GamePreferences::SetLevel(2);  // its first row of gates can bring another model
  ASSERT_TRUE(engine->LoadSceneNow("level"));
  Step();
  player = PlayerController::instance;
  ASSERT_NE(player, nullptr);
  ASSERT_NE(GameManager::instance, nullptr);
  ASSERT_FALSE(GameManager::instance->isGameOn);
  const float z = RunnerZ();
  Step(10);
  const std::vector<stage::Object*> made = HiddenModels();
  EXPECT_FALSE(made.empty());
  EXPECT_LE(made.size(), 3u) << "one copy for each gate of the first row at most";
  EXPECT_EQ(RunnerZ(), z);

  app::Bot bot(*engine);
  bot.BeginLevel(app::Bot::Choice::Auto);
  for (int i = 0; i < 60 && !GameManager::instance->isGameOn; ++i) {
    bot.BeforeStep();
    Step();
  }
  ASSERT_TRUE(GameManager::instance->isGameOn) << "the bot's tap started the run";
  EXPECT_EQ(HiddenModels(), made) << "the tap's frame made no model";
}

// The progress bar runs to the finish line the level noted when it started: the one a walk of
// the scene for the finish tag finds.
TEST_F(LevelPlay, ProgressBarRunsToTheLevelsFinish) {
  auto* progress = engine->scene().FindBehaviour<RunProgress>(true);
  ASSERT_NE(progress, nullptr);
  const LevelInfo* level = LevelGenerator::instance->currentLevel->GetBehaviour<LevelInfo>();
  ASSERT_NE(level, nullptr);
  ASSERT_NE(level->finishLine, nullptr);
  EXPECT_EQ(level->finishLine, engine->scene().FindWithTag("Finish"));
  app::Bot bot(*engine);
  bot.BeginLevel(app::Bot::Choice::Auto);
  for (int i = 0; i < 60 && !GameManager::instance->isGameOn; ++i) {
    bot.BeforeStep();
    Step();
  }
  ASSERT_TRUE(GameManager::instance->isGameOn);
  Step();
  EXPECT_EQ(progress->finish, level->finishLine);
}

// Every shoe that comes at a gate or a pool in the bot's runs of five levels was made ahead: a hidden copy at
// the scene's root until then, never in the box before, and untouched, so it shows exactly what a fresh copy
// of its model shows, in its model's anchor.
TEST_F(LevelPlay, GateSwapsShowModelsMadeAhead) {
  // The same objects, switches, tags and places below the root as a fresh copy `b`.
  std::function<void(stage::Object&, stage::Object&, bool)> same = [&](stage::Object& a, stage::Object& b,
                                                                       bool root) {
    EXPECT_EQ(a.name(), b.name());
    EXPECT_EQ(a.tag(), b.tag());
    // The looks the run has put on the shoes so far come on with it.
    const bool look = (a.tag() == "Mud" && player->isDurty) || (a.tag() == "Trush" && player->isGreenSmell) ||
                      (a.tag() == "OffWhite" && player->IsOffWhite());
    EXPECT_EQ(a.activeSelf(), b.activeSelf() || look) << a.path();
    if (!root) {
      EXPECT_EQ(a.transform().localPosition(), b.transform().localPosition()) << a.path();
      EXPECT_EQ(a.transform().localScale(), b.transform().localScale()) << a.path();
    }
    ASSERT_EQ(a.children().size(), b.children().size()) << a.path();
    for (std::size_t i = 0; i < a.children().size(); ++i) same(*a.children()[i], *b.children()[i], false);
  };

  int swaps = 0, poolSwaps = 0, madeAhead = 0;
  static std::vector<const stage::Object*> gone;  // outlives the engine, whose end destroys the rest
  for (int level = 0; level < 5; ++level) {
    SCOPED_TRACE(level);
    if (level > 0) {
      GamePreferences::SetLevel(level);
      ASSERT_TRUE(engine->LoadSceneNow("level"));
      Step();
      player = PlayerController::instance;
      ASSERT_NE(player, nullptr);
    }
    app::Bot bot(*engine);
    bot.BeginLevel(app::Bot::Choice::Auto);
    std::vector<stage::Object*> hidden = HiddenModels();
    for (int i = 0; i < 60 * 25 && !bot.LevelDone() && !player->IsGamePaused(); ++i) {
      stage::Object* before = player->newShoe;
      if (before && !before->GetBehaviour<GoneFlag>()) before->AddBehaviour<GoneFlag>()->gone = &gone;
      gone.clear();  // what this step destroys
      bot.BeforeStep();
      Step();
      // A gate brings the plain model, a pool its colour variant.
      if (player->newShoe != before && player->newShoe && !player->IsGamePaused()) {
        const auto [id, variant] = ShownShoe();
        ++swaps;
        if (variant > 0) ++poolSwaps;
        stage::Object& shown = *player->newShoe;
        if (std::find(hidden.begin(), hidden.end(), &shown) != hidden.end()) ++madeAhead;
        EXPECT_TRUE(shown.activeInHierarchy());
        EXPECT_EQ(shown.parent(),
                  player->watcheComponentsList[std::size_t(id)].shapeObjectList[std::size_t(variant)]);
        stage::Template shoe;
        for (const stage::Template& t : player->allShoesPrefabs)
          if (t.GetBehaviour<WatchInfo>()->id == id && t.GetBehaviour<WatchInfo>()->shapeValue == variant)
            shoe = t;
        stage::Object* fresh = engine->scene().Instantiate(shoe);
        same(shown, *fresh, true);
        stage::Destroy(fresh);
        EXPECT_NE(std::find(gone.begin(), gone.end(), before), gone.end()) << "the old model goes";
      }
      hidden = HiddenModels();
      EXPECT_LE(hidden.size(), 3u) << "one copy for each gate or pool of the next row at most";
      for (stage::Object* o : hidden) EXPECT_NE(o, player->newShoe);
    }
  }
  EXPECT_GE(swaps, 10) << "the bot's runs of the first five levels swap the shoe at gates";
  EXPECT_GE(poolSwaps, 1) << "and paint it in a pool";
  EXPECT_EQ(madeAhead, swaps);
}

}  // namespace
}  // namespace kicks::test
