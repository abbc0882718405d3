/*
 * Sets up a freshly built level: it places the player, offers the unlock step unless levels are
 * looping, then collects the gates and gives the plus/minus ones their values. Collecting has to
 * come before rolling, since RollGateValues walks allGatesList and GateController::FixGatesVal
 * searches the same list for row neighbours.
 */
#include "runner/LevelInfo.h"

#include "core/Instance.h"

#include <climits>

#include "economy/UIController.h"
#include "runner/BonusGateController.h"
#include "runner/GateController.h"
#include "runner/GateMultController.h"
#include "runner/LevelGenerator.h"
#include "runner/PlayerController.h"
#include "stage/engine.h"
#include "stage/fields.h"

namespace kicks {

void LevelInfo::Fields(stage::FieldSet& f) {
  f("watchesBoxTransform", watchesBoxTransform);
  f("minAdderGate", minAdderGate);
  f("maxAdderGate", maxAdderGate);
  f("minNonAdderGate", minNonAdderGate);
  f("maxNonAdderGate", maxNonAdderGate);
  f("ParentGates", ParentGates);
  f("allGatesList", allGatesList);
  f("isUnlockAvailable", isUnlockAvailable);
  f("mainWatchSprite", mainWatchSprite);
  f("blackWatchSprit", blackWatchSprit);
  f("perStartValue", perStartValue);
  f("perEndValue", perEndValue);
}

void LevelInfo::Start() {
  Send(&PlayerController::SetPlayer, watchesBoxTransform);

  // A looped level has already been unlocked once.
  if (LevelGenerator::instance && LevelGenerator::instance->startLooping) {
    isUnlockAvailable = false;
  } else if (isUnlockAvailable) {
    Send(&UIController::SetUnlockPanel, mainWatchSprite, blackWatchSprit, perStartValue, perEndValue);
  }

  CollectGates();
  CollectMultGatesAndPools(object());
  RollGateValues();
}

// Walks depth first, testing a child before its descendants; `under` itself is not tested. The
// first "Finish" object met is kept.
void LevelInfo::CollectMultGatesAndPools(stage::Object& under) {
  for (stage::Object* child : under.children()) {
    if (auto* gate = child->GetBehaviour<GateMultController>()) multGatesList.push_back(gate);
    if (auto* pool = child->GetBehaviour<BonusGateController>()) poolsList.push_back(pool);
    if (!finishLine && child->CompareTag("Finish")) finishLine = child;
    CollectMultGatesAndPools(*child);
  }
}

// Found gates are added behind those the scene already put in allGatesList.
void LevelInfo::CollectGates() {
  if (!ParentGates) return;
  for (stage::Object* child : ParentGates->children())
    if (auto* gate = child->GetBehaviour<GateController>()) allGatesList.push_back(gate);
}

void LevelInfo::RollGateValues() {
  stage::Random& random = engine().random();
  for (GateController* gate : allGatesList) {
    if (!gate) continue;
    const int lo = gate->isAdderGate ? minAdderGate : minNonAdderGate;
    const int hi = gate->isAdderGate ? maxAdderGate : maxNonAdderGate;
    // Range excludes its upper bound, so hi + 1 makes hi reachable; at INT_MAX that sum would
    // overflow, so hi is passed as it is.
    const int r = hi == INT_MAX ? random.Range(lo, hi) : random.Range(lo, hi + 1);
    gate->SetGateValue(RoundGateValue(r));
    gate->FixGatesVal();
  }
}

// Rounds down: 1234 becomes 1200 and 257 becomes 250, while 100 and below stay exact, except that
// zero and negative rolls become 1.
int LevelInfo::RoundGateValue(int r) {
  if (r >= 1000)
    r -= r % 100;
  else if (r >= 101)
    r -= r % 10;
  return r < 1 ? 1 : r;
}

}  // namespace kicks
