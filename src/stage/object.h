// Scene objects: a name, a tag, an active flag, a placement in a parent, ordered children and
// behaviours. Objects are owned by their scene; create them with Scene::CreateObject or
// Scene::Instantiate and remove them with Destroy (deferred to the end of the frame).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "stage/math.h"
#include "stage/pool.h"

namespace stage {

class Behaviour;
class Object;
class Scene;

/// An object's behaviours, in the order they were added.
using BehaviourList = std::vector<std::unique_ptr<Behaviour>, pool::Allocator<std::unique_ptr<Behaviour>>>;

/// What a turn by Euler angles works on: quaternions as four lanes x, y, z, w, as a Quat is laid
/// out, so a spinner's turn stays in registers (glm's scalar form gathered the lanes through
/// memory, and was half of what a spinner costs; BM_BusyFrame and BM_Step keep this).
namespace turning {

using Lanes = float __attribute__((vector_size(16)));
static_assert(sizeof(Quat) == sizeof(Lanes) && offsetof(Quat, x) == 0 && offsetof(Quat, w) == 12);

inline Lanes LanesOf(const Quat& q) {
  Lanes l;
  std::memcpy(&l, &q, sizeof l);
  return l;
}

inline Quat QuatOf(const Lanes& l) {
  Quat q;
  std::memcpy(&q, &l, sizeof q);
  return q;
}

// The last turn asked for: a scene's spinners mostly turn by the same angles each frame (one
// speed, one step), so its sine and cosine are worked out once a frame, not once an object.
struct LastTurn {
  Lanes turn = {0, 0, 0, 1};
  Vec3 degrees{0, 0, 0};
};
extern constinit thread_local LastTurn last;

/// Makes `degrees` the last turn and returns it.
[[gnu::noinline]] const Lanes& NewTurn(const Vec3& degrees);

// The same bits are the same turn. Compared a float's four bytes at a time: the angles were
// usually just written one by one, and a wider read of them would wait for those writes.
// BM_Step (a thousand spinners) keeps this: undo it only with that benchmark beside it.
inline bool IsLastTurn(const Vec3& degrees) {
  const Vec3& was = last.degrees;
  return FloatBits(degrees.x) == FloatBits(was.x) && FloatBits(degrees.y) == FloatBits(was.y) &&
         FloatBits(degrees.z) == FloatBits(was.z);
}

inline const Lanes& TurnOf(const Vec3& degrees) { return IsLastTurn(degrees) ? last.turn : NewTurn(degrees); }

// The product p·q: glm's own products and sums, in its order and with its signs, so the same
// bits (x·(−1) and a + (−b) are exact).
inline Lanes Product(const Lanes& p, const Lanes& q) {
  const Lanes lastNegative = {1, 1, 1, -1};
  const Lanes first = __builtin_shufflevector(p, p, 3, 3, 3, 3) * q;
  const Lanes second = __builtin_shufflevector(p, p, 0, 1, 2, 0) * __builtin_shufflevector(q, q, 3, 3, 3, 0);
  const Lanes third = __builtin_shufflevector(p, p, 1, 2, 0, 1) * __builtin_shufflevector(q, q, 2, 0, 1, 1);
  const Lanes fourth = __builtin_shufflevector(p, p, 2, 0, 1, 2) * __builtin_shufflevector(q, q, 1, 2, 0, 2);
  return first + second * lastNegative + third * lastNegative - fourth;
}

// glm::dot(q, q), summed as glm sums it.
inline float SquaredLength(const Lanes& q) {
  return (q[3] * q[3] + q[0] * q[0]) + (q[1] * q[1] + q[2] * q[2]);
}

// A product of unit rotations is unit to within a few parts in ten million: it is scaled back
// only once its squared length has drifted past this. Scaling back costs a square root and a
// division, which every frame were about a third of what a spinner costs.
inline constexpr float kTurnDrift = 1e-6f;

/// glm::normalize of `q`.
[[gnu::noinline]] Quat ScaledBack(Lanes q);

}  // namespace turning

/// Placement of an object: local position, rotation and scale relative to its parent.
///
/// A transform lives in its scene's `TransformStore`, beside the transforms made before and
/// after it, not inside its object: what a frame's moves and turns write (the local placement
/// and the stale flags) is one cache line a transform, in creation order. The world values
/// cached from it sit with the object's cold members.
class alignas(64) Transform {
 public:
  explicit Transform(Object& owner) : owner_(&owner) {}
  /// For `owner`, placed locally as `local` is, bit for bit (a copy of a template object).
  Transform(Object& owner, const Transform& local)
      : localPosition_(local.localPosition_),
        localRotation_(local.localRotation_),
        localScale_(local.localScale_),
        owner_(&owner) {}

  Object& object() const { return *owner_; }
  Transform* parent() const;

  // Local placement.
  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  Vec3 localEulerAngles() const { return ToEuler(localRotation_); }
  void SetLocalPosition(const Vec3& p) {
    localPosition_ = p;
    MarkDirty();
  }
  void SetLocalRotation(const Quat& q);
  void SetLocalScale(const Vec3& s) {
    localScale_ = s;
    MarkDirty();
  }
  void SetLocalEulerAngles(const Vec3& degrees) { SetLocalRotation(Euler(degrees)); }
  /// Takes `other`'s local placement as it is, bit for bit (a copy of a template object).
  void CopyLocal(const Transform& other) {
    localPosition_ = other.localPosition_;
    localRotation_ = other.localRotation_;
    localScale_ = other.localScale_;
    MarkDirty();
  }

  // World placement.
  Vec3 position() const;
  Quat rotation() const;
  Vec3 eulerAngles() const { return ToEuler(rotation()); }
  Vec3 lossyScale() const;
  void SetPosition(const Vec3& p);
  void SetRotation(const Quat& q);
  void SetEulerAngles(const Vec3& degrees) { SetRotation(Euler(degrees)); }

  Vec3 forward() const { return rotation() * kForward; }
  Vec3 right() const { return rotation() * kRight; }
  Vec3 up() const { return rotation() * kUp; }

  Mat4 localToWorld() const;
  Mat4 worldToLocal() const;
  Vec3 TransformPoint(const Vec3& local) const;
  Vec3 InverseTransformPoint(const Vec3& world) const;
  Vec3 TransformDirection(const Vec3& local) const { return rotation() * local; }

  /// Moves by `delta` in world space (or in the object's own axes when `local`).
  void Translate(const Vec3& delta, bool local = false);
  /// Rotates by Euler degrees about the object's own axes, or the world axes when `world`.
  /// A local turn by the last angles asked for is worked out here, at the caller: a spinner
  /// pays no call and no angle it did not change (BM_BusyFrame/1 keeps this).
  void Rotate(const Vec3& degrees, bool world = false) {
    if (world || !turning::IsLastTurn(degrees)) return RotateAnew(degrees, world);
    TurnBy(turning::last.turn);
  }
  /// Rotate with the turn already worked out (`Euler(degrees)`), bit for bit the same: a
  /// spinner that turns by the same angles every frame keeps its turn instead of its angles.
  void Turn(const Quat& turn, bool world = false);
  /// Turns +z towards `point`.
  void LookAt(const Vec3& point, const Vec3& up = kUp);

  /// Asks the cache for what a per-frame setter touches (the transform is one line): a loop
  /// over many objects calls it a few ahead.
  void Prefetch() const { __builtin_prefetch(this); }

  /// Re-parents the object; with `keepWorld` the world placement is kept.
  void SetParent(Transform* parent, bool keepWorld = true);
  int childCount() const;
  Transform* GetChild(int index) const;

 private:
  friend class Object;
  friend class Tweens;  // an axis tween writes its one float in place
  /// Component `axis` of the local position (or, not `position`, the local scale).
  float* AxisOf(bool position, int axis) { return &(position ? localPosition_ : localScale_)[axis]; }
  /// Where AxisOf's float sits in the transform, in bytes, and the float at such a place: an
  /// axis tween keeps the byte, not a second pointer (BM_BusyFrame keeps this).
  std::uint8_t OffsetOf(const float* axis) const {
    return static_cast<std::uint8_t>(reinterpret_cast<const unsigned char*>(axis) -
                                     reinterpret_cast<const unsigned char*>(this));
  }
  float* AtOffset(std::uint8_t offset) {
    return reinterpret_cast<float*>(reinterpret_cast<unsigned char*>(this) + offset);
  }
  // Every local setter marks the subtree stale. Invariant: a stale transform has only stale
  // descendants, so marking stops where it meets one and a clean one has clean ancestors.
  void MarkDirty() {
    if (!dirty_) MarkStale();  // a stale subtree was marked and its volumes were told already
  }
  void MarkStale();
  void Refresh() const;
  void RotateAnew(const Vec3& degrees, bool world);
  // The local rotation times `turn`, scaled back only when it has drifted.
  void TurnBy(const turning::Lanes& turn) {
    const turning::Lanes r = turning::Product(turning::LanesOf(localRotation_), turn);
    localRotation_ = std::abs(turning::SquaredLength(r) - 1) > turning::kTurnDrift ? turning::ScaledBack(r)
                                                                                   : turning::QuatOf(r);
    MarkDirty();
  }

  // What a per-frame setter touches, then the owner (read by world reads and by marking).
  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1, 1, 1};
  mutable bool dirty_ = true;
  mutable bool inverseDirty_ = true;
  Object* owner_;
};
static_assert(sizeof(Transform) == 64, "a transform is one cache line");

/// The transforms of one scene's objects, side by side in blocks in the order they were made
/// (a freed one's place is reused by the next). A block never moves, so a transform's address
/// holds for its object's life. Taking and giving back are constant time. A big scene's blocks
/// past the first few are whole runs of large pages (stage/pages.h).
class TransformStore {
 public:
  TransformStore() = default;
  ~TransformStore();
  TransformStore(const TransformStore&) = delete;
  TransformStore& operator=(const TransformStore&) = delete;

  /// A place given back is reused first, here at the caller (a copy takes one per object).
  Transform* Take(Object& owner) {
#ifndef STAGE_POOL_OFF
    if (Freed* f = freed_) {
      freed_ = f->next;
      return new (static_cast<void*>(f)) Transform(owner);
    }
#endif
    return TakeFresh(owner);
  }
  /// The same, placed as `local` is: a copy of a template object writes its transform once.
  Transform* TakeLike(Object& owner, const Transform& local) {
#ifndef STAGE_POOL_OFF
    if (Freed* f = freed_) {
      freed_ = f->next;
      return new (static_cast<void*>(f)) Transform(owner, local);
    }
#endif
    Transform* t = TakeFresh(owner);
    t->CopyLocal(local);
    return t;
  }
  void Give(Transform* t) noexcept;

 private:
  static constexpr std::size_t kBlock = 64;        // transforms of a small block
  static constexpr std::size_t kSmallBlocks = 32;  // blocks before they are runs of pages
  struct alignas(Transform) Block {
    unsigned char bytes[kBlock * sizeof(Transform)];
  };
  struct Freed {
    Freed* next;
  };
  Transform* TakeFresh(Object& owner);
  std::vector<std::unique_ptr<Block>> blocks_;
  std::vector<void*> runs_;        // from stage::pages, after the small blocks
  unsigned char* next_ = nullptr;  // the next place never handed out
  std::size_t room_ = 0;           // places left from next_ in its block or run
  Freed* freed_ = nullptr;         // given back, the last first
};

class Object {
 public:
  STAGE_POOLED
  Object(Scene& scene, const std::string& name);
  ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::string& name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string t);
  bool CompareTag(const std::string& t) const { return tag_ == t; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  /// Shows or hides the object and its subtree; enable/disable callbacks run at once.
  void SetActive(bool active);

  Transform& transform() { return *transform_; }
  const Transform& transform() const { return *transform_; }
  Scene& scene() const { return scene_; }

  Object* parent() const { return parent_; }
  const std::vector<Object*>& children() const { return children_; }
  Object* child(int index) const;
  /// Direct or nested child by path "A/B/C" of names; nullptr when absent.
  Object* Find(const std::string& path) const;
  /// Path from the scene root, "/Canvas/MainPanel".
  std::string path() const;

  /// True once Destroy has taken the object (it goes at the end of the frame).
  bool destroyed() const { return destroyPending_; }
  /// True for an object of a template prototype: never stepped, only copied.
  bool isPrototype() const;

  // Behaviours.
  template <class T>
  T* AddBehaviour() {
    static_assert(std::is_base_of_v<Behaviour, T>);
    const pool::FreshBlocks fresh(isPrototype());  // as Scene::CreateObject has it
    std::unique_ptr<T> b(T::Stamped(new T()));
    T* raw = b.get();
    Attach(std::move(b));
    return raw;
  }
  /// Adds a behaviour made elsewhere (content loading); Awake runs unless this is a prototype.
  Behaviour* AddBehaviour(std::unique_ptr<Behaviour> b) { return Attach(std::move(b)); }

  template <class T>
  T* GetBehaviour() const {
    for (auto& b : behaviours_)
      if (auto* t = dynamic_cast<T*>(b.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetBehaviours() const {
    std::vector<T*> out;
    for (auto& b : behaviours_)
      if (auto* t = dynamic_cast<T*>(b.get())) out.push_back(t);
    return out;
  }
  /// First behaviour of type T on this object or below it (depth first, in child order).
  template <class T>
  T* GetBehaviourInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_ && !isPrototype()) return nullptr;
    if (auto* t = GetBehaviour<T>()) return t;
    for (Object* c : children_)
      if (auto* t = c->GetBehaviourInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void GetBehavioursInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_ && !isPrototype()) return;
    for (auto& b : behaviours_)
      if (auto* t = dynamic_cast<T*>(b.get())) out.push_back(t);
    for (Object* c : children_) c->GetBehavioursInChildren<T>(out, includeInactive);
  }
  const BehaviourList& behaviours() const { return behaviours_; }

 private:
  friend class Scene;
  friend class Transform;
  friend class PhysicsWorld;
  friend class Tweens;
  friend class Ui;
  // A copy of a template's object `src` under `parent`, made by a scene's planned copy: its name,
  // flags and local placement, in one go; the scene lists it, its tag and its behaviours.
  Object(Scene& scene, const Object& src, Object* parent);
  Behaviour* Attach(std::unique_ptr<Behaviour> b);
  void SetParentInternal(Object* parent, int index = -1);
  void RefreshActive(bool parentActive);

  // The members a transform's marking reads (the scene, its volumes, its children) come first;
  // the world values cached from the transform last, as a frame's writes do not touch them.
  Scene& scene_;
  Transform* transform_;             // in the scene's TransformStore
  std::uint32_t listedVolumes_ = 0;  // volumes of this object in the physics world: moves are told
  std::uint32_t tweens_ = kNoTween;  // first tween slot targeting this object (Tweens' own list)
  std::size_t slot_ = 0;             // index in the scene's list of the objects it owns
  std::vector<Object*> children_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyPending_ = false;
  bool gone_ = false;  // destroyed; the memory goes at the scene's next safe point
  // The OnDisable / OnDestroy bits its behaviours' types call (Behaviour::DestroyCalls, or-ed
  // as each is added): a destroy asks the object, not each behaviour (BM_InstantiateDestroy500).
  unsigned char destroyCalls_ = 0;
  Object* parent_ = nullptr;
  BehaviourList behaviours_;
  std::string name_;
  static constexpr std::string_view kDefaultTag = "Untagged";
  std::string tag_{kDefaultTag};
  // World placement, cached until something above or at the transform changes. Left unset when
  // made: a transform starts stale, and Refresh (or, for the inverse, worldToLocal) writes each
  // value before its first read (BM_InstantiateDestroy500 keeps this: 40 floats an object).
  struct World {
    Quat rotation;
    Vec3 scale;
    Mat4 matrix;
    Mat4 inverse;
  };
  mutable World world_;
  static constexpr std::uint32_t kNoTween = 0xffffffffu;
};

/// Schedules `obj` and its subtree for removal at the end of the frame (or after `delay`
/// seconds of scaled time). Its tweens, routines and delayed calls are cancelled first.
void Destroy(Object* obj, float delay = 0.0f);

}  // namespace stage
