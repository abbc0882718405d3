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
#pragma once

#include <cstdint>
#include <vector>

#include "stage/behaviour.h"
#include "stage/math.h"

namespace stage {

class FieldSet;

class Volume : public Behaviour {
 public:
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
};

/// An oriented box: `size` in the object's local space, scaled and rotated with it.
class BoxVolume : public Volume {
 public:
  Vec3 size{1, 1, 1};
  void Fields(FieldSet& f) override;
  void WorldBounds(Vec3& min, Vec3& max) const override;
  float Distance(const Vec3& p) const override;
  Vec3 ClosestPoint(const Vec3& p) const override;
};

/// A sphere of `radius` (scaled by the largest axis of the object's scale).
class SphereVolume : public Volume {
 public:
  float radius = 0.5f;
  void Fields(FieldSet& f) override;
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
  void Add(Volume* v);
  /// Takes `v` out, queueing exits for the objects it touched (disabled or hidden volumes).
  void Disable(Volume* v);
  /// Takes `v` out and drops its contacts without exit events (destroyed volumes).
  void Remove(Volume* v);
  /// Delivers queued exits, then finds overlaps of moving volumes and dispatches enter / stay /
  /// exit.
  void DetectTriggers();
  /// Every enabled volume of an active object that the sphere touches.
  std::vector<Volume*> OverlapSphere(const Vec3& center, float radius) const;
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
  void Dispatch(std::size_t event, bool toFirst);
  void DeliverExits();
  bool Take(Volume* v);

  std::vector<Volume*> volumes_;
  std::vector<Contact> contacts_;
  std::vector<Event> events_;  // this step's callbacks, kept for its capacity
  std::vector<PendingExit> exits_;
  std::size_t cursor_ = 0;     // the event being dispatched; events_.size() when none is
  bool cursorToFirst_ = true;  // whether that event is still with its first object
  std::uint32_t frame_ = 0;
};

}  // namespace stage
