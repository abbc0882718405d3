// The collection wall: shelves rebuilt from the stored collection, question markers, ribbons,
// the rare offers and their reward, and the drag scroll of the followed node.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/GameManager.h"
#include "core/GamePreferences.h"
#include "meta/CollectionController.h"
#include "meta/CollectionFollowObj.h"
#include "meta/ShelfController.h"
#include "runner/PlayerController.h"
#include "runner/WatchInfo.h"
#include "services/PexaAdsManager.h"
#include "services/SoundManager.h"
#include "sound_sources.h"
#include "stage/audio.h"
#include "stage/content.h"
#include "stage/engine.h"
#include "stage/input.h"
#include "stage/prefs.h"
#include "stage/scene.h"
#include "stage/services.h"
#include "stage/services_scripted.h"
#include "vec_near.h"

namespace kicks::test {
namespace {

constexpr float kDt = 1.0f / 60;

// ---- shelves -----------------------------------------------------------------------------

// A wall at some height with the sounds and the ad manager the shelves talk to. Shelves are
// added first; the controller goes on last, since it gathers its shelves when it is created.
class WallRig {
 public:
  // The rig keeps its own pointer to the recorder it hands to the engine, so that TakeSounds can
  // read what was played.
  WallRig() : audio(std::make_shared<stage::RecordingAudio>()) {
    stage::EngineOptions o = stage::EngineOptions::Headless();
    o.audio = audio;
    engine = std::make_unique<stage::Engine>(o);
    stage::Scene& scene = engine->scene();
    AddSoundManager(scene, {"Keep", "Gear"});
    scene.CreateObject("PexaAdsManager")->AddBehaviour<PexaAdsManager>();
    wall = scene.CreateObject("Collection");
    // Away from the origin, a local position mistaken for a world position shows up in the checks.
    wall->transform().SetPosition({0, 10, 20});
    quest = Template("quest", R"({ "name": "Quest" })");
    rarePart = Template("rare_part", R"({ "name": "RarePart" })");
  }

  // A parse error is recorded as a test failure but does not stop the test; the caller then gets
  // the template as the loader returned it.
  stage::Template Template(const std::string& name, const std::string& json) {
    stage::ContentError error;
    stage::Template t = engine->content().LoadTemplateFromText(name + ".json", json, &error);
    EXPECT_TRUE(t) << error.ToString();
    return t;
  }
  /// A shoe template whose own placement (scale 2) the shelf must override.
  stage::Template ShoeTemplate(int id, int shape) {
    // Model and shape together make the name, so each variant is loaded under a file name of its
    // own.
    const std::string n = std::to_string(id) + "_" + std::to_string(shape);
    return Template("shoe_" + n, R"({ "name": "Shoe)" + n + R"(", "transform": { "scale": [2, 2, 2] },
        "components": [ { "type": "WatchInfo", "id": )" +
                                     std::to_string(id) + R"(, "shapeValue": )" + std::to_string(shape) +
                                     " } ] }");
  }

  /// A shelf of model `id` with `slots` slots, a hidden ribbon and a shown rare offer.
  ShelfController* AddShelf(int id, int slots, bool fake = false) {
    stage::Object* o = engine->scene().CreateObject("Shelf" + std::to_string(id), wall);
    o->transform().SetLocalPosition({0, float(id), 0});
    auto* shelf = o->AddBehaviour<ShelfController>();
    shelf->shelfId = id;
    // The reward id differs from the shelf id: shelf 1 has 18 and shelf 2 has 19.
    shelf->ADID = 17 + id;
    shelf->isFake = fake;
    shelf->quest = quest;
    shelf->rarePart = rarePart;
    for (int s = 0; s < slots; ++s) {
      stage::Object* slot = engine->scene().CreateObject("Slot" + std::to_string(s), o);
      slot->transform().SetLocalPosition({float(s), 0, 0});
      // The turn makes a shoe that ignores its slot's rotation differ from one that follows it.
      slot->transform().SetLocalEulerAngles({0, 30, 0});
      shelf->positionsOfShoes.push_back(slot);
    }
    shelf->ribon = engine->scene().CreateObject("Ribbon", o);
    shelf->ribon->SetActive(false);
    shelf->currentCanvs = engine->scene().CreateObject("Offer", o);
    return shelf;
  }

  CollectionController* MakeCollection(std::vector<stage::Template> shoes,
                                       std::vector<ShelfController*> rare = {}) {
    collection = wall->AddBehaviour<CollectionController>();
    // The lists arrive after the controller has been created, so its creation cannot use them.
    // Tests call this before the first Step.
    collection->shelfShoes = std::move(shoes);
    collection->rareItems = std::move(rare);
    return collection;
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine->Step(kDt);
  }
  std::vector<std::string> TakeSounds() { return audio->TakeSounds(); }
  // The cast is unchecked and holds only while the engine's options give it a ScriptedPublisher.
  stage::ScriptedPublisher& publisher() {
    return static_cast<stage::ScriptedPublisher&>(engine->publisher());
  }
  // Leaves out roots already marked as destroyed, so a test can count what remains without running
  // a frame first.
  std::vector<stage::Object*> RootsNamed(const std::string& name) const {
    std::vector<stage::Object*> out;
    for (stage::Object* r : engine->scene().roots())
      if (r->name() == name && !r->destroyed()) out.push_back(r);
    return out;
  }

  /// What stands in a slot: "shoe <shape>", "quest", "" when empty, "many" for more than one.
  static std::string Occupant(const stage::Object* slot) {
    // No child is asked whether it is destroyed. A rebuild that leaves old objects in the slot
    // until the end of the frame would therefore read as "many".
    if (slot->children().empty()) return "";
    if (slot->children().size() > 1) return "many";
    const stage::Object* o = slot->child(0);
    // The text holds the model id and then the shape, as in "shoe 2/4", so a shoe of the wrong
    // model is noticed too.
    if (const auto* info = o->GetBehaviour<WatchInfo>())
      return "shoe " + std::to_string(info->id) + "/" + std::to_string(info->shapeValue);
    return o->name() == "Quest" ? "quest" : o->name();
  }
  static std::vector<std::string> Occupants(const ShelfController& shelf) {
    std::vector<std::string> out;
    for (const stage::Object* slot : shelf.positionsOfShoes) out.push_back(Occupant(slot));
    return out;
  }

  std::shared_ptr<stage::RecordingAudio> audio;
  std::unique_ptr<stage::Engine> engine;
  stage::Object* wall = nullptr;
  stage::Template quest, rarePart;
  CollectionController* collection = nullptr;
};

TEST(CollectionShelves, ShelvesAreTheShelfChildrenInOrderHiddenOnesIncluded) {
  WallRig rig;
  ShelfController* a = rig.AddShelf(1, 4);
  rig.engine->scene().CreateObject("Lamp", rig.wall);
  ShelfController* b = rig.AddShelf(2, 4);
  // Hidden before the controller exists, so the search for shelves has to find an inactive child.
  // The lamp between the two shelves has no ShelfController and must be passed over.
  b->object().SetActive(false);
  rig.MakeCollection({});
  EXPECT_EQ(rig.collection->shelfs, (std::vector<stage::Object*>{&a->object(), &b->object()}));
  EXPECT_EQ(CollectionController::instance, rig.collection);
}

TEST(CollectionShelves, OpeningTwiceLeavesOneObjectPerSlot) {
  WallRig rig;
  ShelfController* shelf = rig.AddShelf(1, 4);
  rig.MakeCollection(
      {rig.ShoeTemplate(1, 0), rig.ShoeTemplate(1, 1), rig.ShoeTemplate(1, 2), rig.ShoeTemplate(1, 3)});
  GamePreferences::SetShoesCollection(1, 0);
  GamePreferences::SetShoesCollection(1, 2);
  rig.Step();

  // A slot's index is the shape it shows: 0 and 2 are collected, 1 and 3 get the marker.
  const std::vector<std::string> expected{"shoe 1/0", "quest", "shoe 1/2", "quest"};
  rig.collection->LoadShoesInCollection();
  rig.Step();
  // Counted after a frame, when the first opening has settled; later openings must come back to
  // this number.
  const std::size_t objects = rig.engine->scene().objectCount();
  // Twice in one frame: the first build's objects are still waiting for their destroy then.
  rig.collection->LoadShoesInCollection();
  rig.collection->LoadShoesInCollection();
  EXPECT_EQ(WallRig::Occupants(*shelf), expected);
  rig.Step();
  EXPECT_EQ(WallRig::Occupants(*shelf), expected);
  EXPECT_EQ(rig.engine->scene().objectCount(), objects);
  // The count starts afresh at each opening. Three openings that added up would give 6.
  EXPECT_EQ(shelf->shoecount, 2);

  // The shoe snaps into its slot: at its origin, turned with it, at scale 1 whatever the
  // template said.
  const stage::Object* slot = shelf->positionsOfShoes[2];
  // Slot 2 holds a real shoe; slots 1 and 3 hold markers.
  const stage::Transform& shoe = slot->child(0)->transform();
  ExpectNear(shoe.localPosition(), {0, 0, 0});
  ExpectNear(shoe.localScale(), {1, 1, 1});
  ExpectSameRotation(shoe.rotation(), slot->transform().rotation());
}

TEST(CollectionShelves, QuestionMarkerSettlesThenBobsOnZ) {
  WallRig rig;
  ShelfController* shelf = rig.AddShelf(1, 1);
  rig.MakeCollection({rig.ShoeTemplate(1, 0)});
  rig.Step();
  rig.collection->LoadShoesInCollection();
  rig.Step(2);  // the marker reaches the slot
  const stage::Transform& marker = shelf->positionsOfShoes[0]->child(0)->transform();
  // The marker's own z is passed as the expected one, so only x and y are really compared here.
  ExpectNear(marker.localPosition(), {0, 0, marker.localPosition().z});
  // Both start values would fail the checks below, so the marker has to be seen going down to
  // about -0.41 and coming back to 0. The tolerance of 0.01 leaves room for turning points that
  // fall between two frames.
  float lowest = 0, highest = -1;
  for (int i = 0; i < 90; ++i) {  // 1.5 s: down, back up and down again
    rig.Step();
    lowest = std::min(lowest, marker.localPosition().z);
    highest = std::max(highest, marker.localPosition().z);
  }
  EXPECT_NEAR(lowest, -0.41f, 0.01f);
  EXPECT_NEAR(highest, 0, 0.01f);
}

// The ribbon needs as many placed shoes as there are slots. A collected shape without a template
// places nothing, so with four slots and three templates the count stops at 3 and the ribbon stays
// off.
TEST(CollectionShelves, RibbonOnlyWhenEverySlotHoldsAShoe) {
  struct Case {
    const char* what;
    int slots;
    std::vector<int> templates;  // shapes of model 1 that have a template
    std::vector<int> collected;  // shapes of model 1 collected
    bool fake;
    std::vector<std::string> occupants;
    int shoecount;
    bool ribbon;
  };
  const Case cases[] = {
      {"all four collected",
       4,
       {0, 1, 2, 3},
       {0, 1, 2, 3},
       false,
       {"shoe 1/0", "shoe 1/1", "shoe 1/2", "shoe 1/3"},
       4,
       true},
      {"three of four",
       4,
       {0, 1, 2, 3},
       {0, 1, 3},
       false,
       {"shoe 1/0", "shoe 1/1", "quest", "shoe 1/3"},
       3,
       false},
      {"a variant without a template stays empty and never counts",
       4,
       {0, 1, 2},
       {0, 1, 2, 3},
       false,
       {"shoe 1/0", "shoe 1/1", "shoe 1/2", ""},
       3,
       false},
      {"nothing collected", 2, {0, 1}, {}, false, {"quest", "quest"}, 0, false},
      {"a fake shelf shows markers only",
       3,
       {0, 1, 2},
       {0, 1, 2},
       true,
       {"quest", "quest", "quest"},
       0,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs an empty stored collection: "nothing collected" would fail if it saw the
    // shapes stored by the cases before it.
    WallRig rig;
    ShelfController* shelf = rig.AddShelf(1, c.slots, c.fake);
    shelf->ribon->SetActive(!c.ribbon);  // the opening decides, not what was shown before
    // Model 2 is complete and has every template: none of it may land on model 1's shelf.
    std::vector<stage::Template> shoes;
    for (int shape = 0; shape < 4; ++shape) {
      shoes.push_back(rig.ShoeTemplate(2, shape));
      GamePreferences::SetShoesCollection(2, shape);
    }
    for (int shape : c.templates) shoes.push_back(rig.ShoeTemplate(1, shape));
    for (int shape : c.collected) GamePreferences::SetShoesCollection(1, shape);
    rig.MakeCollection(shoes);
    rig.Step();
    rig.collection->LoadShoesInCollection();
    rig.Step();
    EXPECT_EQ(WallRig::Occupants(*shelf), c.occupants);
    EXPECT_EQ(shelf->shoecount, c.shoecount);
    EXPECT_EQ(shelf->ribon->activeSelf(), c.ribbon);
  }
}

// ---- rare offers -------------------------------------------------------------------------

class RareOfferTest : public ::testing::Test {
 protected:
  // Shape 4, in the fifth slot, is the rare variant. Only the second shelf is listed as rare; the
  // first is there to show that a shelf outside the list is left alone. Shape 0 of model 2 is
  // already collected, so a rebuilt rare shelf shows a shoe beside its markers.
  void SetUp() override {
    plain = rig.AddShelf(1, 5);  // ADID 18
    rare = rig.AddShelf(2, 5);   // ADID 19
    std::vector<stage::Template> shoes;
    for (int shape = 0; shape <= 4; ++shape) shoes.push_back(rig.ShoeTemplate(2, shape));
    rig.MakeCollection(shoes, {rare});
    GamePreferences::SetShoesCollection(2, 0);
  }
  WallRig rig;
  ShelfController* plain = nullptr;
  ShelfController* rare = nullptr;
};

TEST_F(RareOfferTest, OfferIsHiddenAtStartOnceCollected) {
  // Stored before the first Step, because it is at the start that a collected rare shoe hides its
  // offer.
  GamePreferences::SetShoesCollection(2, 4);
  rig.Step();
  EXPECT_FALSE(rare->currentCanvs->activeSelf());
  EXPECT_TRUE(plain->currentCanvs->activeSelf());
}

TEST_F(RareOfferTest, RewardStoresTheRareVariantRebuildsAndDecorates) {
  rig.Step();
  rig.collection->LoadShoesInCollection();
  rig.Step();
  // Throws away the sounds played so far, so that the list read later holds only those of the
  // reward.
  rig.TakeSounds();
  ASSERT_EQ(WallRig::Occupant(rare->positionsOfShoes[4]), "quest");

  // The offer's button, through the advertisement, to the reward of the shelf's id.
  rig.publisher().calls.clear();
  // The whole chain runs inside this call: the advertisement is requested, the scripted publisher
  // answers, and the reward is given. No frame is stepped before the results are read.
  rare->RareShoesAds();
  ASSERT_EQ(rig.publisher().calls.size(), 1u);
  EXPECT_EQ(rig.publisher().calls[0].what, "rewarded");
  // The 2 at the end agrees with the shelf id, not with the reward id 19.
  EXPECT_EQ(rig.publisher().calls[0].placement, "RareShoes2");

  EXPECT_EQ(rig.TakeSounds(), std::vector<std::string>{"Keep"});
  EXPECT_EQ(GamePreferences::GetShoesCollection(2, 4), 1);
  // The shelf is already rebuilt in the same frame; the check after the Step below makes sure that
  // the delayed destroying of old objects takes nothing new with it.
  EXPECT_EQ(WallRig::Occupants(*rare),
            (std::vector<std::string>{"shoe 2/0", "quest", "quest", "quest", "shoe 2/4"}));
  EXPECT_FALSE(rare->currentCanvs->activeSelf());
  // The decoration is a root object and not a child of the slot, so the slot still counts one
  // occupant. It takes the slot's world position but not its turn of 30 degrees.
  const auto decorations = rig.RootsNamed("RarePart");
  ASSERT_EQ(decorations.size(), 1u);
  ExpectNear(decorations[0]->transform().position(), rare->positionsOfShoes[4]->transform().position());
  ExpectSameRotation(decorations[0]->transform().rotation(), stage::Quat(1, 0, 0, 0));

  rig.Step();
  EXPECT_EQ(WallRig::Occupants(*rare),
            (std::vector<std::string>{"shoe 2/0", "quest", "quest", "quest", "shoe 2/4"}));
}

TEST_F(RareOfferTest, RewardIdOfNoRareShelfGrantsNothing) {
  rig.Step();
  rig.TakeSounds();
  // 20 belongs to no shelf at all, as the rig gives 17 plus the shelf id and has only shelves 1
  // and 2.
  for (int id : {18, 20}) {  // 18 is the plain shelf's id, but that shelf offers no rare variant
    SCOPED_TRACE(id);
    rig.collection->GiveRewarded(id);
    EXPECT_TRUE(rig.TakeSounds().empty());
    // Both models are looked at, since a wrong grant could land on either shelf.
    EXPECT_EQ(GamePreferences::GetShoesCollection(1, 4), 0);
    EXPECT_EQ(GamePreferences::GetShoesCollection(2, 4), 0);
    EXPECT_TRUE(rare->currentCanvs->activeSelf());
    EXPECT_TRUE(rig.RootsNamed("RarePart").empty());
  }
}

// The rare variant stands in the fifth slot, so a rare shelf with four has no place for it, and
// loading must refuse the content.
TEST(CollectionContent, RareShelfNeedsFiveSlots) {
  // Builds the same wall for any number of slots, listing each slot twice: as a reference in
  // positionsOfShoes and as a child object that the reference points to.
  const auto wallJson = [](int slots) {
    std::string list;
    for (int s = 0; s < slots; ++s)
      list += std::string(s ? ", " : "") + "\"@Shelf/Slot" + std::to_string(s) + "\"";
    std::string children;
    for (int s = 0; s < slots; ++s)
      children += std::string(s ? ", " : "") + R"({ "name": "Slot)" + std::to_string(s) + "\" }";
    return R"({ "name": "Collection",
      "components": [ { "type": "CollectionController", "rareItems": ["@Shelf"] } ],
      "children": [ { "name": "Shelf", "components": [ { "type": "ShelfController", "ADID": 18,
                        "positionsOfShoes": [ )" +
           list + R"( ] } ], "children": [ )" + children + " ] } ] }";
  };
  stage::Engine engine(stage::EngineOptions::Headless());
  stage::ContentError error;
  EXPECT_TRUE(engine.content().LoadTemplateFromText("wall5.json", wallJson(5), &error)) << error.ToString();
  EXPECT_FALSE(engine.content().LoadTemplateFromText("wall4.json", wallJson(4), &error));
  // The message must name the field, so that a failure for some other reason does not pass as this
  // one.
  EXPECT_NE(error.ToString().find("rareItems"), std::string::npos) << error.ToString();
}

// ---- drag scroll -------------------------------------------------------------------------

// One frame of drag is 12 / 540 × 2 × 1.5 = 1/15 world unit per pixel on the default screen.
constexpr float kUnitsPerPixel = 12.0f / 540 * 2 * 1.5f;

class CollectionScrollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stage::Scene& scene = engine.scene();
    game = scene.CreateObject("GameManager")->AddBehaviour<GameManager>();
    player = scene.CreateObject("Player")->AddBehaviour<PlayerController>();
    // The node follows a drag only while the collection is open and no run is on.
    player->isCollectionView = true;
    stage::Object* wall = scene.CreateObject("Wall");
    // At a world height of 100 the bounds -5 and 1 can only be meant in the wall's local space.
    wall->transform().SetPosition({0, 100, 0});
    follow = scene.CreateObject("Follow", wall)->AddBehaviour<CollectionFollowObj>();
    follow->minY = -5;
    follow->maxY = 1;
    engine.Step(kDt);
  }
  /// Presses at `y`, moves through `moves` (one a frame) and lets go.
  void Drag(float y, const std::vector<float>& moves) {
    engine.input().PointerDown({200, y});
    // The press gets a frame of its own and becomes the point from which the first move is
    // measured.
    engine.Step(kDt);
    for (float m : moves) {
      engine.input().PointerMove({200, m});
      engine.Step(kDt);
    }
    engine.input().PointerUp();
    engine.Step(kDt);
  }
  float LocalY() const { return follow->transform().localPosition().y; }

  stage::Engine engine{stage::EngineOptions::Headless()};
  GameManager* game = nullptr;
  PlayerController* player = nullptr;
  CollectionFollowObj* follow = nullptr;
};

// 30 pixels up are 30 / 15 = 2 units down, and 15 pixels back bring the node to -1. The second
// press at 500 comes after a release at 530, and that jump must not count as a move.
TEST_F(CollectionScrollTest, DragUpMovesTheNodeDown) {
  EXPECT_EQ(follow->screenWidth, 540.0f);
  Drag(500, {515, 530});
  EXPECT_NEAR(LocalY(), -30 * kUnitsPerPixel, 1e-4f);
  Drag(500, {485});
  EXPECT_NEAR(LocalY(), -15 * kUnitsPerPixel, 1e-4f);
}

TEST_F(CollectionScrollTest, MovesOfATenthOfAPixelOrLessAreIgnored) {
  // Each frame's step is measured from the last frame, so creeping never adds up to a move.
  std::vector<float> creep;
  // Sixteenths of a pixel are exact in floats near 500, so every frame moves by exactly 0.0625.
  // Together they make 2.5 pixels, which would shift the node by a sixth of a unit if they were
  // summed.
  for (int i = 1; i <= 40; ++i) creep.push_back(500 + 0.0625f * i);
  Drag(500, creep);
  EXPECT_EQ(LocalY(), 0.0f);
  Drag(500, {500.125f});
  EXPECT_NEAR(LocalY(), -0.125f * kUnitsPerPixel, 1e-5f);  // world Y 100: float steps of 8e-6
}

TEST_F(CollectionScrollTest, StaysWithinItsBounds) {
  // 800 pixels are worth about 53 units, far more than the range, in both directions.
  Drag(100, {900});
  EXPECT_FLOAT_EQ(LocalY(), -5);
  Drag(900, {100});
  EXPECT_FLOAT_EQ(LocalY(), 1);
}

TEST_F(CollectionScrollTest, StillWhileARunIsOnOrTheCollectionIsClosed) {
  struct Case {
    const char* what;
    bool gameOn, collectionView;
  };
  // Each case breaks one of the two conditions and keeps the other, so either alone must be enough
  // to stop the scroll.
  for (const Case& c : {Case{"run on", true, true}, Case{"collection closed", false, false}}) {
    SCOPED_TRACE(c.what);
    game->isGameOn = c.gameOn;
    player->isCollectionView = c.collectionView;
    // The drag of 60 pixels would take the node from 3 to -1, and clamping alone would take it to
    // 1, so a result of 3 rules out both.
    follow->transform().SetLocalPosition({0, 3, 0});  // out of bounds: not even clamped
    Drag(500, {530, 560});
    EXPECT_FLOAT_EQ(LocalY(), 3);
  }
}

}  // namespace
}  // namespace kicks::test
