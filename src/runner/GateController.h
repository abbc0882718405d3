// A plus or minus gate (tag "Gate"): shows a value that the runner adds to or takes from its
// price. The level description rolls the value; gates of one row avoid showing the same one.
#pragma once

#include <vector>

#include "stage/behaviour.h"
#include "stage/render.h"
#include "stage/tween.h"

namespace kicks {

class GateController : public stage::Behaviour {
 public:
  bool isMovableGate = false;
  float distanceToMove = 0;  // sideways travel in local x, limited to -3..3
  bool isAdderGate = true;
  int gateValue = 0;  // always positive; the sign comes from isAdderGate
  stage::TextMesh* textMPro = nullptr;
  std::vector<stage::Object*> sticksList;
  std::vector<stage::Object*> gateColor;  // 0 plus look, 1 minus look
  bool isAbTest = false;                  // fixed value abGateValue; never redrawn
  int abGateValue = 0;

  void Fields(stage::FieldSet& f) override;
  void Awake() override;

  void SetGateValue(int v);
  /// Marks the gate as passed and returns the signed value; repeat calls give the same value.
  int GetValueFromGate();
  /// Redraws this gate's value while it shows the same text as the first other gate of its row.
  void FixGatesVal();

  stage::Object* shownLook() const { return shapeObject; }

 private:
  stage::Object* shapeObject = nullptr;
  bool moving_ = false;
};

}  // namespace kicks
