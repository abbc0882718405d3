// Footprints of a moving character: the two feet alternate, each print stays where it was laid
// and vanishes 2 s later.
#pragma once

#include <vector>

#include "stage/behaviour.h"
#include "stage/fields.h"
#include "stage/routine.h"

namespace kicks {

class FootStep : public stage::Behaviour {
 public:
  std::vector<stage::Template> footsteps;  // the two feet
  std::vector<stage::Object*> pos;         // where each print is laid, in the character's space

  static inline FootStep* instance = nullptr;

  void Fields(stage::FieldSet& f) override;
  void Awake() override;
  void OnDestroy() override;
  void StartSkid();
  void StopSkid();

 private:
  stage::Routine Footprints();
};

}  // namespace kicks
