// Every screen of the game as a phone shows it, at 9:16 and at 9:19.5, 390 px wide (CSS pixels
// of a phone's browser): the start screen, the run, the finish panel and its full-box offer,
// the spin wheel, the advertisement card, the unlock card, the showroom, the collection, the
// size wheel and the open settings. The bot plays the real content to get there.
//
// On each screen every visible text (laid out with the game's own font, as the renderer
// draws it) and every control must stay inside the phone's safe area and must not overlap
// another visible text or control unless one holds the other. A full-screen backdrop that takes
// presses (a modal card) hides what lies under it. Controls are at least 44 px on both sides.
// World labels of the meta places (closet names, door levels) move with the camera: they may
// leave the screen, but never sit under the interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Bot.h"
#include "core/DVR.h"
#include "core/GameManager.h"
#include "core/GamePreferences.h"
#include "economy/UIController.h"
#include "meta/CharacterMovement.h"
#include "runner/PlayerController.h"
#include "services/SettingsUI.h"
#include "stage/desktop/font_atlas.h"
#include "stage/engine.h"
#include "stage/object.h"
#include "stage/render.h"
#include "stage/scene.h"
#include "stage/services_desktop.h"
#include "stage/ui.h"
#include "temp_dir.h"

namespace kicks::test {
namespace {

constexpr float kDt = 1.0f / 60;
constexpr float kMinControl = 44;  // px on a 390-px-wide screen: a fingertip
constexpr float kSlack = 2;        // px two boxes may share (anti-aliased edges)

struct Aspect {
  const char* name;
  int width, height;
  float insetTop, insetBottom;  // px the notch and the home bar take
};
// A 9:16 phone has no notch; a 9:19.5 one keeps 47 px at the top and 34 px at the bottom.
const Aspect kAspects[] = {{"9x16", 390, 693, 0, 0}, {"9x19_5", 390, 845, 47, 34}};

struct Box {
  float x0, y0, x1, y1;
  bool Overlaps(const Box& o) const {
    return std::min(x1, o.x1) - std::max(x0, o.x0) > kSlack &&
           std::min(y1, o.y1) - std::max(y0, o.y0) > kSlack;
  }
};

struct Element {
  stage::Object* object;
  std::string what;  // "text", "control" or "world text"
  Box box;           // screen px, origin bottom-left
  bool sdk = false;  // drawn by the advertisement service over the game
};

std::string PathOf(const stage::Object* o) {
  std::vector<const stage::Object*> chain;
  for (; o; o = o->parent()) chain.push_back(o);
  std::string p;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) p.append("/").append((*it)->name());
  return p;
}

bool Holds(const stage::Object* a, const stage::Object* b) {
  for (const stage::Object* o = b; o; o = o->parent())
    if (o == a) return true;
  return false;
}

std::ostream& operator<<(std::ostream& os, const Element& e) {
  os << e.what << " " << PathOf(e.object);
  if (auto* t = e.object->GetBehaviour<stage::Text>()) os << " \"" << t->text << "\"";
  if (auto* t = e.object->GetBehaviour<stage::TextMesh>()) os << " \"" << t->text << "\"";
  return os << " at (" << int(e.box.x0) << "," << int(e.box.y0) << ")-(" << int(e.box.x1) << ","
            << int(e.box.y1) << ")";
}

class Layout : public ::testing::TestWithParam<Aspect> {
 protected:
  void SetUp() override {
    DVR::ResetForTests();
    std::string error;
    const std::string fonts = stage::DefaultAssetDir() + "/fonts/";
    font = stage::FontAtlas::Load(fonts + "DejaVuSans.ttf", fonts + "DejaVuSans-Bold.ttf", &error);
    ASSERT_NE(font, nullptr) << error;
    stage::EngineOptions options = stage::EngineOptions::Headless();
    options.screenWidth = GetParam().width;
    options.screenHeight = GetParam().height;
    options.dataDir = dir.path();
    auto analytics = std::make_shared<stage::AnalyticsFile>(dir.File("analytics.jsonl"));
    publisher = std::make_shared<stage::DesktopPublisher>(analytics, dir.path());
    options.publisher = publisher;
    engine = std::make_unique<stage::Engine>(options);
    engine->SetSafeInsets(GetParam().insetTop, GetParam().insetBottom);
    ASSERT_TRUE(engine->LoadSceneNow("level"));
    bot = std::make_unique<app::Bot>(*engine);
    Step(30);
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine->Step(kDt);
  }
  void Settle(float seconds = 1.2f) { Step(int(seconds * 60)); }
  /// Lets the bot play until `done`; false when it never comes.
  bool PlayUntil(const std::function<bool()>& done, int maxFrames = 60 * 120) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      bot->BeforeStep();
      engine->Step(kDt);
    }
    return done();
  }
  static bool Shown(const stage::Object* o) { return o && o->activeInHierarchy(); }
  UIController& ui() { return *UIController::instance; }

  // ---- what is on screen ----

  Box TextBox(const stage::Text& t, const stage::UiRect& r, float ppu) {
    const stage::Rect rect = r.rect(), world = r.worldRect();
    const float kx = rect.width > 0 ? world.width / rect.width : 1;
    const float ky = rect.height > 0 ? world.height / rect.height : 1;
    const float boxWidth = rect.width * ppu;
    const stage::TextBlock block = font->Layout(t.text, t.bold, t.fontSize * ppu, boxWidth);
    float width = 0;
    for (const auto& line : block.lines) width = std::max(width, line.width);
    const float height = float(block.lines.size() - 1) * block.lineHeight + block.ascent + block.descent;
    const stage::Vec2 c = world.center() * ppu;
    float x0 = c.x - width / 2;
    if (t.alignment == stage::Text::Align::Left) x0 = c.x - boxWidth / 2;
    if (t.alignment == stage::Text::Align::Right) x0 = c.x + boxWidth / 2 - width;
    // Scaled about the rect's centre, as the rect is.
    return {c.x + (x0 - c.x) * kx, c.y - height / 2 * ky, c.x + (x0 + width - c.x) * kx,
            c.y + height / 2 * ky};
  }

  void WalkCanvas(stage::Object& o, const stage::Canvas& canvas, std::vector<Element>& out) {
    if (!o.activeInHierarchy()) return;
    if (&o != &canvas.object() && o.GetBehaviour<stage::Canvas>()) return;
    // Floating score texts rise over the track for a moment, over whatever is there.
    if (UIController::instance && &o == UIController::instance->scoreCanvas) return;
    const float ppu = canvas.scaleFactor();
    if (const auto* r = o.GetBehaviour<stage::UiRect>()) {
      const stage::Rect w = r->worldRect();
      const Box box{w.x * ppu, w.y * ppu, (w.x + w.width) * ppu, (w.y + w.height) * ppu};
      const float screenW = float(engine->screenWidth()), screenH = float(engine->screenHeight());
      const Box screen{0, 0, screenW, screenH};
      // A backdrop that takes the presses over (nearly) the whole screen, beside the banner's
      // strip, is a modal card's: nothing beneath it counts, and it is no control itself.
      const auto* img = o.GetBehaviour<stage::Image>();
      const bool backdrop = img && img->raycastTarget && img->isActiveAndEnabled() && box.x0 <= 1 &&
                            box.x1 >= screenW - 1 && box.y1 - box.y0 >= 0.75f * screenH;
      if (backdrop) {
        out.clear();
        // The modal's own objects: the backdrop's, or those of its parent when it stands alone.
        modal_ = o.children().empty() && o.parent() ? o.parent() : &o;
        modalCards_.clear();
      } else if (img && img->isActiveAndEnabled() && modal_ && Holds(modal_, &o) && img->color.a > 0.05f) {
        modalCards_.push_back({&o, "card", box});
      }
      // What lies wholly off the screen (the far entries of a scrolling strip) is not seen.
      const bool seen = box.Overlaps(screen);
      const auto* b = o.GetBehaviour<stage::Button>();
      if (b && b->isActiveAndEnabled() && !backdrop && seen && w.width > 0 && w.height > 0)
        out.push_back({&o, "control", box});
      // Over a modal card only its own texts and controls may stand.
      const auto overCard = [&](const Box& e) {
        if (!modal_ || Holds(modal_, &o)) return;
        for (const Element& c : modalCards_)
          if (c.box.Overlaps(e))
            ADD_FAILURE() << PathOf(&o) << " stands over the modal card " << PathOf(c.object);
      };
      if (b && b->isActiveAndEnabled() && !backdrop && seen) overCard(box);
      const auto* t = o.GetBehaviour<stage::Text>();
      if (t && t->isActiveAndEnabled() && !t->text.empty() && t->color.a > 0.05f && t->fontSize > 0 &&
          w.width > 0 && w.height > 0)
        if (const Box tb = TextBox(*t, *r, ppu); tb.Overlaps(screen)) {
          out.push_back({&o, "text", tb});
          overCard(tb);
        }
    }
    for (stage::Object* c : o.children()) WalkCanvas(*c, canvas, out);
  }

  void Opaque(stage::Object& o, const stage::Canvas& canvas, std::vector<Box>& out) {
    if (!o.activeInHierarchy()) return;
    if (&o != &canvas.object() && o.GetBehaviour<stage::Canvas>()) return;
    const auto* img = o.GetBehaviour<stage::Image>();
    const auto* r = o.GetBehaviour<stage::UiRect>();
    if (img && r && img->isActiveAndEnabled() && img->color.a >= 0.95f && img->fillAmount >= 1) {
      const float ppu = canvas.scaleFactor();
      const stage::Rect w = r->worldRect();
      out.push_back({w.x * ppu, w.y * ppu, (w.x + w.width) * ppu, (w.y + w.height) * ppu});
    }
    for (stage::Object* c : o.children()) Opaque(*c, canvas, out);
  }

  void WorldTexts(stage::Object& o, std::vector<Element>& out) {
    if (!o.activeInHierarchy()) return;
    const auto* t = o.GetBehaviour<stage::TextMesh>();
    stage::Camera* cam = engine->mainCamera();
    if (t && cam && t->isActiveAndEnabled() && !t->text.empty() && t->color.a > 0.05f) {
      const stage::TextBlock block = font->Layout(t->text, t->bold, t->fontSize, 0);
      float width = 0;
      for (const auto& line : block.lines) width = std::max(width, line.width);
      const float h = float(block.lines.size() - 1) * block.lineHeight + block.ascent + block.descent;
      Box box{1e9f, 1e9f, -1e9f, -1e9f};
      bool ahead = true;
      for (float sx : {-0.5f, 0.5f})
        for (float sy : {-0.5f, 0.5f}) {
          const stage::Vec3 p =
              cam->WorldToScreenPoint(o.transform().TransformPoint({sx * width, sy * h, 0}));
          ahead = ahead && p.z > cam->nearClip;
          box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x), std::max(box.y1, p.y)};
        }
      const Box screen{0, 0, float(engine->screenWidth()), float(engine->screenHeight())};
      if (ahead && box.Overlaps(screen)) out.push_back({&o, "world text", box});
    }
    for (stage::Object* c : o.children()) WorldTexts(*c, out);
  }

  std::vector<Element> OnScreen(bool worldLabels) {
    std::vector<stage::Canvas*> canvases;
    for (stage::Canvas* c : engine->ui().canvases())
      if (c->isActiveAndEnabled() && !c->worldSpace()) canvases.push_back(c);
    std::stable_sort(canvases.begin(), canvases.end(), [](const stage::Canvas* a, const stage::Canvas* b) {
      return a->sortOrder < b->sortOrder;
    });
    std::vector<Element> out;
    if (worldLabels) {
      for (stage::Object* root : engine->scene().roots()) WorldTexts(*root, out);
    }
    for (stage::Canvas* c : canvases) {
      const std::size_t from = out.size();
      modal_ = nullptr;
      modalCards_.clear();
      WalkCanvas(c->object(), *c, out);
      const bool sdk = !UIController::instance || &c->object() != &UIController::instance->object();
      for (std::size_t i = from; i < out.size(); ++i) out[i].sdk = sdk;
    }
    // A world label wholly behind an opaque bar of the interface is not seen at all.
    std::vector<Box> opaque;
    for (stage::Canvas* c : canvases) Opaque(c->object(), *c, opaque);
    std::erase_if(out, [&](const Element& e) {
      return e.what == "world text" && std::any_of(opaque.begin(), opaque.end(), [&](const Box& b) {
               return e.box.x0 >= b.x0 && e.box.x1 <= b.x1 && e.box.y0 >= b.y0 && e.box.y1 <= b.y1;
             });
    });
    return out;
  }

  /// Checks the screen as it is now; `place` names it in the failures.
  void Check(const std::string& place, bool worldLabels = false) {
    SCOPED_TRACE(place + " at " + GetParam().name);
    const Aspect& a = GetParam();
    const Box safe{0, a.insetBottom, float(a.width), float(a.height) - a.insetTop};
    const std::vector<Element> all = OnScreen(worldLabels);
    int screenElements = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
      const Element& e = all[i];
      if (e.what != "world text") {
        ++screenElements;
        EXPECT_TRUE(e.box.x0 >= safe.x0 - kSlack && e.box.x1 <= safe.x1 + kSlack &&
                    e.box.y0 >= safe.y0 - kSlack && e.box.y1 <= safe.y1 + kSlack)
            << e << " leaves the safe area";
      }
      if (e.what == "control") {
        EXPECT_GE(std::min(e.box.x1 - e.box.x0, e.box.y1 - e.box.y0), kMinControl)
            << e << " is too small to tap";
      }
      for (std::size_t j = i + 1; j < all.size(); ++j) {
        const Element& f = all[j];
        if (e.what == "world text" && f.what == "world text") continue;  // the scene's own depth
        // The banner strip lies over the scene wherever the camera looks.
        if (e.what == "world text" && f.sdk) continue;
        if (Holds(e.object, f.object) || Holds(f.object, e.object)) continue;
        EXPECT_FALSE(e.box.Overlaps(f.box)) << e << "\n  overlaps " << f;
      }
    }
    EXPECT_GT(screenElements, 0) << "nothing on screen";
  }

  TempDir dir;
  std::unique_ptr<stage::FontAtlas> font;
  std::shared_ptr<stage::DesktopPublisher> publisher;
  std::unique_ptr<stage::Engine> engine;
  std::unique_ptr<app::Bot> bot;
  stage::Object* modal_ = nullptr;  // the modal card being walked, while OnScreen runs
  std::vector<Element> modalCards_;
};

// The first level, from the start screen through the spin and its advertisement to the unlock card.
TEST_P(Layout, FirstLevelFromStartToUnlock) {
  Check("start screen");

  bot->BeginLevel(app::Bot::Choice::SellWithSpin);
  ASSERT_TRUE(PlayUntil([&] { return GameManager::instance && GameManager::instance->isGameOn; }));
  for (int i = 0; i < 150; ++i) {
    bot->BeforeStep();
    engine->Step(kDt);
  }
  Check("run");

  ASSERT_TRUE(PlayUntil([&] { return Shown(ui().finishPanelInGame); })) << bot->Summary();
  Settle();
  Check("finish panel");
  // The same panel with the closet full: its offer card comes over it.
  ui().extendedBoxPanel->SetActive(true);
  ui().byNewBoxAdBt->SetActive(true);
  Settle(0.5f);
  Check("full-box offer");
  ui().extendedBoxPanel->SetActive(false);
  Step();

  ASSERT_TRUE(PlayUntil([&] { return Shown(ui().spinner); })) << bot->Summary();
  Settle(3.0f);  // the decline button comes after a delay
  Check("spin wheel");

  ASSERT_TRUE(PlayUntil([&] { return publisher->card() == stage::DesktopPublisher::Card::Rewarded; }));
  Settle(1.0f);
  Check("advertisement card");
  publisher->PressClose();  // closed early: the spin waits for another claim
  Settle(0.5f);
  Check("spin wheel after the advertisement");

  ASSERT_TRUE(PlayUntil([&] { return Shown(ui().unlockObject); })) << bot->Summary();
  Settle(1.5f);
  Check("unlock card");
}

// A player with a kept pair: the start screen's places and the settings.
TEST_P(Layout, MetaPlacesAndSettings) {
  // A kept pair: the closet's value counts up at the top of the screen.
  bot->BeginLevel(app::Bot::Choice::Keep);
  ASSERT_TRUE(PlayUntil([&] { return Shown(ui().watchValuesParent); })) << bot->Summary();
  Settle(0.5f);
  Check("closet value");
  ASSERT_TRUE(PlayUntil([&] { return bot->LevelDone(); })) << bot->Summary();
  ASSERT_TRUE(bot->PlayLevel(app::Bot::Choice::Keep)) << bot->Summary();
  Settle(0.5f);
  Check("start screen with the collection button");

  auto* settings = ui().object().GetBehaviour<SettingsUI>();
  ASSERT_NE(settings, nullptr);
  settings->ToggleSettings();
  Settle(0.8f);
  Check("settings");
  settings->ToggleSettings();
  Settle(0.8f);

  ui().OpenShoeSize();
  Settle();
  Check("size wheel");
  ui().CloseShoeSize();
  Step();

  ui().GoToCollection();
  Settle();
  Check("collection", true);
  ui().ExitCollections();
  Settle();

  ui().GoToShowRoom(true);
  ASSERT_TRUE(
      PlayUntil([&] { return CharacterMovement::instance && CharacterMovement::instance->allowMovement; }));
  Settle();
  Check("showroom", true);
}

INSTANTIATE_TEST_SUITE_P(Phones, Layout, ::testing::ValuesIn(kAspects),
                         [](const ::testing::TestParamInfo<Aspect>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace kicks::test
