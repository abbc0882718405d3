// The way between the start screen, the showroom and the collection, on a scene built in code:
// the level interface with its panels and fade, the camera rig with its anchors, a bare runner,
// the walker under a showroom that the interface hides at its start.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "meta/CharacterMovement.h"
#include "meta/room_rig.h"
#include "runner/CameraController.h"
#include "runner/PlayerController.h"
#include "sound_sources.h"
#include "stage/math.h"
#include "stage/physics.h"
#include "stage/time.h"

namespace kicks::test {
namespace {

// Fixture for the trips between places. Its constructor builds and wires the scene without running
// a frame, so a test can still write preferences before Start stores the level and lets the
// start-up code read them. The tests then call the interface as a button would, advance time with
// Step or StepSeconds, and read the result from objects, camera and recorded publisher calls. The
// raw pointers are borrowed from the scene and are not deleted here.
class NavigationRig : public RoomRig {
 public:
  NavigationRig() {
    stage::Scene& scene = engine->scene();
    music = AddSilentSource(*sounds, "ShopMusic");
    // Looping keeps playback from ending by itself, so MusicOn changes when something starts or
    // stops the music.
    music->loop = true;

    player = scene.CreateObject("Player")->AddBehaviour<PlayerController>();
    player->collection = scene.CreateObject("Collection");
    player->collectionObjFollow = scene.CreateObject("Follow", player->collection);
    // The collection and the showroom stand 200 and 600 units back, so the places stay apart.
    player->collection->transform().SetPosition({0, 0, -200});

    stage::Object* rigObject = scene.CreateObject("CameraRig");
    camera = rigObject->AddBehaviour<CameraController>();
    camera->targetObject = &player->object();
    camera->smoothSpeed = 1;
    // The zoom test depends on this pair: a full step moves the camera 3 units and takes 0.4 s.
    camera->zoom_Value = 3;
    camera->zoom_Time = 0.4f;
    camera->gameStartTrans = scene.CreateObject("GameStart", rigObject);
    camera->inGamePanelTransform = scene.CreateObject("InGame", rigObject);
    camera->endGameCam = scene.CreateObject("EndGame", rigObject);
    camera->collectionCam = scene.CreateObject("CollectionCam", rigObject);
    // Being a child of the start anchor, the camera has a local z that is its zoom offset alone,
    // with 0 as the rest position.
    camera->zoom_Camera = scene.CreateObject("MainCamera", camera->gameStartTrans);
    // The camera and the player share one follow object; scrolling it moves what the camera looks
    // at.
    camera->collectionFollow = player->collectionObjFollow;

    showRoom = scene.CreateObject("ShowRoom");
    showRoom->transform().SetPosition({0, 0, -600});
    stage::Object* walkerObject = scene.CreateObject("Walker", showRoom);
    walkerObject->transform().SetLocalPosition({0, 0, -5});
    walkerObject->AddBehaviour<stage::CharacterMover>();
    walker = walkerObject->AddBehaviour<CharacterMovement>();
    camera->characterEndGame = walkerObject;

    // The active flags describe the start screen. Both entry buttons are children of the main
    // panel, so hiding that panel hides them too, while the exit buttons hang on the canvas and
    // need switching one by one.
    ui->mainPanel = Panel("MainPanel", true);
    ui->inGamePanel = Panel("InGamePanel", false);
    ui->showRoomBT = Panel("ShowRoomButton", true, ui->mainPanel);
    ui->collectionBt = Panel("CollectionButton", true, ui->mainPanel);
    ui->exitShowRoomBT = Panel("ExitShowRoom", false);
    ui->exitCollectionBt = Panel("ExitCollection", false);
    ui->coinObjectFinishGame = Panel("FinishCoins", false);
    ui->loaderPanel = Panel("Loader", false);
    // Panel has already added the UiRect, so this lookup finds it. Anchors from 0 to 1 with no
    // size delta stretch it over the whole canvas.
    auto* cover = ui->loaderPanel->GetBehaviour<stage::UiRect>();
    cover->anchorMin = {0, 0};
    cover->anchorMax = {1, 1};
    cover->sizeDelta = {0, 0};
    fade = ui->loaderPanel->AddBehaviour<stage::Image>();
    fade->color = {0, 0, 0, 1};
    // Without this the dark screen would let presses through to the buttons beneath.
    fade->raycastTarget = true;
    ui->endingPlatformTransform = showRoom;
  }

  // Sets the object's own flag; whether it is visible also depends on its parents. Without a
  // parent it goes on the canvas.
  stage::Object* Panel(const std::string& name, bool active, stage::Object* parent = nullptr) {
    stage::Object* o = engine->scene().CreateObject(name, parent ? parent : canvas);
    o->AddBehaviour<stage::UiRect>();
    o->SetActive(active);
    return o;
  }

  // The level is stored before the first frame because start-up reads it. It is a zero-based
  // index: 4 stands for the level after level 4.
  void Start(int level = 0) {
    prefs().SetInt("level", level);
    Step(2);
  }
  // A null object counts as hidden, and so does an active object under an inactive parent.
  bool Shown(stage::Object* o) const { return o && o->activeInHierarchy(); }
  bool MusicOn() const { return music->isPlaying(); }
  // Counts exact name matches since the rig was built; the event's value is ignored.
  int DesignEvents(const std::string& name) {
    int n = 0;
    for (const auto& [event, value] : publisher().designEvents) n += event == name ? 1 : 0;
    return n;
  }
  std::vector<std::string> Interstitials() {
    std::vector<std::string> out;
    for (const auto& c : publisher().calls)
      if (c.what == "interstitial") out.push_back(c.placement);
    return out;
  }
  // Waits until the fade has ended, because presses made during it are dropped.
  void EnterShowRoom() {
    ui->GoToShowRoom(true);
    StepSeconds(1.1f);
  }

  stage::AudioSource* music = nullptr;
  PlayerController* player = nullptr;
  CameraController* camera = nullptr;
  stage::Object* showRoom = nullptr;
  CharacterMovement* walker = nullptr;
  stage::Image* fade = nullptr;
};

using Place = UIController::MetaPlace;

TEST(Navigation, TheShowRoomWakesWithTheSceneAndHidesUntilVisited) {
  NavigationRig rig;
  rig.Start(5);
  // The showroom is already hidden here, so the walker must have registered itself while it was
  // still active.
  EXPECT_EQ(CharacterMovement::instance, rig.walker) << "the walker is reachable before any visit";
  EXPECT_FALSE(rig.Shown(rig.showRoom));
  EXPECT_TRUE(rig.ui->isFirstTap);
  // Back from the collection before any showroom visit: the rig stops a walker that exists.
  rig.ui->GoToCollection();
  // One frame passes between entering and leaving, so the collection really is open when it is
  // left.
  rig.Step();
  rig.ui->ExitCollections();
  EXPECT_FALSE(rig.walker->allowMovement);
}

TEST(Navigation, TheShowRoomFadesInAndOut) {
  NavigationRig rig;
  rig.Start(5);
  rig.ui->GoToShowRoom(true);
  EXPECT_EQ(rig.DesignEvents("Shop_Clicked"), 1);
  // The checks follow the fade: at 0.3 s the screen is darkening, at 0.7 s the places have been
  // swapped, at 1.3 s the loader is gone.
  rig.StepSeconds(0.3f);
  EXPECT_TRUE(rig.Shown(rig.ui->loaderPanel)) << "the screen darkens";
  // The flag is raised before the showroom appears, so the runner knows about the visit during the
  // fade.
  EXPECT_TRUE(rig.player->isShowRoom);
  EXPECT_FALSE(rig.Shown(rig.showRoom));
  rig.StepSeconds(0.4f);
  EXPECT_TRUE(rig.Shown(rig.showRoom));
  EXPECT_FALSE(rig.Shown(rig.ui->mainPanel));
  EXPECT_TRUE(rig.Shown(rig.ui->inGamePanel));
  EXPECT_TRUE(rig.Shown(rig.ui->exitShowRoomBT));
  EXPECT_TRUE(rig.Shown(rig.ui->coinObjectFinishGame));
  EXPECT_TRUE(rig.MusicOn());
  EXPECT_TRUE(rig.walker->allowMovement);
  EXPECT_EQ(rig.camera->target, &rig.walker->object());
  EXPECT_EQ(rig.camera->axis, CameraAxisFollow::XZ);
  rig.StepSeconds(0.6f);
  EXPECT_FALSE(rig.Shown(rig.ui->loaderPanel));
  EXPECT_EQ(rig.ui->metaPlace, Place::ShowRoom);

  rig.ads->canShowInterstetial = true;  // the pacing allows one now
  // Leaving has no fade: everything below is checked without a single frame in between.
  rig.ui->ExitRoomUIPanel();
  EXPECT_FALSE(rig.MusicOn());
  EXPECT_FALSE(rig.player->isShowRoom);
  EXPECT_FALSE(rig.Shown(rig.showRoom));
  EXPECT_FALSE(rig.Shown(rig.ui->inGamePanel));
  EXPECT_FALSE(rig.Shown(rig.ui->exitShowRoomBT));
  EXPECT_TRUE(rig.Shown(rig.ui->mainPanel));
  EXPECT_TRUE(rig.ui->isFirstTap);
  EXPECT_FALSE(rig.walker->allowMovement);
  EXPECT_EQ(rig.camera->target, &rig.player->object());
  // The placement carries the stored level, here 5.
  EXPECT_EQ(rig.Interstitials(), std::vector<std::string>{"Meta_Level_5"});
}

// Presses that come while the way is under way are dropped: one fade, one place, one event.
TEST(Navigation, PressesDuringTheWayLeaveTheGameInOnePlace) {
  NavigationRig rig;
  rig.Start(5);
  rig.ui->GoToShowRoom(true);
  // Still inside the fade, so the next four calls all arrive too early.
  rig.StepSeconds(0.2f);
  rig.ui->GoToShowRoom(true);
  rig.ui->GoToCollection();
  rig.ui->ExitCollections();
  rig.ui->ExitRoomUIPanel();
  rig.StepSeconds(1.0f);
  EXPECT_EQ(rig.ui->metaPlace, Place::ShowRoom);
  EXPECT_EQ(rig.DesignEvents("Shop_Clicked"), 1);
  // A dropped press must not be reported either.
  EXPECT_EQ(rig.DesignEvents("Collection_Clicked"), 0);
  EXPECT_FALSE(rig.player->isCollectionView);
  EXPECT_TRUE(rig.Shown(rig.showRoom));
}

// From the collection the showroom button does nothing until the player is back.
TEST(Navigation, NoShowRoomFromTheCollection) {
  NavigationRig other;
  other.Start(5);
  other.ui->GoToCollection();
  other.ui->GoToShowRoom(true);
  other.ui->GoToCollection();
  // Long enough for a wrongly started fade to finish and show itself.
  other.StepSeconds(1.2f);
  EXPECT_EQ(other.ui->metaPlace, Place::Collection);
  EXPECT_FALSE(other.player->isShowRoom);
  EXPECT_FALSE(other.Shown(other.showRoom));
  EXPECT_EQ(other.DesignEvents("Collection_Clicked"), 1);
  EXPECT_EQ(other.DesignEvents("Shop_Clicked"), 0);
}

TEST(Navigation, TheFadeStopsPresses) {
  NavigationRig rig;
  rig.Start(5);
  rig.engine->input().PointerMove({270, 480});
  rig.Step();
  // The baseline: panels made by Panel have a rectangle but no image, so the active main panel
  // does not catch the pointer.
  EXPECT_FALSE(rig.engine->ui().IsPointerOverUi());
  rig.ui->GoToShowRoom(true);
  rig.StepSeconds(0.2f);
  // The loader is a full-screen raycast target over the start panel.
  EXPECT_TRUE(rig.engine->ui().IsPointerOverUi());
}

TEST(Navigation, LeavingTheShowRoomZoomedComesBackUnzoomed) {
  NavigationRig rig;
  rig.Start(5);
  rig.EnterShowRoom();
  rig.camera->ToggleZoom();  // the walker left a zoom volume
  // A quarter of the 0.4 s zoom has run when the player leaves.
  rig.StepSeconds(0.1f);     // mid-way through the zoom step
  rig.ui->ExitRoomUIPanel();
  // Longer than the rest of the zoom, so a step still running would have moved the camera off 0.
  rig.StepSeconds(1.0f);
  // The factor must be back at 1 so that the next toggle zooms the same way as the first.
  EXPECT_EQ(rig.camera->zoomFactor, 1);
  EXPECT_NEAR(rig.camera->zoom_Camera->transform().localPosition().z, 0, 1e-4f)
      << "the zoom step was stopped";
  // The next visit zooms from the rest position again.
  rig.EnterShowRoom();
  rig.camera->ToggleZoom();
  rig.StepSeconds(1.0f);
  // Starting from 0, a full step ends at zoom_Value, which is 3. An offset left by the first visit
  // could end elsewhere.
  EXPECT_NEAR(rig.camera->zoom_Camera->transform().localPosition().z, 3, 1e-3f);
}

TEST(Navigation, TheCollectionOpensAtOnceAndScrollsBackToItsOrigin) {
  NavigationRig rig;
  rig.Start(5);
  // No frame runs before the checks below: unlike the showroom, the collection opens without a
  // fade.
  rig.ui->GoToCollection();
  EXPECT_EQ(rig.DesignEvents("Collection_Clicked"), 1);
  EXPECT_TRUE(rig.player->isCollectionView);
  EXPECT_TRUE(rig.Shown(rig.player->collection));
  EXPECT_FALSE(rig.Shown(rig.ui->mainPanel));
  EXPECT_TRUE(rig.Shown(rig.ui->exitCollectionBt));
  EXPECT_FALSE(rig.ui->isFirstTap);
  EXPECT_TRUE(rig.MusicOn());
  EXPECT_EQ(rig.camera->axis, CameraAxisFollow::Y);
  // Stands in for a player who has scrolled 7 units down; leaving has to undo it.
  rig.player->collectionObjFollow->transform().SetLocalPosition({0, -7, 0});
  rig.ui->ExitCollections();
  rig.Step(2);
  EXPECT_FALSE(rig.MusicOn());
  EXPECT_FALSE(rig.player->isCollectionView);
  EXPECT_FALSE(rig.Shown(rig.player->collection));
  EXPECT_FALSE(rig.Shown(rig.ui->exitCollectionBt));
  EXPECT_TRUE(rig.ui->isFirstTap);
  EXPECT_TRUE(rig.Shown(rig.ui->mainPanel));
  EXPECT_NEAR(rig.player->collectionObjFollow->transform().localPosition().y, 0, 1e-5f);
}

// A scheduled visit (1) opens the showroom at the next scene start, whatever level that is and
// whatever META_FORCED says in this run (the publisher may have changed it since the visit was
// scheduled), and becomes 2 there, so it happens once.
TEST(Navigation, TheForcedVisitHappensOnceWhereItBelongs) {
  struct Case {
    const char* what;
    int level;  // stored index at the scene start
    int flagBefore;
    bool opens;
    int flagAfter;
  };
  const Case cases[] = {
      {"due: the level after level 4", 4, 1, true, 2},
      {"done before", 4, 2, false, 2},
      {"nothing scheduled", 4, 0, false, 0},
      {"scheduled when META_FORCED named a later level", 20, 1, true, 2},
      {"scheduled when META_FORCED named an earlier level", 2, 1, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NavigationRig rig;
    // Written before Start because the scene start is what reads and advances the flag.
    rig.prefs().SetInt("isforceMeta", c.flagBefore);
    rig.Start(c.level);
    // Outlasts the fade, so a visit that opens has arrived by the time of the checks.
    rig.StepSeconds(1.2f);
    EXPECT_EQ(rig.ui->metaPlace == Place::ShowRoom, c.opens);
    // Exactly one of the two holds: the showroom was opened, or the start screen is still up.
    EXPECT_EQ(rig.Shown(rig.ui->mainPanel), !c.opens);
    EXPECT_EQ(GamePreferences::GetIfIsForceMeta(), c.flagAfter);
    EXPECT_EQ(rig.DesignEvents("Shop_Clicked"), 0) << "a forced visit is not a click";
  }
}

}  // namespace
}  // namespace kicks::test
