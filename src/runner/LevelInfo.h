// The description on the root of every level template: places the runner at its starting
// price, hands the shoe-unlock step to the interface and rolls the plus/minus gate values.
#pragma once

#include <string>
#include <vector>

#include "stage/behaviour.h"

namespace kicks {

class BonusGateController;
class GateController;
class GateMultController;

class LevelInfo : public stage::Behaviour {
 public:
  stage::Object* watchesBoxTransform = nullptr;  // where the box area stands at this finish
  int minAdderGate = 0;
  int maxAdderGate = 0;
  int minNonAdderGate = 0;
  int maxNonAdderGate = 0;
  stage::Object* ParentGates = nullptr;  // direct children carrying a gate are collected
  std::vector<GateController*> allGatesList;
  std::vector<GateMultController*> multGatesList;  // run-time: every multiply/divide gate of the level
  std::vector<BonusGateController*> poolsList;     // run-time: every colour pool of the level
  stage::Object* finishLine = nullptr;             // run-time: the first object below tagged "Finish"
  bool isUnlockAvailable = true;
  float perStartValue = 0;  // unlock progress before this level, 0..1
  float perEndValue = 0;    // and after it

  void Fields(stage::FieldSet& f) override;
  void Start() override;

  /// Appends the gates among the direct children of ParentGates, in child order.
  void CollectGates();
  /// Appends the multiply/divide gates and the colour pools anywhere below the level, in scene
  /// order, and notes the first finish line it meets.
  void CollectMultGatesAndPools(stage::Object& under);
  /// Rolls and fixes every gate of allGatesList, in list order.
  void RollGateValues();
  /// The shown form of a rolled value: hundreds from 1000, tens from 101, never below 1.
  static int RoundGateValue(int r);

 private:
  std::string mainWatchSprite;  // the shoe to unlock, in colour
  std::string blackWatchSprit;  // the same shoe as a silhouette
};

}  // namespace kicks
