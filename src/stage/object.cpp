// Objects and their placement. World values are cached per object and recomputed on the first
// read after a local setter or a re-parent marked the subtree stale.
#include "stage/object.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include <glm/gtc/matrix_transform.hpp>

#include "stage/behaviour.h"
#include "stage/debug.h"
#include "stage/engine.h"
#include "stage/pages.h"
#include "stage/physics.h"
#include "stage/scene.h"

namespace stage {

// =============================================================================================
// Transform

Transform* Transform::parent() const {
  Object* p = owner_->parent();
  return p ? &p->transform() : nullptr;
}

// Reached through MarkDirty when this transform is still clean. The flags go up before the
// children are visited, and each child passes through MarkDirty again, so a branch that is already
// stale costs one test. Physics hears of a move once per change from clean to stale, not once per
// setter.
void Transform::MarkStale() {
  dirty_ = true;
  inverseDirty_ = true;
  if (owner_->listedVolumes_ > 0) owner_->scene_.engine().physics().Moved(*owner_);
  for (Object* c : owner_->children_) c->transform_->MarkDirty();
}

// Works up the parent chain first, so a parent's cached values are valid before they are
// multiplied in. The inverse is left stale here, since worldToLocal works it out on demand.
void Transform::Refresh() const {
  if (!dirty_) return;
  // Same products in the same order as walking the chain each time, so values are unchanged.
  Mat4 m = glm::translate(Mat4(1), localPosition_) * glm::mat4_cast(localRotation_);
  // Scale is multiplied in last so it acts on a point first: with scale 2 and position (5, 0, 0),
  // local (1, 0, 0) lands at (7, 0, 0).
  m = glm::scale(m, localScale_);
  Object::World& w = owner_->world_;
  if (const Transform* p = parent()) {
    p->Refresh();
    const Object::World& pw = p->owner_->world_;
    w.matrix = pw.matrix * m;
    w.rotation = pw.rotation * localRotation_;
    w.scale = pw.scale * localScale_;
  } else {
    w.matrix = m;
    w.rotation = localRotation_;
    w.scale = localScale_;
  }
  dirty_ = false;
}

void Transform::SetLocalRotation(const Quat& q) {
  localRotation_ = glm::normalize(q);
  MarkDirty();
}

// Needs just the parent's matrix, as an object's own rotation and scale do not move its origin.
// The transform itself may stay stale after this read.
Vec3 Transform::position() const {
  const Transform* p = parent();
  if (!p) return localPosition_;
  p->Refresh();
  return Vec3(p->owner_->world_.matrix * Vec4(localPosition_, 1));
}

Quat Transform::rotation() const {
  Refresh();
  return owner_->world_.rotation;
}

Vec3 Transform::lossyScale() const {
  Refresh();
  return owner_->world_.scale;
}

// Stores the point as seen from the parent: under an unrotated parent at (10, 0, 0) with scale 2,
// world (14, 0, 0) becomes local (2, 0, 0).
void Transform::SetPosition(const Vec3& p) {
  const Transform* parent = this->parent();
  SetLocalPosition(parent ? parent->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(const Quat& q) {
  const Transform* p = parent();
  // World rotation is parent * local, so the parent's inverse has to stand on the left.
  SetLocalRotation(p ? glm::inverse(p->rotation()) * q : q);
}

Mat4 Transform::localToWorld() const {
  Refresh();
  return owner_->world_.matrix;
}

Mat4 Transform::worldToLocal() const {
  // The matrix must be current before it is inverted. Marking raises both flags together, so a
  // moved transform cannot keep an old inverse.
  Refresh();
  Object::World& w = owner_->world_;
  if (inverseDirty_) {
    w.inverse = glm::inverse(w.matrix);
    inverseDirty_ = false;
  }
  return w.inverse;
}

Vec3 Transform::TransformPoint(const Vec3& local) const {
  Refresh();
  return Vec3(owner_->world_.matrix * Vec4(local, 1));
}

Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
  // Called to bring the cached inverse up to date; the returned copy is not used.
  worldToLocal();
  return Vec3(owner_->world_.inverse * Vec4(world, 1));
}

void Transform::Translate(const Vec3& delta, bool local) {
  // A local delta is turned into world axes but not scaled, so its length stays in world units.
  SetPosition(position() + (local ? rotation() * delta : delta));
}

namespace turning {

constinit thread_local LastTurn last;

const Lanes& NewTurn(const Vec3& degrees) {
  // Angles and turn are replaced together, because IsLastTurn compares the angles alone. The
  // returned reference shows the new turn after the next call on this thread.
  last.degrees = degrees;
  last.turn = LanesOf(Euler(degrees));
  return last.turn;
}

Quat ScaledBack(Lanes q) { return glm::normalize(QuatOf(q)); }

}  // namespace turning

void Transform::RotateAnew(const Vec3& degrees, bool world) {
  using namespace turning;
  // A world turn multiplies on the left of the world rotation, while TurnBy multiplies on the
  // right of the local one.
  if (world) return SetRotation(QuatOf(TurnOf(degrees)) * rotation());
  TurnBy(NewTurn(degrees));
}

void Transform::Turn(const Quat& turn, bool world) {
  if (world) return SetRotation(turn * rotation());
  TurnBy(turning::LanesOf(turn));
}

void Transform::LookAt(const Vec3& point, const Vec3& up) {
  const Vec3 dir = point - position();
  if (glm::length(dir) < 1e-6f) return;
  SetRotation(LookRotation(dir, up));
}

void Transform::SetParent(Transform* parent, bool keepWorld) {
  Object* newParent = parent ? &parent->object() : nullptr;
  if (newParent == owner_->parent()) return;
  // The walk starts at the new parent itself, so parenting an object to itself is refused too.
  for (Object* a = newParent; a; a = a->parent())
    if (a == owner_) {
      Debug::LogError("SetParent: '" + owner_->name() + "' cannot become a child of its own subtree");
      return;
    }
  if (newParent && &newParent->scene() != &owner_->scene()) {
    Debug::LogError("SetParent: '" + owner_->name() + "' and its new parent live in different scenes");
    return;
  }
  // World values are read before the move, since afterwards the same calls would answer relative
  // to the new parent.
  if (keepWorld) {
    const Vec3 pos = position();
    const Quat rot = rotation();
    const Vec3 scale = lossyScale();
    owner_->SetParentInternal(newParent);
    SetPosition(pos);
    SetRotation(rot);
    const Vec3 ps = parent ? parent->lossyScale() : Vec3(1);
    Vec3 local = scale;
    // World scale 6 under a parent scale of 2 gives local 3. On an axis where the parent's scale
    // is almost zero, the world value is kept to avoid the division.
    for (int i = 0; i < 3; ++i) local[i] = std::abs(ps[i]) > 1e-8f ? scale[i] / ps[i] : scale[i];
    SetLocalScale(local);
  } else {
    owner_->SetParentInternal(newParent);
  }
}

int Transform::childCount() const { return int(owner_->children().size()); }

Transform* Transform::GetChild(int index) const {
  Object* c = owner_->child(index);
  return c ? &c->transform() : nullptr;
}

// =============================================================================================
// The transform store

// Every object, and so every transform, went first.
TransformStore::~TransformStore() {
  for (void* run : runs_) pages::GiveRun(run);
}

// Under AddressSanitizer each transform is its own allocation, so a read of a destroyed
// object's transform is still caught (as the object pools do).
#ifdef STAGE_POOL_OFF
Transform* TransformStore::TakeFresh(Object& owner) { return new Transform(owner); }
void TransformStore::Give(Transform* t) noexcept { delete t; }
#else
// Nothing given back to reuse: the next place never handed out.
Transform* TransformStore::TakeFresh(Object& owner) {
  // The first 32 blocks of 64 places hold 2048 transforms; after that, each refill is a page run.
  if (room_ == 0) {
    if (blocks_.size() < kSmallBlocks) {
      blocks_.push_back(std::make_unique<Block>());
      next_ = blocks_.back()->bytes;
      room_ = kBlock;
    } else {
      // Room in the list is made before the run is taken, so the push_back cannot throw and lose
      // the run.
      runs_.reserve(runs_.size() + 1);
      next_ = static_cast<unsigned char*>(pages::TakeRun());
      runs_.push_back(next_);
      room_ = pages::kRun / sizeof(Transform);
    }
  }
  void* place = next_;
  next_ += sizeof(Transform);
  --room_;
  return new (place) Transform(owner);
}

void TransformStore::Give(Transform* t) noexcept {
  if (!t) return;
  t->~Transform();
  // The link is written into the freed place itself, so giving back allocates nothing. After
  // giving back A then B, the next two takes get B, then A.
  freed_ = new (static_cast<void*>(t)) Freed{freed_};
}
#endif

// =============================================================================================
// Object

Object::Object(Scene& scene, const std::string& name)
    : scene_(scene), transform_(scene.transformStore().Take(*this)), name_(name) {}

// The copying constructor is in scene.cpp, beside the planned copy that alone calls it.

Object::~Object() { scene_.transformStore().Give(transform_); }

bool Object::isPrototype() const { return scene_.isPrototypeScene(); }

void Object::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  // Flags for the whole subtree are settled before the scene is told, so its callbacks read the
  // new state.
  RefreshActive(parent_ ? parent_->activeInHierarchy_ : true);
  scene_.OnObjectActivated(*this);
}

void Object::RefreshActive(bool parentActive) {
  const bool now = parentActive && activeSelf_;
  // Descendants depend on this object only through this flag, so an unchanged value ends the walk.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  for (Object* c : children_) c->RefreshActive(now);
}

Object* Object::child(int index) const {
  if (index < 0 || index >= int(children_.size())) return nullptr;
  return children_[std::size_t(index)];
}

// Empty parts are skipped, so "/A//B/" means "A/B" and an empty path returns this object. The
// first child with a matching name is taken at each level, with no return to try a later namesake.
Object* Object::Find(const std::string& path) const {
  const Object* at = this;
  std::size_t begin = 0;
  while (at && begin <= path.size()) {
    std::size_t end = path.find('/', begin);
    if (end == std::string::npos) end = path.size();
    if (end > begin) {
      const std::string_view part(path.data() + begin, end - begin);
      const Object* next = nullptr;
      for (Object* c : at->children_)
        if (c->name_ == part) {
          next = c;
          break;
        }
      at = next;
    }
    begin = end + 1;
  }
  return const_cast<Object*>(at);
}

std::string Object::path() const {
  std::string out;
  for (const Object* o = this; o; o = o->parent_) out.insert(0, "/" + o->name_);
  return out;
}

Behaviour* Object::Attach(std::unique_ptr<Behaviour> b) {
  Behaviour* raw = b.get();
  // The back pointers are set before OnBehaviourAdded, so the behaviour can already reach its
  // object, transform and time there.
  raw->object_ = this;
  raw->transform_ = transform_;
  raw->time_ = &scene_.engine().time();
  destroyCalls_ |= raw->DestroyCalls();
  behaviours_.push_back(std::move(b));
  scene_.OnBehaviourAdded(*raw);
  return raw;
}

void Object::SetTag(std::string t) {
  tag_ = std::move(t);
  scene_.ShapeChanged();
}

// Leaves the local placement alone; SetParent restores the world one. The index counts places
// after the object has left its old list: in A, B, C, moving A to index 1 gives B, A, C. A
// negative or too large index appends.
void Object::SetParentInternal(Object* parent, int index) {
  scene_.ShapeChanged();
  if (parent_) {
    auto& siblings = parent_->children_;
    for (auto it = siblings.begin(); it != siblings.end(); ++it)
      if (*it == this) {
        siblings.erase(it);
        break;
      }
  } else {
    scene_.OnRootChanged(*this, false);
  }
  parent_ = parent;
  // The old world values came from the former parent, so they must be dropped even though no local
  // value changed.
  transform_->MarkDirty();
  if (parent_) {
    auto& siblings = parent_->children_;
    if (index < 0 || index > int(siblings.size()))
      siblings.push_back(this);
    else
      siblings.insert(siblings.begin() + index, this);
  } else {
    scene_.OnRootChanged(*this, true);
  }
  const bool before = activeInHierarchy_;
  RefreshActive(parent_ ? parent_->activeInHierarchy_ : true);
  // The scene is told only when the effective flag flipped, as when an active object moves under
  // an inactive parent.
  if (before != activeInHierarchy_) scene_.OnObjectActivated(*this);
}

void Destroy(Object* obj, float delay) {
  if (obj) obj->scene().Destroy(obj, delay);
}

}  // namespace stage
