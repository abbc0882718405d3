// The node the camera follows in the collection view: a vertical drag scrolls it within
// [minY, maxY]. Dragging the finger up moves the node down.
#pragma once

#include "stage/behaviour.h"
#include "stage/math.h"

namespace kicks {

class CollectionFollowObj : public stage::Behaviour {
 public:
  // ---- designer fields ----
  /// Bounds of the node's local Y.
  float minY = 0, maxY = 0;
  /// World width that one screen width of drag corresponds to.
  float platformWidth = 12;
  float screenToWorldRatio = 2;
  float sensitivity = 1.5f;

  // ---- run-time state ----
  /// Screen width in pixels, read before the first frame.
  float screenWidth = 0;
  /// Pointer Y of the last frame, in pixels (the name is historical).
  float lastPosX = 0;
  /// Drag move of the current frame, in world units.
  stage::Vec3 movementVectorX{0, 0, 0};

  void Fields(stage::FieldSet& f) override;
  void Start() override;
  void Update() override;
};

}  // namespace kicks
