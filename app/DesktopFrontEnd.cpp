#include "DesktopFrontEnd.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>

#include "GameSession.h"
#include "LiveContent.h"
#include "Replay.h"
#include "WindowIcon.h"
#include "stage/desktop/openal_audio.h"
#include "stage/desktop/renderer.h"
#include "stage/desktop/window.h"
#include "stage/engine.h"
#include "stage/prefs.h"

namespace app {

namespace {

struct Display {
  std::unique_ptr<stage::Window> window;
  std::unique_ptr<stage::Renderer> renderer;
};

constexpr int kNoDisplay = 2;

// The renderer must go before the window: it owns objects of the window's GL context. The exit
// code on failure, -1 when open. The played window is drawn into directly; a screenshot comes
// from the offscreen target.
int OpenDisplay(const stage::WindowOptions& wo, int msaa, bool offscreen, Display& d) {
  std::string error;
  bool noDisplay = false;
  d.window = stage::Window::Open(wo, &error, &noDisplay);
  if (!d.window && noDisplay) {
    std::cerr << "flipkicks: no display found; to play without a window run: flipkicks --headless "
                 "--autoplay 10\n";
    return kNoDisplay;
  }
  if (!d.window) {
    std::cerr << "flipkicks: " << error << "\n";
    return 1;
  }
  stage::RendererOptions ro;
  ro.samples = msaa;
  ro.offscreen = offscreen;
  d.renderer = stage::Renderer::Create(d.window->gles(), &error, ro);
  if (!d.renderer) {
    std::cerr << "flipkicks: cannot draw: " << error << "\n";
    d.window.reset();
    return 1;
  }
  return -1;
}

// The game fills the window, or in full screen the portrait rectangle between the bars.
void Draw(Display& d, stage::Engine& engine) {
  const stage::Window& w = *d.window;
  const stage::IntRect& v = w.view();
  d.renderer->Render(engine, v.width, v.height, {v.x, v.y, w.drawableWidth(), w.drawableHeight()});
}

void CloseDisplay(Display& d) {
  d.renderer.reset();
  d.window.reset();
}

}  // namespace

int RunDesktop(const Options& options, const GameHooks& hooks) {
  Display display;
  stage::WindowOptions wo;
  wo.requireDisplay = true;
  // The window opens where it was left; the data directory may not exist yet on a first run.
  const std::string dataDir = options.dataDir.empty() ? stage::DefaultDataDir() : options.dataDir;
  wo.geometryFile = (std::filesystem::path(dataDir) / "window.json").string();
  if (int code = OpenDisplay(wo, options.msaa, false, display); code >= 0) return code;
  stage::Window& window = *display.window;
  if (std::string why; !SetWindowIcon(&why))
    BootLog().Write(stage::Log::Level::Warning, "window: no icon: " + why);
  for (const std::string& note : window.notes()) BootLog().Write(stage::Log::Level::Warning, note);

  // Muted, the game opens no sound device at all.
  std::shared_ptr<stage::AudioBackend> audio;
  if (!options.mute) {
    std::string audioError;
    audio = stage::OpenAlAudio::Create(&BootLog(), false, &audioError);
    if (!audio)
      BootLog().Write(stage::Log::Level::Warning, "audio: " + audioError + "; playing without sound");
  }

  Options windowOptions = options;
  windowOptions.log = true;  // a developer at the window wants to see the game's log
  std::unique_ptr<GameSession> session =
      OpenSession(windowOptions, audio, window.view().width, window.view().height, std::cerr);
  if (!session) {
    CloseDisplay(display);
    return 1;
  }
  stage::Engine& engine = *session->engine;
  if (!LoadStartScene(options, engine, std::cerr)) {
    session.reset();
    CloseDisplay(display);
    return 1;
  }

  InputTape tape;
  if (!tape.Start(options, engine, engine.sceneName(), std::cerr)) {
    session.reset();
    CloseDisplay(display);
    return 1;
  }
  std::unique_ptr<LiveContent> live;
  if (options.watch) {
    live = std::make_unique<LiveContent>(engine);
    std::string error;
    if (!live->Watch(error)) engine.log().Write(stage::Log::Level::Warning, "[Watch] " + error);
  }
  const auto started = std::chrono::steady_clock::now();
  int frames = 0;
  while (options.frames < 0 || frames < options.frames) {
    if (live) live->Tick(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    stage::WindowEvents events = window.PumpEvents(engine);
    if (events.quit) break;
    if (events.escape && hooks.openSettings) hooks.openSettings(engine);
    if (window.paused) {
      // Out of focus the game stands still; keep the picture up for expose events.
      Draw(display, engine);
      window.SwapBuffers();
      window.WaitEvent(100);
      continue;
    }
    // A recording or a replay steps by the fixed frame it is counted in, paced all the same.
    const float dt = window.PaceFrame(engine.time().targetFrameRate);
    tape.BeforeStep(engine);
    engine.Step(tape.fixedStep() ? 1.0f / 60 : dt);
    Draw(display, engine);
    window.SwapBuffers();
    ++frames;
  }
  const bool recorded = tape.Finish(engine, std::cerr);
  live.reset();
  std::string geometryError;
  if (!window.SaveGeometry(&geometryError))
    engine.log().Write(stage::Log::Level::Warning, "window: its place is not remembered: " + geometryError);
  session.reset();
  CloseDisplay(display);
  return recorded ? 0 : 1;
}

int RunScreenshot(const Options& options, const GameHooks& hooks) {
  Display display;
  stage::WindowOptions wo;
  wo.hidden = true;  // and offscreen when there is no display
  if (int code = OpenDisplay(wo, options.msaa, true, display); code >= 0) return code;
  stage::Window& window = *display.window;
  std::unique_ptr<GameSession> session =
      OpenSession(options, nullptr, window.drawableWidth(), window.drawableHeight(), std::cerr);
  if (!session) {
    CloseDisplay(display);
    return 1;
  }
  stage::Engine& engine = *session->engine;
  int code = 1;
  InputTape tape;
  if (LoadStartScene(options, engine, std::cerr) &&
      tape.Start(options, engine, engine.sceneName(), std::cerr)) {
    // With a replay, the picture is taken --after seconds after its last frame.
    const int frames = int(std::lround(double(options.after) * 60.0)) +
                       (options.replayFile ? options.replayFile->frames : 0);
    for (int i = 0; i < frames; ++i) {
      window.PumpEvents(engine);  // nothing arrives at a hidden window, but SDL wants pumping
      if (options.autoplayLevels > 0 && hooks.drive) hooks.drive(engine, options);
      tape.BeforeStep(engine);
      engine.Step(1.0f / 60);
    }
    const bool recorded = tape.Finish(engine, std::cerr);
    display.renderer->Render(engine, window.drawableWidth(), window.drawableHeight());
    std::string error;
    if (display.renderer->SaveScreenshot(options.screenshot, &error)) {
      std::cout << "screenshot: " << options.screenshot << " (" << window.drawableWidth() << "x"
                << window.drawableHeight() << ", " << window.driver() << ", " << window.glVersion() << ")"
                << std::endl;
      code = recorded ? 0 : 1;
    } else {
      std::cerr << "flipkicks: " << error << "\n";
    }
  }
  session.reset();
  CloseDisplay(display);
  return code;
}

}  // namespace app
