// The scene: object ownership, the behaviour callbacks in engine order, copies of templates
// and deferred destruction.
//
// Callback lists are walked by index and never shrink during a walk: a destroyed behaviour's
// entry becomes nullptr and the list is compacted once no walk is running. Memory of destroyed
// objects is released only when no callback of this scene (and, inside a frame, no callback of
// the engine) is on the stack.
#include "stage/scene.h"

#include <cstdint>
#include <cstring>

#include <algorithm>
#include <exception>
#include <typeinfo>

#include "stage/behaviour.h"
#include "stage/debug.h"
#include "stage/engine.h"
#include "stage/physics.h"
#include "stage/registry.h"
#include "stage/scheduler.h"
#include "stage/tween.h"
#include "stage/ui.h"

namespace stage {

namespace {

constexpr float kEpsilon = 1e-5f;
constexpr int kMaxStartRounds = 64;  // Starts that keep creating objects wait for the next frame

std::string TypeName(const Behaviour& b) {
  const std::string& n = BehaviourRegistry::Get().NameOf(b);
  return n.empty() ? std::string(typeid(b).name()) : n;
}

// Called inside a handler: logs the exception being handled. Kept apart, so a call's own frame
// holds none of the message building.
[[gnu::noinline, gnu::cold]] void LogThrown(const Behaviour& b, const char* what) {
  try {
    throw;
  } catch (const std::exception& e) {
    Debug::LogError(std::string(what) + " of " + TypeName(b) + " on '" + b.object().name() +
                    "' threw: " + e.what());
  } catch (...) {
    Debug::LogError(std::string(what) + " of " + TypeName(b) + " on '" + b.object().name() + "' threw");
  }
}

// No exception crosses a callback: it is logged and the frame goes on, as a mainstream engine
// does with a script error. The callback is a template argument, so each call is a plain
// virtual call.
template <void (Behaviour::*Fn)()>
void Call(Behaviour& b, const char* what) {
  try {
    (b.*Fn)();
  } catch (...) {
    LogThrown(b, what);
  }
}

}  // namespace

// Some tick entry is not -1 exactly when the three entries' bits, and-ed, are not negative.
inline bool Scene::InSomeTickList(const Behaviour& b) {
  return (b.tickAt_[0] & b.tickAt_[1] & b.tickAt_[2]) >= 0;
}

// Inlined where the lifecycle runs: most behaviours of a copy are in no tick list (volumes),
// asked here without a call (BM_InstantiateDestroy500 keeps this).
inline void Scene::MarkCallable(Behaviour& b) {
  if (InSomeTickList(b)) MarkListed(b);
}

Scene::Scene(Engine& engine, bool prototypes) : engine_(engine), prototypes_(prototypes) {}

Scene::~Scene() {
  if (!prototypes_) {
    std::vector<Object*> all(roots_);
    DestroyBatch(all);
  }
  objects_.clear();
}

// =============================================================================================
// Creating

Object* Scene::CreateObject(const std::string& name, Object* parent) {
  if (parent && &parent->scene() != this) {
    Debug::LogError("CreateObject '" + name + "': the parent lives in another scene");
    parent = nullptr;
  }
  ShapeChanged();
  const pool::FreshBlocks fresh(prototypes_);  // a prototype lies in the order its copies read it
  objects_.push_back(std::make_unique<Object>(*this, name));
  Object* o = objects_.back().get();
  o->slot_ = objects_.size() - 1;
  o->parent_ = parent;
  if (parent)
    parent->children_.push_back(o);
  else
    roots_.push_back(o);
  o->activeInHierarchy_ = parent ? parent->activeInHierarchy_ : true;
  return o;
}

Object* Scene::CopyTree(Object& src, Object* parent, CloneMap& map) {
  ++building_;
  Object* o = CreateObject(src.name_, parent);
  map.Add(&src, o);
  o->tag_ = src.tag_;
  o->activeSelf_ = src.activeSelf_;
  o->activeInHierarchy_ = (parent ? parent->activeInHierarchy_ : true) && src.activeSelf_;
  o->transform().CopyLocal(src.transform());
  // Counts taken first: cloning an object under itself must not copy the copy.
  const std::size_t behaviourCount = src.behaviours_.size();
  o->behaviours_.reserve(behaviourCount);
  o->children_.reserve(src.children_.size());
  for (std::size_t i = 0; i < behaviourCount; ++i) {
    Behaviour& b = *src.behaviours_[i];
    std::unique_ptr<Behaviour> made = BehaviourRegistry::Get().CreateLike(b);
    if (!made) {
      Debug::LogError("Cannot copy a " + std::string(typeid(b).name()) + " of '" + src.path() +
                      "': the type is not registered (STAGE_REGISTER)");
      continue;
    }
    made->enabled_ = b.enabled_;
    copyPairs_.emplace_back(o->Attach(std::move(made)), &b);
  }
  const std::size_t childCount = src.children_.size();
  for (std::size_t i = 0; i < childCount; ++i) CopyTree(*src.children_[i], o, map);
  --building_;
  copyMap_ = &map;
  return o;
}

CloneMap& Scene::TakeCopyMap(CloneMap& fallback) {
  if (sharedMapTaken_) return fallback;
  sharedMapTaken_ = true;
  sharedMap_.Clear();
  return sharedMap_;
}

void Scene::AwakeTree(Object& root) {
  CopyPendingFields();
  WakeTree(root);
}

void Scene::CopyPendingFields() {
  if (!copyPairs_.empty()) {
    std::vector<std::pair<Behaviour*, Behaviour*>> pairs;
    pairs.swap(copyPairs_);
    for (auto& [copy, original] : pairs) CopyFields(*copy, *original, *copyMap_);
    pairs.clear();
    if (copyPairs_.empty()) copyPairs_.swap(pairs);  // the next copy reuses the list's room
  }
  if (copyMap_ == &sharedMap_) sharedMapTaken_ = false;  // the fields are copied: the next copy may take it
  copyMap_ = nullptr;
}

void Scene::WakeTree(Object& root) {
  if (prototypes_) return;
  ++busy_;
  SyncTree(root);
  --busy_;
  Compact();
}

struct Scene::CopyPlan {
  static constexpr std::uint32_t kNoParent = 0xffffffffu;
  struct Node {
    Object* src;
    std::uint32_t parent;  // index in `nodes`, or kNoParent for the root
    std::uint32_t behaviours, children;
    unsigned char destroyCalls;  // its behaviours' DestroyCalls, or-ed (the template's are the copies' or more)
  };
  struct Made {
    Behaviour* src;
    const BehaviourRegistry::Factory* make;  // nullptr: not registered, left out with an error
    BehaviourRegistry::Maker maker;          // the same without a std::function, when there is one
    BehaviourRegistry::Copier copier;        // a copy of `src` in one go: a type copied whole, of plain fields
    const FieldLayout* layout;
    bool noTicks;  // its type has no per-frame callbacks (asked once here, not for every copy)
  };
  // What a copy's wake runs of a behaviour: nothing of the game's when its type leaves Awake to
  // the base and its OnEnable is the base's or the volume's, and the copy is made by the
  // registry's maker (stamped as that type, as the template's one is).
  static bool QuietAtWake(const Behaviour& b, BehaviourRegistry::Maker maker) {
    return maker != nullptr && b.LeavesToBase(Behaviour::kBaseAwake) &&
           (b.LeavesToBase(Behaviour::kBaseOnEnable) || b.LeavesToBase(Behaviour::kVolumeOnEnable));
  }
  // Field layouts are the thread's own (fields.cpp): a scene copies on the thread of its engine.
  const Scene* from = nullptr;  // the prototype scene of the template
  std::uint64_t version = 0;    // its shape when taken
  std::vector<Node> nodes;      // parents before children, in child order
  std::vector<Made> made;       // per node, its behaviours in order
  bool readsMap = false;        // some field names an object or a behaviour: a CloneMap is kept
  bool quietWake = true;        // no behaviour's wake runs code of the game (see QuietAtWake)
  bool copiesOnly = true;       // every behaviour is made as a copy of its prototype (no constructor of the game)
  void Take(Object& o, std::uint32_t parent) {
    const auto at = std::uint32_t(nodes.size());
    nodes.push_back({&o, parent, std::uint32_t(o.behaviours_.size()), std::uint32_t(o.children_.size()),
                     o.destroyCalls_});
    for (const auto& b : o.behaviours_) {
      const BehaviourRegistry::Factory* make = BehaviourRegistry::Get().FactoryOf(*b);
      const FieldLayout& layout = FieldLayoutOf(*b);
      readsMap = readsMap || CopyReadsMap(layout);
      const BehaviourRegistry::Maker maker = BehaviourRegistry::Get().MakerOf(*b);
      quietWake = quietWake && (!make || QuietAtWake(*b, maker));
      // A type copied whole whose fields name nothing: its copy needs no field walk and no map.
      const BehaviourRegistry::Copier copier =
          CopyReadsMap(layout) ? nullptr : BehaviourRegistry::Get().CopierOf(*b);
      copiesOnly = copiesOnly && (!make || copier);
      made.push_back({b.get(), make, maker, copier, &layout, b->HasNoTicks()});
    }
    for (Object* c : o.children_) Take(*c, at);
  }
};

const Scene::CopyPlan* Scene::PlanOf(Object& root) {
  Scene& from = root.scene();
  if (!from.prototypes_) return nullptr;  // a live tree changes shape all the time
  auto it = plans_.find(&root);
  if (it != plans_.end() && it->second->from == &from && it->second->version == from.shape_)
    return it->second.get();
  if (planning_ > 0) return nullptr;  // a plan being copied from is not taken again under it
  // A plan goes stale when its scene changes shape, and so do all the others taken from that
  // scene before: they go together, those of templates since destroyed among them.
  if (it != plans_.end()) plans_.clear();
  auto plan = std::make_unique<CopyPlan>();
  plan->Take(root, CopyPlan::kNoParent);
  plan->from = &from;
  plan->version = from.shape_;
  return (plans_[&root] = std::move(plan)).get();
}

Object* Scene::CopyTemplate(Object& root, Object* parent) {
  if (const CopyPlan* plan = PlanOf(root)) return CopyPlanned(*plan, parent);
  CloneMap own;
  Object* o = CopyTree(root, parent, TakeCopyMap(own));
  CopyPendingFields();  // as a planned copy has them once it returns
  return o;
}

namespace {

// A copy of a short name (of up to fifteen characters, kept inside the string) with the length
// known where it is written, so that it is a few moves and not a call into the C library
// (BM_InstantiateDestroy500 keeps this: most objects' names are short).
template <std::size_t N = 0>
std::string CopyOfName(const std::string& s) {
  if constexpr (N == 0)
    return s.empty() ? std::string() : CopyOfName<1>(s);
  else if constexpr (N == 16)
    return s;
  else
    return s.size() == N ? std::string(s.data(), N) : CopyOfName<N + 1>(s);
}

}  // namespace

// Object's copying constructor lives here, beside the one copy that calls it, so that it is
// made inline there (BM_InstantiateDestroy500 keeps this).
inline Object::Object(Scene& scene, const Object& src, Object* parent)
    : scene_(scene),
      transform_(scene.transformStore().TakeLike(*this, *src.transform_)),
      activeSelf_(src.activeSelf_),
      activeInHierarchy_((parent ? parent->activeInHierarchy_ : true) && src.activeSelf_),
      parent_(parent),
      name_(CopyOfName(src.name_)) {}

Object* Scene::CopyPlanned(const CopyPlan& plan, Object* parent) {
  ++building_;
  std::vector<Object*> local;
  std::vector<Object*>& made = planning_++ > 0 ? local : planned_;
  made.clear();
  // The scene's list grows once per copy, and by halves, so copies that stay still cost one
  // move of it now and then.
  const std::size_t need = objects_.size() + plan.nodes.size();
  if (objects_.capacity() < need) objects_.reserve(std::max(need, objects_.capacity() * 3 / 2));
  if (parent && &parent->scene() != this) {
    Debug::LogError("CreateObject '" + plan.nodes.front().src->name_ +
                    "': the parent lives in another scene");
    parent = nullptr;
  }
  ShapeChanged();
  const std::uint64_t shape = shape_;
  CloneMap own;
  CloneMap* map = plan.readsMap ? &TakeCopyMap(own) : nullptr;
  if (map) map->Reserve(plan.nodes.size());
  made.reserve(plan.nodes.size());
  const CopyPlan::Made* next = plan.made.data();
  // A quiet copy all of whose behaviours are copies of their prototypes runs no code of the game
  // while it is built: it wakes as it is made, in the order WakeQuiet would take, instead of in a
  // second pass (BM_InstantiateDestroy500 keeps this).
  const bool wakeNow =
      plan.quietWake && plan.copiesOnly && !prototypes_ && building_ == 1 && &made == &planned_;
  PhysicsWorld& world = engine_.physics();
  for (const CopyPlan::Node& n : plan.nodes) {
    Object& src = *n.src;
    Object* under = n.parent == CopyPlan::kNoParent ? parent : made[n.parent];
    // As CreateObject has it, with the name, flags and placement taken in the making.
    Object* o = objects_.emplace_back(new Object(*this, src, under)).get();
    o->slot_ = objects_.size() - 1;
    if (under)
      under->children_.push_back(o);
    else
      roots_.push_back(o);
    made.push_back(o);
    o->destroyCalls_ = n.destroyCalls;
    if (map) map->Add(&src, o);
    // Most objects keep the default tag: one fixed-size compare instead of a copy through the C
    // library (BM_InstantiateDestroy500 keeps this).
    if (src.tag_.size() != Object::kDefaultTag.size() ||
        std::memcmp(src.tag_.data(), Object::kDefaultTag.data(), Object::kDefaultTag.size()) != 0)
      o->tag_ = src.tag_;
    if (n.children > 0) o->children_.reserve(n.children);
    if (n.behaviours > 0) o->behaviours_.reserve(n.behaviours);
    for (const CopyPlan::Made* end = next + n.behaviours; next != end; ++next) {
      if (!next->make) {
        Debug::LogError("Cannot copy a " + std::string(typeid(*next->src).name()) + " of '" + src.path() +
                        "': the type is not registered (STAGE_REGISTER)");
        continue;
      }
      // As Object::Attach and OnBehaviourAdded have it, while building: nothing wakes yet (but
      // a copy woken as it is made).
      Behaviour* fresh = next->copier ? next->copier(*next->src)
                        : next->maker ? next->maker()
                                      : (*next->make)().release();
      Behaviour& b = *o->behaviours_.emplace_back(fresh);  // within the room reserved above
      b.object_ = o;
      b.transform_ = o->transform_;
      b.time_ = &engine_.time();
      if (!prototypes_ && !next->noTicks) ListTicks(b);
      if (next->copier) {  // a copy of its prototype: fields and enabled flag came with it
        if (wakeNow && o->activeInHierarchy_) WakeQuietly(b, world);
        continue;
      }
      b.enabled_ = next->src->enabled_;
      // Fields of plain bytes only go across at once, as nothing they hold names another copy.
      static const CloneMap kNone;
      if (!map) CopyFields(b, *next->src, *next->layout, kNone);
    }
  }
  --building_;
  // Every copy exists: fields naming objects or behaviours go across, landing on the copies.
  if (map) {
    next = plan.made.data();
    for (std::size_t i = 0; i < plan.nodes.size(); ++i) {
      const BehaviourList& copies = made[i]->behaviours_;
      std::size_t k = 0;
      for (const CopyPlan::Made* end = next + plan.nodes[i].behaviours; next != end; ++next) {
        if (!next->make) continue;
        Behaviour& copy = *copies[k++];
        if (!next->copier) CopyFields(copy, *next->src, *next->layout, *map);
      }
    }
  }
  if (map == &sharedMap_) sharedMapTaken_ = false;
  --planning_;
  Object* root = made.front();
  // The outermost copy, of a quiet plan, with nothing else made, moved or shown while it was
  // built (a constructor may): its list stays for WakeQuiet.
  if (wakeNow) {
    wokenCopy_ = root;
    made.clear();
  } else if (&made == &planned_ && plan.quietWake && !prototypes_ && building_ == 0 && shape_ == shape) {
    quietCopy_ = root;
    quietShape_ = shape_;
  } else {
    made.clear();
  }
  return root;
}

Object* Scene::Instantiate(const Template& t, Object* parent) {
  if (!t) {
    Debug::LogError("Instantiate: the template is empty");
    return nullptr;
  }
  Object* o = CopyTemplate(*t.root(), parent);
  WakeCopy(*o);
  return o;
}

Object* Scene::Instantiate(const Template& t, const Vec3& position, const Quat& rotation, Object* parent) {
  if (!t) {
    Debug::LogError("Instantiate: the template is empty");
    return nullptr;
  }
  Object* o = CopyTemplate(*t.root(), parent);
  o->transform().SetPosition(position);
  o->transform().SetRotation(rotation);
  WakeCopy(*o);
  return o;
}

void Scene::WakeCopy(Object& root) {
  if (&root == wokenCopy_) {  // woken as it was made
    wokenCopy_ = nullptr;
    Compact();
    return;
  }
  if (&root == quietCopy_ && shape_ == quietShape_ && building_ == 0)
    WakeQuiet();
  else
    WakeTree(root);
  quietCopy_ = nullptr;
}

// What SyncTree does to a fresh copy whose behaviours run no game code as they wake: nothing
// can add, move or destroy anything meanwhile, so one pass over the copies in plan order (the
// order SyncTree visits them) sets the same flags, queues the same Starts and lists the same
// volumes in the same order. A fresh entry's tick bytes already say "not callable", as they
// still must until its Start. Inactive parts (and all below them) stay asleep; a disabled
// behaviour is awoken only (BM_InstantiateDestroy500 keeps this).
void Scene::WakeQuiet() {
  PhysicsWorld& world = engine_.physics();
  for (Object* o : planned_) {
    if (!o->activeInHierarchy_) continue;
    for (const auto& p : o->behaviours_) WakeQuietly(*p, world);
  }
  planned_.clear();
  Compact();
}

// One behaviour of an active object of a quiet copy, as SyncBehaviour would wake it.
inline void Scene::WakeQuietly(Behaviour& b, PhysicsWorld& world) {
  b.awoken_ = true;
  if (!b.enabled_) return;
  b.enabledCalled_ = true;
  if (b.LeavesToBase(Behaviour::kBaseStart) && !InSomeTickList(b))
    b.started_ = true;
  else
    pendingStarts_.push_back(&b);
  if (b.LeavesToBase(Behaviour::kVolumeOnEnable)) world.Add(static_cast<Volume*>(&b));
}

Object* Scene::Clone(Object& original, Object* parent) {
  CloneMap own;
  Object* o = CopyTree(original, parent, TakeCopyMap(own));
  if (!parent && original.parent()) {
    // A root copy of a nested object stays where the original is seen.
    o->transform().SetPosition(original.transform().position());
    o->transform().SetRotation(original.transform().rotation());
    o->transform().SetLocalScale(original.transform().lossyScale());
  }
  AwakeTree(*o);
  return o;
}

// =============================================================================================
// Activity and the lifecycle callbacks

void Scene::ListTicks(Behaviour& b) {
  for (int tick = 0; tick < kTickCount; ++tick) {
    b.tickAt_[tick] = int(ticks_[tick].size());
    ticks_[tick].push_back(&b);
    callable_[tick].push_back(b.started_ && b.enabledCalled_);
  }
}

void Scene::OnBehaviourAdded(Behaviour& b) {
  ShapeChanged();
  if (prototypes_) return;
  // Plain volumes have no per-frame callbacks: a scene of thousands of them would otherwise pay
  // three empty calls each a frame. A type derived from them may have some, so it is listed.
  if (!b.HasNoTicks()) ListTicks(b);
  if (building_ > 0) return;
  ++busy_;
  SyncBehaviour(b);
  --busy_;
}

void Scene::OnObjectActivated(Object& o) {
  ShapeChanged();
  if (prototypes_ || building_ > 0) return;
  ++busy_;
  SyncTree(o);
  --busy_;
  ReleaseGone();
}

void Scene::OnBehaviourToggled(Behaviour& b) {
  ShapeChanged();
  if (prototypes_ || building_ > 0) return;
  ++busy_;
  SyncBehaviour(b);
  --busy_;
}

void Scene::SyncTree(Object& o) {
  if (o.gone_) return;
  // By index: callbacks may add behaviours or children; each visit is idempotent.
  for (std::size_t i = 0; i < o.behaviours_.size(); ++i) SyncBehaviour(*o.behaviours_[i]);
  for (std::size_t i = 0; i < o.children_.size(); ++i) SyncTree(*o.children_[i]);
}

// Brings one behaviour's callbacks in line with its object's activity and its enabled flag.
void Scene::SyncBehaviour(Behaviour& b) {
  if (building_ > 0 || b.destroyed_) return;
  Object& o = *b.object_;
  if (o.gone_) return;
  if (o.activeInHierarchy_ && !b.awoken_) {
    b.awoken_ = true;
    if (!b.LeavesToBase(Behaviour::kBaseAwake)) Call<&Behaviour::Awake>(b, "Awake");
  }
  if (!b.awoken_ || b.destroyed_ || o.gone_) return;
  const bool should = b.enabled_ && o.activeInHierarchy_;
  if (should && !b.enabledCalled_) {
    b.enabledCalled_ = true;
    MarkCallable(b);
    if (!b.started_) {
      // A Start left to the base, on a behaviour no tick waits for (a volume), has nothing to
      // run: it counts as started at once instead of queueing.
      if (b.LeavesToBase(Behaviour::kBaseStart) && !InSomeTickList(b))
        b.started_ = true;
      else
        pendingStarts_.push_back(&b);
    }
    if (!b.LeavesToBase(Behaviour::kBaseOnEnable)) Call<&Behaviour::OnEnable>(b, "OnEnable");
  } else if (!should && b.enabledCalled_) {
    b.enabledCalled_ = false;
    MarkCallable(b);
    if (!b.LeavesToBase(Behaviour::kBaseOnDisable)) Call<&Behaviour::OnDisable>(b, "OnDisable");
  }
  // A routine dies when its object goes inactive (delayed calls keep running).
  if (!o.activeInHierarchy_) engine_.scheduler().StopAll(b);
}

void Scene::RunStarts() {
  ++busy_;
  for (int round = 0; round < kMaxStartRounds && !pendingStarts_.empty(); ++round) {
    startBatch_.swap(pendingStarts_);  // Starts may queue more; they run in the next round
    for (std::size_t i = 0; i < startBatch_.size(); ++i) {
      Behaviour* b = startBatch_[i];
      if (!b || b->started_ || !b->enabledCalled_) continue;
      b->started_ = true;
      MarkCallable(*b);
      Call<&Behaviour::Start>(*b, "Start");
    }
    startBatch_.clear();
  }
  --busy_;
  Compact();
}

// How far ahead a tick asks for a behaviour, and then for its object (once the behaviour,
// asked for earlier, has arrived).
constexpr std::size_t kPrefetchFar = 32, kPrefetchNear = 16;
// A list this long or shorter and what it reaches stay in the core's own cache from frame to
// frame: asking ahead would only cost the asking (BM_BusyFrame/1 keeps this).
constexpr std::size_t kPrefetchFrom = 4096;

template <void (Behaviour::*Fn)()>
void Scene::RunStarted(Tick tick, const char* what, unsigned char idle) {
  ++busy_;
  std::vector<Behaviour*>& list = ticks_[tick];
  const std::vector<unsigned char>& callable = callable_[tick];
  const bool askAhead = list.size() > kPrefetchFrom;
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Most entries of a big scene sleep on hidden objects: a byte says so without a visit.
    if (!callable[i]) {
      // Eight sleeping entries at a time (BM_StepAmongStaticVolumes and the level frames keep
      // this: most entries there sleep on hidden objects).
      std::uint64_t next8;
      while (i + 8 < list.size() && (std::memcpy(&next8, &callable[i + 1], 8), next8 == 0)) i += 8;
      continue;
    }
    // A big scene's behaviours and transforms lie far apart in memory: ask for the ones a few
    // calls ahead while this one runs (BM_BusyFrame/100 keeps this). The object itself is not
    // asked for: a tick reaches its transform and the time through the behaviour.
    if (askAhead) {
      if (i + kPrefetchFar < list.size()) __builtin_prefetch(list[i + kPrefetchFar]);
      if (i + kPrefetchNear < list.size())
        if (const Behaviour* ahead = list[i + kPrefetchNear]) ahead->transform_->Prefetch();
    }
    Behaviour* b = list[i];
    Call<Fn>(*b, what);
    // Its type has nothing to do at this tick: it leaves the list (a destroy in the call may
    // have cleared the entry already).
    if ((b->idle_ & idle) && i < list.size() && list[i] == b) Unlist(*b, tick);
  }
  --busy_;
  Compact();
}

void Scene::RunFixedUpdate() {
  RunStarted<&Behaviour::FixedUpdate>(kFixedTick, "FixedUpdate", Behaviour::kIdleFixedUpdate);
}
void Scene::RunUpdate() { RunStarted<&Behaviour::Update>(kFrameTick, "Update", Behaviour::kIdleUpdate); }
void Scene::RunLateUpdate() {
  RunStarted<&Behaviour::LateUpdate>(kLateTick, "LateUpdate", Behaviour::kIdleLateUpdate);
}

void Scene::MarkListed(Behaviour& b) {
  const unsigned char now = b.started_ && b.enabledCalled_;
  for (int tick = 0; tick < kTickCount; ++tick)
    if (b.tickAt_[tick] >= 0) callable_[tick][std::size_t(b.tickAt_[tick])] = now;
}

void Scene::Unlist(Behaviour& b, int tick) {
  const int at = b.tickAt_[tick];
  if (at < 0) return;
  ticks_[tick][std::size_t(at)] = nullptr;
  callable_[tick][std::size_t(at)] = 0;
  b.tickAt_[tick] = -1;
  ++holes_[tick];
  dirty_ = true;
}

void Scene::Compact() {
  if (!dirty_ || busy_ > 0) return;
  // A tick walks past its holes cheaply; closing them costs the whole list, so that waits until
  // they are a good part of it (a destroy then costs what it destroys, not the scene's size).
  for (int tick = 0; tick < kTickCount; ++tick) {
    std::vector<Behaviour*>& list = ticks_[tick];
    if (holes_[tick] * 4 < list.size() + 64) continue;
    std::vector<unsigned char>& callable = callable_[tick];
    // Entries before the first hole stay where they are.
    std::size_t kept = std::size_t(std::find(list.begin(), list.end(), nullptr) - list.begin());
    for (std::size_t i = kept; i < list.size(); ++i)
      if (Behaviour* b = list[i]) {
        b->tickAt_[tick] = int(kept);
        callable[kept] = callable[i];
        list[kept++] = b;
      }
    list.resize(kept);
    callable.resize(kept);
    holes_[tick] = 0;
  }
  pendingStarts_.erase(std::remove(pendingStarts_.begin(), pendingStarts_.end(), nullptr),
                       pendingStarts_.end());
  dirty_ = false;
}

// =============================================================================================
// Destroying

void Scene::Destroy(Object* obj, float delaySeconds) {
  if (!obj || obj->destroyPending_ || obj->gone_) return;
  if (&obj->scene() != this) return obj->scene().Destroy(obj, delaySeconds);
  const int frame = engine_.time().frameCount;
  if (delaySeconds > 0) {
    pendingDestroys_.push_back({obj, delaySeconds, frame});
    return;
  }
  std::vector<Object*>& subtree = marking_;
  subtree.assign(1, obj);
  while (!subtree.empty()) {
    Object* o = subtree.back();
    subtree.pop_back();
    o->destroyPending_ = true;
    // Its tweens stop now; the rest of it goes at the frame's end.
    if (o->tweens_ != Object::kNoTween) engine_.tweens().Kill(o, false);
    subtree.insert(subtree.end(), o->children_.begin(), o->children_.end());
  }
  pendingDestroys_.push_back({obj, 0, frame});
}

void Scene::FlushDestroys(float scaledDt) {
  if (destroyDepth_ > 0) return;  // the pass on the stack picks up what this call would
  const int frame = engine_.time().frameCount;
  for (PendingDestroy& p : pendingDestroys_)
    if (p.delay > 0 && frame > p.frame) p.delay -= scaledDt;
  // OnDestroy may destroy more; those go in the same flush.
  for (int round = 0; round < 64 && !pendingDestroys_.empty(); ++round) {
    dueRoots_.clear();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pendingDestroys_.size(); ++i) {
      const PendingDestroy p = pendingDestroys_[i];
      if (p.obj->gone_) continue;
      if (p.delay <= kEpsilon)
        dueRoots_.push_back(p.obj);
      else
        pendingDestroys_[kept++] = p;
    }
    pendingDestroys_.resize(kept);
    if (dueRoots_.empty()) break;
    DestroyBatch(dueRoots_);
  }
  dueRoots_.clear();
  ReleaseGone();
}

// Inlined in the walks of a destroy: it runs once for every object that goes, and again when a
// callback of the dying trees ran between.
inline void Scene::Cancel(Object& o) {
  // Most objects of a copy have no tweens and no routines: asked here, without the calls.
  if (o.tweens_ != Object::kNoTween) engine_.tweens().Kill(&o, false);
  for (std::size_t i = 0; i < o.behaviours_.size(); ++i) {
    Behaviour* b = o.behaviours_[i].get();
    if (b->scheduled_) engine_.scheduler().Forget(*b);
    CancelVolume(*b);
  }
}

// The scene's one call into the physics world as a tree goes.
inline void Scene::CancelVolume(Behaviour& b) {
  if (Volume* v = b.AsVolume(); v && v->KnownToWorld()) engine_.physics().Remove(v);
}

// A dying behaviour leaves every tick list for good.
inline void Scene::Unhook(Behaviour& b) {
  b.destroyed_ = true;
  if (InSomeTickList(b))
    for (int tick = 0; tick < kTickCount; ++tick) Unlist(b, tick);
}

void Scene::DestroyBatch(const std::vector<Object*>& rootsToGo) {
  ShapeChanged();
  ++destroyDepth_;
  ++busy_;
  engine_.physics().HoldCompaction();
  std::vector<Object*> local;
  std::vector<Object*>& dying = destroyDepth_ > 1 ? local : dying_;
  dying.clear();
  // Parents before children, in child order; gathering the lifecycle callbacks their types have.
  unsigned char own = 0;
  for (Object* r : rootsToGo) {
    if (r->gone_) continue;
    const std::size_t from = dying.size();
    dying.push_back(r);
    for (std::size_t i = from; i < dying.size(); ++i) {
      Object* o = dying[i];
      o->gone_ = true;
      o->destroyPending_ = true;
      for (Object* c : o->children_)
        if (!c->gone_) dying.push_back(c);
      own |= o->destroyCalls_;
    }
  }
  gone_.insert(gone_.end(), dying.begin(), dying.end());

  // Some type of the dying trees has an OnDisable or OnDestroy of its own: they run in order.
  const bool calls = !prototypes_ && own != 0;
  if (calls) {
    // Nothing the object owns or is targeted by may call back once it starts to go.
    for (Object* o : dying) Cancel(*o);
    engine_.ui().ForgetGone();
    // Every OnDisable of the dying trees, then every OnDestroy; the dying objects still count
    // as active while the OnDisables run.
    for (std::size_t k = 0; k < dying.size(); ++k)
      for (std::size_t i = 0; i < dying[k]->behaviours_.size(); ++i) {
        Behaviour& b = *dying[k]->behaviours_[i];
        if (!b.enabledCalled_) continue;
        b.enabledCalled_ = false;
        MarkCallable(b);
        if (!b.LeavesToBase(Behaviour::kBaseOnDisable)) Call<&Behaviour::OnDisable>(b, "OnDisable");
      }
    for (Object* o : dying) o->activeInHierarchy_ = false;
    for (std::size_t k = 0; k < dying.size(); ++k)
      for (std::size_t i = 0; i < dying[k]->behaviours_.size(); ++i) {
        Behaviour& b = *dying[k]->behaviours_[i];
        if (b.awoken_ && !b.LeavesToBase(Behaviour::kBaseOnDestroy))
          Call<&Behaviour::OnDestroy>(b, "OnDestroy");
      }
    // What OnDisable / OnDestroy started on the dying objects goes too (in the walk below).
    engine_.ui().ForgetGone();
  }
  // One walk unhooks each dying object: what it owns or its callbacks started, its tick entries,
  // its place among a surviving parent's children. With no callback run, nobody can tell the
  // order, and the same walk switches its behaviours off and takes it out of the hierarchy,
  // visiting each behaviour once (BM_InstantiateDestroy500 keeps this).
  // Objects a callback created under a dying one survive it as roots, marked for the next round.
  std::vector<Object*> orphans;
  for (Object* o : dying) {
    if (calls) {
      Cancel(*o);
      for (auto& b : o->behaviours_) Unhook(*b);
      for (Object* c : o->children_)
        if (!c->gone_) orphans.push_back(c);
    } else if (!prototypes_) {
      if (o->tweens_ != Object::kNoTween) engine_.tweens().Kill(o, false);
      // By index: a routine's end may run code that adds to the object.
      for (std::size_t i = 0; i < o->behaviours_.size(); ++i) {
        Behaviour& b = *o->behaviours_[i];
        if (b.scheduled_) engine_.scheduler().Forget(b);
        CancelVolume(b);
        b.enabledCalled_ = false;  // no tick list calls it again: Unhook takes its entries
        Unhook(b);
      }
      o->activeInHierarchy_ = false;
    } else {
      for (auto& b : o->behaviours_) {
        b->enabledCalled_ = false;
        Unhook(*b);
      }
    }
    if (o->parent_ && !o->parent_->gone_) {
      auto& siblings = o->parent_->children_;
      siblings.erase(std::remove(siblings.begin(), siblings.end(), o), siblings.end());
    }
  }
  if (!calls && !prototypes_) engine_.ui().ForgetGone();
  for (Object* c : orphans) {
    c->SetParentInternal(nullptr);
    Destroy(c);
  }
  auto gone = [](const Object* o) { return o->gone_; };
  roots_.erase(std::remove_if(roots_.begin(), roots_.end(), gone), roots_.end());
  kept_.erase(std::remove_if(kept_.begin(), kept_.end(), gone), kept_.end());

  auto destroyed = [](Behaviour*& b) {
    if (b && b->destroyed_) b = nullptr;
  };
  std::for_each(pendingStarts_.begin(), pendingStarts_.end(), destroyed);
  std::for_each(startBatch_.begin(), startBatch_.end(), destroyed);
  pendingDestroys_.erase(std::remove_if(pendingDestroys_.begin(), pendingDestroys_.end(),
                                        [](const PendingDestroy& p) { return p.obj->gone_; }),
                         pendingDestroys_.end());
  copyPairs_.erase(std::remove_if(copyPairs_.begin(), copyPairs_.end(),
                                  [](const auto& p) { return p.first->destroyed_ || p.second->destroyed_; }),
                   copyPairs_.end());
  dirty_ = true;
  releasePending_ = true;
  dying.clear();
  engine_.physics().ReleaseCompaction();
  --busy_;
  --destroyDepth_;
}

void Scene::ReleaseGone() {
  if (!releasePending_ || busy_ > 0 || inFrame_) return;
  Compact();
  // The gone objects leave the scene's list first and are deleted after, from the list of the
  // gone, so destructors run with the scene's lists already consistent. Their entries in the
  // scene's list are let go of in place, without a move to a list of their own on the way
  // (BM_InstantiateDestroy500 keeps this).
  std::vector<Object*> dead;
  dead.swap(gone_);
  releasePending_ = false;
  if (dead.size() * 2 >= objects_.size()) {
    // Most of what the scene owns goes (a whole copy, a load): one pass keeps the rest. The gone
    // are deleted in the order they were made, and so are handed back to the pools.
    std::size_t kept = 0, at = 0;
    for (std::size_t i = 0; i < objects_.size(); ++i) {
      std::unique_ptr<Object>& p = objects_[i];
      if (p->gone_) {
        dead[at++] = p.release();  // deleted below
      } else {
        if (kept != i) {
          p->slot_ = kept;
          objects_[kept] = std::move(p);
        }
        ++kept;
      }
    }
    objects_.resize(kept);
  } else {
    // Each gone object swaps places with the last one: the cost is that of what went.
    for (Object* o : dead) {
      const std::size_t at = o->slot_;
      static_cast<void>(objects_[at].release());  // deleted below
      if (at + 1 != objects_.size()) {
        objects_[at] = std::move(objects_.back());
        objects_[at]->slot_ = at;
      }
      objects_.pop_back();
    }
  }
  for (Object* o : dead) delete o;
  dead.clear();
  if (gone_.empty()) gone_.swap(dead);  // the next release reuses the list's room
}

void Scene::ClearForLoad() {
  std::vector<Object*> go;
  for (Object* r : roots_)
    if (!IsKeptAcrossLoads(r)) go.push_back(r);
  DestroyBatch(go);
  ReleaseGone();
}

void Scene::SetInFrame(bool inFrame) {
  inFrame_ = inFrame;
  if (!inFrame_) ReleaseGone();
}

// =============================================================================================
// Roots, loads and look-ups

void Scene::OnRootChanged(Object& o, bool isRoot) {
  if (isRoot) {
    if (std::find(roots_.begin(), roots_.end(), &o) == roots_.end()) roots_.push_back(&o);
  } else {
    roots_.erase(std::remove(roots_.begin(), roots_.end(), &o), roots_.end());
    kept_.erase(std::remove(kept_.begin(), kept_.end(), &o), kept_.end());
  }
}

void Scene::KeepAcrossLoads(Object* obj) {
  if (!obj || obj->gone_) return;
  if (obj->parent_) {
    Debug::LogWarning("KeepAcrossLoads only works for root objects: '" + obj->path() + "'");
    return;
  }
  if (!IsKeptAcrossLoads(obj)) kept_.push_back(obj);
}

bool Scene::IsKeptAcrossLoads(const Object* obj) const {
  return std::find(kept_.begin(), kept_.end(), obj) != kept_.end();
}

Object* Scene::Find(const std::string& path) const {
  const std::size_t begin = !path.empty() && path.front() == '/' ? 1 : 0;
  if (begin >= path.size()) return nullptr;
  const std::size_t slash = path.find('/', begin);
  const std::string_view first(path.data() + begin,
                               (slash == std::string::npos ? path.size() : slash) - begin);
  for (Object* r : roots_) {
    if (r->gone_ || r->name_ != first) continue;
    if (slash == std::string::npos) return r;
    if (Object* found = r->Find(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

namespace {

template <class F>
bool WalkActive(Object* o, F& visit) {
  if (!o->activeInHierarchy()) return false;
  if (visit(o)) return true;
  for (Object* c : o->children())
    if (WalkActive(c, visit)) return true;
  return false;
}

}  // namespace

Object* Scene::FindWithTag(const std::string& tag) const {
  Object* found = nullptr;
  auto visit = [&](Object* o) {
    if (o->tag() != tag) return false;
    found = o;
    return true;
  };
  for (Object* r : roots_)
    if (WalkActive(r, visit)) break;
  return found;
}

std::vector<Object*> Scene::FindAllWithTag(const std::string& tag) const {
  std::vector<Object*> out;
  auto visit = [&](Object* o) {
    if (o->tag() == tag) out.push_back(o);
    return false;
  };
  for (Object* r : roots_) WalkActive(r, visit);
  return out;
}

}  // namespace stage
