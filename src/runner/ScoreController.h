// A floating score text that removes itself after its lifetime.
#pragma once

#include "stage/behaviour.h"

namespace kicks {

class ScoreController : public stage::Behaviour {
 public:
  float destroyAfter = 0.5f;  // seconds of game time

  void Fields(stage::FieldSet& f) override;
  void Start() override;
  void DestroyScore();
};

}  // namespace kicks
