// Off-white flakes that fall from spawn points, one at a time, for as long as the object lives.
#pragma once

#include <vector>

#include "stage/behaviour.h"
#include "stage/fields.h"
#include "stage/routine.h"

namespace kicks {

class OffWhiteParticlesController : public stage::Behaviour {
 public:
  float waitTime = 0.5f;  // upper bound of the pause between two flakes
  float moveTime = 3;     // seconds of a flake's fall
  std::vector<stage::Object*> objTrans;
  stage::Template offWhiteObj;  // one flake; it carries a Rotate

  bool startPart = false;

  void Fields(stage::FieldSet& f) override;
  void Start() override;

 private:
  stage::Routine Particles();
};

}  // namespace kicks
