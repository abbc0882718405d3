// Trigger volumes and the character mover. After each fixed step the world finds which
// volumes overlap the volumes of moving objects (a volume with `moving` set, such as the
// runner's or the walker's) and sends OnTriggerEnter / Stay (each fixed step) / Exit to the
// behaviours of both objects.
//
// A volume that is disabled, or whose object goes inactive, leaves its contacts with an exit to
// the behaviours of the object on the other side (its own side hears nothing more). The exits
// are queued and delivered at the start of the next trigger pass, before that pass's events,
// so a callback may switch volumes off mid-dispatch: the other side never gets a stay after
// its exit, nor an exit for an enter it has not heard. A destroyed volume drops its contacts
// silently.
//
// Detection is proportional to what the moving volumes touch, not to the volumes in the scene:
// every volume's world shape is cached and kept in a spatial hash, refreshed when its object or
// anything above it moves (the transform tells the world) and for moving volumes every step.
// `moving` is read when a volume is listed, when its object moves, and every step once set.
// A script that edits `center`, `size` or `radius` of a volume that stands still calls
// PhysicsWorld::Moved for its object (or re-enables the volume) to have it re-read.
#pragma once

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

#include "stage/behaviour.h"
#include "stage/math.h"

namespace stage {

class FieldSet;

class Volume : public Behaviour {
 public:
  // Its OnDisable and OnDestroy only take it out of the world, which a destroy of its object has
  // done already (Scene::Cancel): a tree of plain volumes goes without those calls.
  using CancelledByDestroy = Volume;
  Volume* AsVolume() override { return this; }
  Vec3 center{0, 0, 0};   // in the object's local space
  bool isTrigger = true;  // false: solid, the character mover slides along it
  bool moving = false;    // this volume is tested against the others every fixed step

  void Fields(FieldSet& f) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  /// World-space bounds of the volume.
  virtual void WorldBounds(Vec3& min, Vec3& max) const = 0;
  /// Signed distance from `p` (world) to the volume's surface; negative inside.
  virtual float Distance(const Vec3& p) const = 0;
  /// Closest point of the volume to `p` (world).
  virtual Vec3 ClosestPoint(const Vec3& p) const = 0;
  bool Overlaps(const Volume& other) const;
  /// False once the world has let go of it for good: neither listed nor named by a contact,
  /// event or exit, so taking it out again would change nothing (a destroy asks several times).
  bool KnownToWorld() const { return slot_ >= 0 || mayBeNamed_; }

 private:
  friend class PhysicsWorld;
  int slot_ = -1;       // index in the world's list; -1 while not listed
  int queuedAt_ = -1;   // index in the world's list of moved volumes; -1 while not queued
  bool mover_ = false;  // in the world's list of moving volumes
  // Given a proxy since the world last cleared its contacts, events and exits of it: until it has
  // one again nothing there can name it (a destroy removes each volume several times).
  bool mayBeNamed_ = false;
};

/// An oriented box: `size` in the object's local space, scaled and rotated with it.
class BoxVolume : public Volume {
 public:
  using CopiedWhole = BoxVolume;  // fields and world state only (Behaviour::IsCopiedWhole)
  Vec3 size{1, 1, 1};
  void Fields(FieldSet& f) override;
  bool HasNoTicks() const override { return typeid(*this) == typeid(BoxVolume); }
  void WorldBounds(Vec3& min, Vec3& max) const override;
  float Distance(const Vec3& p) const override;
  Vec3 ClosestPoint(const Vec3& p) const override;
};

/// A sphere of `radius` (scaled by the largest axis of the object's scale).
class SphereVolume : public Volume {
 public:
  using CopiedWhole = SphereVolume;  // fields and world state only (Behaviour::IsCopiedWhole)
  float radius = 0.5f;
  void Fields(FieldSet& f) override;
  bool HasNoTicks() const override { return typeid(*this) == typeid(SphereVolume); }
  void WorldBounds(Vec3& min, Vec3& max) const override;
  float Distance(const Vec3& p) const override;
  Vec3 ClosestPoint(const Vec3& p) const override;
  Vec3 worldCenter() const;
  float worldRadius() const;
};

/// A capsule that moves by a vector, slides along solid volumes and the ground plane y = 0.
class CharacterMover : public Behaviour {
 public:
  float radius = 0.5f;
  float height = 2.0f;
  bool isGrounded = false;
  void Fields(FieldSet& f) override;
  /// Moves the object by `delta` (world units), resolving overlaps with solid volumes.
  void Move(const Vec3& delta);
};

class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  void Add(Volume* v);
  /// Takes `v` out, queueing exits for the objects it touched (disabled or hidden volumes).
  void Disable(Volume* v);
  /// Takes `v` out and drops its contacts without exit events (destroyed volumes).
  void Remove(Volume* v) {
    // A copy freed before the next step: its listed volume has no proxy yet (one given a proxy may
    // be named until it leaves), so nothing names it and no other list of the world holds it.
    // While a destroy holds compaction its entry only becomes a hole, here at the caller; the
    // holes at the list's end go when the destroy lets go (BM_InstantiateDestroy500 keeps this).
    if (compactionHeld_ > 0 && !v->mayBeNamed_ && v->slot_ >= 0) {
      volumes_[std::size_t(v->slot_)] = nullptr;
      v->slot_ = -1;
      --v->object().listedVolumes_;
      ++holes_;
      return;
    }
    RemoveOutOfLine(v);
  }
  /// Between the two, volumes taken out leave their holes in the list: a destroy of many
  /// volumes closes them once at its end instead of moving the survivors at every halving.
  void HoldCompaction() { ++compactionHeld_; }
  void ReleaseCompaction();
  /// The placement of `o` (or of something above it) changed: its volumes are re-read before
  /// the next detection.
  void Moved(Object& o);
  /// Delivers queued exits, then finds overlaps of moving volumes and dispatches enter / stay /
  /// exit.
  void DetectTriggers();
  /// Every enabled volume of an active object that the sphere touches.
  std::vector<Volume*> OverlapSphere(const Vec3& center, float radius);
  /// The same volumes, into `out` (cleared first), whose storage a caller keeps from call to call.
  void OverlapSphere(const Vec3& center, float radius, std::vector<Volume*>& out);
  /// Listed volumes in the order they were listed; entries of volumes taken out since the last
  /// compaction are nullptr.
  const std::vector<Volume*>& volumes() const { return volumes_; }
  /// Solid (non-trigger) volumes, for the character mover.
  void Solids(std::vector<Volume*>& out) const;

 private:
  struct Contact {
    Volume* a;
    Volume* b;
    std::uint32_t frame;
  };
  enum class EventKind { Enter, Stay, Exit };
  struct Event {
    Volume* a;
    Volume* b;
    EventKind kind;
    bool toA, toB;  // whose behaviours still get it; cleared when a side's volume goes
  };
  struct PendingExit {
    Volume* receiver;  // nullptr once either volume is destroyed
    Volume* gone;
  };
  struct Proxy;  // a listed volume's cached world shape and its place in the spatial hash
  class Grid;
  void Dispatch(std::size_t event, bool toFirst);
  void DeliverExits();
  [[gnu::noinline]] void AddGrowing(Volume* v);
  /// Takes the listed `v` out of the list (and the grid and the queues).
  void Take(Volume* v);
  [[gnu::noinline]] void TakePlaced(Volume* v, std::size_t slot);
  /// Takes the listed volume at `slot`, which has a proxy, out of the grid and the queues.
  void Unhook(Volume* v, std::size_t slot);
  void Unlist(Volume* v, std::size_t slot);
  [[gnu::noinline]] void TrimTail();
  void TrimHoles();  // the holes at the list's end go without moving anything
  [[gnu::noinline]] void RemoveOutOfLine(Volume* v);
  [[gnu::noinline]] void RemoveNamed(Volume* v);
  void Queue(Volume* v);
  void Refresh(Volume* v);
  /// Re-reads the volumes that moved since the last call and makes the proxies of those listed
  /// since.
  void Flush();
  void Unplace(Proxy& p);
  void Compact();
  /// Fills candidates_ with the slots of listed volumes whose bounds meet [min, max], in listing
  /// order; `everything` skips the hash (a query that would cover too many cells).
  void Gather(const Vec3& min, const Vec3& max, bool everything);
  bool ShapesOverlap(const Volume* a, const Volume* b) const;

  std::vector<Volume*> volumes_;
  // Parallel to volumes_ up to its size: the volumes listed since the last Flush have none yet.
  std::vector<Proxy> proxies_;
  std::size_t holes_ = 0;  // nullptr entries in volumes_
  int compactionHeld_ = 0;
  std::unique_ptr<Grid> grid_;
  std::vector<Volume*> moved_;   // volumes to re-read before the next detection
  std::vector<Volume*> movers_;  // volumes with `moving` set when last read
  std::vector<Volume*> large_;   // listed volumes kept out of the hash
  std::vector<int> candidates_;  // slots of one query (kept for its capacity)
  std::uint32_t stamp_ = 0;      // marks the proxies one query has seen
  std::vector<Contact> contacts_;
  std::vector<Event> events_;  // this step's callbacks, kept for its capacity
  std::vector<PendingExit> exits_;
  std::size_t cursor_ = 0;     // the event being dispatched; events_.size() when none is
  bool cursorToFirst_ = true;  // whether that event is still with its first object
  std::uint32_t frame_ = 0;
};

// Listed at the end, its proxy made when the world next reads its shapes: a copy made and
// freed between two steps never costs one (hundreds of volumes come with one template copy).
// Inline, so a copy's wake lists each of its volumes without a call (BM_InstantiateDestroy500
// keeps this).
inline void PhysicsWorld::Add(Volume* v) {
  if (v->slot_ >= 0) return;
  if (volumes_.size() == volumes_.capacity()) return AddGrowing(v);
  v->slot_ = int(volumes_.size());
  volumes_.push_back(v);
  ++v->object().listedVolumes_;
}

}  // namespace stage
