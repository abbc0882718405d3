// Trigger volumes, their overlap tests, trigger dispatch and the character mover.
#include "stage/physics.h"

#include <algorithm>
#include <cmath>

#include "stage/engine.h"
#include "stage/fields.h"
#include "stage/scene.h"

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
  Scene& scene = object().scene();  // asked of the scene itself: hundreds wake with one copy
  if (scene.isPrototypeScene()) return;
  scene.engine().physics().Add(this);
}

// A volume the world has let go of hears nothing from either: asked first, without the calls.
void Volume::OnDisable() {
  if (KnownToWorld()) engine().physics().Disable(this);
}
void Volume::OnDestroy() {
  if (KnownToWorld()) engine().physics().Remove(this);
}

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
// Listed volumes keep their listing order (it orders the events): a volume taken out leaves a
// hole that a later compaction closes. Each listed volume has a proxy with its world shape as
// of its last move, and sits in the cells of a spatial hash that its world bounds cover; one
// that covers too many cells (a floor, a huge room) is tested against every query instead.

namespace {

constexpr float kCell = 4.0f;        // world units per cell side
constexpr long kMaxCells = 64;       // more and the volume is kept out of the hash
constexpr int kCellLimit = 1 << 20;  // cell coordinates are clamped to this

struct CellRange {
  int lo[3], hi[3];
  bool operator==(const CellRange&) const = default;
};

// The floor worked out here, not by the C library's call (a copy's volumes ask it six times
// each when they are first placed): the clamp keeps the value within an int, and clamping
// before or after the floor gives the same cell.
int CellOf(float x) {
  const float c = std::clamp(x / kCell, -float(kCellLimit), float(kCellLimit));
  const int toward0 = static_cast<int>(c);
  return float(toward0) > c ? toward0 - 1 : toward0;
}

// False when the bounds are not finite or cover more than kMaxCells cells.
bool RangeOf(const Vec3& min, const Vec3& max, CellRange& r) {
  long cells = 1;
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(min[i]) || !std::isfinite(max[i])) return false;
    r.lo[i] = CellOf(min[i]);
    r.hi[i] = CellOf(max[i]);
    cells *= long(r.hi[i]) - r.lo[i] + 1;
    if (cells > kMaxCells) return false;
  }
  return true;
}

bool BoundsOverlap(const Vec3& aMin, const Vec3& aMax, const Vec3& bMin, const Vec3& bMax) {
  return aMin.x <= bMax.x && bMin.x <= aMax.x && aMin.y <= bMax.y && bMin.y <= aMax.y && aMin.z <= bMax.z &&
         bMin.z <= aMax.z;
}

}  // namespace

// Buckets of cell entries: a cell's entries live in the bucket its coordinates hash to, each
// entry naming its cell, so a query skips entries of other cells sharing the bucket. Entries
// come from a pool with a free list: a scene whose volumes keep moving allocates nothing. A
// bucket's chain is linked both ways and a volume's entries are chained too, so taking a
// volume out unlinks each of its entries at once instead of walking the chains of its cells
// (a copy's volumes share cells, and leave in the order they came).
class PhysicsWorld::Grid {
 public:
  static constexpr int kNone = -1;

  Grid() { heads_.assign(1024, kNone); }

  /// Enters `v` in every cell of `r`; returns the first of its entries, for Erase.
  int Insert(Volume* v, const CellRange& r) {
    int first = kNone;
    ForEachCell(r, [&](int x, int y, int z) {
      if (used_ + 1 > heads_.size() * 2) Rehash(heads_.size() * 2);
      int e;
      if (free_ != kNone) {
        e = free_;
        free_ = entries_[std::size_t(e)].next;
      } else {
        e = int(entries_.size());
        entries_.push_back({});
      }
      int& head = heads_[Bucket(x, y, z)];
      entries_[std::size_t(e)] = {v, x, y, z, head, kNone, first};
      if (head != kNone) entries_[std::size_t(head)].prev = e;
      head = e;
      first = e;
      ++used_;
    });
    return first;
  }

  /// Takes out the entries Insert returned the first of.
  void Erase(int first) {
    for (int at = first; at != kNone;) {
      Entry& e = entries_[std::size_t(at)];
      if (e.prev != kNone)
        entries_[std::size_t(e.prev)].next = e.next;
      else
        heads_[Bucket(e.x, e.y, e.z)] = e.next;
      if (e.next != kNone) entries_[std::size_t(e.next)].prev = e.prev;
      const int own = e.own;
      e.v = nullptr;
      e.next = free_;
      free_ = at;
      --used_;
      at = own;
    }
  }

  template <class F>
  void Visit(const CellRange& r, F&& visit) const {
    ForEachCell(r, [&](int x, int y, int z) {
      for (int i = heads_[Bucket(x, y, z)]; i != kNone;) {
        const Entry& e = entries_[std::size_t(i)];
        if (e.x == x && e.y == y && e.z == z) visit(e.v);
        i = e.next;
      }
    });
  }

 private:
  struct Entry {
    Volume* v;
    int x, y, z;
    int next, prev;  // in its bucket's chain
    int own;         // the next entry of the same volume
  };

  template <class F>
  static void ForEachCell(const CellRange& r, F&& f) {
    for (int x = r.lo[0]; x <= r.hi[0]; ++x)
      for (int y = r.lo[1]; y <= r.hi[1]; ++y)
        for (int z = r.lo[2]; z <= r.hi[2]; ++z) f(x, y, z);
  }

  std::size_t Bucket(int x, int y, int z) const {
    const std::uint32_t h =
        std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u ^ std::uint32_t(z) * 83492791u;
    return (h ^ (h >> 15)) & (heads_.size() - 1);
  }

  void Rehash(std::size_t buckets) {
    heads_.assign(buckets, kNone);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      Entry& e = entries_[i];
      if (!e.v) continue;
      int& head = heads_[Bucket(e.x, e.y, e.z)];
      e.next = head;
      e.prev = kNone;
      if (head != kNone) entries_[std::size_t(head)].prev = int(i);
      head = int(i);
    }
  }

  std::vector<int> heads_;
  std::vector<Entry> entries_;
  int free_ = kNone;
  std::size_t used_ = 0;
};

struct PhysicsWorld::Proxy {
  enum class Kind : std::uint8_t { Box, Sphere, Other };
  Kind kind = Kind::Other;
  Obb box{};
  Vec3 center{0};  // sphere
  float radius = 0;
  Vec3 min{0}, max{0};  // world bounds, widened by the slack of the exact tests
  CellRange cells{};
  int firstEntry = -1;  // its first entry in the grid, while in it
  bool inGrid = false;
  int largeAt = -1;  // index in large_ when kept out of the hash
  std::uint32_t stamp = 0;
};

PhysicsWorld::PhysicsWorld() : grid_(std::make_unique<Grid>()) {}
PhysicsWorld::~PhysicsWorld() = default;

// Apart from Add, so that a listing with room to spare saves and restores no registers.
void PhysicsWorld::AddGrowing(Volume* v) {
  volumes_.reserve(std::max<std::size_t>(64, volumes_.capacity() * 2));
  Add(v);
}

void PhysicsWorld::Queue(Volume* v) {
  // A volume without a proxy yet is read when it gets one.
  if (v->queuedAt_ >= 0 || std::size_t(v->slot_) >= proxies_.size()) return;
  v->queuedAt_ = int(moved_.size());
  moved_.push_back(v);
}

void PhysicsWorld::Moved(Object& o) {
  for (const auto& b : o.behaviours())
    if (Volume* v = b->AsVolume(); v && v->slot_ >= 0) Queue(v);
}

void PhysicsWorld::Unplace(Proxy& p) {
  if (p.inGrid) grid_->Erase(p.firstEntry);
  p.inGrid = false;
  if (p.largeAt >= 0) {
    const std::size_t at = std::size_t(p.largeAt);
    large_[at] = large_.back();
    proxies_[std::size_t(large_[at]->slot_)].largeAt = int(at);
    large_.pop_back();
    p.largeAt = -1;
  }
}

void PhysicsWorld::Refresh(Volume* v) {
  Proxy& p = proxies_[std::size_t(v->slot_)];
  float slack = 1e-5f;
  if (auto* box = dynamic_cast<const BoxVolume*>(v)) {
    p.kind = Proxy::Kind::Box;
    p.box = WorldBox(*box);
    const Obb& o = p.box;
    const Vec3 extent =
        glm::abs(o.axis[0]) * o.half.x + glm::abs(o.axis[1]) * o.half.y + glm::abs(o.axis[2]) * o.half.z;
    p.min = o.center - extent;
    p.max = o.center + extent;
    // The box test widens each box by a hair so parallel edges touch; so do the bounds.
    slack += 1e-5f * (o.half.x + o.half.y + o.half.z);
  } else if (auto* sphere = dynamic_cast<const SphereVolume*>(v)) {
    p.kind = Proxy::Kind::Sphere;
    p.center = sphere->worldCenter();
    p.radius = sphere->worldRadius();
    p.min = p.center - Vec3(p.radius);
    p.max = p.center + Vec3(p.radius);
  } else {
    p.kind = Proxy::Kind::Other;
    v->WorldBounds(p.min, p.max);
  }
  slack += 1e-6f * std::max(glm::length(p.min), glm::length(p.max));
  p.min -= Vec3(slack);
  p.max += Vec3(slack);

  CellRange cells;
  const bool fits = RangeOf(p.min, p.max, cells);
  if (!(fits && p.inGrid && cells == p.cells)) {
    Unplace(p);
    if (fits) {
      p.firstEntry = grid_->Insert(v, cells);
      p.cells = cells;
      p.inGrid = true;
    } else {
      p.largeAt = int(large_.size());
      large_.push_back(v);
    }
  }
  if (v->moving && !v->mover_) {
    v->mover_ = true;
    movers_.push_back(v);
  }
}

void PhysicsWorld::Flush() {
  for (std::size_t i = 0; i < moved_.size(); ++i) {
    Volume* v = moved_[i];
    if (!v) continue;
    v->queuedAt_ = -1;
    Refresh(v);
  }
  moved_.clear();
  // Then the volumes listed since: their proxies, copied from a made one (a fresh one would be
  // zeroed by a string instruction whose start costs more than the copy).
  const std::size_t from = proxies_.size();
  if (from == volumes_.size()) return;
  static const Proxy kFresh{};
  proxies_.resize(volumes_.size(), kFresh);
  for (std::size_t i = from; i < volumes_.size(); ++i)
    if (Volume* v = volumes_[i]) {
      v->mayBeNamed_ = true;  // from now on a contact, event or exit may name it
      Refresh(v);
    }
}

// The common way out is short: a volume without a proxy (a copy freed before any step) is in
// no other list of the world, and the rarer work is done apart, so this saves no registers.
void PhysicsWorld::Take(Volume* v) {
  const auto slot = std::size_t(v->slot_);
  if (slot < proxies_.size()) return TakePlaced(v, slot);
  Unlist(v, slot);
}

void PhysicsWorld::TakePlaced(Volume* v, std::size_t slot) {
  Unhook(v, slot);
  Unlist(v, slot);
}

inline void PhysicsWorld::Unlist(Volume* v, std::size_t slot) {
  volumes_[slot] = nullptr;
  v->slot_ = -1;
  --v->object().listedVolumes_;
  if (slot + 1 == volumes_.size()) return TrimTail();
  if (++holes_ * 2 > volumes_.size() && compactionHeld_ == 0) Compact();
}

// The last listed went: it and the holes before it go without moving anything.
void PhysicsWorld::TrimTail() {
  volumes_.pop_back();
  TrimHoles();
}

void PhysicsWorld::TrimHoles() {
  for (; !volumes_.empty() && !volumes_.back(); --holes_) volumes_.pop_back();
  if (proxies_.size() > volumes_.size()) proxies_.resize(volumes_.size());
}

void PhysicsWorld::Unhook(Volume* v, std::size_t slot) {
  if (Proxy& p = proxies_[slot]; p.inGrid || p.largeAt >= 0) Unplace(p);
  if (v->queuedAt_ >= 0) {
    moved_[std::size_t(v->queuedAt_)] = nullptr;
    v->queuedAt_ = -1;
    // Volumes moved and destroyed between two steps would otherwise grow the list without end.
    while (!moved_.empty() && !moved_.back()) moved_.pop_back();
  }
  if (v->mover_) {
    movers_.erase(std::find(movers_.begin(), movers_.end(), v));
    v->mover_ = false;
  }
}

void PhysicsWorld::ReleaseCompaction() {
  if (--compactionHeld_ > 0) return;
  if (!volumes_.empty() && !volumes_.back()) TrimHoles();  // Remove left holes at the end
  if (holes_ * 2 > volumes_.size()) Compact();
}

void PhysicsWorld::Compact() {
  // Volumes with proxies come first in the list, so the kept ones with proxies do too.
  const std::size_t placed = proxies_.size();
  std::size_t kept = 0, keptPlaced = 0;
  for (std::size_t i = 0; i < volumes_.size(); ++i) {
    Volume* v = volumes_[i];
    if (!v) continue;
    if (kept != i) {
      volumes_[kept] = v;
      if (i < placed) proxies_[kept] = proxies_[i];
      v->slot_ = int(kept);
    }
    ++kept;
    if (i < placed) keptPlaced = kept;
  }
  volumes_.resize(kept);
  proxies_.resize(keptPlaced);
  holes_ = 0;
}

bool PhysicsWorld::ShapesOverlap(const Volume* a, const Volume* b) const {
  using Kind = Proxy::Kind;
  const Proxy& pa = proxies_[std::size_t(a->slot_)];
  const Proxy& pb = proxies_[std::size_t(b->slot_)];
  if (pa.kind == Kind::Box && pb.kind == Kind::Box) return BoxesOverlap(pa.box, pb.box);
  if (pa.kind == Kind::Box && pb.kind == Kind::Sphere) return SphereTouchesBox(pb.center, pb.radius, pa.box);
  if (pa.kind == Kind::Sphere && pb.kind == Kind::Box) return SphereTouchesBox(pa.center, pa.radius, pb.box);
  if (pa.kind == Kind::Sphere && pb.kind == Kind::Sphere) {
    Vec3 d = pa.center - pb.center;
    float r = pa.radius + pb.radius;
    return glm::dot(d, d) <= r * r;
  }
  return a->Overlaps(*b);
}

void PhysicsWorld::Gather(const Vec3& min, const Vec3& max, bool everything) {
  candidates_.clear();
  ++stamp_;
  auto consider = [&](Volume* v) {
    Proxy& p = proxies_[std::size_t(v->slot_)];
    if (p.stamp == stamp_) return;
    p.stamp = stamp_;
    if (BoundsOverlap(min, max, p.min, p.max)) candidates_.push_back(v->slot_);
  };
  CellRange cells;
  if (everything || !RangeOf(min, max, cells)) {
    for (Volume* v : volumes_)
      if (v) consider(v);
  } else {
    grid_->Visit(cells, consider);
    for (Volume* v : large_) consider(v);
  }
  // The listing order, as a test of every pair in turn would find them.
  std::sort(candidates_.begin(), candidates_.end());
}

void PhysicsWorld::RemoveOutOfLine(Volume* v) {
  // Not only while listed: a volume switched off earlier may still be named by a queued exit.
  // A destroy asks several times (its object's cancel, OnDisable, OnDestroy): once nothing
  // names it, that is all. Contacts, events and exits name only volumes given a proxy since.
  if (v->mayBeNamed_) return RemoveNamed(v);
  if (v->slot_ >= 0) Take(v);
}

void PhysicsWorld::RemoveNamed(Volume* v) {
  if (v->slot_ >= 0) Take(v);
  v->mayBeNamed_ = false;
  if (contacts_.empty() && events_.empty() && exits_.empty()) return;  // nothing can name it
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
  // A volume that never had a proxy since it was last cleared from the lists touches nothing.
  if (v->slot_ < 0) return;
  Take(v);
  if (!v->mayBeNamed_) return;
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

  // Shapes as they stand now: whatever moved, and the moving volumes (their fields may change).
  Flush();
  std::size_t keep = 0;
  for (Volume* v : movers_) {
    if (v->moving)
      movers_[keep++] = v;
    else
      v->mover_ = false;
  }
  movers_.resize(keep);
  for (std::size_t i = 0; i < movers_.size(); ++i) Refresh(movers_[i]);
  std::sort(movers_.begin(), movers_.end(),
            [](const Volume* x, const Volume* y) { return x->slot_ < y->slot_; });

  for (Volume* a : movers_) {
    if (!Live(a)) continue;
    const Proxy& pa = proxies_[std::size_t(a->slot_)];
    Gather(pa.min, pa.max, pa.largeAt >= 0);
    for (int j : candidates_) {
      Volume* b = volumes_[std::size_t(j)];
      if (b == a || !Live(b)) continue;
      if (b->moving && j < a->slot_) continue;  // that pair was tested with b as the moving one
      if (!a->isTrigger && !b->isTrigger) continue;
      if (&a->object() == &b->object()) continue;
      if (!ShapesOverlap(a, b)) continue;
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

std::vector<Volume*> PhysicsWorld::OverlapSphere(const Vec3& center, float radius) {
  std::vector<Volume*> out;
  OverlapSphere(center, radius, out);
  return out;
}

void PhysicsWorld::OverlapSphere(const Vec3& center, float radius, std::vector<Volume*>& out) {
  Flush();
  out.clear();
  if (std::isnan(radius)) return;
  // A negative radius asks for volumes the centre lies that deep in: their bounds hold it.
  const float reach = std::max(radius, 0.0f);
  Gather(center - Vec3(reach), center + Vec3(reach), false);
  for (int j : candidates_) {
    Volume* v = volumes_[std::size_t(j)];
    if (Live(v) && v->Distance(center) <= radius) out.push_back(v);
  }
}

void PhysicsWorld::Solids(std::vector<Volume*>& out) const {
  out.clear();
  for (Volume* v : volumes_)
    if (Live(v) && !v->isTrigger) out.push_back(v);
}

}  // namespace stage
