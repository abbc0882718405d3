// The bot's showroom walker: the on-screen stick pushed towards a target, a planner that
// routes the walk through the doorways of open doors, and stepping aside when something is in
// the way.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Bot.h"
#include "BotHelpers.h"
#include "economy/UIController.h"
#include "meta/CharacterMovement.h"
#include "meta/RoomController.h"
#include "meta/RoomGate.h"
#include "stage/engine.h"
#include "stage/physics.h"
#include "stage/ui.h"

namespace app {

using bot::LiveVolume;
using kicks::UIController;

void Bot::ReleaseStick() {
  if (!stickDown_) return;
  engine_.input().PointerUp();
  stickDown_ = false;
}

// The stick is pressed low in the middle of the screen, clear of the buttons, and pushed the
// full handle range along `dir`: up on the screen is world +z, right is +x.
void Bot::PushStick(stage::Vec2 dir) {
  UIController* ui = UIController::instance;
  if (!ui || !ui->floatingJoystick) return;
  const stage::Vec2 origin(float(engine_.screenWidth()) * 0.5f, float(engine_.screenHeight()) * 0.3f);
  if (!stickDown_) {
    engine_.input().PointerDown(origin);
    stickDown_ = true;
    return;
  }
  auto* rect = ui->floatingJoystick->GetBehaviour<stage::UiRect>();
  stage::Canvas* canvas = rect ? rect->canvas() : nullptr;
  const float scale = canvas ? canvas->scaleFactor() : 1.0f;
  engine_.input().PointerMove(origin + dir * ui->floatingJoystick->handleRange * scale);
}

namespace {

/// The doorway a showroom door blocks while shut: the collider's world bounds and the axis
/// one crosses it along (its thin side).
struct Doorway {
  stage::Vec3 lo, hi;
  bool alongX;
  bool shut;
};

std::vector<Doorway> Doorways() {
  std::vector<Doorway> out;
  kicks::RoomController* room = kicks::RoomController::instance;
  if (!room) return out;
  for (kicks::RoomGate* gate : room->gates) {
    stage::Object* c = gate ? gate->door_Collider : nullptr;
    auto* v = c ? c->GetBehaviour<stage::BoxVolume>() : nullptr;
    if (!v) continue;
    Doorway d;
    v->WorldBounds(d.lo, d.hi);
    d.alongX = d.hi.x - d.lo.x < d.hi.z - d.lo.z;
    d.shut = c->activeInHierarchy();
    out.push_back(d);
  }
  return out;
}

/// True when the doorway stands between a and b: they lie on either side of it, within its
/// span across.
bool Between(const Doorway& d, const stage::Vec3& a, const stage::Vec3& b) {
  const stage::Vec3 mid = (d.lo + d.hi) * 0.5f;
  if (d.alongX) return (a.x - mid.x) * (b.x - mid.x) < 0 && std::abs(b.z - mid.z) < 8;
  return (a.z - mid.z) * (b.z - mid.z) < 0 && std::abs(b.x - mid.x) < 8;
}

}  // namespace

void Bot::PlanDoorways(stage::Object& target) {
  waypoints_.clear();
  kicks::CharacterMovement* walker = kicks::CharacterMovement::instance;
  if (!walker) return;
  const stage::Vec3 me = walker->transform().position(), to = target.transform().position();
  for (const Doorway& d : Doorways()) {
    if (!Between(d, me, to)) continue;
    const stage::Vec3 mid = (d.lo + d.hi) * 0.5f;
    const float side = d.alongX ? (me.x < mid.x ? -1.0f : 1.0f) : (me.z < mid.z ? -1.0f : 1.0f);
    const stage::Vec2 across = d.alongX ? stage::Vec2(1.5f, 0) : stage::Vec2(0, 1.5f);
    waypoints_.push_back(stage::Vec2(mid.x, mid.z) + side * across);
    waypoints_.push_back(stage::Vec2(mid.x, mid.z) - side * across);
  }
}

bool Bot::BehindShutDoor(stage::Object& target) const {
  kicks::CharacterMovement* walker = kicks::CharacterMovement::instance;
  if (!walker) return false;
  for (const Doorway& d : Doorways())
    if (d.shut && Between(d, walker->transform().position(), target.transform().position())) return true;
  return false;
}

// Standing inside the target's trigger counts as there: a machine's body is solid, its volume
// reaches out in front of it, so the walker heads for the middle of the volume. Something in
// the way shows as no progress; the walker then steps aside, to one side and then further to
// the other, and heads on.
bool Bot::WalkInto(stage::Object& target) {
  kicks::CharacterMovement* walker = kicks::CharacterMovement::instance;
  if (!walker) return false;
  if (&target != walkTarget_) {
    walkTarget_ = &target;
    bestDistance_ = std::numeric_limits<float>::max();
    sinceCloser_ = 0;
    dodgeFrames_ = 0;
    dodges_ = 0;
    walkFrames_ = 0;
    checkDistance_ = std::numeric_limits<float>::max();
    PlanDoorways(target);
  }
  stage::Vec3 goal = target.transform().position();
  const stage::Vec3 me = walker->transform().position();
  // Through a doorway: its near side, then its far side.
  while (!waypoints_.empty() && glm::distance(waypoints_.front(), stage::Vec2(me.x, me.z)) < 0.6f)
    waypoints_.erase(waypoints_.begin());
  if (!waypoints_.empty()) {
    goal = {waypoints_.front().x, 0, waypoints_.front().y};
  } else if (stage::BoxVolume* v = LiveVolume(&target)) {
    stage::Vec3 lo, hi;
    v->WorldBounds(lo, hi);
    goal = (lo + hi) * 0.5f;
    const float m = 0.3f;
    if (me.x > lo.x + m && me.x < hi.x - m && me.z > lo.z + m && me.z < hi.z - m) {
      ReleaseStick();
      return true;
    }
  } else if (glm::distance(stage::Vec2(goal.x, goal.z), stage::Vec2(me.x, me.z)) < 0.5f) {
    ReleaseStick();
    return true;
  }
  stage::Vec2 d(goal.x - me.x, goal.z - me.z);
  const float distance = glm::length(d);
  d /= std::max(distance, 1e-4f);
  if (distance < bestDistance_ - 0.05f) {
    bestDistance_ = distance;
    sinceCloser_ = 0;
  } else {
    ++sinceCloser_;
  }
  // Every third of a second away from a step aside: less than a few centimetres nearer is stuck.
  if (dodgeFrames_ == 0 && ++walkFrames_ % 20 == 0) {
    if (checkDistance_ - distance < 0.3f) dodgeFrames_ = 40 * ++dodges_;
    checkDistance_ = distance;
  }
  if (dodgeFrames_ > 0) {
    --dodgeFrames_;
    const float side = dodges_ % 2 == 1 ? 1.0f : -1.0f;
    d = side * stage::Vec2(d.y, -d.x);
  }
  PushStick(d);
  return false;
}

}  // namespace app
