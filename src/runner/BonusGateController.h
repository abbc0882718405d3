// A colour pool (tag "Yellow", "Red" or "Pink"): swaps the runner's shoe for a coloured variant.
#pragma once

#include "stage/behaviour.h"
#include "stage/render.h"

namespace kicks {

class BonusGateController : public stage::Behaviour {
 public:
  stage::TextMesh* textMPro = nullptr;  // the floating factor text, hidden until entered
  bool isPool = false;                  // the runner dips into it
  stage::ParticleSystem* splaash = nullptr;

  void Fields(stage::FieldSet& f) override;

  /// Floats "X<value>" up and fades it out.
  void AnimText(float value);
};

}  // namespace kicks
