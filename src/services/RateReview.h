// Asks the platform's review service for its review prompt when the player starts the level
// with a chosen number. Whether the prompt shows is the service's decision; a failed request
// ends quietly.
#pragma once

#include <optional>

#include "stage/behaviour.h"
#include "stage/services.h"

namespace kicks {

class RateReview : public stage::Behaviour {
 public:
  // ---- designer fields ----
  /// Displayed level number at which the prompt is requested.
  int showRateReviewLevel = 6;

  static inline RateReview* instance = nullptr;

  void Fields(stage::FieldSet& f) override;
  void Awake() override;
  void OnDestroy() override;

  void ShowRateReview();

 private:
  stage::Routine ShowRateReviewOperation();

  stage::ReviewService* _reviewManager = nullptr;
  /// Obtained from the service, used for one launch, then cleared.
  std::optional<stage::ReviewInfo> _playReviewInfo;
};

}  // namespace kicks
