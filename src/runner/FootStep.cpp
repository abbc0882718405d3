/*
 * Lays alternating footprints every 0.1 s while the game is on; StartSkid launches the loop, which
 * ends by itself when the game goes off or when StopSkid halts it.
 */
#include "runner/FootStep.h"

#include "core/GameManager.h"
#include "core/Instance.h"
#include "stage/engine.h"
#include "stage/scene.h"
#include "stage/tween.h"

namespace kicks {

void FootStep::Fields(stage::FieldSet& f) {
  f("footsteps", footsteps);
  f("pos", pos);
}

void FootStep::Awake() { SetSingleton(this); }

void FootStep::OnDestroy() { ClearSingleton(this); }

void FootStep::StartSkid() { StartRoutine("Footprints", Footprints()); }

void FootStep::StopSkid() { StopAllRoutines(); }

stage::Routine FootStep::Footprints() {
  int i = 0;
  while (GameManager::instance && GameManager::instance->isGameOn) {
    if (i >= 2) i = 0;
    // A missing template or position skips that print only; the index and the pause still advance,
    // so the other foot keeps its beat.
    if (i < int(footsteps.size()) && i < int(pos.size()) && footsteps[i] && pos[i]) {
      stage::Object* print = engine().scene().Instantiate(footsteps[i], &object());
      stage::LocalMoveTo(print->transform(), pos[i]->transform().localPosition(), 0.0001f)
          .OnComplete([print] {
            // Detached with its world pose kept, since a child would travel along with the
            // character.
            print->transform().SetParent(nullptr, true);
            stage::Destroy(print, 2);
          });
      stage::LocalRotateTo(print->transform(), {90, 0, 0}, 0.00001f);
    }
    ++i;
    co_await stage::Seconds(0.1f);
  }
}

}  // namespace kicks
