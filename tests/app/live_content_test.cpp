// Live content (--watch) and any level at once (--level): a level file saved under a running
// game reloads it in place, keeping the store; a broken one is refused with its error on
// screen while the old level plays on; a headless --watch run does the same in real time.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#ifndef __EMSCRIPTEN__
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "Bot.h"
#include "Cli.h"
#include "GameSession.h"
#include "LiveContent.h"
#include "core/DVR.h"
#include "core/GameManager.h"
#include "core/GamePreferences.h"
#include "runner/GateController.h"
#include "runner/LevelGenerator.h"
#include "runner/LevelInfo.h"
#include "runner/PlayerController.h"
#include "stage/content.h"
#include "stage/engine.h"
#include "stage/object.h"
#include "stage/scene.h"
#include "stage/ui.h"
#include "temp_dir.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
constexpr float kDt = 1.0f / 60;

#ifndef __EMSCRIPTEN__  // the browser has no inotify; the page is not watched

std::string SourceAssets() {
  const char* env = std::getenv("FLIPKICKS_ASSETS");
  return env ? env : KICKS_ASSET_DIR;
}

// The game's content, without its fonts, in a directory of the test's own to change.
std::string CopyAssets(const kicks::test::TempDir& dir) {
  const fs::path to = fs::path(dir.path()) / "assets";
  for (const char* part : {"scenes", "templates", "levels", "resources", "sounds"}) {
    fs::create_directories(to / part);
    fs::copy(fs::path(SourceAssets()) / part, to / part, fs::copy_options::recursive);
  }
  return to.string();
}

json ReadJson(const std::string& path) { return json::parse(std::ifstream(path)); }

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::trunc) << text;
}

// The first level with both plus-gate bounds set to `value`.
void WriteFirstLevel(const std::string& assets, const json& level, int value) {
  json changed = level;
  changed["components"][0]["minAdderGate"] = value;
  changed["components"][0]["maxAdderGate"] = value;
  WriteText(assets + "/levels/level_01.json", changed.dump());
}

std::vector<int> PlusGateValues() {
  std::vector<int> values;
  auto* info = kicks::LevelGenerator::instance->currentLevel->GetBehaviour<kicks::LevelInfo>();
  for (const kicks::GateController* g : info->allGatesList)
    if (g->isAdderGate) values.push_back(g->gateValue);
  return values;
}

class LiveContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kicks::DVR::ResetForTests();
    assets = CopyAssets(dir);
    firstLevel = ReadJson(assets + "/levels/level_01.json");
    stage::EngineOptions o = stage::EngineOptions::Headless();
    o.assetDir = assets;
    engine = std::make_unique<stage::Engine>(o);
    ASSERT_TRUE(engine->LoadSceneNow("level"));
    Step(5);
    kicks::GamePreferences::AddGameCoins(1234);
    live = std::make_unique<LiveContent>(*engine);
    std::string error;
    ASSERT_TRUE(live->Watch(error)) << error;
  }

  void Step(int frames) {
    for (int i = 0; i < frames; ++i) engine->Step(kDt);
  }

  // What the game does between frames while files are saved: the watcher hands a batch out
  // once it has been quiet for a moment.
  bool Settle() {
    now += 1;
    live->Tick(now);
    now += 1;
    return live->Tick(now);
  }

  stage::Object* ErrorPanel() { return engine->scene().Find("ContentErrors"); }

  kicks::test::TempDir dir;
  std::string assets;
  json firstLevel;
  std::unique_ptr<stage::Engine> engine;
  std::unique_ptr<LiveContent> live;
  double now = 0;
};

TEST_F(LiveContentTest, ASavedLevelReloadsInPlaceAndTheStoreStays) {
  const stage::Object* before = kicks::LevelGenerator::instance->currentLevel;
  WriteFirstLevel(assets, firstLevel, 42);
  ASSERT_TRUE(Settle());
  Step(2);

  ASSERT_NE(kicks::LevelGenerator::instance->currentLevel, before) << "the level is built anew";
  const std::vector<int> values = PlusGateValues();
  ASSERT_FALSE(values.empty());
  for (int v : values) EXPECT_EQ(v, 42);
  EXPECT_EQ(kicks::GamePreferences::GetGameCoins(), 1234.0f);
  EXPECT_EQ(kicks::GamePreferences::GetLevel(), 0);
  EXPECT_FALSE(kicks::GameManager::instance->isGameOn) << "the run restarts at the level's start";
  EXPECT_TRUE(engine->log().Contains("[Watch] reloaded levels/level_01.json"));
  EXPECT_EQ(ErrorPanel(), nullptr);
}

TEST_F(LiveContentTest, ABrokenFileIsRefusedWithItsErrorOnScreenUntilFixed) {
  WriteFirstLevel(assets, firstLevel, 42);
  ASSERT_TRUE(Settle());
  Step(2);
  const stage::Object* playing = kicks::LevelGenerator::instance->currentLevel;

  json broken = firstLevel;
  broken["components"][0]["minAdderGate"] = "many";
  WriteText(assets + "/levels/level_01.json", broken.dump());
  EXPECT_FALSE(Settle());

  // The error as `validate` prints it, on screen and in the log.
  stage::Content probe(*engine, assets);
  std::vector<std::string> expected;
  for (const stage::ContentError& e : probe.ValidateAll()) expected.push_back(e.ToString());
  ASSERT_EQ(expected.size(), 1u);
  EXPECT_EQ(expected[0].rfind("levels/level_01.json: Level_01: LevelInfo.minAdderGate: ", 0), 0u)
      << expected[0];
  EXPECT_EQ(live->errors(), expected);
  stage::Object* panel = ErrorPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->activeInHierarchy());
  const stage::Text* text = engine->scene().Find("ContentErrors/Box/Text")->GetBehaviour<stage::Text>();
  EXPECT_NE(text->text.find(expected[0]), std::string::npos) << text->text;
  EXPECT_TRUE(engine->log().Contains("[Watch] refused levels/level_01.json: the old content plays on"));
  EXPECT_TRUE(engine->log().Contains("[Watch] " + expected[0]));

  // The old level plays on: a tap starts the run and the runner moves.
  EXPECT_EQ(kicks::LevelGenerator::instance->currentLevel, playing);
  auto* player = kicks::PlayerController::instance;
  const float startZ = player->transform().position().z;
  engine->input().PointerDown({float(engine->screenWidth()) * 0.5f, float(engine->screenHeight()) * 0.55f});
  Step(1);
  engine->input().PointerUp();
  Step(60);
  EXPECT_TRUE(kicks::GameManager::instance->isGameOn);
  EXPECT_GT(player->transform().position().z, startZ);
  // ... and so does a restart: the engine's content is still the last good one.
  ASSERT_TRUE(engine->LoadSceneNow("level"));
  Step(2);
  for (int v : PlusGateValues()) EXPECT_EQ(v, 42);
  ASSERT_NE(ErrorPanel(), nullptr);
  EXPECT_TRUE(ErrorPanel()->activeInHierarchy()) << "the error stays on screen across a level load";

  WriteFirstLevel(assets, firstLevel, 7);
  ASSERT_TRUE(Settle());
  Step(2);
  EXPECT_TRUE(live->errors().empty());
  EXPECT_FALSE(ErrorPanel()->activeInHierarchy());
  for (int v : PlusGateValues()) EXPECT_EQ(v, 7);
}

TEST_F(LiveContentTest, ABrokenTemplateIsRefusedThoughTheLevelsAreUntouched) {
  const std::string gate = assets + "/templates/track/gate_plus.json";
  ASSERT_TRUE(fs::exists(gate));
  WriteText(gate, "{\"name\": \"Gate\", \"components\": [{\"type\": \"NoSuchBehaviour\"}]");
  EXPECT_FALSE(Settle());
  ASSERT_FALSE(live->errors().empty());
  EXPECT_EQ(live->errors()[0].rfind("templates/track/gate_plus.json: ", 0), 0u) << live->errors()[0];
}

// A headless `flipkicks --watch` run of its own (a child process, as the game is), which steps
// in real time: the one test that reads the clock. Every wait is bounded.
class WatchedRun {
 public:
  WatchedRun(const std::string& assets, const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 1);
      dup2(fds[1], 2);
      close(fds[0]);
      close(fds[1]);
      setenv("FLIPKICKS_ASSETS", assets.c_str(), 1);
      std::vector<std::string> words = {"flipkicks"};
      words.insert(words.end(), args.begin(), args.end());
      std::vector<char*> argv;
      argv.reserve(words.size() + 1);
      for (std::string& w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      const int code = Main(int(words.size()), argv.data(), GameHooks());
      std::fflush(nullptr);
      std::cout.flush();
      _exit(code);
    }
    close(fds[1]);
    fd_ = fds[0];
  }
  ~WatchedRun() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }

  /// Reads output until a line holds `text`; false after `seconds` or at the end of the output.
  bool WaitFor(const std::string& text, double seconds) {
    const auto until =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (;;) {
      for (std::size_t nl; (nl = buffer_.find('\n')) != std::string::npos;) {
        const std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        output_ += line + "\n";
        if (line.find(text) != std::string::npos) return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, int(left)) <= 0) continue;
      char chunk[4096];
      const ssize_t got = read(fd_, chunk, sizeof chunk);
      if (got <= 0) return false;
      buffer_.append(chunk, std::size_t(got));
    }
  }
  bool started() const { return pid_ > 0 && fd_ >= 0; }
  bool Running() {
    if (pid_ > 0 && !ended_ && waitpid(pid_, nullptr, WNOHANG) != 0) ended_ = true;  // it ended (reaped)
    return pid_ > 0 && !ended_;
  }
  const std::string& output() const { return output_; }

 private:
  using Clock = std::chrono::steady_clock;
  pid_t pid_ = -1;
  int fd_ = -1;
  bool ended_ = false;
  std::string buffer_, output_;
};

TEST(WatchRun, AHeadlessWatchedRunReloadsASavedLevelAndRefusesABrokenOne) {
  kicks::test::TempDir dir;
  const std::string assets = CopyAssets(dir);
  const json level = ReadJson(assets + "/levels/level_01.json");
  // A minute of frames at most: a sanitized build takes seconds to check the content, and the
  // run is ended as soon as the checks are done.
  WatchedRun run(assets,
                 {"--headless", "--watch", "--log", "--frames", "3600", "--data-dir", dir.File("data")});
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.WaitFor("[Watch] watching " + assets, 60)) << run.output();

  const auto saved = std::chrono::steady_clock::now();
  WriteFirstLevel(assets, level, 42);
  ASSERT_TRUE(run.WaitFor("[Watch] reloaded levels/level_01.json", 30)) << run.output();
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - saved).count();
  std::cout << "watch: the save of levels/level_01.json was reloaded " << ms << " ms later" << std::endl;
  RecordProperty("reload_ms", int(ms));

  json broken = level;
  broken["components"][0]["minAdderGate"] = "many";
  WriteText(assets + "/levels/level_01.json", broken.dump());
  ASSERT_TRUE(run.WaitFor("[Watch] refused levels/level_01.json: the old content plays on", 30))
      << run.output();
  ASSERT_TRUE(run.WaitFor("[Watch] levels/level_01.json: Level_01: LevelInfo.minAdderGate: ", 5))
      << run.output();
  EXPECT_TRUE(run.Running()) << "the old level plays on\n" << run.output();
}

#endif

bool ShowsText(const std::vector<stage::Object*>& objects, const std::string& wanted) {
  for (const stage::Object* o : objects) {
    if (!o->activeInHierarchy()) continue;
    const auto* t = o->GetBehaviour<stage::Text>();
    if ((t && t->text == wanted) || ShowsText(o->children(), wanted)) return true;
  }
  return false;
}

// --level N: the store starts at index N - 1, so the level generator builds the level shown
// as N and the interface says so.
TEST(LevelOption, SeventeenBuildsTheLevelShownAsSeventeen) {
  kicks::DVR::ResetForTests();
  kicks::test::TempDir dir;
  Options options;
  options.level = 17;
  options.dataDir = dir.File("data");
  std::ostringstream err;
  std::unique_ptr<GameSession> session = OpenSession(options, nullptr, 540, 960, err);
  ASSERT_NE(session, nullptr) << err.str();
  stage::Engine& engine = *session->engine;
  ASSERT_TRUE(LoadStartScene(options, engine, err)) << err.str();
  for (int i = 0; i < 5; ++i) engine.Step(kDt);

  EXPECT_EQ(kicks::GamePreferences::GetLevel(), 16);
  const kicks::LevelGenerator& generator = *kicks::LevelGenerator::instance;
  ASSERT_GE(generator.LevelsArray.size(), 17u);
  EXPECT_FALSE(generator.startLooping);
  EXPECT_EQ(generator.LevelsArray[16].name(), "levels/level_17");
  EXPECT_EQ(generator.currentLevel->name(), "Level_17");
  EXPECT_TRUE(ShowsText(engine.scene().roots(), "level 17")) << "the interface shows \"level 17\"";

  // The bot's first level line is that level's.
  std::ostringstream out;
  ASSERT_EQ(RunAutoplay(engine, 1, out), 0) << out.str();
  const std::string lines = out.str();
  const std::size_t second = lines.find('\n') + 1;
  EXPECT_EQ(lines.compare(0, 30, "autoplay: start, stored level "), 0) << lines;
  EXPECT_EQ(lines.compare(second, 10, "level 17: "), 0) << lines;
}

}  // namespace
}  // namespace app
