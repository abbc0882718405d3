#include "runner/RunProgress.h"

#include "runner/PlayerController.h"

#include <algorithm>

#include "core/GameManager.h"
#include "runner/LevelGenerator.h"
#include "runner/LevelInfo.h"
#include "stage/engine.h"
#include "stage/fields.h"
#include "stage/object.h"
#include "stage/scene.h"
#include "stage/ui.h"

namespace kicks {

void RunProgress::Fields(stage::FieldSet& f) {
  f("fillImage", fillImage);
  f("player", player);
  f("startZ", startZ);
  f("finish", finish);
}

float RunProgress::Fraction(float start, float end, float z) {
  if (end == start) return z >= end ? 1.0f : 0.0f;
  return std::clamp((z - start) / (end - start), 0.0f, 1.0f);
}

// The bar holds still between runs: before the first step it shows the start, after the
// finish it keeps showing the whole way while the finish panel is up.
void RunProgress::Update() {
  // The in-run panel also stands over the showroom, where a track's progress means nothing.
  const PlayerController* runner = PlayerController::instance;
  const bool atTrack = !runner || !(runner->isShowRoom || runner->isCollectionView);
  if (atTrack != shown_) {
    shown_ = atTrack;
    for (stage::Object* part : object().children()) part->SetActive(atTrack);
  }
  if (!fillImage || !player) return;
  if (!GameManager::instance || !GameManager::instance->isGameOn) return;
  stage::Object* end = FinishObject();
  if (!end) return;
  fillImage->fillAmount = Fraction(startZ, end->transform().position().z, player->transform().position().z);
}

// The level notes its finish line when it starts, so the run's first frame need not walk the
// scene for it; the walk is left for a finish that stands elsewhere.
stage::Object* RunProgress::FinishObject() {
  if (finish) return finish;
  const LevelGenerator* generator = LevelGenerator::instance;
  const LevelInfo* level = generator && generator->currentLevel && !generator->currentLevel->destroyed()
                               ? generator->currentLevel->GetBehaviour<LevelInfo>()
                               : nullptr;
  stage::Object* noted = level ? level->finishLine : nullptr;
  if (noted && !noted->destroyed() && noted->activeInHierarchy() && noted->CompareTag("Finish"))
    finish = noted;
  else
    finish = engine().scene().FindWithTag("Finish");
  return finish;
}

}  // namespace kicks
