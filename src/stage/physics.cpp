// Trigger volumes, their overlap tests, trigger dispatch and the character mover.
#include "stage/physics.h"

#include <algorithm>
#include <cmath>

#include "stage/engine.h"
#include "stage/fields.h"

namespace stage {

namespace {

// An oriented box in world space: centre, three unit axes and the half extent along each.
struct Obb {
  Vec3 center;
  Vec3 axis[3];
  Vec3 half;
};

Obb WorldBox(const BoxVolume& b) {
  const Transform& t = b.transform();
  Obb o;
  o.center = t.TransformPoint(b.center);
  Quat r = t.rotation();
  o.axis[0] = r * kRight;
  o.axis[1] = r * kUp;
  o.axis[2] = r * kForward;
  o.half = glm::abs(b.size * t.lossyScale()) * 0.5f;
  return o;
}

// The point of `o` nearest to `p`; `p` itself when inside.
Vec3 ClosestOnBox(const Obb& o, const Vec3& p) {
  Vec3 d = p - o.center;
  Vec3 q = o.center;
  for (int i = 0; i < 3; ++i) {
    float s = std::clamp(glm::dot(d, o.axis[i]), -o.half[i], o.half[i]);
    q += o.axis[i] * s;
  }
  return q;
}

// Separating axis test of two oriented boxes (the fifteen axes of Gottschalk et al.).
bool BoxesOverlap(const Obb& a, const Obb& b) {
  constexpr float kEps = 1e-6f;
  float r[3][3], absR[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      r[i][j] = glm::dot(a.axis[i], b.axis[j]);
      absR[i][j] = std::abs(r[i][j]) + kEps;  // keeps parallel edges from a false separation
    }
  Vec3 d = b.center - a.center;
  float t[3] = {glm::dot(d, a.axis[0]), glm::dot(d, a.axis[1]), glm::dot(d, a.axis[2])};

  for (int i = 0; i < 3; ++i) {
    float rb = b.half[0] * absR[i][0] + b.half[1] * absR[i][1] + b.half[2] * absR[i][2];
    if (std::abs(t[i]) > a.half[i] + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    float ra = a.half[0] * absR[0][j] + a.half[1] * absR[1][j] + a.half[2] * absR[2][j];
    float tj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
    if (std::abs(tj) > ra + b.half[j]) return false;
  }
  for (int i = 0; i < 3; ++i) {
    int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      float ra = a.half[i1] * absR[i2][j] + a.half[i2] * absR[i1][j];
      float rb = b.half[j1] * absR[i][j2] + b.half[j2] * absR[i][j1];
      float tl = t[i2] * r[i1][j] - t[i1] * r[i2][j];
      if (std::abs(tl) > ra + rb) return false;
    }
  }
  return true;
}

bool SphereTouchesBox(const Vec3& c, float radius, const Obb& o) {
  Vec3 d = ClosestOnBox(o, c) - c;
  return glm::dot(d, d) <= radius * radius;
}

// A volume takes part while it is enabled on an active object that is not on its way out.
bool Live(const Volume* v) { return v && v->isActiveAndEnabled() && !v->object().destroyed(); }

bool IsSelfOrBelow(const Object* o, const Object* root) {
  for (; o; o = o->parent())
    if (o == root) return true;
  return false;
}

}  // namespace

// ---- Volume ---------------------------------------------------------------------------------

void Volume::Fields(FieldSet& f) {
  f("center", center);
  f("isTrigger", isTrigger);
  f("moving", moving);
}

void Volume::OnEnable() {
  if (object().isPrototype()) return;
  engine().physics().Add(this);
}

void Volume::OnDisable() { engine().physics().Disable(this); }
void Volume::OnDestroy() { engine().physics().Remove(this); }

bool Volume::Overlaps(const Volume& other) const {
  auto* boxA = dynamic_cast<const BoxVolume*>(this);
  auto* boxB = dynamic_cast<const BoxVolume*>(&other);
  auto* sphA = dynamic_cast<const SphereVolume*>(this);
  auto* sphB = dynamic_cast<const SphereVolume*>(&other);
  if (boxA && boxB) return BoxesOverlap(WorldBox(*boxA), WorldBox(*boxB));
  if (boxA && sphB) return SphereTouchesBox(sphB->worldCenter(), sphB->worldRadius(), WorldBox(*boxA));
  if (sphA && boxB) return SphereTouchesBox(sphA->worldCenter(), sphA->worldRadius(), WorldBox(*boxB));
  if (sphA && sphB) {
    Vec3 d = sphA->worldCenter() - sphB->worldCenter();
    float r = sphA->worldRadius() + sphB->worldRadius();
    return glm::dot(d, d) <= r * r;
  }
  // A shape without a dedicated test: compare the nearest points of both ways round.
  return other.Distance(ClosestPoint(other.ClosestPoint(transform().position()))) <= 0;
}

// ---- BoxVolume ------------------------------------------------------------------------------

void BoxVolume::Fields(FieldSet& f) {
  Volume::Fields(f);
  f("size", size);
}

void BoxVolume::WorldBounds(Vec3& min, Vec3& max) const {
  Obb o = WorldBox(*this);
  Vec3 extent =
      glm::abs(o.axis[0]) * o.half.x + glm::abs(o.axis[1]) * o.half.y + glm::abs(o.axis[2]) * o.half.z;
  min = o.center - extent;
  max = o.center + extent;
}

float BoxVolume::Distance(const Vec3& p) const {
  Obb o = WorldBox(*this);
  Vec3 d = p - o.center;
  Vec3 q(std::abs(glm::dot(d, o.axis[0])) - o.half.x, std::abs(glm::dot(d, o.axis[1])) - o.half.y,
         std::abs(glm::dot(d, o.axis[2])) - o.half.z);
  float outside = glm::length(glm::max(q, Vec3(0)));
  float inside = std::min(std::max(q.x, std::max(q.y, q.z)), 0.0f);
  return outside + inside;
}

Vec3 BoxVolume::ClosestPoint(const Vec3& p) const { return ClosestOnBox(WorldBox(*this), p); }

// ---- SphereVolume ---------------------------------------------------------------------------

void SphereVolume::Fields(FieldSet& f) {
  Volume::Fields(f);
  f("radius", radius);
}

Vec3 SphereVolume::worldCenter() const { return transform().TransformPoint(center); }

float SphereVolume::worldRadius() const {
  Vec3 s = glm::abs(transform().lossyScale());
  return radius * std::max(s.x, std::max(s.y, s.z));
}

void SphereVolume::WorldBounds(Vec3& min, Vec3& max) const {
  Vec3 c = worldCenter();
  float r = worldRadius();
  min = c - Vec3(r);
  max = c + Vec3(r);
}

float SphereVolume::Distance(const Vec3& p) const { return glm::length(p - worldCenter()) - worldRadius(); }

Vec3 SphereVolume::ClosestPoint(const Vec3& p) const {
  Vec3 c = worldCenter();
  Vec3 d = p - c;
  float len = glm::length(d);
  float r = worldRadius();
  if (len <= r) return p;
  return c + d * (r / len);
}

// ---- CharacterMover -------------------------------------------------------------------------
// The capsule stands on the object's position: its lower cap touches y = position.y and it
// reaches `height` above. Movement is split into steps no longer than half the radius so a
// fast move cannot pass through a thin wall, and each step is pushed out of every solid it
// ends inside; what remains of the step runs along the surface, which is the slide.

namespace {

constexpr float kSkin = 0.01f;  // how close to a floor still counts as standing on it

Vec3 ClosestOnSegment(const Vec3& a, const Vec3& b, const Vec3& p) {
  Vec3 ab = b - a;
  float len2 = glm::dot(ab, ab);
  if (len2 <= 0) return a;
  float t = std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
  return a + ab * t;
}

// Outward direction of the volume's surface at `p` (inside or on it), from the gradient of
// its distance.
Vec3 SurfaceNormal(const Volume& v, const Vec3& p) {
  constexpr float h = 1e-3f;
  Vec3 g(v.Distance(p + Vec3(h, 0, 0)) - v.Distance(p - Vec3(h, 0, 0)),
         v.Distance(p + Vec3(0, h, 0)) - v.Distance(p - Vec3(0, h, 0)),
         v.Distance(p + Vec3(0, 0, h)) - v.Distance(p - Vec3(0, 0, h)));
  float len = glm::length(g);
  return len > 1e-9f ? g / len : kUp;
}

}  // namespace

void CharacterMover::Fields(FieldSet& f) {
  f("radius", radius);
  f("height", height);
}

void CharacterMover::Move(const Vec3& delta) {
  if (!isActiveAndEnabled()) return;
  Transform& t = transform();
  const Object* self = &object();
  const std::vector<Volume*>& volumes = engine().physics().volumes();
  float r = std::max(radius, 1e-3f);
  float spine = std::max(height - 2 * r, 0.0f);  // distance between the centres of the two caps

  Vec3 pos = t.position();
  bool grounded = false;
  float len = glm::length(delta);
  int steps = std::clamp(static_cast<int>(std::ceil(len / (r * 0.5f))), 1, 64);
  Vec3 step = delta / static_cast<float>(steps);

  for (int s = 0; s < steps; ++s) {
    pos += step;
    for (int iteration = 0; iteration < 4; ++iteration) {
      bool pushed = false;
      for (Volume* v : volumes) {
        if (!Live(v) || v->isTrigger || IsSelfOrBelow(&v->object(), self)) continue;
        Vec3 a = pos + kUp * r, b = a + kUp * spine;
        // The segment point nearest the volume, refined a few times from the volume's side.
        Vec3 p = ClosestOnSegment(a, b, v->ClosestPoint((a + b) * 0.5f));
        for (int k = 0; k < 3; ++k) p = ClosestOnSegment(a, b, v->ClosestPoint(p));
        Vec3 c = v->ClosestPoint(p);
        Vec3 d = p - c;
        float dist = glm::length(d);
        Vec3 normal;
        float depth;
        if (dist > 1e-6f) {
          if (dist >= r) continue;
          normal = d / dist;
          depth = r - dist;
        } else {
          normal = SurfaceNormal(*v, p);
          depth = r - v->Distance(p);
        }
        pos += normal * depth;
        pushed = true;
        if (normal.y > 0.5f) grounded = true;
      }
      if (pos.y < 0) {
        pos.y = 0;
        pushed = true;
      }
      if (!pushed) break;
    }
  }

  if (pos.y <= kSkin) grounded = true;
  if (!grounded) {
    // Resting on a solid without pressing into it this move still counts as standing.
    Vec3 foot = pos + kUp * r;
    for (Volume* v : volumes) {
      if (!Live(v) || v->isTrigger || IsSelfOrBelow(&v->object(), self)) continue;
      Vec3 d = foot - v->ClosestPoint(foot);
      float dist = glm::length(d);
      if (dist > 1e-6f && dist <= r + kSkin && d.y > 0.5f * dist) {
        grounded = true;
        break;
      }
    }
  }
  isGrounded = grounded;
  t.SetPosition(pos);
}

// ---- PhysicsWorld ---------------------------------------------------------------------------

void PhysicsWorld::Add(Volume* v) {
  if (std::find(volumes_.begin(), volumes_.end(), v) == volumes_.end()) volumes_.push_back(v);
}

bool PhysicsWorld::Take(Volume* v) {
  auto it = std::find(volumes_.begin(), volumes_.end(), v);
  if (it == volumes_.end()) return false;
  volumes_.erase(it);
  return true;
}

void PhysicsWorld::Remove(Volume* v) {
  // Not only while listed: a volume switched off earlier may still be named by a queued exit.
  Take(v);
  std::erase_if(contacts_, [v](const Contact& c) { return c.a == v || c.b == v; });
  for (Event& e : events_)
    if (e.a == v || e.b == v) {
      e.a = e.b = nullptr;
      e.toA = e.toB = false;
    }
  for (PendingExit& x : exits_)
    if (x.receiver == v || x.gone == v) x.receiver = nullptr;
}

void PhysicsWorld::Disable(Volume* v) {
  // Switched off on the way out with its object: that goes silently.
  if (v->object().destroyed()) {
    Remove(v);
    return;
  }
  if (!Take(v)) return;
  // This step's events that have not reached both objects yet. The volume's own side hears
  // nothing more; the other side keeps what it has started hearing, and an enter it has not
  // heard is dropped with its contact, so no exit follows an enter that never came.
  for (std::size_t i = cursor_; i < events_.size(); ++i) {
    Event& e = events_[i];
    if (!e.a || !e.b || (e.a != v && e.b != v)) continue;
    const bool otherIsA = e.b == v;
    const bool otherHeard = i == cursor_ && (otherIsA || !cursorToFirst_);  // the first hears first
    (otherIsA ? e.toB : e.toA) = false;
    if (e.kind == EventKind::Exit || otherHeard) continue;
    (otherIsA ? e.toA : e.toB) = false;
    if (e.kind == EventKind::Enter) {
      Volume* a = e.a;
      Volume* b = e.b;
      std::erase_if(contacts_, [a, b](const Contact& c) { return c.a == a && c.b == b; });
    }
  }
  for (const Contact& c : contacts_)
    if (c.a == v || c.b == v) exits_.push_back({c.a == v ? c.b : c.a, v});
  std::erase_if(contacts_, [v](const Contact& c) { return c.a == v || c.b == v; });
}

void PhysicsWorld::DeliverExits() {
  // Exits that these callbacks queue join the end of the list and go out in the same pass.
  for (std::size_t i = 0; i < exits_.size(); ++i) {
    if (!exits_[i].receiver) continue;
    Object& receiver = exits_[i].receiver->object();
    if (receiver.destroyed() || exits_[i].gone->object().destroyed()) continue;
    for (std::size_t k = 0; k < receiver.behaviours().size(); ++k) {
      const PendingExit now = exits_[i];  // re-read: a callback may have destroyed either side
      if (!now.receiver) break;
      Behaviour* b = receiver.behaviours()[k].get();
      if (b->isActiveAndEnabled()) b->OnTriggerExit(*now.gone);
    }
  }
  exits_.clear();
}

void PhysicsWorld::DetectTriggers() {
  ++frame_;
  events_.clear();
  DeliverExits();

  // A contact whose volume belongs to an object on its way out goes without an exit, as the
  // volume itself will when the object is removed.
  std::erase_if(contacts_,
                [](const Contact& c) { return c.a->object().destroyed() || c.b->object().destroyed(); });

  const std::size_t n = volumes_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Volume* a = volumes_[i];
    if (!a || !a->moving || !Live(a)) continue;
    for (std::size_t j = 0; j < n; ++j) {
      Volume* b = volumes_[j];
      if (j == i || !b || !Live(b)) continue;
      if (b->moving && j < i) continue;  // that pair was tested with b as the moving one
      if (!a->isTrigger && !b->isTrigger) continue;
      if (&a->object() == &b->object()) continue;
      if (!a->Overlaps(*b)) continue;
      auto found = std::find_if(contacts_.begin(), contacts_.end(), [a, b](const Contact& c) {
        return (c.a == a && c.b == b) || (c.a == b && c.b == a);
      });
      if (found == contacts_.end()) {
        contacts_.push_back({a, b, frame_});
        events_.push_back({a, b, EventKind::Enter, true, true});
      } else {
        found->frame = frame_;
        events_.push_back({found->a, found->b, EventKind::Stay, true, true});
      }
    }
  }
  for (const Contact& c : contacts_)
    if (c.frame != frame_) events_.push_back({c.a, c.b, EventKind::Exit, true, true});
  std::erase_if(contacts_, [this](const Contact& c) { return c.frame != frame_; });

  // Callbacks may disable, destroy or create volumes and behaviours: Disable and Remove mark
  // the events they settle (from the cursor on), and the loops below re-read their bounds.
  // Nothing walks volumes_ from here on, so either may erase from it.
  for (cursor_ = 0; cursor_ < events_.size(); ++cursor_) {
    cursorToFirst_ = true;
    Dispatch(cursor_, true);
    cursorToFirst_ = false;
    Dispatch(cursor_, false);
  }
  events_.clear();
  cursor_ = 0;
}

void PhysicsWorld::Dispatch(std::size_t index, bool toFirst) {
  const Event& ev = events_[index];
  if (!ev.a || !ev.b || !(toFirst ? ev.toA : ev.toB)) return;
  Object& receiver = toFirst ? ev.a->object() : ev.b->object();
  const EventKind kind = ev.kind;
  for (std::size_t k = 0; k < receiver.behaviours().size(); ++k) {
    const Event& now = events_[index];  // re-read: a callback may have cleared it
    if (!now.a || !now.b || !(toFirst ? now.toA : now.toB)) return;
    Behaviour* b = receiver.behaviours()[k].get();
    if (!b->isActiveAndEnabled()) continue;
    Volume& other = toFirst ? *now.b : *now.a;
    switch (kind) {
      case EventKind::Enter:
        b->OnTriggerEnter(other);
        break;
      case EventKind::Stay:
        b->OnTriggerStay(other);
        break;
      case EventKind::Exit:
        b->OnTriggerExit(other);
        break;
    }
  }
}

std::vector<Volume*> PhysicsWorld::OverlapSphere(const Vec3& center, float radius) const {
  std::vector<Volume*> out;
  for (Volume* v : volumes_)
    if (Live(v) && v->Distance(center) <= radius) out.push_back(v);
  return out;
}

void PhysicsWorld::Solids(std::vector<Volume*>& out) const {
  out.clear();
  for (Volume* v : volumes_)
    if (Live(v) && !v->isTrigger) out.push_back(v);
}

}  // namespace stage
