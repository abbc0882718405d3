// The engine and its frame loop. Every front end runs this same Step; only drawing is theirs.
#include "stage/engine.h"

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <spdlog/spdlog.h>

#include "stage/audio.h"
#include "stage/content.h"
#include "stage/physics.h"
#include "stage/prefs.h"
#include "stage/render.h"
#include "stage/scene.h"
#include "stage/scheduler.h"
#include "stage/services.h"
#include "stage/services_scripted.h"
#include "stage/tween.h"
#include "stage/ui.h"

namespace stage {

namespace {

Engine* gCurrent = nullptr;

// Filled by the libraries' registration calls before any engine starts; read as engines come
// and go.
std::vector<Engine::Binding>& Bindings() {
  static std::vector<Engine::Binding> bindings;
  return bindings;
}

void Bind(Engine* engine) {
  for (Engine::Binding bind : Bindings()) bind(engine);
}

std::string ResolveAssetDir(const EngineOptions& options) {
  if (!options.assetDir.empty()) return options.assetDir;
  return DefaultAssetDir();
}

}  // namespace

std::string DefaultAssetDir() {
  if (const char* env = std::getenv("FLIPKICKS_ASSETS"); env && *env) return env;
  // An installed game keeps its assets beside its executable: PREFIX/bin/flipkicks and
  // PREFIX/share/flipkicks/assets, wherever PREFIX was moved to.
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path installed =
        exe.parent_path().parent_path() / "share" / "flipkicks" / "assets";
    if (std::filesystem::is_directory(installed, ec)) return installed.string();
  }
  return KICKS_ASSET_DIR;
}

EngineOptions EngineOptions::Headless() { return EngineOptions(); }

Engine::Engine(EngineOptions options)
    : options_(std::move(options)), random_(options_.seed), log_(options_.echoLog) {
  // Current from the first line, so subsystems built below can log through it.
  previous_ = gCurrent;
  gCurrent = this;

  options_.assetDir = ResolveAssetDir(options_);
  screenWidth_ = options_.screenWidth;
  screenHeight_ = options_.screenHeight;

  prefs_ = options_.prefs ? options_.prefs : std::make_shared<MemoryPrefs>();
  publisher_ = options_.publisher ? options_.publisher : std::make_shared<ScriptedPublisher>();
  analytics_ = options_.analytics ? options_.analytics : std::make_shared<ScriptedAnalytics>();
  haptics_ = options_.haptics ? options_.haptics : std::make_shared<ScriptedHaptics>();
  review_ = options_.review ? options_.review : std::make_shared<ScriptedReview>();
  std::shared_ptr<AudioBackend> audio = options_.audio ? options_.audio : MakeNullAudio();

  scene_ = std::make_unique<Scene>(*this, false);
  content_ = std::make_unique<Content>(*this, options_.assetDir);
  tweens_ = std::make_unique<Tweens>(*this);
  physics_ = std::make_unique<PhysicsWorld>();
  scheduler_ = std::make_unique<Scheduler>();
  ui_ = std::make_unique<Ui>(*this);
  audio_ = std::make_unique<AudioSystem>(std::move(audio), options_.assetDir);
  resources_ = std::make_unique<Resources>(*this);

  publisher_->Attach(*this);
  analytics_->Attach(*this);
  haptics_->Attach(*this);
  review_->Attach(*this);
  Bind(this);
}

Engine::~Engine() {
  // The live scene goes first, with its callbacks, while every subsystem it talks to exists.
  scene_.reset();
  content_.reset();
  tweens_.reset();
  resources_.reset();
  audio_.reset();
  ui_.reset();
  scheduler_.reset();
  physics_.reset();

  if (gCurrent == this) {
    gCurrent = previous_;
    Bind(gCurrent);
  } else {
    // Destroyed out of order: unlink from the chain of engines still alive.
    for (Engine* e = gCurrent; e; e = e->previous_)
      if (e->previous_ == this) {
        e->previous_ = previous_;
        break;
      }
  }
}

Engine& Engine::current() {
  if (!gCurrent) {
    spdlog::critical("stage::Engine::current() called with no engine alive");
    std::abort();
  }
  return *gCurrent;
}

bool Engine::hasCurrent() { return gCurrent != nullptr; }

void Engine::AddBinding(Binding bind) {
  std::vector<Binding>& bindings = Bindings();
  if (std::find(bindings.begin(), bindings.end(), bind) != bindings.end()) return;
  bindings.push_back(bind);
  // Added while an engine runs: that engine is the library's from now on.
  if (gCurrent) bind(gCurrent);
}

// =============================================================================================
// The frame

void Engine::Step(float dt) {
  if (inStep_) {
    log_.Write(Log::Level::Error, "Engine::Step called from inside a Step; ignored");
    return;
  }
  inStep_ = true;
  if (!(dt >= 0)) dt = 0;
  scene_->SetInFrame(true);

  time_.unscaledDeltaTime = dt;
  time_.deltaTime = dt * time_.timeScale;
  time_.time += time_.deltaTime;
  time_.unscaledTime += dt;
  time_.realtimeSinceStartup += dt;
  ++time_.frameCount;
  const float frameDelta = time_.deltaTime;

  // 1. input, then the services (their events arrive on this thread, here)
  input_.BeginFrame();
  ui_->ProcessInput();
  publisher_->Tick(dt);
  analytics_->Tick(dt);
  haptics_->Tick(dt);
  review_->Tick(dt);

  // 2. fixed steps
  const float fixedDt = time_.fixedDeltaTime;
  if (fixedDt > 0) {
    fixedAccumulator_ += frameDelta;
    int steps = 0;
    while (fixedAccumulator_ + 1e-6f >= fixedDt && steps < time_.maxFixedStepsPerFrame) {
      fixedAccumulator_ -= fixedDt;
      ++steps;
      time_.inFixedStep = true;
      time_.deltaTime = fixedDt;
      scene_->RunFixedUpdate();
      physics_->DetectTriggers();
      time_.inFixedStep = false;
    }
    // Past the cap the backlog is dropped: a long hitch slows the game instead of spiralling.
    if (fixedAccumulator_ >= fixedDt) fixedAccumulator_ = 0;
    if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;
    time_.deltaTime = frameDelta;
  }

  // 3. Starts  4. Update  5. routines and delayed calls  6. tweens  7. LateUpdate
  scene_->RunStarts();
  scene_->RunUpdate();
  scheduler_->Tick(time_);
  tweens_->Tick(time_);
  scene_->RunLateUpdate();

  // 8. deferred destroys, then a pending scene load
  scene_->SetInFrame(false);
  scene_->FlushDestroys(frameDelta);
  if (!pendingScene_.empty()) {
    std::string name = std::move(pendingScene_);
    pendingScene_.clear();
    LoadSceneNow(name);
  }
  audio_->Update(time_.unscaledDeltaTime);
  if (onFrameEnd) onFrameEnd();
  inStep_ = false;
}

void Engine::LoadScene(const std::string& name) {
  if (inStep_)
    pendingScene_ = name;
  else
    LoadSceneNow(name);
}

bool Engine::LoadSceneNow(const std::string& name) {
  ContentError error;
  Template t = content_->LoadSceneTemplate(name, &error);
  if (!t) {
    log_.Write(Log::Level::Error, "[Content] " + error.ToString());
    return false;
  }
  scene_->ClearForLoad();
  sceneName_ = name;
  ++sceneLoads_;
  content_->InstantiateScene(t, *scene_);
  return true;
}

void Engine::KeepAcrossLoads(Object* obj) { scene_->KeepAcrossLoads(obj); }

void Engine::SetScreenSize(int w, int h) {
  screenWidth_ = w > 0 ? w : 1;
  screenHeight_ = h > 0 ? h : 1;
}

void Engine::SetSafeInsets(float top, float bottom) {
  safeInsetTop_ = std::max(0.0f, top);
  safeInsetBottom_ = std::max(0.0f, bottom);
}

namespace {

// Where an object stands in the scene's tree order (depth first, in child order): the index of
// its root among the roots, then of each object among its parent's children.
void TreePosition(const Scene& scene, const Object& o, std::vector<std::size_t>& out) {
  out.clear();
  for (const Object* at = &o; at; at = at->parent()) {
    const auto& siblings = at->parent() ? at->parent()->children() : scene.roots();
    out.push_back(std::size_t(std::find(siblings.begin(), siblings.end(), at) - siblings.begin()));
  }
  std::reverse(out.begin(), out.end());
}

std::size_t BehaviourIndex(const Behaviour& b) {
  const auto& all = b.object().behaviours();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].get() == &b) return i;
  return all.size();
}

}  // namespace

void Engine::AddCamera(Camera* c) {
  if (std::find(cameras_.begin(), cameras_.end(), c) == cameras_.end()) cameras_.push_back(c);
  if (scene_) scene_->ShapeChanged();
}

void Engine::RemoveCamera(Camera* c) {
  std::erase(cameras_, c);
  if (scene_) scene_->ShapeChanged();  // null while the engine takes its scene down
}

Camera* Engine::mainCamera() {
  // Asked many times a frame (billboards, score texts, presses): the answer is kept until the
  // scene's shape changes, and found among the few cameras, not by walking the scene.
  if (cameraShape_ == scene_->shapeVersion() && cameraScene_ == scene_.get()) return camera_;
  // Tree order only matters when two cameras compete: with one tagged candidate, or none
  // tagged and one in all (the usual scene), the answer needs no walk up to the roots.
  Camera* only[2] = {nullptr, nullptr};  // tagged "MainCamera", any
  int count[2] = {0, 0};
  for (Camera* c : cameras_) {
    const Object& o = c->object();
    if (&o.scene() != scene_.get() || !c->enabled() || !o.activeInHierarchy()) continue;
    const bool tagged = o.tag() == "MainCamera";
    for (int k : {0, 1}) {
      if (k == 0 && !tagged) continue;
      if (count[k]++ == 0) only[k] = c;
    }
  }
  const int k = count[0] > 0 ? 0 : 1;
  if (count[k] <= 1) {
    camera_ = only[k];
    cameraShape_ = scene_->shapeVersion();
    cameraScene_ = scene_.get();
    return camera_;
  }
  Camera* best[2] = {nullptr, nullptr};
  std::vector<std::size_t>* bestAt = cameraAt_;  // kept buffers: a steady frame allocates nothing
  std::vector<std::size_t>& at = cameraAt_[2];
  for (Camera* c : cameras_) {
    const Object& o = c->object();
    if (&o.scene() != scene_.get() || !c->enabled() || !o.activeInHierarchy()) continue;
    if (k == 0 && o.tag() != "MainCamera") continue;
    TreePosition(*scene_, o, at);
    at.push_back(BehaviourIndex(*c));
    if (!best[k] || at < bestAt[k]) {
      best[k] = c;
      bestAt[k] = at;
    }
  }
  camera_ = best[k];
  cameraShape_ = scene_->shapeVersion();
  cameraScene_ = scene_.get();
  return camera_;
}

}  // namespace stage
