#include "DesktopFrontEnd.h"

#include <cmath>
#include <iostream>

#include "GameSession.h"
#include "Replay.h"
#include "stage/desktop/openal_audio.h"
#include "stage/desktop/renderer.h"
#include "stage/desktop/window.h"
#include "stage/engine.h"

namespace app {

namespace {

struct Display {
  std::unique_ptr<stage::Window> window;
  std::unique_ptr<stage::Renderer> renderer;
};

// The renderer must go before the window: it owns objects of the window's GL context.
bool OpenDisplay(bool hidden, int msaa, Display& d) {
  stage::WindowOptions wo;
  wo.hidden = hidden;
  std::string error;
  d.window = stage::Window::Open(wo, &error);
  if (!d.window) {
    std::cerr << "flipkicks: " << error << "\n";
    return false;
  }
  stage::RendererOptions ro;
  ro.samples = msaa;
  d.renderer = stage::Renderer::Create(d.window->gles(), &error, ro);
  if (!d.renderer) {
    std::cerr << "flipkicks: cannot draw: " << error << "\n";
    d.window.reset();
    return false;
  }
  return true;
}

void CloseDisplay(Display& d) {
  d.renderer.reset();
  d.window.reset();
}

}  // namespace

int RunDesktop(const Options& options, const GameHooks& hooks) {
  Display display;
  if (!OpenDisplay(false, options.msaa, display)) return 1;
  stage::Window& window = *display.window;

  std::string audioError;
  std::shared_ptr<stage::AudioBackend> audio = stage::OpenAlAudio::Create(&BootLog(), false, &audioError);
  if (!audio) BootLog().Write(stage::Log::Level::Warning, "audio: " + audioError + "; playing without sound");

  Options windowOptions = options;
  windowOptions.log = true;  // a developer at the window wants to see the game's log
  std::unique_ptr<GameSession> session =
      OpenSession(windowOptions, audio, window.drawableWidth(), window.drawableHeight(), std::cerr);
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
  int frames = 0;
  while (options.frames < 0 || frames < options.frames) {
    stage::WindowEvents events = window.PumpEvents(engine);
    if (events.quit) break;
    if (events.escape && hooks.openSettings) hooks.openSettings(engine);
    if (window.paused) {
      // Out of focus the game stands still; keep the picture up for expose events.
      display.renderer->Render(engine, window.drawableWidth(), window.drawableHeight());
      window.SwapBuffers();
      window.WaitEvent(100);
      continue;
    }
    // A recording or a replay steps by the fixed frame it is counted in, paced all the same.
    const float dt = window.PaceFrame(engine.time().targetFrameRate);
    tape.BeforeStep(engine);
    engine.Step(tape.fixedStep() ? 1.0f / 60 : dt);
    display.renderer->Render(engine, window.drawableWidth(), window.drawableHeight());
    window.SwapBuffers();
    ++frames;
  }
  tape.Finish(engine);
  session.reset();
  CloseDisplay(display);
  return 0;
}

int RunScreenshot(const Options& options, const GameHooks& hooks) {
  Display display;
  if (!OpenDisplay(true, options.msaa, display)) return 1;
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
    tape.Finish(engine);
    display.renderer->Render(engine, window.drawableWidth(), window.drawableHeight());
    std::string error;
    if (display.renderer->SaveScreenshot(options.screenshot, &error)) {
      std::cout << "screenshot: " << options.screenshot << " (" << window.drawableWidth() << "x"
                << window.drawableHeight() << ", " << window.driver() << ", " << window.glVersion() << ")"
                << std::endl;
      code = 0;
    } else {
      std::cerr << "flipkicks: " << error << "\n";
    }
  }
  session.reset();
  CloseDisplay(display);
  return code;
}

}  // namespace app
