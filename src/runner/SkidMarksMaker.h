// Skid marks: one mark object moved to the maker's placement at a fixed interval during a run.
#pragma once

#include "stage/behaviour.h"
#include "stage/math.h"
#include "stage/routine.h"

namespace kicks {

class SkidMarksMaker : public stage::Behaviour {
 public:
  stage::Object* footStepsSprite = nullptr;  // carries a SpriteRenderer
  float emissionTime = 0.1f;
  stage::Color playerColor{1, 1, 1, 1};

  void Fields(stage::FieldSet& f) override;
  void Start() override;

 private:
  stage::Routine SkidMarks();
};

}  // namespace kicks
