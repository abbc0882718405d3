// The desktop renderer drawing a small scene offscreen (SDL's offscreen driver, Mesa's
// llvmpipe), read back and checked where the engine says things are on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <SDL2/SDL.h>

#include "stage/behaviour.h"
#include "stage/desktop/renderer.h"
#include "stage/desktop/window.h"
#include "stage/engine.h"
#include "stage/render.h"
#include "stage/scene.h"
#include "stage/ui.h"
#include "temp_dir.h"

namespace {

// Mesa keeps a few blocks of its driver (made while opening a context and while drawing) for
// the life of the process, and unloads the driver before the leak check, so they cannot even be
// named in a suppression. While one of these lives, new blocks are left out of the leak check;
// memory errors are still caught, and leaks of the engine are the other tests' business.
struct DriverAllocations {
#if defined(__SANITIZE_ADDRESS__)
  DriverAllocations() { __lsan_disable(); }
  ~DriverAllocations() { __lsan_enable(); }
#endif
};

struct Pixel {
  int r, g, b;
};

class DesktopRender : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    stage::WindowOptions wo;
    wo.hidden = true;
    wo.forceOffscreen = true;
    wo.preferGles = GetParam();
    std::string error;
    window_ = stage::Window::Open(wo, &error);
    if (window_) renderer_ = stage::Renderer::Create(window_->gles(), &error);
    if (!window_) GTEST_SKIP() << "no GL context here: " << error;
    if (window_->gles() != GetParam())
      GTEST_SKIP() << "this driver offers no " << (GetParam() ? "ES" : "desktop GL") << " context";
    ASSERT_TRUE(renderer_) << error;
  }
  void TearDown() override {
    renderer_.reset();
    window_.reset();
  }

  // A red unlit box right of and above the view's centre, a blue panel in the bottom-left
  // corner of the interface, white text at its top.
  void BuildScene(stage::Engine& engine) {
    stage::Scene& scene = engine.scene();
    stage::Object* cam = scene.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    camera_ = cam->AddBehaviour<stage::Camera>();
    camera_->background = stage::Color(0.2f, 0.6f, 0.2f, 1);
    cam->transform().SetPosition({0, 0, -5});
    scene.CreateObject("Sun")->AddBehaviour<stage::Light>();

    box_ = scene.CreateObject("Box");
    auto* mesh = box_->AddBehaviour<stage::MeshRenderer>();
    mesh->material.color = stage::Color(1, 0, 0, 1);
    mesh->material.emission = 1;
    box_->transform().SetPosition({1.5f, 1, 0});

    stage::Object* canvas = scene.CreateObject("Canvas");
    canvas->AddBehaviour<stage::Canvas>();
    auto* full = canvas->AddBehaviour<stage::UiRect>();
    full->anchorMin = {0, 0};
    full->anchorMax = {1, 1};
    full->sizeDelta = {0, 0};

    stage::Object* panel = scene.CreateObject("Panel", canvas);
    auto* pr = panel->AddBehaviour<stage::UiRect>();
    pr->anchorMin = pr->anchorMax = pr->pivot = {0, 0};
    pr->sizeDelta = {300, 300};
    panel->AddBehaviour<stage::Image>()->color = stage::Color(0, 0, 1, 1);

    stage::Object* title = scene.CreateObject("Title", canvas);
    auto* tr = title->AddBehaviour<stage::UiRect>();
    tr->anchorMin = tr->anchorMax = tr->pivot = {0.5f, 1};
    tr->sizeDelta = {1000, 200};
    auto* text = title->AddBehaviour<stage::Text>();
    text->text = "Flip ÷ $";
    text->fontSize = 120;
    text->outline = false;
    text->color = stage::Color(1, 1, 1, 1);
  }

  Pixel At(int x, int yFromBottom) const {
    const std::size_t i = (std::size_t(height_ - 1 - yFromBottom) * std::size_t(width_) + std::size_t(x)) * 4;
    return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
  }

  DriverAllocations driver_;  // first, so it outlasts the window
  std::unique_ptr<stage::Window> window_;
  std::unique_ptr<stage::Renderer> renderer_;
  stage::Camera* camera_ = nullptr;
  stage::Object* box_ = nullptr;
  std::vector<std::uint8_t> pixels_;
  int width_ = 0, height_ = 0;
};

TEST_P(DesktopRender, DrawsTheWorldWhereTheCameraProjectsItAndTheInterfaceOnTop) {
  stage::Engine engine(stage::EngineOptions::Headless());
  BuildScene(engine);
  engine.Step(1.0f / 60);
  renderer_->Render(engine, engine.screenWidth(), engine.screenHeight());
  pixels_ = renderer_->ReadPixels(width_, height_);
  ASSERT_EQ(width_, 540);
  ASSERT_EQ(height_, 960);

  // Not blank: the colour channels vary across the picture.
  double sum = 0, sumSq = 0, n = 0;
  for (std::size_t i = 0; i < pixels_.size(); ++i) {
    if (i % 4 == 3) continue;
    sum += pixels_[i];
    sumSq += double(pixels_[i]) * pixels_[i];
    ++n;
  }
  EXPECT_GT(std::sqrt(sumSq / n - (sum / n) * (sum / n)), 10.0);

  // The box is where the engine's own projection puts it, and not mirrored.
  const stage::Vec3 sp = camera_->WorldToScreenPoint(box_->transform().position());
  Pixel box = At(int(sp.x), int(sp.y));
  EXPECT_GT(box.r, 240);
  EXPECT_LT(box.g, 15);
  EXPECT_LT(box.b, 15);
  Pixel mirrored = At(width_ - int(sp.x), int(sp.y));
  EXPECT_LT(mirrored.r, 100);
  EXPECT_GT(mirrored.g, 120);  // the background

  // The panel: 300 canvas units at the bottom-left, half a pixel per unit on 540 × 960.
  Pixel panel = At(75, 75);
  EXPECT_LT(panel.r, 5);
  EXPECT_LT(panel.g, 5);
  EXPECT_GT(panel.b, 250);
  Pixel beyond = At(160, 160);
  EXPECT_LT(beyond.b, 100);

  // The title's glyphs, white within its rect at the top (500 × 100 pixels).
  int white = 0;
  for (int y = 860; y < 960; ++y)
    for (int x = 20; x < 520; ++x) {
      Pixel p = At(x, y);
      if (p.r > 230 && p.g > 230 && p.b > 230) ++white;
    }
  EXPECT_GT(white, 400);
}

TEST_P(DesktopRender, WorldCanvasDrawsThroughItsTransformBehindNearerMeshes) {
  stage::Engine engine(stage::EngineOptions::Headless());
  stage::Scene& scene = engine.scene();
  stage::Object* cam = scene.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  camera_ = cam->AddBehaviour<stage::Camera>();
  camera_->background = stage::Color(0.2f, 0.6f, 0.2f, 1);
  cam->transform().SetPosition({0, 0, -5});

  // A 2 × 2 panel at the origin whose yellow image is filled over its left half only.
  stage::Object* panel = scene.CreateObject("Panel");
  panel->transform().SetLocalScale({0.01f, 0.01f, 0.01f});
  panel->AddBehaviour<stage::UiRect>()->sizeDelta = {200, 200};
  panel->AddBehaviour<stage::Canvas>()->renderMode = stage::Canvas::RenderMode::WorldSpace;
  stage::Object* fill = scene.CreateObject("Fill", panel);
  auto* fr = fill->AddBehaviour<stage::UiRect>();
  fr->anchorMin = {0, 0};
  fr->anchorMax = {1, 1};
  fr->sizeDelta = {0, 0};
  auto* image = fill->AddBehaviour<stage::Image>();
  image->color = stage::Color(1, 1, 0, 1);
  image->fillMethod = stage::Image::FillMethod::Horizontal;
  image->fillAmount = 0.5f;

  // A red box in front of the panel's upper-left quarter.
  box_ = scene.CreateObject("Box");
  auto* mesh = box_->AddBehaviour<stage::MeshRenderer>();
  mesh->material.color = stage::Color(1, 0, 0, 1);
  mesh->material.emission = 1;
  box_->transform().SetPosition({-0.5f, 0.5f, -1});
  box_->transform().SetLocalScale({0.8f, 0.8f, 0.8f});

  engine.Step(1.0f / 60);
  renderer_->Render(engine, engine.screenWidth(), engine.screenHeight());
  pixels_ = renderer_->ReadPixels(width_, height_);
  auto at = [this](stage::Vec3 world) {
    const stage::Vec3 sp = camera_->WorldToScreenPoint(world);
    return At(int(sp.x), int(sp.y));
  };
  const Pixel filled = at({-0.5f, -0.5f, 0});
  EXPECT_GT(filled.r, 240);
  EXPECT_GT(filled.g, 240);
  EXPECT_LT(filled.b, 15);
  const Pixel unfilled = at({0.5f, -0.5f, 0});  // the background shows through
  EXPECT_LT(unfilled.r, 100);
  EXPECT_GT(unfilled.g, 120);
  const Pixel outside = at({-1.5f, -0.5f, 0});
  EXPECT_LT(outside.r, 100);
  const Pixel covered = at({-0.5f, 0.5f, -1});  // the box hides the panel behind it
  EXPECT_GT(covered.r, 240);
  EXPECT_LT(covered.g, 15);
  // Nothing of it lands where a screen canvas would put it (the bottom-left corner).
  const Pixel corner = At(20, 20);
  EXPECT_LT(corner.r, 100);
}

TEST_P(DesktopRender, HiddenCanvasAndInactiveObjectsAreNotDrawnAndScreenshotsArePng) {
  stage::Engine engine(stage::EngineOptions::Headless());
  BuildScene(engine);
  engine.scene().Find("Canvas")->SetActive(false);
  box_->SetActive(false);
  engine.Step(1.0f / 60);
  renderer_->Render(engine, engine.screenWidth(), engine.screenHeight());
  pixels_ = renderer_->ReadPixels(width_, height_);
  Pixel panel = At(75, 75);
  EXPECT_LT(panel.b, 100);
  const stage::Vec3 sp = camera_->WorldToScreenPoint({1.5f, 1, 0});
  EXPECT_LT(At(int(sp.x), int(sp.y)).r, 100);

  const kicks::test::TempDir dir;
  const std::string path = dir.File("screenshot.png");
  std::string error;
  ASSERT_TRUE(renderer_->SaveScreenshot(path, &error)) << error;
  std::ifstream in(path, std::ios::binary);
  char signature[8] = {};
  in.read(signature, 8);
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
  std::filesystem::remove(path);
}

// Meshes and sprites wholly outside the view are left out; one that reaches into it from
// beyond the edge is drawn. Drawing the same frame again gives the same picture.
TEST_P(DesktopRender, LeavesOutWhatTheViewCannotSeeAndRepeatsItsPicture) {
  stage::Engine engine(stage::EngineOptions::Headless());
  BuildScene(engine);
  auto addBox = [&](const char* name, stage::Vec3 at, stage::Vec3 scale) {
    stage::Object* o = engine.scene().CreateObject(name);
    auto* mesh = o->AddBehaviour<stage::MeshRenderer>();
    mesh->material.color = stage::Color(1, 1, 0, 1);
    mesh->material.emission = 1;
    o->transform().SetPosition(at);
    o->transform().SetLocalScale(scale);
  };
  addBox("Behind", {0, 0, -10}, {1, 1, 1});
  addBox("FarLeft", {-40, 0, 5}, {1, 1, 1});
  // Its centre is well left of the view; its right end reaches past the view's centre.
  addBox("LongBar", {-8, -1.5f, 5}, {16.5f, 0.5f, 0.5f});
  stage::Object* decal = engine.scene().CreateObject("Decal");
  decal->AddBehaviour<stage::SpriteRenderer>()->color = stage::Color(1, 1, 1, 1);
  decal->transform().SetPosition({0, 30, 0});

  engine.Step(1.0f / 60);
  renderer_->Render(engine, engine.screenWidth(), engine.screenHeight());
  EXPECT_EQ(renderer_->stats().meshes, 2);  // the red box and the bar
  EXPECT_EQ(renderer_->stats().culled, 3);
  pixels_ = renderer_->ReadPixels(width_, height_);
  const stage::Vec3 bar = camera_->WorldToScreenPoint({-0.1f, -1.5f, 5});
  const Pixel p = At(int(bar.x), int(bar.y));
  EXPECT_GT(p.r, 240);
  EXPECT_GT(p.g, 240);
  EXPECT_LT(p.b, 15);

  const std::vector<std::uint8_t> first = pixels_;
  renderer_->Render(engine, engine.screenWidth(), engine.screenHeight());
  EXPECT_TRUE(renderer_->ReadPixels(width_, height_) == first);
}

// The shortcuts of the world pass keep its picture: meshes leave out their far faces, so a box
// turned to show three lit faces looks the same mirrored (its far faces are the other ones
// then), and a cylinder seen from its side, its top or its bottom shows the face towards the
// camera, lit as a box's face towards the camera is. Drawing straight into the window (at an
// offset, bars cleared) gives the same pixels as the offscreen target.
TEST_P(DesktopRender, FacesLeftOutAndTheWindowsOwnFramebufferKeepThePicture) {
  stage::Engine engine(stage::EngineOptions::Headless());
  BuildScene(engine);
  box_->GetBehaviour<stage::MeshRenderer>()->material.emission = 0;
  box_->transform().SetRotation(stage::Quat(stage::Vec3(0.6f, 0.7f, 0)));
  auto add = [&](stage::Primitive kind, stage::Vec3 at, float turnX) {
    stage::Object* o = engine.scene().CreateObject("Part");
    auto* mesh = o->AddBehaviour<stage::MeshRenderer>();
    mesh->mesh = kind;
    mesh->material.color = stage::Color(1, 1, 0, 1);
    o->transform().SetPosition(at);
    o->transform().SetRotation(stage::Quat(stage::Vec3(turnX, 0, 0)));
    o->transform().SetLocalScale({0.5f, 0.5f, 0.5f});
    return at;
  };
  constexpr float kQuarter = 1.5707963f;
  const stage::Vec3 reference = add(stage::Primitive::Box, {0, -0.5f, 0}, 0);
  const stage::Vec3 cans[] = {add(stage::Primitive::Cylinder, {-0.9f, -0.5f, 0}, 0),
                              add(stage::Primitive::Cylinder, {0.9f, -0.5f, 0}, kQuarter),
                              add(stage::Primitive::Cylinder, {0, -1.6f, 0}, -kQuarter)};
  engine.Step(1.0f / 60);
  auto frame = [&](stage::Renderer& renderer) {
    renderer.Render(engine, engine.screenWidth(), engine.screenHeight());
    return renderer.ReadPixels(width_, height_);
  };
  pixels_ = frame(*renderer_);
  auto seen = [&](stage::Vec3 at) {
    const stage::Vec3 p = camera_->WorldToScreenPoint(at);
    return At(int(p.x), int(p.y));
  };
  const Pixel lit = seen(reference);
  EXPECT_GT(lit.r, 150);
  for (const stage::Vec3& at : cans) {
    const Pixel p = seen(at);
    EXPECT_NEAR(p.r, lit.r, 8) << at.x << ", " << at.y;
    EXPECT_NEAR(p.g, lit.g, 8) << at.x << ", " << at.y;
    EXPECT_NEAR(p.b, lit.b, 8) << at.x << ", " << at.y;
  }

  const std::vector<std::uint8_t> plain = pixels_;
  box_->transform().SetLocalScale({-1, 1, 1});
  engine.Step(1.0f / 60);
  const std::vector<std::uint8_t> mirrored = frame(*renderer_);
  int differ = 0;
  for (std::size_t i = 0; i < plain.size(); ++i) differ += std::abs(int(plain[i]) - int(mirrored[i])) > 8;
  EXPECT_LT(differ, 40) << "the mirrored box shows its inside";

  stage::RendererOptions options;
  options.offscreen = false;
  std::string error;
  std::unique_ptr<stage::Renderer> direct = stage::Renderer::Create(window_->gles(), &error, options);
  ASSERT_TRUE(direct) << error;
  const int w = engine.screenWidth(), h = engine.screenHeight();
  direct->Render(engine, w - 20, h - 10, {20, 10, w, h});
  int placedWidth = 0, placedHeight = 0;
  const std::vector<std::uint8_t> placed = direct->ReadPixels(placedWidth, placedHeight);
  EXPECT_EQ(placedWidth, w - 20);
  EXPECT_EQ(placedHeight, h - 10);
  renderer_->Render(engine, w - 20, h - 10);
  EXPECT_TRUE(renderer_->ReadPixels(width_, height_) == placed);
}

// Spheres and cylinders that show small are drawn with fewer slices, and still fill the disc
// (or, for a cylinder seen from its side, the rectangle) their size projects to: a coarse mesh
// left out, turned inside out or sized wrong shows here.
TEST_P(DesktopRender, SmallRoundMeshesKeepTheirOutline) {
  stage::Engine engine(stage::EngineOptions::Headless());
  BuildScene(engine);
  box_->SetActive(false);
  engine.scene().Find("Canvas")->SetActive(false);
  struct Case {
    stage::Primitive kind;
    stage::Vec3 at;
    float scale;
  };
  // Radii of about 8, 17 and 83 pixels for the spheres (the coarse, the medium and the finest
  // meshes), 5 and 25 for the cylinders, whose caps the camera sees edge on.
  const Case cases[] = {{stage::Primitive::Sphere, {-2.5f, 3.5f, 20}, 0.5f},
                        {stage::Primitive::Sphere, {1.5f, 2.5f, 15}, 0.8f},
                        {stage::Primitive::Sphere, {0, -1, 0}, 1},
                        {stage::Primitive::Cylinder, {3, 0, 20}, 0.3f},
                        {stage::Primitive::Cylinder, {-1.2f, 0, 0}, 0.3f}};
  for (const Case& c : cases) {
    stage::Object* o = engine.scene().CreateObject("Round");
    auto* mesh = o->AddBehaviour<stage::MeshRenderer>();
    mesh->mesh = c.kind;
    mesh->material.color = stage::Color(1, 1, 0, 1);
    mesh->material.emission = 1;
    o->transform().SetPosition(c.at);
    o->transform().SetLocalScale({c.scale, c.scale, c.scale});
  }
  engine.Step(1.0f / 60);
  renderer_->Render(engine, engine.screenWidth(), engine.screenHeight());
  pixels_ = renderer_->ReadPixels(width_, height_);
  for (const Case& c : cases) {
    const bool sphere = c.kind == stage::Primitive::Sphere;
    const stage::Vec3 centre = camera_->WorldToScreenPoint(c.at);
    const float radius = centre.x - camera_->WorldToScreenPoint(c.at - stage::Vec3(0.5f * c.scale, 0, 0)).x;
    const float halfHeight =
        sphere ? radius : centre.y - camera_->WorldToScreenPoint(c.at - stage::Vec3(0, c.scale, 0)).y;
    const float expected = sphere ? 3.14159265f * radius * radius : 4 * radius * halfHeight;
    int filled = 0;
    const int reach = int(std::max(radius, halfHeight)) + 4;
    for (int y = int(centre.y) - reach; y <= int(centre.y) + reach; ++y)
      for (int x = int(centre.x) - reach; x <= int(centre.x) + reach; ++x) {
        const Pixel p = At(x, y);
        filled += p.r > 128 && p.b < 100;
      }
    EXPECT_NEAR(float(filled), expected, 0.08f * expected + 4) << "radius " << radius << " at z = " << c.at.z;
  }
}

// Multisampling is off by default on Mesa's software renderer and on when asked for.
TEST_P(DesktopRender, MultisamplingIsASettingOffByDefaultOnASoftwareRenderer) {
  if (renderer_->glRenderer().find("llvmpipe") == std::string::npos)
    GTEST_SKIP() << "not llvmpipe: " << renderer_->glRenderer();
  EXPECT_EQ(renderer_->samples(), 0);
  std::string error;
  stage::RendererOptions options;
  options.samples = 4;
  std::unique_ptr<stage::Renderer> sampled = stage::Renderer::Create(window_->gles(), &error, options);
  ASSERT_TRUE(sampled) << error;
  stage::Engine engine(stage::EngineOptions::Headless());
  BuildScene(engine);
  engine.Step(1.0f / 60);
  EXPECT_EQ(sampled->samples(), 4);
  // The box's edges blend into the background instead of stepping from red to green.
  auto blendedEdge = [&](stage::Renderer& renderer) {
    renderer.Render(engine, engine.screenWidth(), engine.screenHeight());
    pixels_ = renderer.ReadPixels(width_, height_);
    int blended = 0;
    for (std::size_t i = 0; i + 2 < pixels_.size(); i += 4) {
      const int r = pixels_[i], g = pixels_[i + 1];
      if (r > 60 && r < 200 && g > 30 && g < 130) ++blended;
    }
    return blended;
  };
  EXPECT_GT(blendedEdge(*sampled), 20);
  EXPECT_LT(blendedEdge(*renderer_), 5);
}

// Window events reach the engine's input: pixels from the bottom-left, the keys the game reads,
// and a focus loss that pauses and lets go of whatever was held.
TEST(DesktopWindow, FeedsPointerKeysAndFocusToTheEngine) {
  [[maybe_unused]] DriverAllocations driver;
  stage::WindowOptions wo;
  wo.hidden = true;
  wo.forceOffscreen = true;
  std::string error;
  std::unique_ptr<stage::Window> window = stage::Window::Open(wo, &error);
  if (!window) GTEST_SKIP() << "no GL context here: " << error;
  stage::Engine engine(stage::EngineOptions::Headless());
  const int h = window->drawableHeight();
  const float sx = float(window->drawableWidth()) / 540.0f;

  auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
  SDL_Event down{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.button = SDL_BUTTON_LEFT;
  down.button.x = 100;
  down.button.y = 200;
  push(down);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_a;
  push(key);
  key.key.keysym.sym = SDLK_ESCAPE;
  push(key);
  stage::WindowEvents events = window->PumpEvents(engine);
  engine.Step(1.0f / 60);
  EXPECT_TRUE(events.escape);
  EXPECT_FALSE(events.quit);
  EXPECT_TRUE(engine.input().GetPointerDown());
  EXPECT_FLOAT_EQ(engine.input().pointerPosition().x, 100 * sx);
  EXPECT_FLOAT_EQ(engine.input().pointerPosition().y, float(h) - 200 * sx);
  EXPECT_TRUE(engine.input().GetKey(stage::Key::A));
  EXPECT_TRUE(engine.input().GetKeyDown(stage::Key::Escape));
  EXPECT_FALSE(window->paused);

  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  push(focus);
  window->PumpEvents(engine);
  engine.Step(1.0f / 60);
  EXPECT_TRUE(window->paused);
  EXPECT_TRUE(engine.input().GetPointerUp());
  EXPECT_FALSE(engine.input().GetKey(stage::Key::A));

  focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  push(focus);
  window->PumpEvents(engine);
  EXPECT_FALSE(window->paused);
}

// A control that cannot be used is drawn from "<shape>_grey": the same shape, its colour greyed.
TEST_P(DesktopRender, GreySpritesDrawTheirBaseShapeGreyedOut) {
  stage::Engine engine(stage::EngineOptions::Headless());
  BuildScene(engine);
  stage::Object* canvas = engine.scene().Find("Canvas");
  const stage::Color green(0.15f, 0.8f, 0.3f, 1);
  // Side by side, 300 × 300 units (150 pixels) each, at x = 40, 400 and 720 units and
  // y = 400, below the box of the world and above the blue panel.
  auto add = [&](const char* sprite, float x) {
    stage::Object* o = engine.scene().CreateObject(sprite, canvas);
    auto* r = o->AddBehaviour<stage::UiRect>();
    r->anchorMin = r->anchorMax = r->pivot = {0, 0};
    r->anchoredPosition = {x, 400};
    r->sizeDelta = {300, 300};
    auto* image = o->AddBehaviour<stage::Image>();
    image->sprite = sprite;
    image->color = green;
  };
  add("unknown_grey", 40);
  add("circle", 400);
  add("circle_grey", 720);
  engine.Step(1.0f / 60);
  renderer_->Render(engine, engine.screenWidth(), engine.screenHeight());
  pixels_ = renderer_->ReadPixels(width_, height_);

  auto saturation = [](const Pixel& p) {
    const int hi = std::max({p.r, p.g, p.b}), lo = std::min({p.r, p.g, p.b});
    return hi > 0 ? float(hi - lo) / float(hi) : 0.0f;
  };
  auto same = [](const Pixel& a, const Pixel& b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
  const Pixel background = At(530, 275);
  const Pixel plain = At(275, 275), grey = At(435, 275);
  EXPECT_GT(plain.g, 150);
  EXPECT_GT(saturation(plain), 0.6f);
  EXPECT_LT(saturation(grey), 0.15f);
  EXPECT_GT(grey.g, 40);  // drawn, not left out
  EXPECT_LT(grey.r + grey.g + grey.b, plain.r + plain.g + plain.b);
  // Still a circle: the corner of its square shows the background.
  EXPECT_TRUE(same(At(364, 204), background));
  // An unknown base name greys a rounded rect: filled well into its corner, yet not the very
  // corner pixel a plain rect would fill.
  EXPECT_LT(saturation(At(30, 210)), 0.15f);
  EXPECT_LT(saturation(At(95, 275)), 0.15f);
  EXPECT_TRUE(same(At(21, 201), background));
}

// A face that reaches far behind the camera and far ahead (a level's road running under it) is cut at the
// camera's plane and still drawn in its own colour right down to the screen's bottom edge.
TEST_P(DesktopRender, FacesReachingBehindTheCameraKeepTheirColour) {
  stage::Engine engine(stage::EngineOptions::Headless());
  BuildScene(engine);
  stage::Object* road = engine.scene().CreateObject("Road");
  auto* mesh = road->AddBehaviour<stage::MeshRenderer>();
  mesh->material.color = stage::Color(1, 1, 0, 1);
  mesh->material.emission = 1;
  road->transform().SetPosition({0, -1, 120});
  road->transform().SetLocalScale({10, 0.5f, 330});
  engine.Step(1.0f / 60);
  renderer_->Render(engine, engine.screenWidth(), engine.screenHeight());
  pixels_ = renderer_->ReadPixels(width_, height_);
  for (const int y : {2, 40, 200}) {
    const Pixel p = At(width_ / 2, y);
    EXPECT_GT(p.r, 240) << y;
    EXPECT_GT(p.g, 240) << y;
    EXPECT_LT(p.b, 15) << y;
  }
}

// Every named shape and fill draws its own outline, whichever of the quad shader's programs
// it goes to: a point inside shows the shape's colour, a point of its square outside shows
// the background.
TEST_P(DesktopRender, ShapesAndFillsDrawTheirOutlines) {
  stage::Engine engine(stage::EngineOptions::Headless());
  BuildScene(engine);
  box_->SetActive(false);
  stage::Object* canvas = engine.scene().Find("Canvas");
  struct Case {
    const char* sprite;
    stage::Image::FillMethod fill;
    stage::Vec2 at;  // bottom-left corner, units (half a pixel each); the square is 300 units
    int insideX, insideY, outsideX, outsideY;  // pixels, from the bottom
  };
  using Fill = stage::Image::FillMethod;
  const Case cases[] = {
      {"star", Fill::None, {40, 400}, 95, 275, 95, 210},           // between its two lower points
      {"arrow", Fill::None, {400, 400}, 275, 290, 205, 215},       // beside its shaft
      {"coin", Fill::None, {720, 400}, 385, 275, 365, 205},        // beside its mark
      {"rect", Fill::Radial360, {40, 800}, 130, 475, 60, 475},     // half: clockwise from the top
      {"rect", Fill::Horizontal, {400, 800}, 240, 475, 310, 475},  // half: from the left
      {"ring", Fill::None, {720, 800}, 498, 475, 435, 475},        // hollow in the middle
  };
  for (const Case& c : cases) {
    stage::Object* o = engine.scene().CreateObject(c.sprite, canvas);
    auto* r = o->AddBehaviour<stage::UiRect>();
    r->anchorMin = r->anchorMax = r->pivot = {0, 0};
    r->anchoredPosition = c.at;
    r->sizeDelta = {300, 300};
    auto* image = o->AddBehaviour<stage::Image>();
    image->sprite = c.sprite;
    image->color = stage::Color(1, 0.5f, 0, 1);
    image->fillMethod = c.fill;
    image->fillAmount = 0.5f;
  }
  engine.Step(1.0f / 60);
  renderer_->Render(engine, engine.screenWidth(), engine.screenHeight());
  pixels_ = renderer_->ReadPixels(width_, height_);
  for (const Case& c : cases) {
    const Pixel in = At(c.insideX, c.insideY), out = At(c.outsideX, c.outsideY);
    EXPECT_GT(in.r, 150) << c.sprite << " fill " << int(c.fill);
    EXPECT_LT(out.r, 80) << c.sprite << " fill " << int(c.fill);
    EXPECT_GT(out.g, 120) << c.sprite << " fill " << int(c.fill);
  }
}

// Text follows its rect's scale and its ancestors', as the rect does: bigger when scaled up,
// nothing at all when folded flat.
TEST_P(DesktopRender, TextScalesWithItsRect) {
  stage::Engine engine(stage::EngineOptions::Headless());
  BuildScene(engine);
  stage::Object* title = engine.scene().Find("Canvas/Title");
  ASSERT_NE(title, nullptr);
  // A parent rect between the canvas and the title, scaled about the title's own centre.
  stage::Object* holder = engine.scene().CreateObject("Holder", engine.scene().Find("Canvas"));
  auto* hr = holder->AddBehaviour<stage::UiRect>();
  hr->anchorMin = {0, 0};
  hr->anchorMax = {1, 1};
  hr->sizeDelta = {0, 0};
  hr->pivot = {0.5f, 1 - 100.0f / 1920};
  title->transform().SetParent(&holder->transform(), false);
  // Keep the title's glyphs clear of the view's edges when scaled.
  title->GetBehaviour<stage::Text>()->text = "Flip";

  // The white glyphs in the top of the view: how many pixels, and the box around them.
  struct Ink {
    int pixels = 0, width = 0, height = 0;
  };
  auto ink = [&] {
    engine.Step(1.0f / 60);
    renderer_->Render(engine, engine.screenWidth(), engine.screenHeight());
    pixels_ = renderer_->ReadPixels(width_, height_);
    Ink out;
    int x0 = width_, x1 = -1, y0 = height_, y1 = -1;
    for (int y = 600; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        Pixel p = At(x, y);
        if (p.r < 200 || p.g < 200 || p.b < 200) continue;
        ++out.pixels;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
    if (out.pixels) out.width = x1 - x0 + 1, out.height = y1 - y0 + 1;
    return out;
  };
  const Ink plain = ink();
  ASSERT_GT(plain.pixels, 400);
  auto expectScaled = [&](const Ink& got, double k, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_GT(got.pixels, plain.pixels * k);  // more than the scale, less than its square
    EXPECT_LT(got.pixels, plain.pixels * k * k * 1.2);
    EXPECT_NEAR(double(got.width) / plain.width, k, 0.06 * k);
    EXPECT_NEAR(double(got.height) / plain.height, k, 0.06 * k);
  };

  title->transform().SetLocalScale({1.2f, 1.2f, 1});
  expectScaled(ink(), 1.2, "its own scale");

  title->transform().SetLocalScale({1, 1, 1});
  holder->transform().SetLocalScale({1.5f, 1.5f, 1});
  expectScaled(ink(), 1.5, "a parent's scale");

  // Wider only: the glyphs stretch across, not up.
  holder->transform().SetLocalScale({1.3f, 1, 1});
  const Ink wide = ink();
  EXPECT_NEAR(double(wide.width) / plain.width, 1.3, 0.08);
  EXPECT_NEAR(double(wide.height) / plain.height, 1.0, 0.05);

  holder->transform().SetLocalScale({1, 0, 1});
  EXPECT_EQ(ink().pixels, 0);
}

// An outlined text's soft shadow lies down and to the right of its letters, and nowhere up or
// left of them: the shadow reads the letter's field a few pixels off inside the letter's quad,
// and must not read its neighbours in the atlas.
TEST_P(DesktopRender, OutlinedTextCastsItsSoftShadowDownAndRight) {
  stage::Engine engine(stage::EngineOptions::Headless());
  BuildScene(engine);
  box_->SetActive(false);
  engine.scene().Find("Canvas/Panel")->SetActive(false);
  stage::Object* title = engine.scene().Find("Canvas/Title");
  auto* rect = title->GetBehaviour<stage::UiRect>();
  rect->anchorMin = rect->anchorMax = rect->pivot = {0.5f, 0.5f};
  rect->sizeDelta = {1000, 600};
  auto* text = title->GetBehaviour<stage::Text>();
  text->text = "I";
  text->fontSize = 300;
  text->outline = true;
  engine.Step(1.0f / 60);
  renderer_->Render(engine, engine.screenWidth(), engine.screenHeight());
  pixels_ = renderer_->ReadPixels(width_, height_);
  const Pixel sky = At(5, height_ - 5);
  int x0 = width_, x1 = -1, y0 = height_, y1 = -1;
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      if (const Pixel p = At(x, y); p.r > 200 && p.g > 200 && p.b > 200)
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  ASSERT_GT(x1 - x0, 8) << "no white letter drawn";
  ASSERT_GT(y1 - y0, 40);
  // At this size the outline reaches about 8 pixels past the letter, the shadow about 17 below
  // it and 12 to its right.
  const int midX = (x0 + x1) / 2, midY = (y0 + y1) / 2, gap = 12;
  const Pixel below = At(midX, y0 - gap), right = At(x1 + gap - 2, midY);
  const Pixel above = At(midX, y1 + gap), left = At(x0 - gap, midY);
  EXPECT_LT(below.g, sky.g - 20) << "no shadow under the letter";
  EXPECT_LT(right.g, sky.g - 6) << "no shadow right of the letter";
  for (const Pixel& p : {above, left}) {
    EXPECT_NEAR(p.r, sky.r, 2);
    EXPECT_NEAR(p.g, sky.g, 2);
    EXPECT_NEAR(p.b, sky.b, 2);
  }
}

// A sphere's light changes smoothly across it, where a box's faces are each one colour: the two
// are shaded by different programs, and a sphere drawn flat would show its facets as steps.
TEST_P(DesktopRender, RoundMeshesAreShadedSmoothlyAndBoxFacesEvenly) {
  stage::Engine engine(stage::EngineOptions::Headless());
  BuildScene(engine);
  engine.scene().Find("Canvas")->SetActive(false);
  box_->GetBehaviour<stage::MeshRenderer>()->material.emission = 0;
  box_->transform().SetPosition({0.8f, -1.2f, 0});
  box_->transform().SetLocalEulerAngles({30, 40, 0});
  stage::Object* ball = engine.scene().CreateObject("Ball");
  auto* mesh = ball->AddBehaviour<stage::MeshRenderer>();
  mesh->mesh = stage::Primitive::Sphere;
  mesh->material.color = stage::Color(0.5f, 0.5f, 0.5f, 1);
  ball->transform().SetPosition({-0.6f, 0.8f, 0});
  ball->transform().SetLocalScale({1.4f, 1.4f, 1.4f});
  engine.Step(1.0f / 60);
  renderer_->Render(engine, engine.screenWidth(), engine.screenHeight());
  pixels_ = renderer_->ReadPixels(width_, height_);

  // Across the sphere's middle: many shades, none more than a few levels from its neighbour.
  const stage::Vec3 centre = camera_->WorldToScreenPoint({-0.6f, 0.8f, 0});
  const int radius = int(centre.x - camera_->WorldToScreenPoint({-1.3f, 0.8f, 0}).x);
  ASSERT_GT(radius, 40);
  int shades = 0, largestStep = 0;
  for (int x = int(centre.x) - radius / 2, last = -1; x <= int(centre.x) + radius / 2; ++x) {
    const int g = At(x, int(centre.y)).g;
    if (last >= 0) {
      shades += g != last;
      largestStep = std::max(largestStep, std::abs(g - last));
    }
    last = g;
  }
  EXPECT_GT(shades, radius / 8);
  EXPECT_LE(largestStep, 3);

  // The box's faces: pixels well inside the box's outline take few distinct colours.
  const stage::Vec3 boxCentre = camera_->WorldToScreenPoint({0.8f, -1.2f, 0});
  std::vector<int> reds;
  for (int dy = -20; dy <= 20; dy += 2)
    for (int dx = -20; dx <= 20; dx += 2) reds.push_back(At(int(boxCentre.x) + dx, int(boxCentre.y) + dy).r);
  std::sort(reds.begin(), reds.end());
  reds.erase(std::unique(reds.begin(), reds.end()), reds.end());
  EXPECT_LE(reds.size(), 6u) << "a box face shaded unevenly";
}

// A see-through box is drawn by its near faces alone, each standing for the far face behind
// it: through its middle it shows what a near and a far quad of its faces, blended far first,
// show beside it (lit alike: the light has no view in it).
TEST_P(DesktopRender, SeeThroughBoxShowsItsFarFaceThroughItsNearOne) {
  stage::Engine engine(stage::EngineOptions::Headless());
  BuildScene(engine);
  engine.scene().Find("Canvas")->SetActive(false);
  const stage::Color glass(0.9f, 0.3f, 0.1f, 0.5f);
  auto* boxMesh = box_->GetBehaviour<stage::MeshRenderer>();
  boxMesh->material.color = glass;
  boxMesh->material.emission = 0.2f;
  box_->transform().SetPosition({1.5f, 1, 0});
  auto face = [&](float z, float turn) {
    stage::Object* o = engine.scene().CreateObject("Face");
    auto* mesh = o->AddBehaviour<stage::MeshRenderer>();
    mesh->mesh = stage::Primitive::Quad;
    mesh->material = boxMesh->material;
    o->transform().SetPosition({-1.5f, 1, z});
    o->transform().SetRotation(stage::Quat(stage::Vec3(0, turn, 0)));
  };
  face(-0.5f, 0);          // the near face, turned to the camera
  face(0.5f, 3.1415927f);  // the far face, turned away
  engine.Step(1.0f / 60);
  renderer_->Render(engine, engine.screenWidth(), engine.screenHeight());
  pixels_ = renderer_->ReadPixels(width_, height_);
  const stage::Vec3 box = camera_->WorldToScreenPoint({1.5f, 1, 0});
  const stage::Vec3 faces = camera_->WorldToScreenPoint({-1.5f, 1, 0});
  const Pixel through = At(int(box.x), int(box.y)), expected = At(int(faces.x), int(faces.y));
  EXPECT_NEAR(through.r, expected.r, 2);
  EXPECT_NEAR(through.g, expected.g, 2);
  EXPECT_NEAR(through.b, expected.b, 2);
  // Both layers over the green background: far more red than green left of it.
  EXPECT_GT(expected.r, 150);
  EXPECT_LT(expected.g, 110);
}

INSTANTIATE_TEST_SUITE_P(Profiles, DesktopRender, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Gles30" : "Gl33";
                         });

}  // namespace
