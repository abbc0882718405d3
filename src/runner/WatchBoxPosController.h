// One slot of a closet: shows the stored shoe that the box records put there.
#pragma once

#include <vector>

#include "stage/behaviour.h"
#include "stage/fields.h"

namespace kicks {

class WatchBoxPosController : public stage::Behaviour {
 public:
  // Slot templates, one per model and variant, each with a WatchInfo and the placement the
  // shoe takes in this slot.
  std::vector<stage::Template> watchesList;

  // Run-time state.
  stage::Object* watchesPrefabPositionParent = nullptr;  // the slot's first child (anchors)
  bool isEmpty = true;
  int activatedId = 0;
  int isBling = 0;
  int shapeValue = 0;

  void Fields(stage::FieldSet& f) override;
  void Awake() override;
  void Start() override;

  /// Shows the stored shoe `id` in variant `_shapeType`; nothing when no slot template matches.
  void ActivateWatch(int id, int _isBling, int _shapeType);

 private:
  stage::Object* shown_ = nullptr;  // the copy this slot shows
};

}  // namespace kicks
