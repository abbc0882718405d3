// Makes room for the banner advertisement: the interface container it sits on gives up
// `bannerHeight` at the top or the bottom of the screen (where the tuning puts the banner),
// while children that stretch over the whole container (backgrounds) still reach the edge.
#pragma once

#include "stage/behaviour.h"

namespace kicks {

class BannerShift : public stage::Behaviour {
 public:
  // ---- designer fields ----
  /// Interface units kept free for the banner.
  float bannerHeight = 150;

  void Fields(stage::FieldSet& f) override;
  void Start() override;
};

}  // namespace kicks
