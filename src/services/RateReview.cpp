#include "services/RateReview.h"

#include "core/Instance.h"
#include "stage/engine.h"
#include "stage/fields.h"

namespace kicks {

void RateReview::Fields(stage::FieldSet& f) { f("showRateReviewLevel", showRateReviewLevel); }

// The client exists from creation: the level interface may ask for the prompt in its own
// set-up, before this behaviour's first frame.
void RateReview::Awake() {
  SetSingleton(this);
  _reviewManager = &engine().review();
}

void RateReview::OnDestroy() { ClearSingleton(this); }

void RateReview::ShowRateReview() { StartRoutine("ShowRateReviewOperation", ShowRateReviewOperation()); }

stage::Routine RateReview::ShowRateReviewOperation() {
  if (!_reviewManager) co_return;
  if (!_playReviewInfo) {
    stage::Future<stage::ReviewInfo> request = _reviewManager->RequestReview();
    co_await request;
    if (!request.succeeded()) co_return;
    _playReviewInfo = *request.value();
    co_await stage::NextFrame();
  }
  stage::Future<bool> launch = _reviewManager->LaunchReview(*_playReviewInfo);
  co_await launch;
  _playReviewInfo.reset();
}

}  // namespace kicks
