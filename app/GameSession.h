// The engine the game runs on, set up the same way for the window and for headless runs: the
// data directory, the SQLite preference store, remote tuning, the analytics file and the
// desktop services. Only the audio backend differs between front ends.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "Cli.h"
#include "stage/debug.h"

namespace stage {
class AudioBackend;
class AnalyticsFile;
class DesktopPublisher;
class Engine;
}  // namespace stage

namespace app {

struct GameSession {
  std::string dataDir;
  /// A data directory made for this session alone (--level without --data-dir), removed with it.
  std::string scratchDir;
  /// The lock on dataDir/lock, held while the session lives: two copies of the game on one data
  /// directory would each overwrite what the other saved.
  int lockFd = -1;
  /// Why progress is not saved this session (the store could not be written); empty normally.
  std::string unsaved;
  std::shared_ptr<stage::AnalyticsFile> analyticsFile;
  std::shared_ptr<stage::DesktopPublisher> publisher;
  std::unique_ptr<stage::Engine> engine;
  ~GameSession();
};

/// Lines logged before the engine exists (opening the store or the audio device); they are
/// printed at once and copied into the engine's log when it is made.
stage::Log& BootLog();

/// Builds the session; nullptr after printing the reason to `err` (another copy of the game
/// holding the data directory is one). `audio` null: no sound. With --remote-url the tuning is
/// fetched here; with --level the store is set to that level. The tuning in effect, and where
/// each value came from, goes to the log. What goes wrong with saving later is told to `err`
/// too, so it must outlive the session.
std::unique_ptr<GameSession> OpenSession(const Options& options, std::shared_ptr<stage::AudioBackend> audio,
                                         int screenWidth, int screenHeight, std::ostream& err);

/// The scene to start: --scene, else "level" when the game's scene exists, else "demo".
std::string StartScene(const Options& options, stage::Engine& engine);

/// Loads the start scene at once; false after printing the content error to `err`.
bool LoadStartScene(const Options& options, stage::Engine& engine, std::ostream& err);

}  // namespace app
