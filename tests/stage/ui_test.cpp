#include "stage/ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stage/engine.h"
#include "stage/render.h"
#include "stage/scene.h"

namespace {

using stage::Button;
using stage::Canvas;
using stage::Object;
using stage::Rect;
using stage::UiRect;
using stage::Vec2;

void ExpectRect(const Rect& r, float x, float y, float w, float h, const char* what) {
  EXPECT_NEAR(r.x, x, 1e-3f) << what;
  EXPECT_NEAR(r.y, y, 1e-3f) << what;
  EXPECT_NEAR(r.width, w, 1e-3f) << what;
  EXPECT_NEAR(r.height, h, 1e-3f) << what;
}

// The default headless screen is 540 × 960: half the 1080 × 1920 reference, so one canvas
// unit is half a pixel.
class UiTest : public ::testing::Test {
 protected:
  stage::Engine engine{stage::EngineOptions::Headless()};
  Object* canvasObject = nullptr;
  Canvas* canvas = nullptr;

  void SetUp() override {
    canvasObject = engine.scene().CreateObject("Canvas");
    canvas = canvasObject->AddBehaviour<Canvas>();
  }
  UiRect* Element(const char* name, Object* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pos, Vec2 size,
                  Vec2 pivot = {0.5f, 0.5f}) {
    Object* o = engine.scene().CreateObject(name, parent);
    auto* r = o->AddBehaviour<UiRect>();
    r->anchorMin = anchorMin;
    r->anchorMax = anchorMax;
    r->anchoredPosition = pos;
    r->sizeDelta = size;
    r->pivot = pivot;
    return r;
  }
  Button* MakeButton(const char* name, Object* parent, Vec2 centre, Vec2 size, int* clicks) {
    UiRect* r = Element(name, parent, {0, 0}, {0, 0}, centre, size);
    auto* b = r->object().AddBehaviour<Button>();
    b->onClick.Connect([clicks] { ++*clicks; });
    return b;
  }
  // Canvas units to pixels at the default screen.
  static Vec2 Px(Vec2 canvasUnits) { return canvasUnits * 0.5f; }
  void Press(Vec2 canvasUnits) {
    engine.input().PointerDown(Px(canvasUnits));
    engine.Step(1.0f / 60);
  }
  void Release(Vec2 canvasUnits) {
    engine.input().PointerUp(Px(canvasUnits));
    engine.Step(1.0f / 60);
  }
};

TEST_F(UiTest, ScaleFactorBlendsWidthAndHeightInLogSpace) {
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.5f);
  EXPECT_FLOAT_EQ(canvas->size().x, 1080);
  EXPECT_FLOAT_EQ(canvas->size().y, 1920);
  engine.SetScreenSize(1080, 1080);  // width ratio 1, height ratio 0.5625
  EXPECT_NEAR(canvas->scaleFactor(), 0.75f, 1e-5f);
  canvas->matchWidthOrHeight = 0;
  EXPECT_NEAR(canvas->scaleFactor(), 1.0f, 1e-5f);
  canvas->matchWidthOrHeight = 1;
  EXPECT_NEAR(canvas->scaleFactor(), 0.5625f, 1e-5f);
  EXPECT_NEAR(canvas->size().y, 1920, 1e-2f);
}

TEST_F(UiTest, RectsFollowAnchorsOffsetsPivotAndScale) {
  // Stretched over the canvas, 50 in from the sides and 100 from top and bottom.
  UiRect* panel = Element("Panel", canvasObject, {0, 0}, {1, 1}, {0, 0}, {-100, -200});
  ExpectRect(panel->rect(), 50, 100, 980, 1720, "stretch");
  // Anchored to the panel's top-right corner, pivot on its own top-right corner.
  UiRect* corner = Element("Corner", &panel->object(), {1, 1}, {1, 1}, {-10, -20}, {100, 50}, {1, 1});
  ExpectRect(corner->rect(), 920, 1750, 100, 50, "corner");
  // Pivot at the lower-left: the anchored position places that corner on the anchor.
  UiRect* low = Element("Low", &panel->object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}, {0, 0});
  ExpectRect(low->rect(), 540, 960, 100, 100, "pivot");
  // A horizontal stretch inside the panel keeps its height from sizeDelta.
  UiRect* bar = Element("Bar", &panel->object(), {0, 1}, {1, 1}, {0, -30}, {-20, 60}, {0.5f, 1});
  ExpectRect(bar->rect(), 60, 1730, 960, 60, "bar");

  // Offsets move one corner and keep the other.
  corner->SetOffsetMin({-150, -100});
  ExpectRect(corner->rect(), 880, 1720, 140, 80, "offsetMin");
  corner->SetOffsetMax({0, 0});
  ExpectRect(corner->rect(), 880, 1720, 150, 100, "offsetMax");

  // Scale acts about the pivot; the parent's scale compounds about the parent's pivot.
  low->transform().SetLocalScale({2, 2, 1});
  ExpectRect(low->worldRect(), 540, 960, 200, 200, "scaled about lower-left pivot");
  ExpectRect(low->rect(), 540, 960, 100, 100, "rect is unscaled");
  panel->transform().SetLocalScale({0.5f, 0.5f, 1});  // panel pivot is the canvas centre
  ExpectRect(panel->worldRect(), 295, 530, 490, 860, "scaled panel");
  ExpectRect(low->worldRect(), 540, 960, 100, 100, "scales compound");
  ExpectRect(corner->worldRect(), 710, 1340, 75, 50, "child of scaled panel");
}

TEST_F(UiTest, ScreenPositionPlacesThePivot) {
  UiRect* panel = Element("Panel", canvasObject, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  UiRect* dot = Element("Dot", &panel->object(), {1, 0}, {1, 0}, {0, 0}, {40, 40});
  dot->SetScreenPosition({100, 200});
  EXPECT_NEAR(dot->worldRect().center().x, 200, 1e-3f);
  EXPECT_NEAR(dot->worldRect().center().y, 400, 1e-3f);
  EXPECT_NEAR(dot->anchoredPosition.x, 200 - 1080, 1e-3f);
  Vec2 back = dot->screenPosition();
  EXPECT_NEAR(back.x, 100, 1e-3f);
  EXPECT_NEAR(back.y, 200, 1e-3f);

  // Under a scaled parent the pivot still lands on the pixel asked for.
  panel->transform().SetLocalScale({2, 0.5f, 1});
  dot->SetScreenPosition({300, 600});
  EXPECT_NEAR(dot->screenPosition().x, 300, 1e-3f);
  EXPECT_NEAR(dot->screenPosition().y, 600, 1e-3f);
  EXPECT_EQ(dot->canvas(), canvas);
}

TEST_F(UiTest, PressSelectsReleaseClicksAndPressElsewhereClears) {
  int clicksA = 0, clicksB = 0;
  Button* a = MakeButton("A", canvasObject, {200, 200}, {200, 100}, &clicksA);
  MakeButton("B", canvasObject, {700, 200}, {200, 100}, &clicksB);

  Press({210, 210});
  EXPECT_EQ(engine.ui().currentSelected(), &a->object());
  EXPECT_TRUE(a->pressed());
  EXPECT_EQ(clicksA, 0);
  Release({220, 190});
  EXPECT_EQ(clicksA, 1);
  EXPECT_FALSE(a->pressed());
  EXPECT_EQ(engine.ui().currentSelected(), &a->object());  // stays until a press lands elsewhere

  Press({500, 1000});
  EXPECT_EQ(engine.ui().currentSelected(), nullptr);
  Release({500, 1000});
  EXPECT_EQ(clicksA + clicksB, 1);

  // Released off the pressed button: no click, on either.
  Press({200, 200});
  Release({700, 200});
  EXPECT_EQ(clicksA, 1);
  EXPECT_EQ(clicksB, 0);

  // Not interactable: the press falls through to nothing and clears the selection.
  a->interactable = false;
  Press({200, 200});
  Release({200, 200});
  EXPECT_EQ(clicksA, 1);
  EXPECT_EQ(engine.ui().currentSelected(), nullptr);
  a->Click();
  EXPECT_EQ(clicksA, 1);
  a->interactable = true;
  a->Click();
  EXPECT_EQ(clicksA, 2);

  // A tap within one frame (down and up before the Step) is a click too.
  engine.input().PointerDown(Px({200, 200}));
  engine.input().PointerUp(Px({200, 200}));
  engine.Step(1.0f / 60);
  EXPECT_EQ(clicksA, 3);
}

TEST_F(UiTest, TopmostButtonTakesThePress) {
  int under = 0, over = 0, top = 0;
  MakeButton("Under", canvasObject, {300, 300}, {200, 200}, &under);
  Button* overButton = MakeButton("Over", canvasObject, {300, 300}, {200, 200}, &over);  // drawn later
  Press({300, 300});
  Release({300, 300});
  EXPECT_EQ(under, 0);
  EXPECT_EQ(over, 1);

  // A canvas of higher sort order wins whatever the tree order; an inactive one takes nothing.
  Object* popupObject = engine.scene().CreateObject("Popup");
  popupObject->AddBehaviour<Canvas>()->sortOrder = 5;
  Button* topButton = MakeButton("Top", popupObject, {300, 300}, {50, 50}, &top);
  engine.scene().CreateObject("Late", canvasObject);  // later in the first canvas changes nothing
  Press({300, 300});
  Release({300, 300});
  EXPECT_EQ(top, 1);
  EXPECT_EQ(engine.ui().currentSelected(), &topButton->object());
  popupObject->SetActive(false);
  Press({300, 300});
  Release({300, 300});
  EXPECT_EQ(over, 2);

  // A hidden button is no target.
  overButton->object().SetActive(false);
  EXPECT_EQ(engine.ui().ButtonAt(Px({300, 300}))->object().name(), "Under");
}

TEST_F(UiTest, PointerOverUiSeesRaycastTargetsAndButtons) {
  int clicks = 0;
  MakeButton("Button", canvasObject, {200, 200}, {100, 100}, &clicks);
  UiRect* panel = Element("Panel", canvasObject, {0, 1}, {1, 1}, {0, -100}, {0, 200});
  auto* image = panel->object().AddBehaviour<stage::Image>();

  auto over = [&](Vec2 canvasUnits) {
    engine.input().PointerMove(Px(canvasUnits));
    engine.Step(1.0f / 60);
    return engine.ui().IsPointerOverUi();
  };
  EXPECT_TRUE(over({200, 200}));
  EXPECT_FALSE(over({500, 1850}));  // the image is not a raycast target yet
  image->raycastTarget = true;
  EXPECT_TRUE(over({500, 1850}));
  EXPECT_FALSE(over({500, 1000}));
  canvas->SetEnabled(false);
  EXPECT_FALSE(over({200, 200}));
}

TEST_F(UiTest, RaycastTargetDrawnOverAButtonStopsThePress) {
  int clicks = 0, under = 0;
  MakeButton("Button", canvasObject, {300, 300}, {200, 200}, &clicks);
  UiRect* cover = Element("Cover", canvasObject, {0, 0}, {0, 0}, {300, 300}, {100, 100});  // later: on top
  auto* image = cover->object().AddBehaviour<stage::Image>();
  image->raycastTarget = true;
  auto tap = [this](Vec2 at) {
    Press(at);
    Release(at);
  };

  tap({300, 300});
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(engine.ui().currentSelected(), nullptr);
  EXPECT_TRUE(engine.ui().IsPointerOverUi());
  tap({380, 380});  // the part of the button the image leaves open
  EXPECT_EQ(clicks, 1);

  image->raycastTarget = false;
  tap({300, 300});
  EXPECT_EQ(clicks, 2);
  image->raycastTarget = true;
  image->SetEnabled(false);

  // Drawn first, an image lies beneath a button and takes nothing from it.
  UiRect* beneath = Element("Beneath", canvasObject, {0, 0}, {0, 0}, {700, 300}, {100, 100});
  beneath->object().AddBehaviour<stage::Image>()->raycastTarget = true;
  int second = 0;
  MakeButton("Second", canvasObject, {700, 300}, {200, 200}, &second);
  tap({700, 300});
  EXPECT_EQ(second, 1);
  tap({300, 300});
  EXPECT_EQ(clicks, 3);
  image->SetEnabled(true);
  tap({300, 300});
  EXPECT_EQ(clicks, 3);
  tap({380, 380});
  EXPECT_EQ(clicks, 4);

  // A full-screen fade on a canvas of higher order stops every press beneath it while shown.
  Object* fadeCanvas = engine.scene().CreateObject("Fade");
  fadeCanvas->AddBehaviour<Canvas>()->sortOrder = 10;
  UiRect* fade = Element("Panel", fadeCanvas, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  auto* fadeImage = fade->object().AddBehaviour<stage::Image>();
  fadeImage->raycastTarget = true;
  tap({300, 300});
  EXPECT_EQ(clicks, 4);
  EXPECT_EQ(engine.ui().ButtonAt(Px({300, 300})), nullptr);
  fade->object().SetActive(false);
  tap({380, 380});
  EXPECT_EQ(clicks, 5);

  // A button that is not interactable is no target: the press reaches what lies beneath.
  MakeButton("Under", canvasObject, {700, 700}, {200, 200}, &under);
  int dead = 0;
  MakeButton("Dead", canvasObject, {700, 700}, {200, 200}, &dead)->interactable = false;
  tap({700, 700});
  EXPECT_EQ(under, 1);
  EXPECT_EQ(dead, 0);
}

// ---- world-space canvases ---------------------------------------------------------------------

// A camera at the origin height 1, 10 units behind z = 0, looking along +z.
class WorldCanvasTest : public UiTest {
 protected:
  stage::Camera* camera = nullptr;
  void SetUp() override {
    UiTest::SetUp();
    Object* cam = engine.scene().CreateObject("Camera");
    cam->SetTag("MainCamera");
    cam->transform().SetPosition({0, 1, -10});
    camera = cam->AddBehaviour<stage::Camera>();
  }
  // A 400 × 200 panel centred on `at`, 0.01 world units per canvas unit.
  Canvas* Panel(const char* name, stage::Vec3 at, stage::Vec3 euler = {0, 0, 0}) {
    Object* o = engine.scene().CreateObject(name);
    o->transform().SetPosition(at);
    o->transform().SetEulerAngles(euler);
    o->transform().SetLocalScale({0.01f, 0.01f, 0.01f});
    auto* r = o->AddBehaviour<UiRect>();
    r->sizeDelta = {400, 200};
    auto* c = o->AddBehaviour<Canvas>();
    c->renderMode = Canvas::RenderMode::WorldSpace;
    return c;
  }
  // A button placed from the centre of its parent.
  Button* Centred(const char* name, Object* parent, Vec2 offset, Vec2 size, int* clicks) {
    Button* b = MakeButton(name, parent, offset, size, clicks);
    UiRect* r = b->GetBehaviour<UiRect>();
    r->anchorMin = r->anchorMax = {0.5f, 0.5f};
    return b;
  }
  Vec2 PixelOf(stage::Vec3 world) const {
    stage::Vec3 p = camera->WorldToScreenPoint(world);
    return {p.x, p.y};
  }
  void Tap(Vec2 px) {
    engine.input().PointerDown(px);
    engine.Step(1.0f / 60);
    engine.input().PointerUp(px);
    engine.Step(1.0f / 60);
  }
};

TEST_F(WorldCanvasTest, ElementsLayOutInCanvasUnitsFromThePivotAndTheTransformPlacesThem) {
  Canvas* panel = Panel("Panel", {0, 1, 0});
  EXPECT_FLOAT_EQ(panel->scaleFactor(), 1);
  EXPECT_FLOAT_EQ(panel->size().x, 400);
  EXPECT_FLOAT_EQ(panel->size().y, 200);
  ExpectRect(panel->GetBehaviour<UiRect>()->worldRect(), -200, -100, 400, 200, "canvas");
  int clicks = 0;
  Button* b = MakeButton("Button", &panel->object(), {0, 0}, {100, 100}, &clicks);
  UiRect* r = b->GetBehaviour<UiRect>();
  r->anchorMin = r->anchorMax = {1, 1};  // from the top-right corner
  r->anchoredPosition = {-50, -50};
  ExpectRect(r->worldRect(), 100, 0, 100, 100, "button");
  UiRect* inner = Element("Inner", &b->object(), {0, 0}, {1, 0.5f}, {0, 0}, {-20, 0});
  ExpectRect(inner->worldRect(), 110, 0, 80, 50, "stretched child");

  // A pivot at the bottom-left moves the origin there.
  panel->GetBehaviour<UiRect>()->pivot = {0, 0};
  ExpectRect(r->worldRect(), 300, 100, 100, 100, "button, pivot at the corner");
  panel->GetBehaviour<UiRect>()->pivot = {0.5f, 0.5f};

  // The button's centre, canvas (150, 50), is at world (1.5, 1.5, 0): a press there clicks it.
  Tap(PixelOf({1.5f, 1.5f, 0}));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(engine.ui().currentSelected(), &b->object());
  Tap(PixelOf({0.5f, 1.5f, 0}));  // on the canvas, off the button
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(engine.ui().currentSelected(), nullptr);

  engine.input().PointerMove(PixelOf({1.5f, 1.5f, 0}));
  engine.Step(1.0f / 60);
  EXPECT_TRUE(engine.ui().IsPointerOverUi());
  engine.input().PointerMove(PixelOf({0.5f, 1.5f, 0}));
  engine.Step(1.0f / 60);
  EXPECT_FALSE(engine.ui().IsPointerOverUi());

  // Seen from behind, or with the canvas off, it takes nothing.
  panel->transform().SetEulerAngles({0, 180, 0});
  EXPECT_EQ(engine.ui().ButtonAt(PixelOf({-1.5f, 1.5f, 0})), nullptr);
  panel->transform().SetEulerAngles({0, 0, 0});
  ASSERT_EQ(engine.ui().ButtonAt(PixelOf({1.5f, 1.5f, 0})), b);
  panel->SetEnabled(false);
  EXPECT_EQ(engine.ui().ButtonAt(PixelOf({1.5f, 1.5f, 0})), nullptr);
}

TEST_F(WorldCanvasTest, PadOnTheFloorReadsFromAbove) {
  camera->transform().SetPosition({0, 10, 5});
  camera->transform().SetEulerAngles({90, 0, 0});  // looking down
  Canvas* pad = Panel("Pad", {0, 0, 5}, {90, 0, 0});
  // Canvas x runs along world x, canvas y along world z (away from a runner facing +z).
  stage::Vec3 right = pad->transform().TransformPoint({100, 0, 0});
  stage::Vec3 up = pad->transform().TransformPoint({0, 100, 0});
  EXPECT_NEAR(right.x, 1, 1e-5f);
  EXPECT_NEAR(right.z, 5, 1e-5f);
  EXPECT_NEAR(up.z, 6, 1e-5f);
  EXPECT_NEAR(up.y, 0, 1e-5f);

  int clicks = 0;
  Centred("Buy", &pad->object(), {0, 0}, {100, 100}, &clicks);
  Tap(PixelOf({0.2f, 0, 5.3f}));
  EXPECT_EQ(clicks, 1);
  Tap(PixelOf({0.8f, 0, 5.3f}));
  EXPECT_EQ(clicks, 1);

  // From below the floor the pad shows its back.
  camera->transform().SetPosition({0, -10, 5});
  camera->transform().SetEulerAngles({-90, 0, 0});
  EXPECT_EQ(engine.ui().ButtonAt(PixelOf({0.2f, 0, 5.3f})), nullptr);
}

TEST_F(WorldCanvasTest, ScreenTakesPressesFirstThenTheNearestWorldCanvas) {
  Canvas* far = Panel("Far", {0, 1, 5});
  Canvas* near = Panel("Near", {0, 1, 0});
  int farClicks = 0, nearClicks = 0, screenClicks = 0;
  Centred("FarButton", &far->object(), {0, 0}, {400, 200}, &farClicks);
  Button* nearButton = Centred("NearButton", &near->object(), {0, 0}, {100, 100}, &nearClicks);
  const Vec2 centre = PixelOf({0, 1, 0});
  ASSERT_NEAR(centre.x, 270, 1e-3f);

  Tap(centre);
  EXPECT_EQ(nearClicks, 1);
  EXPECT_EQ(farClicks, 0);
  // Where the near canvas has nothing to press, the far one behind it gets the press.
  Tap(PixelOf({0.6f, 1.4f, 0}));
  EXPECT_EQ(farClicks, 1);
  // Registration order does not matter, distance does.
  near->SetEnabled(false);
  near->SetEnabled(true);
  Tap(centre);
  EXPECT_EQ(nearClicks, 2);
  // A near raycast target stops presses from reaching the far canvas.
  nearButton->interactable = false;
  nearButton->object().AddBehaviour<stage::Image>()->raycastTarget = true;
  Tap(centre);
  EXPECT_EQ(nearClicks, 2);
  EXPECT_EQ(farClicks, 1);
  nearButton->interactable = true;

  // A screen button over the same pixel wins, and so does a screen raycast target.
  Button* screen = MakeButton("Screen", canvasObject, centre * 2.0f, {100, 100}, &screenClicks);
  Tap(centre);
  EXPECT_EQ(screenClicks, 1);
  EXPECT_EQ(nearClicks, 2);
  screen->SetEnabled(false);
  screen->object().AddBehaviour<stage::Image>()->raycastTarget = true;
  Tap(centre);
  EXPECT_EQ(nearClicks, 2);
  screen->object().SetActive(false);
  Tap(centre);
  EXPECT_EQ(nearClicks, 3);

  // Without a camera nothing in the world can be pressed.
  camera->object().SetActive(false);
  Tap(centre);
  EXPECT_EQ(nearClicks, 3);
}

TEST_F(UiTest, DestroyedSelectionIsForgotten) {
  int clicks = 0;
  Button* b = MakeButton("B", canvasObject, {200, 200}, {100, 100}, &clicks);
  Press({200, 200});
  ASSERT_EQ(engine.ui().currentSelected(), &b->object());
  stage::Destroy(&b->object());
  engine.Step(1.0f / 60);
  EXPECT_EQ(engine.ui().currentSelected(), nullptr);
  Release({200, 200});
  EXPECT_EQ(clicks, 0);
}

// Selects its own object as it goes, as a panel's farewell handler might.
class SelectsItselfOnDestroy : public stage::Behaviour {
 public:
  void OnDestroy() override { engine().ui().SetSelected(&object()); }
};

TEST_F(UiTest, ASelectionOnlyGoesWithItsObject) {
  int clicks = 0;
  Button* b = MakeButton("B", canvasObject, {200, 200}, {100, 100}, &clicks);
  Press({200, 200});
  Release({200, 200});
  ASSERT_EQ(engine.ui().currentSelected(), &b->object());
  stage::Destroy(engine.scene().CreateObject("Other"));
  engine.Step(1.0f / 60);
  EXPECT_EQ(engine.ui().currentSelected(), &b->object());

  // Chosen by the dying object's own farewell: forgotten all the same.
  Object* going = engine.scene().CreateObject("Going");
  going->AddBehaviour<SelectsItselfOnDestroy>();
  engine.Step(1.0f / 60);
  stage::Destroy(going);
  engine.Step(1.0f / 60);
  EXPECT_EQ(engine.ui().currentSelected(), nullptr);
}

// ---- joystick ---------------------------------------------------------------------------------

TEST_F(UiTest, FloatingJoystickFollowsTheDragAndTheKeys) {
  UiRect* area = Element("Area", canvasObject, {0, 0}, {1, 0.5f}, {0, 0}, {0, 0});
  UiRect* background = Element("Background", &area->object(), {0, 0}, {0, 0}, {0, 0}, {300, 300});
  UiRect* handle = Element("Handle", &background->object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
  auto* stick = area->object().AddBehaviour<stage::FloatingJoystick>();
  stick->background = &background->object();
  stick->handle = &handle->object();
  stick->handleRange = 150;
  engine.Step(1.0f / 60);
  EXPECT_FALSE(background->object().activeSelf());

  engine.input().PointerDown(Px({400, 500}));
  engine.Step(1.0f / 60);
  EXPECT_TRUE(background->object().activeSelf());
  EXPECT_NEAR(background->worldRect().center().x, 400, 1e-3f);
  EXPECT_NEAR(background->worldRect().center().y, 500, 1e-3f);
  EXPECT_FLOAT_EQ(stick->magnitude(), 0);

  engine.input().PointerMove(Px({475, 500}));
  engine.Step(1.0f / 60);
  EXPECT_NEAR(stick->Horizontal(), 0.5f, 1e-4f);
  EXPECT_NEAR(stick->Vertical(), 0, 1e-4f);
  EXPECT_NEAR(handle->worldRect().center().x, 475, 1e-3f);

  engine.input().PointerMove(Px({400, 100}));  // 400 down: clamped to length 1
  engine.Step(1.0f / 60);
  EXPECT_NEAR(stick->Vertical(), -1, 1e-4f);
  EXPECT_NEAR(stick->magnitude(), 1, 1e-4f);
  EXPECT_NEAR(handle->worldRect().center().y, 350, 1e-3f);

  engine.input().PointerUp(Px({400, 100}));
  engine.Step(1.0f / 60);
  EXPECT_FLOAT_EQ(stick->magnitude(), 0);
  EXPECT_FALSE(background->object().activeSelf());

  // A press outside its rect (upper half of the screen) does not start it.
  engine.input().PointerDown(Px({400, 1500}));
  engine.input().PointerMove(Px({600, 1500}));
  engine.Step(1.0f / 60);
  EXPECT_FLOAT_EQ(stick->magnitude(), 0);
  engine.input().PointerUp();
  engine.Step(1.0f / 60);

  engine.input().SetKey(stage::Key::Up, true);
  engine.input().SetKey(stage::Key::D, true);
  engine.Step(1.0f / 60);
  EXPECT_NEAR(stick->Horizontal(), std::sqrt(0.5f), 1e-4f);
  EXPECT_NEAR(stick->Vertical(), std::sqrt(0.5f), 1e-4f);
  engine.input().SetKey(stage::Key::Up, false);
  engine.input().SetKey(stage::Key::D, false);
  engine.input().SetKey(stage::Key::A, true);
  engine.Step(1.0f / 60);
  EXPECT_NEAR(stick->Horizontal(), -1, 1e-4f);
  EXPECT_NEAR(stick->Vertical(), 0, 1e-4f);
}

// ---- gallery ----------------------------------------------------------------------------------

struct ProgressRecorder : stage::GalleryEntry {
  float value = -1, linear = -1;
  int calls = 0;
  void UpdateProgress(float v, float l) override {
    value = v;
    linear = l;
    ++calls;
  }
};

TEST_F(UiTest, GalleryScrollsByDragSnapsAndReportsProgress) {
  UiRect* strip = Element("Strip", canvasObject, {0, 0.5f}, {1, 0.5f}, {0, 0}, {0, 400});
  auto* gallery = strip->object().AddBehaviour<stage::Gallery>();
  gallery->spacing = 300;
  std::vector<ProgressRecorder*> entries;
  std::vector<UiRect*> rects;
  for (int i = 0; i < 5; ++i) {
    UiRect* r = Element("Entry", &strip->object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200});
    rects.push_back(r);
    entries.push_back(r->object().AddBehaviour<ProgressRecorder>());
  }
  engine.scene().CreateObject("NotAnEntry", &strip->object());  // no rect: not counted
  std::vector<int> changes;
  gallery->onIndexChanged.Connect([&changes](int i) { changes.push_back(i); });

  gallery->ScrollTo(2, /*instant*/ true);
  engine.Step(1.0f / 60);
  EXPECT_EQ(gallery->currentIndex(), 2);
  EXPECT_FLOAT_EQ(entries[2]->linear, 0);
  EXPECT_FLOAT_EQ(entries[2]->value, 0);
  EXPECT_FLOAT_EQ(entries[1]->linear, 1);
  EXPECT_FLOAT_EQ(entries[4]->linear, 1);
  EXPECT_FLOAT_EQ(rects[0]->anchoredPosition.x, -600);
  EXPECT_FLOAT_EQ(rects[3]->anchoredPosition.x, 300);

  // Drag 1.3 spacings to the left: entry 3 is nearly centred and 0.3 away.
  engine.input().PointerDown(Px({540, 960}));
  engine.Step(1.0f / 60);
  engine.input().PointerMove(Px({540 - 390, 960}));
  engine.Step(1.0f / 60);
  EXPECT_NEAR(gallery->scroll(), 3.3f, 1e-4f);
  EXPECT_NEAR(entries[3]->linear, 0.3f, 1e-4f);
  EXPECT_NEAR(entries[3]->value, 1 - 0.7f * 0.7f, 1e-4f);
  EXPECT_NEAR(entries[4]->linear, 0.7f, 1e-4f);
  EXPECT_FLOAT_EQ(entries[2]->linear, 1);
  EXPECT_NEAR(rects[3]->anchoredPosition.x, -90, 1e-2f);
  // Only the centred entry is within 0.4.
  int centred = 0;
  for (auto* e : entries) centred += e->linear <= 0.4f;
  EXPECT_EQ(centred, 1);

  // Released: it snaps to the nearest entry over the following frames.
  engine.input().PointerUp();
  for (int i = 0; i < 120; ++i) engine.Step(1.0f / 60);
  EXPECT_FLOAT_EQ(gallery->scroll(), 3);
  EXPECT_EQ(gallery->currentIndex(), 3);
  EXPECT_FLOAT_EQ(entries[3]->linear, 0);
  EXPECT_EQ(changes, (std::vector<int>{3}));

  // Dragging far past the end stops at the last entry.
  engine.input().PointerDown(Px({540, 960}));
  engine.Step(1.0f / 60);
  engine.input().PointerMove(Px({0, 960}));
  engine.Step(1.0f / 60);
  EXPECT_FLOAT_EQ(gallery->scroll(), 4);
  engine.input().PointerUp();
  engine.Step(1.0f / 60);
  EXPECT_EQ(gallery->currentIndex(), 4);
}

TEST_F(UiTest, GalleryReportsProgressOnlyWhileItMovesOrItsEntriesChange) {
  UiRect* strip = Element("Strip", canvasObject, {0, 0.5f}, {1, 0.5f}, {0, 0}, {0, 400});
  auto* gallery = strip->object().AddBehaviour<stage::Gallery>();
  gallery->spacing = 300;
  std::vector<ProgressRecorder*> entries;
  for (int i = 0; i < 3; ++i) {
    UiRect* r = Element("Entry", &strip->object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200});
    entries.push_back(r->object().AddBehaviour<ProgressRecorder>());
  }
  auto calls = [&entries] { return entries[0]->calls; };
  auto rest = [this](int frames) {
    for (int i = 0; i < frames; ++i) engine.Step(1.0f / 60);
  };

  rest(1);
  EXPECT_EQ(calls(), 1);  // the first update reports where it starts
  rest(10);
  EXPECT_EQ(calls(), 1);

  // Snapping towards a new entry reports every frame it moves, then stops once it lands.
  gallery->ScrollTo(1);
  rest(1);
  EXPECT_EQ(calls(), 2);
  rest(300);
  ASSERT_FLOAT_EQ(gallery->scroll(), 1);
  const int landed = calls();
  EXPECT_GT(landed, 10);
  EXPECT_FLOAT_EQ(entries[1]->linear, 0);
  rest(10);
  EXPECT_EQ(calls(), landed);

  // A held pointer that does not move is a rest too.
  engine.input().PointerDown(Px({540, 960}));
  rest(5);
  EXPECT_EQ(calls(), landed);
  engine.input().PointerMove(Px({540 - 30, 960}));
  rest(1);
  EXPECT_EQ(calls(), landed + 1);
  EXPECT_NEAR(entries[1]->linear, 0.1f, 1e-4f);
  engine.input().PointerMove(Px({540, 960}));
  engine.input().PointerUp();
  rest(300);
  const int settled = calls();
  rest(5);
  EXPECT_EQ(calls(), settled);

  // An entry going or coming is reported once, with the scroll unchanged.
  entries[2]->object().SetActive(false);
  rest(1);
  EXPECT_EQ(calls(), settled + 1);
  rest(5);
  EXPECT_EQ(calls(), settled + 1);
  UiRect* late = Element("Late", &strip->object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200});
  auto* lateEntry = late->object().AddBehaviour<ProgressRecorder>();
  rest(2);
  EXPECT_EQ(calls(), settled + 2);
  EXPECT_EQ(lateEntry->calls, 1);
  EXPECT_FLOAT_EQ(lateEntry->linear, 1);
}

}  // namespace
