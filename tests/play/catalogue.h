// What the play tests expect the runner to show, worked out from the catalogue on its own.
#pragma once

#include <vector>

#include "runner/WatchComponent.h"

namespace kicks::test {

// The id of the dearest catalogue model that `price` pays for (-1 for none); ties go to the
// earlier entry.
inline int DearestAffordable(const std::vector<WatchComponent>& catalogue, int price) {
  int best = -1, bestValue = -1;
  for (const WatchComponent& e : catalogue)
    if (e.value <= price && e.value > bestValue) {
      best = e.id;
      bestValue = e.value;
    }
  return best;
}

}  // namespace kicks::test
