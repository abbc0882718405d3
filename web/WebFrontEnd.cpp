// The browser's front end, in place of the SDL window's: in this build RunDesktop plays in the
// page's canvas. The browser owns the frame loop (emscripten_set_main_loop), so main never
// returns while the game runs and everything the loop uses lives on the heap.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>

#include "DesktopFrontEnd.h"
#include "GameSession.h"
#include "stage/desktop/openal_audio.h"
#include "stage/desktop/renderer.h"
#include "stage/engine.h"
#include "stage/object.h"
#include "stage/prefs.h"
#include "stage/scene.h"
#include "stage/services_desktop.h"
#include "stage/ui.h"
#include "stage/web/canvas.h"
#include "stage/web/persistent_dir.h"
#include "stage/web/web_audio.h"

namespace app {

namespace {

// The page's loading bar and messages (web/page.js).
EM_JS(void, kicks_page_ready, (), {
  if (Module.kicksReady) Module.kicksReady();
});
EM_JS(void, kicks_page_fail, (const char* text), {
  if (Module.kicksFail) Module.kicksFail(UTF8ToString(text));
});

struct BrowserGame {
  Options options;
  GameHooks hooks;
  std::unique_ptr<stage::WebCanvas> canvas;
  std::unique_ptr<stage::Renderer> renderer;
  std::shared_ptr<stage::AudioBackend> audio;
  std::unique_ptr<stage::PersistentDir> dir;
  std::unique_ptr<GameSession> session;
  double lastTime = 0;
  int frames = 0;
};

BrowserGame* game = nullptr;

void Fail(const std::string& text) {
  std::cerr << "flipkicks: " << text << "\n";
  kicks_page_fail(text.c_str());
  emscripten_cancel_main_loop();
}

// The store opens only once the saved data is back in the directory.
bool StartSession(BrowserGame& g) {
  Options o = g.options;
  o.dataDir = g.dir->path();
  g.session = OpenSession(o, g.audio, g.canvas->drawableWidth(), g.canvas->drawableHeight(), std::cerr);
  if (!g.session) return false;
  if (!LoadStartScene(o, *g.session->engine, std::cerr)) {
    g.session.reset();
    return false;
  }
  g.canvas->Attach(g.session->engine.get());
  g.dir->SaveIfChanged();
  kicks_page_ready();
  return true;
}

void Frame(void*) {
  BrowserGame& g = *game;
  if (!g.session) {
    if (g.dir->state() == stage::PersistentDir::State::Loading) return;
    if (!StartSession(g)) Fail("the game cannot start (see the console)");
    return;
  }
  stage::Engine& engine = *g.session->engine;
  g.canvas->RefreshSize();
  const double now = emscripten_get_now();
  if (g.canvas->paused()) {
    g.lastTime = 0;  // no long step after the page comes back
    return;
  }
  if (g.canvas->TakeEscape() && g.hooks.openSettings) g.hooks.openSettings(engine);
  const float dt = g.lastTime > 0 ? float(std::min((now - g.lastTime) / 1000.0, 0.1)) : 1.0f / 60;
  if (g.lastTime > 0) g.canvas->FrameTook((now - g.lastTime) / 1000.0);
  g.lastTime = now;
  engine.Step(dt);
  g.renderer->Render(engine, g.canvas->drawableWidth(), g.canvas->drawableHeight());
  g.dir->SaveIfChanged();
  ++g.frames;
}

}  // namespace

int RunDesktop(const Options& options, const GameHooks& hooks) {
  game = new BrowserGame();
  BrowserGame& g = *game;
  g.options = options;
  g.hooks = hooks;
  std::string error;
  g.canvas = stage::WebCanvas::Open("#canvas", &error);
  if (!g.canvas) {
    Fail(error);
    return 1;
  }
  g.renderer = stage::Renderer::Create(true, &error);
  if (!g.renderer) {
    Fail("cannot draw: " + error);
    return 1;
  }
  if (!options.mute) {
    g.audio = stage::OpenAlAudio::Create(&BootLog(), false, &error);
    if (!g.audio) BootLog().Write(stage::Log::Level::Warning, "audio: " + error + "; playing without sound");
  }
  g.canvas->SetOnFirstGesture([] { stage::ResumeWebAudio(); });
  g.dir = std::make_unique<stage::PersistentDir>(options.dataDir.empty() ? "/data" : options.dataDir);
  g.canvas->SetOnHidden([] { game->dir->Save(); });
  emscripten_set_main_loop_arg(Frame, nullptr, 0, EM_TRUE);
  return 0;
}

int RunScreenshot(const Options&, const GameHooks&) {
  std::cerr << "flipkicks: --screenshot is not offered in the browser build\n";
  return 2;
}

}  // namespace app

// For the page and its tests: what the game shows, read without touching it.
extern "C" {

EMSCRIPTEN_KEEPALIVE int kicks_web_frames() { return app::game ? app::game->frames : 0; }

/// Device pixels drawn per CSS pixel (at most 2, lower while frames are slow).
EMSCRIPTEN_KEEPALIVE float kicks_web_draw_scale() {
  return app::game && app::game->canvas ? app::game->canvas->drawScale() : 0;
}

/// The safe-area insets the engine holds, in its pixels: side 0 the top, 1 the bottom.
EMSCRIPTEN_KEEPALIVE float kicks_web_safe_inset(int side) {
  if (!app::game || !app::game->session) return -1;
  const stage::Engine& engine = *app::game->session->engine;
  return side == 0 ? engine.safeInsetTop() : side == 1 ? engine.safeInsetBottom() : -1;
}

/// Seconds left on the advertisement card shown (0 once it may be closed with its reward), -1
/// when none is shown.
EMSCRIPTEN_KEEPALIVE float kicks_web_card_remaining() {
  if (!app::game || !app::game->session || !app::game->session->publisher) return -1;
  const stage::DesktopPublisher& publisher = *app::game->session->publisher;
  if (publisher.card() == stage::DesktopPublisher::Card::None) return -1;
  return std::max(0.0f, publisher.cardRemaining());
}

EMSCRIPTEN_KEEPALIVE int kicks_web_saves() {
  return app::game && app::game->dir ? app::game->dir->savesDone() : 0;
}

/// The integer a key of the preference store holds, `def` before the game runs.
EMSCRIPTEN_KEEPALIVE int kicks_web_pref_int(const char* key, int def) {
  if (!app::game || !app::game->session) return def;
  return app::game->session->engine->prefs().GetInt(key, def);
}

/// The float a key of the preference store holds, `def` before the game runs.
EMSCRIPTEN_KEEPALIVE float kicks_web_pref_float(const char* key, float def) {
  if (!app::game || !app::game->session) return def;
  return app::game->session->engine->prefs().GetFloat(key, def);
}

/// Where the interface element at scene path `path` sits, in CSS pixels from the canvas's
/// top-left, written to xy[0], xy[1]; false when it is missing or not shown.
EMSCRIPTEN_KEEPALIVE int kicks_web_locate(const char* path, float* xy) {
  if (!app::game || !app::game->session) return 0;
  stage::Engine& engine = *app::game->session->engine;
  stage::Object* o = engine.scene().Find(path);
  if (!o || !o->activeInHierarchy()) return 0;
  auto* rect = o->GetBehaviour<stage::UiRect>();
  if (!rect) return 0;
  const stage::Vec2 px = rect->screenPosition();
  double cssW = 0, cssH = 0;
  emscripten_get_element_css_size("#canvas", &cssW, &cssH);
  const float sx = float(cssW / std::max(1, engine.screenWidth()));
  const float sy = float(cssH / std::max(1, engine.screenHeight()));
  xy[0] = px.x * sx;
  xy[1] = float(engine.screenHeight() - px.y) * sy;
  return 1;
}
}
