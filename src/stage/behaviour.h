// Behaviours: the game's logic attached to objects. The engine calls Awake when the behaviour
// is added (after every object of the same template exists), OnEnable/OnDisable as it becomes
// active or inactive, Start before its first Update, Update and LateUpdate every frame,
// FixedUpdate every fixed step, the trigger callbacks after each fixed step and OnDestroy when
// its object goes. Routines and delayed calls live here and die with the behaviour.
#pragma once

#include <concepts>
#include <functional>
#include <string>
#include <vector>

#include "stage/object.h"
#include "stage/pool.h"
#include "stage/routine.h"

namespace stage {

class Engine;
class FieldSet;
class Volume;
struct Time;

class Behaviour {
 public:
  STAGE_POOLED
  Behaviour() = default;
  virtual ~Behaviour();
  Behaviour& operator=(const Behaviour&) = delete;

  // ---- lifecycle (override what you need) ----
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // Update, LateUpdate and FixedUpdate: the base versions note that this behaviour has nothing
  // to do at that tick, and the scene stops calling it there for good (most behaviours of a
  // scene override none of the three, and would otherwise cost an empty call each, every frame).
  // So an override that calls its base's version, the engine's own among them, is called once
  // and never again: call it only to say "no more of this tick". `Ticks` tells which still run.
  virtual void Update() { idle_ |= kIdleUpdate; }
  virtual void LateUpdate() { idle_ |= kIdleLateUpdate; }
  virtual void FixedUpdate() { idle_ |= kIdleFixedUpdate; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Volume&) {}
  virtual void OnTriggerStay(Volume&) {}
  virtual void OnTriggerExit(Volume&) {}

  /// Designer fields, listed once; drives content loading, copying and validation.
  /// The list must be the same for every instance of a type: the same members, in the same
  /// order, never chosen by a member's value. A template copy takes their places once per type
  /// and copies later instances by those byte offsets (fields.cpp); debug builds check each
  /// copy against the instance's own list and stop the program where they differ.
  virtual void Fields(FieldSet&) {}
  /// Checks the loaded designer fields once the whole file is loaded; false (with `why`) is a
  /// content error.
  virtual bool Validate(std::string& /*why*/) const { return true; }
  /// True for a type known to have no frame ticks at all (plain volumes): the scene does not
  /// list it for them, as thousands of volumes would otherwise cost three empty calls each.
  virtual bool HasNoTicks() const { return false; }
  /// This behaviour as a trigger volume, or nullptr: asked of every behaviour of a moved or
  /// destroyed object, so it is one call, not a failed dynamic_cast.
  virtual Volume* AsVolume() { return nullptr; }

  /// The frame ticks a behaviour can receive; see Update above.
  enum class Tick { Update, LateUpdate, FixedUpdate };
  /// False once the base version of that tick ran for this behaviour, and always for a type
  /// with no ticks (HasNoTicks): the scene no longer calls it there (true before its first call,
  /// and whether or not it is enabled).
  bool Ticks(Tick tick) const {
    return !HasNoTicks() && !(idle_ & (tick == Tick::Update       ? kIdleUpdate
                                       : tick == Tick::LateUpdate ? kIdleLateUpdate
                                                                  : kIdleFixedUpdate));
  }

  /// The lifecycle callbacks a type leaves to the base's empty versions, as bits: the scene does
  /// not call those (a template's copy of hundreds of volumes would pay an empty Awake each).
  /// Worked out from the type, not the instance: a callback the type (or a base between it and
  /// Behaviour) declares counts as its own, and so does one it hides from the engine (private).
  /// kQuietWhenDestroyed: the type's OnDisable and OnDestroy are those of a base that names
  /// itself `using CancelledByDestroy = Base;`, whose two only let go of what the scene's destroy
  /// has cancelled already (a volume's place in the physics world): a destroy need not call them.
  /// kVolumeOnEnable: the type's OnEnable is the volume's, which only lists it in the physics
  /// world (the engine's own, which runs no game code): a template copy's wake lists it itself.
  static constexpr unsigned char kBaseAwake = 1, kBaseOnEnable = 2, kBaseOnDisable = 4, kBaseOnDestroy = 8,
                                 kBaseStart = 16, kQuietWhenDestroyed = 32, kVolumeOnEnable = 64;
  template <class T>
  static constexpr unsigned char BaseCallbacksOf() {
    using Plain = void (Behaviour::*)();
    unsigned char bits = 0;
    if constexpr (requires { requires std::same_as<decltype(&T::Awake), Plain>; }) bits |= kBaseAwake;
    if constexpr (requires { requires std::same_as<decltype(&T::OnEnable), Plain>; }) bits |= kBaseOnEnable;
    if constexpr (requires { requires std::same_as<decltype(&T::OnDisable), Plain>; }) bits |= kBaseOnDisable;
    if constexpr (requires { requires std::same_as<decltype(&T::OnDestroy), Plain>; }) bits |= kBaseOnDestroy;
    if constexpr (requires { requires std::same_as<decltype(&T::Start), Plain>; }) bits |= kBaseStart;
    if constexpr (requires {
                    typename T::CancelledByDestroy;
                    requires std::same_as<decltype(&T::OnDisable), void (T::CancelledByDestroy::*)()>;
                    requires std::same_as<decltype(&T::OnDestroy), void (T::CancelledByDestroy::*)()>;
                  })
      bits |= kQuietWhenDestroyed;
    if constexpr (requires { requires std::same_as<decltype(&T::OnEnable), void (Volume::*)()>; })
      bits |= kVolumeOnEnable;
    return bits;
  }
  /// The OnDisable and OnDestroy bits of the callbacks a destroy must call for this behaviour.
  unsigned char DestroyCalls() const {
    if (base_ & kQuietWhenDestroyed) return 0;
    return static_cast<unsigned char>(~base_ & (kBaseOnDisable | kBaseOnDestroy));
  }
  /// Made as a T by the engine (the registry's makers, AddBehaviour<T>): the scene may skip the
  /// callbacks T leaves to the base. One made any other way has every callback called.
  template <class T>
  static T* Stamped(T* b) {
    b->base_ = BaseCallbacksOf<T>();
    return b;
  }
  /// True when the scene skips `bit`'s callback for this behaviour (see BaseCallbacksOf).
  bool LeavesToBase(unsigned char bit) const { return (base_ & bit) != 0; }

  /// A type all of whose members are designer fields holding plain values, or state a
  /// template's prototype never leaves (a prototype is never woken, listed, ticked or put in
  /// the physics world), names itself `using CopiedWhole = Type;`. A template copy then makes
  /// it as a copy of the prototype's, in one go, instead of making a blank one and copying its
  /// fields across (BM_InstantiateDestroy500 and BM_ShoeSwap keep this). A derived type inherits
  /// the alias but not the promise: it is copied whole only if it names itself again.
  template <class T>
  static constexpr bool IsCopiedWhole() {
    return requires { requires std::same_as<typename T::CopiedWhole, T>; };
  }
  /// A copy of the prototype behaviour `prototype` with the engine's state of a fresh one: not
  /// attached, woken, started, listed or scheduled (see IsCopiedWhole).
  template <class T>
  static T* CopyOf(const T& prototype) {
    return Stamped(new T(prototype));
  }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool e);
  /// Enabled and the object active in the hierarchy.
  bool isActiveAndEnabled() const;

  Object& object() const { return *object_; }
  Transform& transform() const { return *transform_; }
  Engine& engine() const;
  Time& time() const { return *time_; }

  template <class T>
  T* GetBehaviour() const {
    return object_->GetBehaviour<T>();
  }

  // ---- routines: run on this behaviour, stopped when it or its object goes or deactivates ----
  /// Runs `r` at once up to its first wait. Starting on an inactive object does nothing.
  void StartRoutine(const std::string& name, Routine r);
  void StartRoutine(Routine r) { StartRoutine(std::string(), std::move(r)); }
  /// Stops every routine started under `name`.
  void StopRoutine(const std::string& name);
  void StopAllRoutines();
  bool IsRoutineRunning(const std::string& name) const;

  // ---- delayed calls by name (scaled time; they keep running while the object is inactive) ----
  void Invoke(const std::string& name, float delaySeconds, std::function<void()> fn);
  void InvokeRepeating(const std::string& name, float delaySeconds, float repeatSeconds,
                       std::function<void()> fn);
  bool IsInvoking(const std::string& name) const;
  bool IsInvoking() const;
  void CancelInvoke(const std::string& name);
  void CancelInvoke();

 protected:
  /// A copy holds the designer's side of `other` (its enabled flag; a derived type's members
  /// are copied by its own copy constructor) and the engine's state of a fresh behaviour: not
  /// attached, woken, started, listed or scheduled. Written out so that the flags are set in one
  /// go rather than bit by bit over what the new block held (BM_InstantiateDestroy500 keeps this).
  Behaviour(const Behaviour& other) : enabled_(other.enabled_), base_(other.base_) {}

 private:
  friend class Object;
  friend class Scene;
  friend class Scheduler;
  Object* object_ = nullptr;
  // Kept from the object when attached: a tick reaches its transform and the frame's time
  // without a visit to the object.
  Transform* transform_ = nullptr;
  Time* time_ = nullptr;
  int tickAt_[3] = {-1, -1, -1};  // its entry in each of the scene's tick lists, or -1
  // The flags in bits, so a behaviour with no members of its own is 48 bytes: a scene's
  // thousands of spinners are a cache line each (BM_BusyFrame/100 keeps this).
  bool enabled_ : 1 = true;
  bool awoken_ : 1 = false;
  bool started_ : 1 = false;
  bool enabledCalled_ : 1 = false;  // OnEnable delivered and OnDisable not yet
  bool destroyed_ : 1 = false;
  bool scheduled_ : 1 = false;  // has owned a routine or a delayed call: the scheduler knows it
  static constexpr unsigned char kIdleUpdate = 1, kIdleLateUpdate = 2, kIdleFixedUpdate = 4;
  unsigned char idle_ = 0;  // the ticks whose base (empty) version ran: not called again
  unsigned char base_ = 0;  // the lifecycle callbacks its type leaves to the base (kBase... bits)
};

}  // namespace stage
