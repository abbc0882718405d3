/*
 * Turns the command-line options into a running engine, its data directory and services, and picks
 * and loads the first scene. OpenSession works in a fixed order: choose and lock the directory,
 * open the preference store in it, set up the publisher and its tuning values, then build the
 * engine from all of these. Whatever has been acquired sits in the GameSession at once, so an
 * early return of nullptr lets the destructor undo it. BootLog gathers lines until the engine's
 * own log exists, and OpenSession then moves them over. LoadStartScene needs the finished engine
 * and is called by the front ends afterwards.
 */
#include "GameSession.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "RemoteTuning.h"
#include "core/DVR.h"
#include "core/GamePreferences.h"
#include "stage/audio.h"
#include "stage/content.h"
#include "stage/engine.h"
#include "stage/prefs.h"
#include "stage/services.h"
#include "stage/services_desktop.h"

namespace app {

// Also runs for a session that OpenSession gave up halfway, when engine is still null and lockFd
// may still be -1. The publisher and the analytics file are members, so they are released only
// after this body.
GameSession::~GameSession() {
  // The engine goes first: its behaviours may still talk to the services while they end.
  engine.reset();
  if (lockFd >= 0) close(lockFd);  // releases the lock
  std::error_code ec;
  // Only a directory made by mkdtemp is ever named in scratchDir, so one given with --data-dir or
  // the default one is not deleted. The error_code overload reports a failed removal in ec instead
  // of throwing out of a destructor.
  if (!scratchDir.empty()) std::filesystem::remove_all(scratchDir, ec);
}

stage::Log& BootLog() {
  // A function-local static: one log for the whole process, built on first use, so every caller
  // adds to the same lines.
  static stage::Log log(true);
  return log;
}

std::unique_ptr<GameSession> OpenSession(const Options& options, std::shared_ptr<stage::AudioBackend> audio,
                                         int screenWidth, int screenHeight, std::ostream& err) {
  auto session = std::make_unique<GameSession>();
  session->dataDir = options.dataDir.empty() ? stage::DefaultDataDir() : options.dataDir;
  // With an explicit --data-dir the level is set in that directory's own store instead, and
  // nothing is removed afterwards.
  if (options.level > 0 && options.dataDir.empty()) {
    // A level played at once starts on a store of its own: the player's progress is untouched.
    char scratch[] = "/tmp/flipkicks-level-XXXXXX";
    // mkdtemp replaces the X characters in place, which is why scratch is a writable array and not
    // a pointer to a literal.
    if (!mkdtemp(scratch)) {
      err << "flipkicks: cannot make a scratch data directory: " << std::strerror(errno) << "\n";
      return nullptr;
    }
    // Set only once the directory exists; from here on every failure below also removes it.
    session->dataDir = session->scratchDir = scratch;
  }
  std::error_code ec;
  std::filesystem::create_directories(session->dataDir, ec);
  // create_directories reports no error for a directory that is already there, so a second start
  // passes this check as the first does.
  if (ec || !std::filesystem::is_directory(session->dataDir)) {
    err << "flipkicks: cannot create the data directory " << session->dataDir << ": " << ec.message() << "\n";
    return nullptr;
  }
  const std::filesystem::path dir(session->dataDir);

  // An advisory lock for the life of the process; the kernel drops it however the process ends.
  const std::string lockPath = (dir / "lock").string();
  // O_CLOEXEC keeps the descriptor out of programs started from this process; an inherited copy
  // would hold the lock after the game had ended. The file's content is never used, only the lock
  // on it.
  session->lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (session->lockFd < 0) {
    err << "flipkicks: cannot open " << lockPath << ": " << std::strerror(errno) << "\n";
    return nullptr;
  }
  // LOCK_NB makes a second copy fail at once instead of waiting for the first to end. The lock
  // comes before the store is opened, so two copies never have the same store open through here.
  if (flock(session->lockFd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK)
      err << "flipkicks: the game is already running with the data directory " << session->dataDir << "\n";
    else
      err << "flipkicks: cannot lock " << lockPath << ": " << std::strerror(errno) << "\n";
    return nullptr;
  }

  std::shared_ptr<stage::PrefStore> prefs =
      stage::OpenStore((dir / "prefs.sqlite").string(), &BootLog(), session->unsaved);
  // Null ends the start, while a store that comes with a reason in unsaved is accepted and only
  // announced.
  if (!prefs) {
    err << "flipkicks: cannot open a preference store in " << session->dataDir << "\n";
    return nullptr;
  }
  if (!session->unsaved.empty())
    err << "flipkicks: progress will not be saved: " << session->unsaved
        << "; playing on with it in memory\n";
  // A store that stops taking writes later (a full disk, a deleted directory) says so once,
  // and again when it saves once more.
  if (auto* sqlite = dynamic_cast<stage::SqlitePrefs*>(prefs.get()))
    sqlite->SetNotice([&err](const std::string& text) { err << "flipkicks: " << text << std::endl; });
  session->analyticsFile = std::make_shared<stage::AnalyticsFile>((dir / "analytics.jsonl").string());
  session->analyticsFile->SetNotice(
      [&err](const std::string& text) { err << "flipkicks: " << text << std::endl; });
  session->publisher = std::make_shared<stage::DesktopPublisher>(session->analyticsFile, session->dataDir);
  session->publisher->adsAvailable = !options.noAds;
  // Remote values pass the game's own check wherever they come from; a refused one is one line.
  session->publisher->checkRemote = kicks::DVR::CheckRemote;
  // Both hooks are in place before the first remote value or override is handed over below.
  session->publisher->onRefused = [&err](const std::string& text) {
    err << "flipkicks: " << text << std::endl;
  };
  RemoteTuning tuning;
  if (!options.remoteUrl.empty()) {
    tuning = FetchRemoteTuning(options.remoteUrl, session->dataDir);
    // Called for a failed fetch too: the values are then the cached answer, or empty when none was
    // kept.
    session->publisher->UseRemoteValues(tuning.values, tuning.source);
    // A failed fetch does not stop the game. A 404 with a cached answer prints two notes on one
    // line, "status 404" after the address and then the cache in use, followed by "playing on".
    if (tuning.source != "server") {
      err << "flipkicks: --remote-url";
      for (const std::string& note : tuning.notes) err << " " << note << ";";
      err << " playing on\n";
    }
  }
  for (const std::string& assignment : options.remotes) {
    std::string error;
    // Unlike a failed fetch, a malformed --remote ends the start. Overrides are added after the
    // fetched values.
    if (!session->publisher->AddRemoteOverride(assignment, &error)) {
      err << "flipkicks: --remote " << assignment << ": " << error << "\n";
      return nullptr;
    }
  }

  stage::EngineOptions eo;
  eo.dataDir = session->dataDir;
  eo.seed = options.seed;
  eo.screenWidth = screenWidth;
  eo.screenHeight = screenHeight;
  eo.echoLog = options.log;
  eo.prefs = prefs;
  eo.publisher = session->publisher;
  eo.analytics = std::make_shared<stage::DesktopAnalytics>(session->analyticsFile);
  eo.haptics = std::make_shared<stage::DesktopHaptics>();
  eo.review = std::make_shared<stage::DesktopReview>();
  // The engine gets a backend in either case; a null one from the caller becomes the silent one.
  eo.audio = audio ? std::move(audio) : stage::MakeNullAudio();
  session->engine = std::make_unique<stage::Engine>(std::move(eo));

  // What was said before the engine existed belongs in its log too (it was printed already).
  stage::Log& log = session->engine->log();
  log.SetEcho(false);
  // Echo is off only for this copy, then follows --log.
  for (const stage::Log::Line& line : BootLog().lines()) log.Write(line.level, line.text);
  log.SetEcho(options.log);
  // Emptied so that another session in the same process would not copy these lines again.
  BootLog().Clear();

  for (const std::string& note : tuning.notes)
    log.Write(tuning.source == "server" ? stage::Log::Level::Info : stage::Log::Level::Warning,
              "[Tuning] " + note);
  LogTuning(*session->publisher, log);
  // --level counts from 1 and the stored index from 0: --level 5 stores 4. Zero or less leaves the
  // stored level alone.
  if (options.level > 0) kicks::GamePreferences::SetLevel(options.level - 1);

  session->engine->audio().mixer().muted = options.mute;
  return session;
}

std::string StartScene(const Options& options, stage::Engine& engine) {
  // A name from --scene is not checked here; a wrong one shows up when LoadStartScene fails to
  // load it.
  if (!options.scene.empty()) return options.scene;
  std::filesystem::path level = std::filesystem::path(engine.content().assetDir()) / "scenes" / "level.json";
  return std::filesystem::exists(level) ? "level" : "demo";
}

bool LoadStartScene(const Options& options, stage::Engine& engine, std::ostream& err) {
  const std::string name = StartScene(options, engine);
  // Marks where this load's log lines begin: with 12 lines already there, the loop below starts at
  // index 12 and leaves out errors from earlier.
  const std::size_t before = engine.log().lines().size();
  if (engine.LoadSceneNow(name)) return true;
  err << "flipkicks: cannot load the scene \"" << name << "\"\n";
  const auto& lines = engine.log().lines();
  for (std::size_t i = before; i < lines.size(); ++i)
    if (lines[i].level == stage::Log::Level::Error) err << "  " << lines[i].text << "\n";
  return false;
}

}  // namespace app
