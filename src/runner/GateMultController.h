// A multiply or divide gate (tag "MultGate"): scales the runner's price by its factor.
#pragma once

#include <vector>

#include "stage/behaviour.h"
#include "stage/render.h"

namespace kicks {

class GateMultController : public stage::Behaviour {
 public:
  bool isMovableGate = false;
  float distanceToMove = 0;  // sideways travel in local x (not limited)
  bool multGate = true;      // false: divide gate
  float gateValue = 1;       // the factor, positive
  stage::TextMesh* textMPro = nullptr;
  std::vector<stage::Object*> sticksList;
  std::vector<stage::Object*> gateColor;  // 0 multiply look, 1 divide look

  void Fields(stage::FieldSet& f) override;
  void Start() override;

  /// Shows the factor and starts the movement; the gate calls it itself before its first frame.
  void SetGateValue();
  /// Marks the gate as passed; the factor, negative for a divide gate.
  float GetValueFromGate();

  stage::Object* shownLook() const { return shapeObject; }

 private:
  stage::Object* shapeObject = nullptr;
};

}  // namespace kicks
