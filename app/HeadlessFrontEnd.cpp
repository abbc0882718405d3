/*
 * Runs the game with no window or sound, in fixed steps of a sixtieth of a second, or checks the
 * content and exits. RunHeadless opens a session, loads the start scene, and then either hands the
 * engine to the bot or steps it itself, with an input tape wrapped around the steps and live
 * content applied between them. RunValidate needs no session and builds a bare engine for the
 * check alone.
 */
#include "HeadlessFrontEnd.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "GameSession.h"
#include "LiveContent.h"
#include "Replay.h"
#include "stage/behaviour.h"
#include "stage/content.h"
#include "stage/engine.h"
#include "stage/scene.h"

namespace app {

namespace {
constexpr float kFrame = 1.0f / 60;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

// Returns 2 when the bot is missing, 1 when setup or the tape fails, otherwise the bot's own code
// or 0. The session is released by its destructor on every return.
int RunHeadless(const Options& options, const GameHooks& hooks) {
  if (options.autoplayLevels > 0 && !hooks.bot) {
    std::cerr << "flipkicks: --autoplay needs a bot, and this build has none\n";
    return 2;
  }
  std::unique_ptr<GameSession> session = OpenSession(options, nullptr, 540, 960, std::cerr);
  if (!session) return 1;
  stage::Engine& engine = *session->engine;
  if (!LoadStartScene(options, engine, std::cerr)) return 1;

  // The bot takes over the whole run, so recording, replay, --frames and --watch have no effect
  // with --autoplay.
  if (options.autoplayLevels > 0) return hooks.bot(engine, options.autoplayLevels, std::cout);

  InputTape tape;
  if (!tape.Start(options, engine, engine.sceneName(), std::cerr)) return 1;
  // A replay runs to its end unless --frames says otherwise.
  const int frames = options.frames >= 0             ? options.frames
                     : options.replayFile != nullptr ? options.replayFile->frames
                                                     : Options::kDefaultFrames;
  // Watching, the run keeps to real time (60 frames a second), so that files can be saved
  // under it; it steps by the same fixed frame all the same.
  std::unique_ptr<LiveContent> live;
  if (options.watch) {
    // Declared after the session and so destroyed before it: its destructor still reaches into the
    // error panel, which belongs to the engine.
    live = std::make_unique<LiveContent>(engine);
    std::string error;
    // Here a watch that cannot start ends the run, whereas the window front end logs a warning and
    // plays on.
    if (!live->Watch(error)) {
      std::cerr << "flipkicks: --watch: " << error << "\n";
      return 1;
    }
  }
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < frames; ++i) {
    if (live) {
      // Each deadline is counted from the start, not from the previous frame, so delays do not add
      // up: frame 90 is due at 1.5 s. After a slow frame the next ones run without sleeping until
      // they have caught up.
      std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                std::chrono::duration<double>(double(i) * double(kFrame))));
      live->Tick(SecondsSince(start));
    }
    // Must come before the step it belongs to, once per frame, as in the other front ends.
    tape.BeforeStep(engine);
    engine.Step(kFrame);
  }
  if (!tape.Finish(engine, std::cerr)) return 1;
  char summary[160];
  // snprintf cuts the line at the buffer's size, so a very long scene name shortens the summary
  // and does not overrun it.
  std::snprintf(summary, sizeof summary, "headless: %d frames, %.2f s of game time, scene %s, %zu objects",
                frames, double(engine.time().time), engine.sceneName().c_str(), engine.scene().objectCount());
  std::cout << summary << std::endl;
  return 0;
}

// Does not go through OpenSession, so it takes no lock on the data directory and can run while the
// game is being played.
int RunValidate(const Options& options) {
  stage::EngineOptions eo = stage::EngineOptions::Headless();
  eo.seed = options.seed;
  eo.echoLog = options.log;
  stage::Engine engine(std::move(eo));
  std::vector<stage::ContentError> errors = engine.content().ValidateAll();
  for (const stage::ContentError& e : errors) std::cout << e.ToString() << "\n";
  if (!errors.empty()) {
    std::cout << errors.size() << (errors.size() == 1 ? " content error" : " content errors") << std::endl;
    return 1;
  }
  std::cout << "content ok" << std::endl;
  return 0;
}

}  // namespace app
