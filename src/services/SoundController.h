// Removes a cloned sound object once its clip has had time to finish (scaled game time).
#pragma once

#include "stage/behaviour.h"

namespace kicks {

class SoundController : public stage::Behaviour {
 public:
  void DestroySound(float timeToDestroy);

 private:
  void DestoryAfter();
};

}  // namespace kicks
