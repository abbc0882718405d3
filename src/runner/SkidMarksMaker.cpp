/*
 * Start launches one routine that shows the same mark object again at the maker's current place
 * after each wait.
 */
#include "runner/SkidMarksMaker.h"

#include "core/GameManager.h"
#include "stage/fields.h"
#include "stage/render.h"

namespace kicks {

void SkidMarksMaker::Fields(stage::FieldSet& f) {
  f("footStepsSprite", footStepsSprite);
  f("emissionTime", emissionTime);
  f("playerColor", playerColor);
}

void SkidMarksMaker::Start() { StartRoutine("SkidMarks", SkidMarks()); }

stage::Routine SkidMarksMaker::SkidMarks() {
  // The condition is read again after each wait, and once false the routine ends for good; only
  // Start launches it.
  while (GameManager::instance && GameManager::instance->isGameOn) {
    if (footStepsSprite) {
      if (auto* sprite = footStepsSprite->GetBehaviour<stage::SpriteRenderer>()) sprite->color = playerColor;
      footStepsSprite->transform().SetPosition(transform().position());
      footStepsSprite->transform().SetRotation(transform().rotation());
      footStepsSprite->SetActive(true);
    }
    co_await stage::Seconds(emissionTime);
  }
}

}  // namespace kicks
