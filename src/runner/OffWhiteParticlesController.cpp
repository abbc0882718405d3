/*
 * A routine loops while startPart is set: it pauses, picks a random spawn point and creates a
 * flake there, which destroys itself when its fall ends.
 */
#include "runner/OffWhiteParticlesController.h"

#include "runner/Rotate.h"
#include "stage/engine.h"
#include "stage/scene.h"
#include "stage/tween.h"

namespace kicks {

void OffWhiteParticlesController::Fields(stage::FieldSet& f) {
  f("waitTime", waitTime);
  f("moveTime", moveTime);
  f("objTrans", objTrans);
  f("offWhiteObj", offWhiteObj);
}

void OffWhiteParticlesController::Start() {
  // Must be set before the routine starts, since the loop tests it first.
  startPart = true;
  StartRoutine("Particles", Particles());
}

stage::Routine OffWhiteParticlesController::Particles() {
  auto& rnd = engine().random();
  while (startPart) {
    // Pausing first means that each continue below still waits; otherwise an empty list would spin
    // without yielding. A waitTime of 0.5 gives 0.25 to 0.5 s.
    co_await stage::Seconds(rnd.Range(0.5f * waitTime, waitTime));
    if (objTrans.empty() || !offWhiteObj) continue;
    stage::Object* point = objTrans[rnd.Range(0, int(objTrans.size()))];
    if (!point) continue;
    stage::Object* flake = engine().scene().Instantiate(offWhiteObj, point->transform().position(),
                                                        stage::Quat(1, 0, 0, 0), point);
    stage::ScaleTo(flake->transform(), 1.0f, 0.001f);
    if (auto* r = flake->GetBehaviour<Rotate>()) r->speed = float(rnd.Range(90, 150));
    // The flake is a child of its point, so -70 is a target height relative to that point.
    stage::LocalMoveAxis(flake->transform(), 1, -70, moveTime)
        .SetEase(stage::Ease::Linear)
        .OnComplete([flake] { stage::Destroy(flake); });
  }
}

}  // namespace kicks
