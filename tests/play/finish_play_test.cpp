// One game of four levels on the real content, driven only through the pointer and the buttons
// of the interface: a new shoe sold through the spin wheel, a shoe kept in the last free slot
// of the first closet, a full closet that buys the next one by advertisement, and a pair the
// player already owns that can only be sold, at once.
//
// The finger follows a route planned from what the track shows ahead (gate values, pools,
// obstacles), so each run can be aimed at the shoe a level needs on the stand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/DVR.h"
#include "core/GameManager.h"
#include "core/GamePreferences.h"
#include "economy/SpineTradeValueMultiply.h"
#include "economy/UIController.h"
#include "economy/UpgradeManager.h"
#include "play/catalogue.h"
#include "runner/GateController.h"
#include "runner/GateMultController.h"
#include "runner/ObstacleController.h"
#include "runner/PlayerController.h"
#include "runner/WatchBoxPosController.h"
#include "runner/WatchInfo.h"
#include "stage/debug.h"
#include "stage/engine.h"
#include "stage/object.h"
#include "stage/physics.h"
#include "stage/prefs.h"
#include "stage/scene.h"
#include "stage/services.h"
#include "stage/services_scripted.h"
#include "stage/ui.h"

namespace kicks::test {
namespace {

constexpr float kDt = 1.0f / 60;
constexpr float kLanes[] = {-2.5f, 2.5f};
constexpr float kRunnerHalfWidth = 0.7f;  // the runner's trigger is 1.4 wide
constexpr float kRunnerBack = 0.3f;       // ... and reaches this far behind its origin

const char* const kTrackTags[] = {"Gate", "MultGate", "Yellow",  "Red",    "Pink",    "Obstacle",
                                  "Mud",  "Trush",    "Cleaner", "Perfum", "OffWhite"};

struct Shoe {
  int id = -1;
  int shape = -1;
  bool operator==(const Shoe&) const = default;
};
void PrintTo(const Shoe& s, std::ostream* os) { *os << "shoe " << s.id << " shape " << s.shape; }

/// What the runner carries: the price, the shoe shown for it and whether it is spoiled; and the
/// colour the finish reports, which is the one the pools wrote into the catalogue entry of the
/// shoe carried at set-up (a later model change shows a plain shoe but keeps that colour).
struct Carry {
  int price = 1;
  Shoe shoe;
  bool dirty = false;
  bool smelly = false;
  int reportedColour = 0;
};

struct TrackThing {
  stage::Object* object;
  stage::Vec3 lo, hi;
};
struct Row {
  float centreZ, nearZ, farZ;
  std::vector<TrackThing> things;
};

class FinishPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    DVR::ResetForTests();  // tuning is fetched once per run of the game; the test is a run
    engine = std::make_unique<stage::Engine>(stage::EngineOptions::Headless());
  }

  // ---- frames ----

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine->Step(kDt);
  }
  /// Steps until `done` holds (checked before every frame); false after `maxFrames`.
  bool WaitFrames(int maxFrames, const std::function<bool()>& done) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }

  void LoadLevelScene() {
    ASSERT_TRUE(engine->LoadSceneNow("level"));
    Step(5);
    TakeSceneSingletons();
  }
  void TakeSceneSingletons() {
    player = PlayerController::instance;
    ui = UIController::instance;
    wheel = SpineTradeValueMultiply::instance;
    ASSERT_TRUE(player && ui && wheel && GameManager::instance && UpgradeManager::instance);
    if (GamePreferences::GetLevel() == int(DVR::META_FORCED)) {
      // Finishing the level META_FORCED sends the player to the showroom once, instead of the tap.
      EXPECT_NE(ui->metaPlace, UIController::MetaPlace::StartScreen) << "the forced showroom visit";
      return;
    }
    ASSERT_TRUE(ui->isFirstTap) << "the start panel waits for the first tap";
  }

  /// After a finish choice: steps until the next level index is stored, which must happen
  /// while this level's scene still stands (the completion first, the reload 0.1 s later),
  /// then on until the next level waits on its start panel.
  void WaitForNextLevel(int expectedLevel) {
    PlayerController* old = player;
    // The level's unlock step stands between the choice and the next level; its button goes on.
    ASSERT_TRUE(WaitFrames(60 * 10, [&] {
      return GamePreferences::GetLevel() != expectedLevel - 1 ||
             (ui->nextButtonUnlockObject && ui->nextButtonUnlockObject->activeInHierarchy());
    })) << "neither the unlock panel nor the next level came";
    if (GamePreferences::GetLevel() == expectedLevel - 1) {
      EXPECT_TRUE(ui->unlockObject->activeInHierarchy());
      EXPECT_EQ(GamePreferences::GetLevel(), expectedLevel - 1) << "the panel waits for its button";
      ASSERT_NO_FATAL_FAILURE(PressButton(ui->nextButtonUnlockObject->path()));
    }
    ASSERT_TRUE(WaitFrames(60 * 10, [&] { return GamePreferences::GetLevel() != expectedLevel - 1; }))
        << "the level never ended";
    EXPECT_EQ(GamePreferences::GetLevel(), expectedLevel);
    EXPECT_EQ(PlayerController::instance, old) << "the next level is stored before the reload";
    ASSERT_FALSE(analytics().events.empty());
    EXPECT_EQ(analytics().events.back().status, "complete");
    EXPECT_EQ(analytics().events.back().name, "Level" + std::to_string(expectedLevel - 1));
    EXPECT_EQ(analytics().events.back().score, 0);
    // The old runner stays paused at its finish line; a new one may take its very address.
    ASSERT_TRUE(WaitFrames(60, [&] {
      return PlayerController::instance && !PlayerController::instance->IsGamePaused();
    })) << "no reload";
    Step(5);
    TakeSceneSingletons();
  }

  // ---- the interface ----

  stage::Object* Find(const std::string& path) { return engine->scene().Find(path); }
  bool Shown(const std::string& path) {
    stage::Object* o = Find(path);
    return o && o->activeInHierarchy();
  }
  /// Presses a button of the interface that the player can see.
  void PressButton(const std::string& path) {
    stage::Object* o = Find(path);
    ASSERT_NE(o, nullptr) << path;
    ASSERT_TRUE(o->activeInHierarchy()) << path << " is not on screen";
    auto* b = o->GetBehaviour<stage::Button>();
    ASSERT_TRUE(b && b->interactable) << path;
    b->Click();
  }

  // ---- the finger ----

  float W() const { return float(engine->screenWidth()); }
  float H() const { return float(engine->screenHeight()); }
  float RunnerX() const { return player->transform().position().x; }
  float RunnerZ() const { return player->transform().position().z; }

  void SteerTowards(float x) {
    const float perPixel = player->platformWidth / W() * player->screenToWorldRatio * player->sensitivity;
    const float px = std::clamp((x - RunnerX()) / perPixel, -40.0f, 40.0f);
    if (std::abs(px) < 0.5f) return;
    if (fingerX + px < 0 || fingerX + px > W()) {
      // The edge of the screen: lift the finger and put it down in the middle again.
      engine->input().PointerUp();
      fingerX = W() * 0.5f;
      engine->input().PointerDown({fingerX, fingerY()});
      return;
    }
    fingerX += px;
    engine->input().PointerMove({fingerX, fingerY()});
  }
  float fingerY() const { return H() * 0.55f; }

  // ---- the route ----

  Shoe ShownShoe() const {
    const WatchInfo* info = player->newShoe ? player->newShoe->GetBehaviour<WatchInfo>() : nullptr;
    return info ? Shoe{info->id, info->shapeValue} : Shoe{};
  }
  Carry Now() const {
    const int starter = player->currentWatchID;
    return {player->moneyInGame, ShownShoe(), player->isDurty, player->isGreenSmell,
            player->watcheComponentsList.at(std::size_t(starter)).shapeValue};
  }

  int Dearest(int price) const { return test::DearestAffordable(player->watcheComponentsList, price); }
  /// How far `c`'s price is from the prices that would show another model.
  int Margin(const Carry& c) const {
    int lo = 0, hi = std::numeric_limits<int>::max();
    for (const WatchComponent& e : player->watcheComponentsList) {
      if (e.id == c.shoe.id) lo = e.value;
      if (e.value > c.price) hi = std::min(hi, e.value);
    }
    return std::min(c.price - lo, hi - 1 - c.price);
  }
  std::string ShoeName(int id) const {
    for (const WatchComponent& e : player->watcheComponentsList)
      if (e.id == id) return e.shoesName;
    return "";
  }

  /// The rows of live track objects whose far edge is ahead of `z`, nearest first.
  std::vector<Row> RowsAhead(float z) const {
    std::vector<TrackThing> things;
    for (const char* tag : kTrackTags)
      for (stage::Object* o : engine->scene().FindAllWithTag(tag)) {
        auto* v = o->GetBehaviour<stage::BoxVolume>();
        if (!o->activeInHierarchy() || !v || !v->isActiveAndEnabled()) continue;
        TrackThing t{o, {}, {}};
        v->WorldBounds(t.lo, t.hi);
        if (t.hi.z > z) things.push_back(t);
      }
    std::sort(things.begin(), things.end(), [](const TrackThing& a, const TrackThing& b) {
      return a.object->transform().position().z < b.object->transform().position().z;
    });
    std::vector<Row> rows;
    for (const TrackThing& t : things) {
      const float cz = t.object->transform().position().z;
      if (rows.empty() || cz - rows.back().centreZ > 1.5f) rows.push_back({cz, t.lo.z, t.hi.z, {}});
      Row& r = rows.back();
      r.nearZ = std::min(r.nearZ, t.lo.z);
      r.farZ = std::max(r.farZ, t.hi.z);
      r.things.push_back(t);
    }
    return rows;
  }

  /// The price rules of the track, as far as a route needs them.
  Carry Pass(Carry c, const Row& row, float laneX) const {
    auto reprice = [&](long long price) {
      c.price = int(std::clamp<long long>(price, 1, std::numeric_limits<int>::max()));
      const int id = Dearest(c.price);
      if (id == c.shoe.id) return;
      c.shoe = {id, 0};  // a model change shows the plain variant, and resets the colour of its entry
      if (id == player->currentWatchID) c.reportedColour = 0;
    };
    // A gate of a row switches its neighbours off: only the one nearest the lane counts.
    const TrackThing* gate = nullptr;
    for (const TrackThing& t : row.things) {
      if (t.hi.x < laneX - kRunnerHalfWidth || t.lo.x > laneX + kRunnerHalfWidth) continue;
      const std::string& tag = t.object->tag();
      if (tag == "Gate" || tag == "MultGate") {
        if (!gate || std::abs(t.object->transform().position().x - laneX) <
                         std::abs(gate->object->transform().position().x - laneX))
          gate = &t;
      } else if (tag == "Yellow" || tag == "Red" || tag == "Pink") {
        c.shoe.shape = c.reportedColour = tag == "Yellow" ? 3 : tag == "Red" ? 2 : 1;
      } else if (tag == "Obstacle") {
        reprice((long long)c.price - t.object->GetBehaviour<ObstacleController>()->value);
      } else if (tag == "Mud") {
        c.dirty = true;
      } else if (tag == "Trush") {
        c.smelly = true;
      } else if (tag == "Cleaner") {
        c.dirty = false;
      } else if (tag == "Perfum") {
        c.smelly = false;
      }
    }
    if (gate) {
      if (auto* g = gate->object->GetBehaviour<GateController>()) {
        reprice((long long)c.price + (g->isAdderGate ? g->gateValue : -g->gateValue));
      } else if (auto* m = gate->object->GetBehaviour<GateMultController>()) {
        const float money = float(c.price);
        const float r = m->multGate ? money * m->gateValue : money / m->gateValue;
        reprice(r < 1 ? 1 : (long long)r);
      }
    }
    return c;
  }

  using Goal = std::function<bool(const Carry&)>;
  /// The best lane for rows[i], over every route through the remaining rows: a route must end
  /// in `goal`, and the one with the widest price margin wins. Returns the margin (-1: none).
  int Plan(const std::vector<Row>& rows, std::size_t i, const Carry& c, const Goal& goal, float* lane) const {
    if (i == rows.size()) return goal(c) ? Margin(c) : -1;
    int best = -1;
    for (float x : kLanes) {
      const int m = Plan(rows, i + 1, Pass(c, rows[i], x), goal, nullptr);
      if (m > best) {
        best = m;
        if (lane) *lane = x;
      }
    }
    return best;
  }

  /// Taps to start, then holds the finger down and steers along the route to `goal` until the
  /// runner stops at the finish line and the finish panel opens. Returns what the plan made
  /// of the run at its last decision.
  Carry RunToFinish(const Goal& goal) {
    Carry planned;
    const stage::Vec2 tapAt{W() * 0.5f, fingerY()};
    EXPECT_EQ(engine->ui().ButtonAt(tapAt), nullptr) << "the tap must not land on a button";
    fingerX = tapAt.x;
    engine->input().PointerDown(tapAt);  // the first tap, and the finger stays down
    Step();
    EXPECT_TRUE(WaitFrames(60, [&] { return GameManager::instance->isGameOn; })) << "the run did not start";

    float target = RunnerX(), plannedFor = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < 60 * 60 && !player->IsGamePaused(); ++i) {
      const std::vector<Row> rows = RowsAhead(RunnerZ() - kRunnerBack);
      if (!rows.empty() && rows.front().centreZ != plannedFor) {
        plannedFor = rows.front().centreZ;
        const int margin = Plan(rows, 0, Now(), goal, &target);
        EXPECT_GE(margin, 0) << "no route ahead of z " << RunnerZ() << " ends in the shoe this level needs";
        if (margin < 0) break;
        planned = Now();
        for (std::size_t r = 0; r < rows.size(); ++r) {
          float x = 0;
          Plan(rows, r, planned, goal, &x);
          planned = Pass(planned, rows[r], x);
        }
      }
      SteerTowards(target);
      Step();
    }
    EXPECT_TRUE(player->IsGamePaused()) << "the runner never reached the finish line";
    engine->input().PointerUp();
    EXPECT_TRUE(WaitFrames(60 * 2, [&] { return ui->finishPanelInGame->activeSelf(); }))
        << "the finish panel did not open";
    return planned;
  }

  /// A level's run, with the design events it sent at the finish line checked.
  Carry RunAndCheckFinish(const Goal& goal) {
    const int starter = player->currentWatchID;
    const std::size_t before = publisher().designEvents.size();
    const Carry planned = RunToFinish(goal);
    const Carry c = Now();
    EXPECT_EQ(c.shoe, planned.shoe) << "the route went otherwise than planned";
    EXPECT_TRUE(goal(c));
    const float level = float(GamePreferences::GetLevel());
    const char* const colours[] = {"Normal", "Red", "Pink", "Yellow"};
    const std::vector<std::pair<std::string, float>> atFinish = {{ShoeName(starter), level},
                                                                 {colours[planned.reportedColour], level}};
    EXPECT_GE(publisher().designEvents.size(), before + 2);
    EXPECT_EQ(std::vector(publisher().designEvents.begin() + long(before),
                          publisher().designEvents.begin() +
                              long(std::min(before + 2, publisher().designEvents.size()))),
              atFinish);
    return c;
  }

  // ---- the store ----

  int Int(const std::string& key, int def = -1) { return engine->prefs().GetInt(key, def); }
  float Float(const std::string& key) { return engine->prefs().GetFloat(key, -1); }
  int Bling(int id) const {
    for (const WatchComponent& e : player->watcheComponentsList)
      if (e.id == id) return e.isBling ? 1 : 0;
    return -1;
  }
  /// The four keys of a slot record, read as text.
  void ExpectSlotRecord(int box, int slot, const Shoe& s) {
    const std::string at = std::to_string(box) + "_boxID_" + std::to_string(slot) + "_";
    const std::string of = at + std::to_string(s.id);
    EXPECT_EQ(Int(at + "posIndex"), s.id) << at;
    EXPECT_EQ(Int(of + "_activated"), 1) << of;
    EXPECT_EQ(Int(of + "_bling"), Bling(s.id)) << of;
    EXPECT_EQ(Int(of + "_shapeType"), s.shape) << of;
  }

  /// Coins a sale pays: the resell factor times the price, truncated, then the multiplier
  /// (all 32-bit floats).
  float SaleCoins(int price, float mult) const {
    const float factor = UpgradeManager::instance->GetResellPriceValue(-1);
    return float(int(factor * float(price) * mult));
  }

  stage::ScriptedPublisher& publisher() {
    return static_cast<stage::ScriptedPublisher&>(engine->publisher());
  }
  stage::ScriptedAnalytics& analytics() {
    return static_cast<stage::ScriptedAnalytics&>(engine->analytics());
  }

  std::unique_ptr<stage::Engine> engine;
  PlayerController* player = nullptr;
  UIController* ui = nullptr;
  SpineTradeValueMultiply* wheel = nullptr;
  float fingerX = 0;
};

// Models too dear for the first levels stand in the first five slots of box 0 from the start,
// so the first kept shoe takes the last free slot.
constexpr int kStoredBefore[] = {6, 7, 8, 9, 10};

TEST_F(FinishPlay, SellKeepFillAClosetAndSellADuplicate) {
  for (int s = 0; s < 5; ++s) {
    const int id = kStoredBefore[s];
    const std::string at = "0_boxID_" + std::to_string(s) + "_";
    engine->prefs().SetInt(at + std::to_string(id) + "_activated", 1);
    engine->prefs().SetInt(at + std::to_string(id) + "_bling", id >= 9 ? 1 : 0);
    engine->prefs().SetInt(at + std::to_string(id) + "_shapeType", 0);
    engine->prefs().SetInt(at + "posIndex", id);
  }
  ASSERT_NO_FATAL_FAILURE(LoadLevelScene());
  ASSERT_EQ(GamePreferences::GetLevel(), 0);
  ASSERT_EQ(player->currentBoxID, 0);
  ASSERT_EQ(player->inBoxPosTransform.size(), 6u);
  for (int s = 0; s < 6; ++s) {
    const auto* slot = player->inBoxPosTransform[std::size_t(s)]->GetBehaviour<WatchBoxPosController>();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->isEmpty, s == 5) << "slot " << s;
    if (s < 5) {
      EXPECT_EQ(slot->activatedId, kStoredBefore[s]);
    }
  }
  ASSERT_EQ(analytics().events.size(), 1u);
  EXPECT_EQ(analytics().events[0].status, "init");
  const auto clean = [](const Carry& c) { return !c.dirty && !c.smelly; };
  const auto stored = [&](const Shoe& s) {
    return std::find(std::begin(kStoredBefore), std::end(kStoredBefore), s.id) != std::end(kStoredBefore) &&
           s.shape == 0;
  };

  // ================ level 1: a new shoe sold through the spin wheel, claimed ================
  Carry sold;
  {
    sold = RunAndCheckFinish(clean);
    ASSERT_GE(analytics().events.size(), 2u);
    EXPECT_EQ(analytics().events[1].status, "start");
    EXPECT_EQ(analytics().events[1].name, "Level0");
    EXPECT_TRUE(Shown("Canvas/FinishPanel/Sell"));
    EXPECT_TRUE(Shown("Canvas/FinishPanel/Keep"));
    EXPECT_TRUE(Shown("Canvas/FinishPanel/NewShoe")) << "a shoe the player never had";
    EXPECT_FALSE(Shown("Canvas/FinishPanel/YouHaveIt"));
    EXPECT_FALSE(Shown("Canvas/FinishPanel/FullBox"));

    const float coinsBefore = GamePreferences::GetGameCoins();
    const std::size_t events = publisher().designEvents.size();
    ASSERT_NO_FATAL_FAILURE(PressButton("Canvas/FinishPanel/Sell"));
    Step();
    EXPECT_FALSE(Shown("Canvas/FinishPanel"));
    ASSERT_TRUE(Shown("Canvas/SpinPanel")) << "a new shoe goes through the wheel";
    EXPECT_EQ(Find("Canvas/SpinPanel/Trade/Amount")->GetBehaviour<stage::Text>()->text,
              GamePreferences::FormatNumberText(float(sold.price)));
    Step(37);  // the needle turns a while before the player claims
    publisher().nextRewarded = stage::ScriptedPublisher::RewardedOutcome::Reward;
    ASSERT_NO_FATAL_FAILURE(PressButton("Canvas/SpinPanel/Claim"));
    ASSERT_FALSE(publisher().calls.empty());
    EXPECT_EQ(publisher().calls.back().what, "rewarded");
    EXPECT_EQ(publisher().calls.back().placement, "ClaimInSpinePanel_LEVEL_0");

    // The reward stopped the needle; the sector under it is the band centred on 360 - 45k.
    const float a = wheel->arrowParentTransform->transform().localEulerAngles().z;
    ASSERT_TRUE(a >= 0 && a < 360) << a;
    const int sector = ((int(std::ceil((337.5f - a) / 45.0f)) % 8) + 8) % 8;
    EXPECT_EQ(wheel->areaID, sector) << "needle at " << a << " degrees";
    ASSERT_EQ(wheel->valueList.size(), 8u);
    const int mult = wheel->valueList[std::size_t(sector)];
    EXPECT_EQ(wheel->multiplayvalue, float(mult));
    EXPECT_EQ(wheel->valueTMPROList[std::size_t(sector)]->text, "X" + std::to_string(mult))
        << "the label under the needle names the multiplier paid";
    EXPECT_EQ(Find("Canvas/SpinPanel/After/Amount")->GetBehaviour<stage::Text>()->text,
              GamePreferences::FormatNumberText(float(sold.price * mult)));
    Step();
    EXPECT_FALSE(Shown("Canvas/SpinPanel"));
    Step(2);
    EXPECT_EQ(GamePreferences::GetGameCoins(), coinsBefore) << "the coins come with the first money piece";
    const Carry stand = Now();
    EXPECT_EQ(stand.price, sold.price);

    const float coins = SaleCoins(sold.price, float(mult));
    ASSERT_TRUE(WaitFrames(60 * 3, [&] { return GamePreferences::GetGameCoins() != coinsBefore; }));
    EXPECT_EQ(Float("coinsfloat"), coinsBefore + coins);
    const std::vector<std::pair<std::string, float>> paid = {
        {"MoneyCollected_NoBonus:level_0", float(sold.price)}, {"MoneyCollected:level_0", coins}};
    EXPECT_EQ(std::vector(publisher().designEvents.begin() + long(events), publisher().designEvents.end()),
              paid);
    ASSERT_NO_FATAL_FAILURE(WaitForNextLevel(1));
    ASSERT_GE(analytics().events.size(), 3u);
    EXPECT_EQ(analytics().events[2].status, "complete");
    EXPECT_EQ(analytics().events[2].name, "Level0");
    EXPECT_EQ(Int("firstKeep", 0), 0) << "selling keeps nothing";
  }

  // ================ level 2: a red shoe kept in the last free slot of box 0 ================
  Carry kept;
  {
    ASSERT_EQ(player->currentBoxID, 0);
    kept =
        RunAndCheckFinish([&](const Carry& c) { return clean(c) && c.shoe.shape == 2 && !stored(c.shoe); });
    EXPECT_TRUE(Shown("Canvas/FinishPanel/Keep"));
    EXPECT_FALSE(Shown("Canvas/FinishPanel/FullBox")) << "one slot is still free";
    const std::string collectionKey = "shoesCollection" + std::to_string(kept.shoe.id) + "2";
    EXPECT_EQ(Int(collectionKey, 0), 0);
    EXPECT_EQ(Int("firstKeep", 0), 0);
    ASSERT_NO_FATAL_FAILURE(PressButton("Canvas/FinishPanel/Keep"));
    EXPECT_FALSE(Shown("Canvas/FinishPanel"));
    ExpectSlotRecord(0, 5, kept.shoe);
    EXPECT_EQ(Int(collectionKey, 0), 1);
    EXPECT_EQ(Int("firstKeep", 0), 1);
    // The value display counts up after the 0.3 s flight into the slot; the total is stored
    // when it starts.
    ASSERT_TRUE(WaitFrames(60, [&] { return Shown("Canvas/WatchValues"); }));
    EXPECT_EQ(Float("valueAtEndingBox"), float(kept.price));
    ASSERT_NO_FATAL_FAILURE(WaitForNextLevel(2));
    EXPECT_TRUE(Shown("Canvas/MainPanel"));
  }

  // ================ level 3: box 0 is full: a new closet bought by advertisement ================
  Carry boxed;
  {
    EXPECT_TRUE(player->noMoreSpace) << "box 0 is full and the other closets are locked";
    EXPECT_TRUE(player->moreClosetExist);
    EXPECT_TRUE(engine->log().Contains("No empty box is unlocked "));
    EXPECT_TRUE(engine->log().Contains("we need new closet and it exist"));
    EXPECT_EQ(Int("1_BoxUnlockValue", 0), 0);
    boxed = RunAndCheckFinish(
        [&](const Carry& c) { return clean(c) && !(c.shoe == kept.shoe) && !stored(c.shoe); });
    EXPECT_TRUE(Shown("Canvas/FinishPanel/NewShoe"));
    EXPECT_TRUE(Shown("Canvas/FinishPanel/FullBox")) << "the full-box offer";
    EXPECT_TRUE(Shown("Canvas/FinishPanel/FullBox/Card/NewCloset")) << "a locked closet can be bought";
    EXPECT_FALSE(Shown("Canvas/FinishPanel/YouHaveIt"));

    publisher().nextRewarded = stage::ScriptedPublisher::RewardedOutcome::Reward;
    ASSERT_NO_FATAL_FAILURE(PressButton("Canvas/FinishPanel/FullBox/Card/NewCloset"));
    ASSERT_FALSE(publisher().calls.empty());
    EXPECT_EQ(publisher().calls.back().what, "rewarded");
    EXPECT_EQ(publisher().calls.back().placement, "Buy_Closet_By_Ads_2");
    EXPECT_FALSE(Shown("Canvas/FinishPanel"));
    EXPECT_EQ(Int("1_BoxUnlockValue", 0), 1) << "closet 1 is unlocked";
    EXPECT_EQ(Int("2_BoxUnlockValue", 0), 0) << "only the first locked closet";
    EXPECT_EQ(Int("boxIDUsedInLevel", 0), 1);
    EXPECT_EQ(player->currentBoxID, 1);
    EXPECT_FALSE(player->noMoreSpace);
    ExpectSlotRecord(1, 0, boxed.shoe);
    EXPECT_EQ(Int("1_boxID_1_posIndex"), -1);
    EXPECT_EQ(Int("shoesCollection" + std::to_string(boxed.shoe.id) + "0", 0), 1);
    ASSERT_TRUE(WaitFrames(60, [&] { return Shown("Canvas/WatchValues"); }));
    EXPECT_EQ(Float("valueAtEndingBox"), float(kept.price) + float(boxed.price));
    ASSERT_NO_FATAL_FAILURE(WaitForNextLevel(3));
    EXPECT_EQ(player->currentBoxID, 1);
    EXPECT_FALSE(player->noMoreSpace);
  }

  // ================ level 4: a pair the player owns already is sold at once ================
  {
    const auto owned = [&](const Carry& c) { return c.shoe == kept.shoe || c.shoe == boxed.shoe; };
    const Carry dup = RunAndCheckFinish(owned);
    EXPECT_FALSE(Shown("Canvas/FinishPanel/Keep")) << "an owned pair cannot be kept again";
    EXPECT_TRUE(Shown("Canvas/FinishPanel/YouHaveIt"));
    EXPECT_FALSE(Shown("Canvas/FinishPanel/NewShoe"));
    EXPECT_FALSE(Shown("Canvas/FinishPanel/FullBox"));
    auto* sellRect = Find("Canvas/FinishPanel/Sell")->GetBehaviour<stage::UiRect>();
    EXPECT_EQ(sellRect->anchoredPosition.x, 0) << "the sell button stands alone in the middle";
    EXPECT_NEAR(Find("Canvas/FinishPanel/Sell")->transform().localScale().x, 1.2f, 1e-5f);
    EXPECT_EQ(Int("ShoeDuplicate", 0), 1);
    const auto& designs = publisher().designEvents;
    ASSERT_FALSE(designs.empty());
    EXPECT_EQ(designs.back(), (std::pair<std::string, float>{"ShoeDuplicate: level_3", 0.0f}));

    const float coinsBefore = GamePreferences::GetGameCoins();
    const std::size_t events = designs.size();
    const std::size_t adCalls = publisher().calls.size();
    ASSERT_NO_FATAL_FAILURE(PressButton("Canvas/FinishPanel/Sell"));
    Step();
    EXPECT_FALSE(Shown("Canvas/SpinPanel")) << "no wheel for a pair the player owns";
    EXPECT_FALSE(Shown("Canvas/FinishPanel"));
    const float coins = SaleCoins(dup.price, 1);
    ASSERT_TRUE(WaitFrames(60 * 3, [&] { return GamePreferences::GetGameCoins() != coinsBefore; }));
    EXPECT_EQ(Float("coinsfloat"), coinsBefore + coins);
    const std::vector<std::pair<std::string, float>> paid = {
        {"MoneyCollected_NoBonus:level_3", float(dup.price)}, {"MoneyCollected:level_3", coins}};
    EXPECT_EQ(std::vector(designs.begin() + long(events), designs.end()), paid);
    for (std::size_t i = adCalls; i < publisher().calls.size(); ++i)
      EXPECT_NE(publisher().calls[i].what, "rewarded") << "the sale asked for no advertisement";
    ASSERT_NO_FATAL_FAILURE(WaitForNextLevel(4));
  }

  // The whole game wrote no warning or error beyond the two about the full closet.
  for (const stage::Log::Line& line : engine->log().lines()) {
    if (line.level != stage::Log::Level::Info) {
      EXPECT_EQ(line.text, "No empty box is unlocked ");
    }
  }
}

}  // namespace
}  // namespace kicks::test
