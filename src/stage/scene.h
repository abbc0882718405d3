// The scene: owns every live object, runs the behaviour callbacks in engine order, and
// performs deferred destroys. One Scene lives as long as its Engine; loading a scene file
// replaces its contents except the objects kept across loads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "stage/fields.h"
#include "stage/object.h"

namespace stage {

class Engine;
class Behaviour;
class PhysicsWorld;

class Scene {
 public:
  Scene(Engine& engine, bool prototypes);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Engine& engine() const { return engine_; }
  /// The asset scene of template prototypes: objects there are never stepped.
  bool isPrototypeScene() const { return prototypes_; }

  /// A new empty object, active, at the origin of its parent.
  Object* CreateObject(const std::string& name, Object* parent = nullptr);
  /// Copies a template's tree under `parent` (local placement as in the template); the copy's
  /// behaviours get Awake (and OnEnable) once the whole tree exists.
  Object* Instantiate(const Template& t, Object* parent = nullptr);
  /// Same, placed at a world position and rotation.
  Object* Instantiate(const Template& t, const Vec3& position, const Quat& rotation,
                      Object* parent = nullptr);
  /// Copies a live object tree (designer fields of its behaviours; references inside the tree
  /// are remapped). Used to clone sources and effects.
  Object* Clone(Object& original, Object* parent = nullptr);
  // ---- scene loading (defined in content.cpp) ----
  /// Copies every child of a prototype root as a scene root, in order, with one CloneMap so
  /// references between roots land on the copies; then wakes them all.
  std::vector<Object*> InstantiateRoots(const Template& container);

  void Destroy(Object* obj, float delaySeconds = 0);

  const std::vector<Object*>& roots() const { return roots_; }
  /// Object by path "/A/B" or "A/B" from the roots; nullptr when absent.
  Object* Find(const std::string& path) const;
  Object* FindWithTag(const std::string& tag) const;
  std::vector<Object*> FindAllWithTag(const std::string& tag) const;
  template <class T>
  T* FindBehaviour(bool includeInactive = false) const {
    for (Object* r : roots_)
      if (auto* t = r->GetBehaviourInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  /// Grows whenever the scene's shape changes (objects made, moved in the tree, shown, hidden,
  /// re-tagged or destroyed; behaviours added or switched): a lookup over the tree may keep its
  /// answer while this stays the same.
  std::uint64_t shapeVersion() const { return shape_; }
  void ShapeChanged() { ++shape_; }
  std::size_t objectCount() const { return objects_.size(); }

  // ---- engine internals ----
  /// Where this scene's objects keep their transforms.
  TransformStore& transformStore() { return transforms_; }
  void KeepAcrossLoads(Object* obj);
  bool IsKeptAcrossLoads(const Object* obj) const;
  /// Destroys every object not kept across loads, at once (callbacks run).
  void ClearForLoad();
  void RunFixedUpdate();
  void RunStarts();
  void RunUpdate();
  void RunLateUpdate();
  /// Counts down delayed destroys and removes the objects whose time has come.
  void FlushDestroys(float scaledDt);

  /// Engine::Step marks steps 1-7: objects destroyed then (a scene loaded from a callback)
  /// keep their memory until step 8, so no callback returns into freed memory.
  void SetInFrame(bool inFrame);

  // Called by Object and Behaviour.
  void OnBehaviourAdded(Behaviour& b);
  /// The activity of `o`'s subtree may have changed: delivers Awake / OnEnable / OnDisable.
  void OnObjectActivated(Object& o);
  void OnBehaviourToggled(Behaviour& b);
  void OnRootChanged(Object& o, bool isRoot);

 private:
  enum Tick { kFixedTick, kFrameTick, kLateTick, kTickCount };  // fixed step, frame, late frame
  struct PendingDestroy {
    Object* obj;
    float delay;
    int frame;  // frame of the Destroy call: its time had passed already
  };
  /// Destroys the trees of `rootsToGo` at once, with their callbacks; memory goes later.
  void DestroyBatch(const std::vector<Object*>& rootsToGo);
  void Cancel(Object& o);
  void CancelVolume(Behaviour& b);
  void Unhook(Behaviour& b);
  void ListTicks(Behaviour& b);  // enters it in every tick list
  void ReleaseGone();
  void Compact();
  /// Takes `b` out of one tick list in constant time (its entry becomes a hole).
  void Unlist(Behaviour& b, int tick);
  /// Brings `b`'s entries in line with whether a tick may call it (started and enabled).
  void MarkCallable(Behaviour& b);
  void MarkListed(Behaviour& b);  // MarkCallable for one in some tick list
  static bool InSomeTickList(const Behaviour& b);
  /// Calls `fn` on every started, enabled behaviour, in creation order.
  template <void (Behaviour::*Fn)()>
  void RunStarted(Tick tick, const char* what, unsigned char idle);
  /// Builds a copy of `src`'s tree under `parent` without waking it; `map` gathers every copied
  /// object. Field values are copied by the next AwakeTree, once every tree sharing `map`
  /// exists, so references between those trees land on the copies.
  Object* CopyTree(Object& src, Object* parent, CloneMap& map);
  /// Copies the pending field values, then runs Awake and OnEnable over the tree in order.
  void AwakeTree(Object& root);
  /// Copies the field values CopyTree left pending.
  void CopyPendingFields();
  /// Runs Awake and OnEnable over a copied tree whose fields are in place.
  void WakeTree(Object& root);
  // A template of the prototype scene as a flat list, taken once and kept until that scene's
  // shape changes: the objects in the order a copy makes them, with their parents, and per
  // behaviour its factory and field layout. Names, tags, flags, placements and field values are
  // read from the template at each copy, so edits that leave the shape alone still show.
  struct CopyPlan;
  const CopyPlan* PlanOf(Object& root);
  /// Copies the template tree of `root` under `parent` without waking it: by its plan when it has one.
  Object* CopyTemplate(Object& root, Object* parent);
  Object* CopyPlanned(const CopyPlan& plan, Object* parent);
  void SyncTree(Object& o);
  void SyncBehaviour(Behaviour& b);
  /// Wakes the copy `Instantiate` just made: nothing left to do when CopyPlanned woke it as it
  /// made it, one flat pass when CopyPlanned found it quiet, else WakeTree.
  void WakeCopy(Object& root);
  void WakeQuiet();
  void WakeQuietly(Behaviour& b, PhysicsWorld& world);

  Engine& engine_;
  bool prototypes_;
  TransformStore transforms_;  // before every list of objects: it outlives them
  std::vector<std::unique_ptr<Object>> objects_;
  std::vector<Object*> roots_;
  std::vector<Object*> kept_;
  // Per tick, the behaviours still called there, in creation order; one drops out of a tick's
  // list once its base (empty) version of the tick ran.
  std::vector<Behaviour*> ticks_[kTickCount];
  std::vector<unsigned char> callable_[kTickCount];  // per entry: started and enabled
  std::vector<Behaviour*> pendingStarts_;
  std::vector<PendingDestroy> pendingDestroys_;
  bool dirty_ = false;                     // a tick list holds removed entries (nullptr)
  std::size_t holes_[kTickCount] = {};     // removed entries per tick list
  std::vector<Behaviour*> startBatch_;     // the Starts being run (kept for its capacity)
  std::vector<Object*> dying_, dueRoots_;  // scratch lists of the destroy pass
  std::vector<Object*> marking_;           // scratch of Destroy: the subtree being marked
  std::vector<Object*> gone_;              // destroyed objects whose memory is still held, each once
  int destroyDepth_ = 0;                   // DestroyBatch on the stack (a callback may start another)
  std::vector<std::pair<Behaviour*, Behaviour*>> copyPairs_;  // (copy, original) awaiting fields
  const CloneMap* copyMap_ = nullptr;
  /// The map of the copy being made; a copy started while it is taken (from a constructor)
  /// uses one of its own.
  CloneMap& TakeCopyMap(CloneMap& fallback);
  CloneMap sharedMap_;
  bool sharedMapTaken_ = false;
  std::unordered_map<const Object*, std::unique_ptr<CopyPlan>> plans_;
  std::vector<Object*> planned_;  // scratch of CopyPlanned: the copies, in plan order
  int planning_ = 0;              // CopyPlanned on the stack (a constructor may copy too)
  // The root of the last planned copy whose wake runs no game code, while planned_ still lists
  // its objects, and the scene's shape when it was done: any change since sends it the long way.
  const Object* quietCopy_ = nullptr;
  std::uint64_t quietShape_ = 0;
  const Object* wokenCopy_ = nullptr;  // the copy CopyPlanned woke as it made it, until Instantiate returns

  int building_ = 0;  // CopyTree in progress: added behaviours wait for AwakeTree
  int busy_ = 0;      // callbacks of this scene on the stack
  bool inFrame_ = false;
  bool releasePending_ = false;  // gone objects still hold their memory
  std::uint64_t shape_ = 0;
};

}  // namespace stage
