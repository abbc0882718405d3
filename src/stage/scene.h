// The scene: owns every live object, runs the behaviour callbacks in engine order, and
// performs deferred destroys. One Scene lives as long as its Engine; loading a scene file
// replaces its contents except the objects kept across loads.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "stage/fields.h"
#include "stage/object.h"

namespace stage {

class Engine;
class Behaviour;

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
  std::size_t objectCount() const { return objects_.size(); }

  // ---- engine internals ----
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

  // Called by Object and Behaviour.
  void OnBehaviourAdded(Behaviour& b);
  void OnObjectActivated(Object& o);
  void OnRootChanged(Object& o, bool isRoot);

 private:
  struct PendingDestroy {
    Object* obj;
    float delay;
  };
  void DestroyNow(Object* obj);
  Object* CopyTree(Object& src, Object* parent, CloneMap& map);
  void AwakeTree(Object& root);

  Engine& engine_;
  bool prototypes_;
  std::vector<std::unique_ptr<Object>> objects_;
  std::vector<Object*> roots_;
  std::vector<Object*> kept_;
  std::vector<Behaviour*> behaviours_;       // every behaviour, in creation order
  std::vector<Behaviour*> pendingStarts_;
  std::vector<PendingDestroy> pendingDestroys_;
  bool dirty_ = false;                        // behaviours_ holds removed entries (nullptr)
};

}  // namespace stage
