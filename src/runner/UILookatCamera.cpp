/*
 * Aims each label at a point ahead of itself along the camera's view, not at the camera.
 */
#include "runner/UILookatCamera.h"

#include "stage/engine.h"
#include "stage/render.h"

namespace kicks {

void UILookatCamera::Update() {
  stage::Camera* cam = engine().mainCamera();
  if (!cam) return;
  const auto& ct = cam->transform();
  transform().LookAt(transform().position() + ct.forward(), ct.up());
}

}  // namespace kicks
