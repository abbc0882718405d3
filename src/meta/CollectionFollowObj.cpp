/*
 * Turns vertical pointer movement into movement of this node, frame by frame. Scrolling runs only
 * outside a game and in the collection view. Each frame measures the drag against the previous
 * pointer height, moves the node, then clamps it.
 */
#include "meta/CollectionFollowObj.h"

#include <algorithm>
#include <cmath>

#include "core/GameManager.h"
#include "runner/PlayerController.h"
#include "stage/engine.h"
#include "stage/fields.h"
#include "stage/input.h"

namespace kicks {

namespace {

// Pointer jitter below this many pixels is not a drag.
constexpr float kDeadZonePixels = 0.1f;

bool ScrollAllowed() {
  if (GameManager::instance && GameManager::instance->isGameOn) return false;
  return PlayerController::instance && PlayerController::instance->isCollectionView;
}

}  // namespace

void CollectionFollowObj::Fields(stage::FieldSet& f) {
  f("minY", minY);
  f("maxY", maxY);
  f("platformWidth", platformWidth);
  f("screenToWorldRatio", screenToWorldRatio);
  f("sensitivity", sensitivity);
}

void CollectionFollowObj::Start() { screenWidth = static_cast<float>(engine().screenWidth()); }

void CollectionFollowObj::Update() {
  if (!ScrollAllowed()) return;
  const stage::Input& input = engine().input();

  // Starting from the press position makes the first difference zero; otherwise the node would
  // jump by the distance from the previous release.
  if (input.GetPointerDown()) lastPosX = input.pointerPosition().y;

  if (input.GetPointer()) {
    const float pointerY = input.pointerPosition().y;
    if (std::fabs(lastPosX - pointerY) > kDeadZonePixels) {
      const float d = pointerY - lastPosX;
      // With the default fields and a width of 1080 pixels, a 90 pixel drag gives 90 * 12 / 1080 *
      // 2 = 2 units, which sensitivity 1.5 turns into 3 units downwards.
      movementVectorX = stage::kUp * d * (platformWidth / screenWidth) * screenToWorldRatio;
      transform().Translate(-movementVectorX * sensitivity, true);
    }
    lastPosX = pointerY;
  }

  // Lower bound first, then upper: bounds set the wrong way round still give a defined place.
  stage::Vec3 p = transform().localPosition();
  // With minY 5 and maxY 2, the result is 2 for every input.
  p.y = std::min(std::max(p.y, minY), maxY);
  transform().SetLocalPosition(p);
}

}  // namespace kicks
