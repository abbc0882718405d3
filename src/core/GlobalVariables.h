// A tiny singleton that survives scene loads; a second copy made by a reload removes itself.
#pragma once

#include "stage/behaviour.h"

namespace kicks {

class GlobalVariables : public stage::Behaviour {
 public:
  static inline GlobalVariables* instance = nullptr;
  bool isContinue = false;
  /// Cleared by the level interface just before it loads the next level.
  bool saveLevel = false;

  void Fields(stage::FieldSet& f) override;
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace kicks
