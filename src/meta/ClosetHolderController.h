// Registry of the closets of the level's storage area. The index in closetTransformList is the
// box id used by the slot records, by the runner's choice of box and by the showroom.
#pragma once

#include <vector>

#include "stage/behaviour.h"

namespace kicks {

class ClosetHolderController : public stage::Behaviour {
 public:
  std::vector<stage::Object*> closetTransformList;

  static inline ClosetHolderController* instance = nullptr;

  void Fields(stage::FieldSet& f) override;
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace kicks
