/*
 * Stores named parameters and swings body parts each frame to a stride cycle. Update turns the
 * blend parameter into a target weight, moves the current weight towards it, advances the cycle
 * and then poses each part from its stored rest rotation. Bools are kept as floats, while triggers
 * are a separate list of names waiting to be consumed.
 */
#include "stage/animator.h"

#include <algorithm>
#include <cmath>

#include "stage/fields.h"
#include "stage/time.h"

namespace stage {

void Animator::SwingPart::Fields(FieldSet& f) {
  f("part", part);
  f("amplitude", amplitude);
  f("phase", phase);
}

void Animator::Fields(FieldSet& f) {
  f("blendParameter", blendParameter);
  f("strideRate", strideRate);
  f("swingParts", swingParts);
}

// ---- parameters -----------------------------------------------------------------------------
// Bools share the float table (0 or 1), as one parameter name means one parameter.

void Animator::SetFloat(const std::string& name, float v) {
  for (auto& [key, value] : floats_)
    if (key == name) {
      value = v;
      return;
    }
  floats_.emplace_back(name, v);
}

float Animator::GetFloat(const std::string& name) const {
  for (const auto& [key, value] : floats_)
    if (key == name) return value;
  return 0;
}

void Animator::SetBool(const std::string& name, bool v) { SetFloat(name, v ? 1.0f : 0.0f); }
bool Animator::GetBool(const std::string& name) const { return GetFloat(name) != 0; }

void Animator::SetTrigger(const std::string& name) {
  // Setting a trigger twice before it is consumed counts once.
  if (std::find(triggers_.begin(), triggers_.end(), name) == triggers_.end()) triggers_.push_back(name);
}

bool Animator::ConsumeTrigger(const std::string& name) {
  auto it = std::find(triggers_.begin(), triggers_.end(), name);
  if (it == triggers_.end()) return false;
  triggers_.erase(it);
  return true;
}

// ---- procedural walk ------------------------------------------------------------------------

void Animator::TakeRestPose() {
  rest_.resize(swingParts.size());
  // An empty slot gets the identity rotation, so that rest_ and swingParts keep matching indices.
  for (std::size_t i = 0; i < swingParts.size(); ++i)
    rest_[i] = swingParts[i].part ? swingParts[i].part->transform().localRotation() : Quat(1, 0, 0, 0);
}

void Animator::Start() { TakeRestPose(); }

void Animator::Update() {
  // Parts added after the first frame take their rest pose from where they stand now.
  if (rest_.size() != swingParts.size()) TakeRestPose();

  const float dt = time().deltaTime;
  const float blend = GetFloat(blendParameter);
  // A blend of 1.25 gives 0.25 × 2 = 0.5, and 1.75 gives 1.5, clamped to 1.
  const float target = std::clamp((blend - std::floor(blend)) * 2.0f, 0.0f, 1.0f);
  const float step = dt / kSettleSeconds;
  // min and max stop the step at the target: from 0.95 with a step of 0.1 towards 1 the weight
  // lands on 1, not 1.05.
  weight_ = weight_ < target ? std::min(target, weight_ + step) : std::max(target, weight_ - step);

  cycle_ += dt * strideRate;
  // Dropping whole cycles leaves the sine unchanged and keeps the float small enough to stay
  // precise over a long session.
  cycle_ -= std::floor(cycle_);

  constexpr float kTwoPi = 6.28318530718f;
  for (std::size_t i = 0; i < swingParts.size(); ++i) {
    const SwingPart& s = swingParts[i];
    if (!s.part) continue;
    // A phase of 0.5 puts a part opposite one at 0: with amplitude 30, full weight and cycle 0.25
    // they stand at -30 and +30 degrees.
    const float angle = s.amplitude * weight_ * std::sin(kTwoPi * (cycle_ + s.phase));
    // Built from the rest rotation and not from the current one, so the swing cannot drift.
    s.part->transform().SetLocalRotation(rest_[i] * Euler(Vec3(angle, 0, 0)));
  }
}

}  // namespace stage
