// One entry of the size wheel: while it passes the centre, the panel's label follows it with a
// tick at every change.
#pragma once

#include "stage/ui.h"

namespace kicks {

class GalleryItem : public stage::GalleryEntry {
 public:
  // ---- designer fields ----
  stage::Text* text_Wheel = nullptr;

  /// The entry counts as centred at a `linearValue` of 0.4 or less.
  static constexpr float kCentredAt = 0.4f;

  void Fields(stage::FieldSet& f) override;
  void UpdateProgress(float value, float linearValue) override;
};

}  // namespace kicks
