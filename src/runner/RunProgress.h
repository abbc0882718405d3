// The thin bar of the in-run panel: how far the runner has come between the start and the
// finish. It only reads positions; nothing of the run depends on it.
#pragma once

#include "stage/behaviour.h"

namespace stage {
class Image;
class Object;
}  // namespace stage

namespace kicks {

class RunProgress : public stage::Behaviour {
 public:
  // ---- designer fields ----
  stage::Image* fillImage = nullptr;  // its fill amount is the share of the track behind the runner
  stage::Object* player = nullptr;
  float startZ = 0;                 // where a run begins along the track
  stage::Object* finish = nullptr;  // when unset, the object tagged "Finish" (levels are built at run time)

  void Fields(stage::FieldSet& f) override;
  void Update() override;

  /// The share of the way from `start` to `end` at `z`, within 0..1; a track with no length
  /// counts as done once the runner stands on its end.
  static float Fraction(float start, float end, float z);

 private:
  stage::Object* FinishObject();
  bool shown_ = true;  // the bar's parts are shown (not in the showroom)
};

}  // namespace kicks
