// The engine: one frame loop shared by the desktop and the headless front ends.
//   stage::Engine engine(stage::EngineOptions::Headless());
//   engine.LoadScene("level");   // takes effect at the end of the current Step
//   engine.Step(1.0f / 60);
// Frame order: input; fixed steps (FixedUpdate, then triggers) for each fixedDeltaTime of
// scaled time; pending Starts until none remain; Update; routines and delayed calls; tweens;
// LateUpdate; deferred destroys, then a pending scene load. Drawing is the front end's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "stage/debug.h"
#include "stage/input.h"
#include "stage/random.h"
#include "stage/time.h"

namespace stage {

class Scene;
class Content;
class Tweens;
class PhysicsWorld;
class Scheduler;
class Ui;
class AudioSystem;
class AudioBackend;
class PrefStore;
class Publisher;
class ProgressionAnalytics;
class Haptics;
class ReviewService;
class Resources;
class Camera;
class Object;

struct EngineOptions {
  std::string assetDir;  // empty: DefaultAssetDir()
  std::string dataDir;   // where the desktop services keep their files; empty: none
  std::uint32_t seed = 1;
  int screenWidth = 540, screenHeight = 960;
  bool echoLog = false;  // also print the debug log through spdlog

  // Backends; null ones are filled with the quiet twins (memory prefs, scripted services,
  // null audio).
  std::shared_ptr<PrefStore> prefs;
  std::shared_ptr<Publisher> publisher;
  std::shared_ptr<ProgressionAnalytics> analytics;
  std::shared_ptr<Haptics> haptics;
  std::shared_ptr<ReviewService> review;
  std::shared_ptr<AudioBackend> audio;

  /// Memory prefs, scripted services, null audio, the source tree's assets.
  static EngineOptions Headless();
};

/// The game's assets: FLIPKICKS_ASSETS when set, else PREFIX/share/flipkicks/assets beside an
/// installed PREFIX/bin/ executable, else the source tree's assets/.
std::string DefaultAssetDir();

class Engine {
 public:
  explicit Engine(EngineOptions options = EngineOptions::Headless());
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// The engine most recently created and still alive (for the log and the engine's own free
  /// functions).
  static Engine& current();
  static bool hasCurrent();

  /// A library's link to the engine that runs it: called with each engine once its subsystems
  /// exist, and, when the current engine ends, with the one current again (null when none is).
  /// A library's registration call adds it; adding the same function again changes nothing.
  using Binding = void (*)(Engine* engine);
  static void AddBinding(Binding bind);

  /// One frame of `dt` real seconds.
  void Step(float dt);
  /// Loads assets/scenes/NAME.json at the end of the current Step (at once outside a Step).
  /// Content errors are logged and leave the current scene as it was; see LoadSceneNow.
  void LoadScene(const std::string& name);
  /// Loads at once; returns false with the content error in the log on failure.
  bool LoadSceneNow(const std::string& name);
  const std::string& sceneName() const { return sceneName_; }
  /// Scenes loaded so far: a tool tells the Step that sets a fresh scene up from the others.
  long sceneLoads() const { return sceneLoads_; }
  /// Marks a root object to survive scene loads.
  void KeepAcrossLoads(Object* obj);

  Scene& scene() { return *scene_; }
  Time& time() { return time_; }
  Input& input() { return input_; }
  Random& random() { return random_; }
  Log& log() { return log_; }
  Content& content() { return *content_; }
  Tweens& tweens() { return *tweens_; }
  PhysicsWorld& physics() { return *physics_; }
  Scheduler& scheduler() { return *scheduler_; }
  Ui& ui() { return *ui_; }
  AudioSystem& audio() { return *audio_; }
  PrefStore& prefs() { return *prefs_; }
  Publisher& publisher() { return *publisher_; }
  ProgressionAnalytics& analytics() { return *analytics_; }
  Haptics& haptics() { return *haptics_; }
  ReviewService& review() { return *review_; }
  Resources& resources() { return *resources_; }
  const EngineOptions& options() const { return options_; }

  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }
  void SetScreenSize(int w, int h);
  /// Pixels at the top and the bottom of the screen that a notch, a camera cut-out or a home
  /// bar take (0 on the desktop); the interface keeps its texts and buttons out of them.
  float safeInsetTop() const { return safeInsetTop_; }
  float safeInsetBottom() const { return safeInsetBottom_; }
  void SetSafeInsets(float top, float bottom);
  /// The first enabled camera of an object tagged "MainCamera", else the first camera.
  Camera* mainCamera();
  /// Cameras of the scene that have woken (Camera does this itself).
  void AddCamera(Camera* c);
  void RemoveCamera(Camera* c);

  /// Called at the end of each Step, after the scene load (the desktop draws here).
  std::function<void()> onFrameEnd;

 private:
  EngineOptions options_;
  Time time_;
  Input input_;
  Random random_;
  Log log_;
  std::shared_ptr<PrefStore> prefs_;
  std::shared_ptr<Publisher> publisher_;
  std::shared_ptr<ProgressionAnalytics> analytics_;
  std::shared_ptr<Haptics> haptics_;
  std::shared_ptr<ReviewService> review_;
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<Content> content_;
  std::unique_ptr<Tweens> tweens_;
  std::unique_ptr<PhysicsWorld> physics_;
  std::unique_ptr<Scheduler> scheduler_;
  std::unique_ptr<Ui> ui_;
  std::unique_ptr<AudioSystem> audio_;
  std::unique_ptr<Resources> resources_;
  std::string sceneName_;
  std::string pendingScene_;
  long sceneLoads_ = 0;
  std::vector<Camera*> cameras_;
  std::vector<std::size_t> cameraAt_[3];  // mainCamera's tree positions (best tagged, best, this)
  Camera* camera_ = nullptr;              // mainCamera's answer for the scene shape it was found in
  std::uint64_t cameraShape_ = ~std::uint64_t(0);
  const Scene* cameraScene_ = nullptr;
  int screenWidth_ = 540, screenHeight_ = 960;
  float safeInsetTop_ = 0, safeInsetBottom_ = 0;
  bool inStep_ = false;
  float fixedAccumulator_ = 0;
  Engine* previous_ = nullptr;
};

}  // namespace stage
