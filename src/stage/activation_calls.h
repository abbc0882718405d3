// Calls written in content that run each time their object is shown: the stand-in for an
// animation event at the start of a clip ("when the new-shoe badge appears, throw confetti").
#pragma once

#include <functional>
#include <vector>

#include "stage/behaviour.h"
#include "stage/ui.h"

namespace stage {

class ActivationCalls : public Behaviour {
 public:
  std::vector<ButtonCall> calls;  // run in order on every activation

  void Fields(FieldSet& f) override;
  void Awake() override;
  void OnEnable() override;
  bool Validate(std::string& why) const override;

 private:
  std::vector<std::function<void()>> bound_;
};

}  // namespace stage
