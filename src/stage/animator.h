// Float, bool and trigger parameters of a character, and a procedural walk driven by one of
// them: parts (legs, arms) swing about their own local X axis around their rest rotation.
//
// The walk weight follows the fractional half of `blendParameter`: 0 idle, 0.5 walk, 1 idle
// (carrying), 1.5 walk (carrying). Its target is clamp(frac(blend) × 2, 0, 1); the weight moves
// towards it over `kSettleSeconds`, so the legs settle instead of snapping.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "stage/behaviour.h"
#include "stage/math.h"

namespace stage {

class FieldSet;

class Animator : public Behaviour {
 public:
  /// One swinging part: angle = amplitude × weight × sin(2π(t·strideRate + phase)).
  struct SwingPart {
    Object* part = nullptr;
    float amplitude = 0;  // degrees
    float phase = 0;      // cycles, 0..1
    void Fields(FieldSet& f);
  };

  static constexpr float kSettleSeconds = 0.15f;

  // ---- designer fields ----
  std::string blendParameter = "Blend";
  float strideRate = 1.5f;  // cycles per second at full walk
  std::vector<SwingPart> swingParts;

  void Fields(FieldSet& f) override;
  void Start() override;
  void Update() override;

  /// Sets a float parameter; no allocation once the parameter exists.
  void SetFloat(const std::string& name, float v);
  /// 0 for a parameter never set.
  float GetFloat(const std::string& name) const;
  void SetBool(const std::string& name, bool v);
  bool GetBool(const std::string& name) const;
  void SetTrigger(const std::string& name);
  /// True once after SetTrigger(name).
  bool ConsumeTrigger(const std::string& name);

  /// Current walk weight, 0 (at rest) to 1 (full swing).
  float walkWeight() const { return weight_; }

 private:
  void TakeRestPose();

  std::vector<std::pair<std::string, float>> floats_;
  std::vector<std::string> triggers_;
  std::vector<Quat> rest_;  // rest rotation of each swing part, taken before the first frame
  float cycle_ = 0;         // stride position in cycles, kept in [0, 1)
  float weight_ = 0;
};

}  // namespace stage
