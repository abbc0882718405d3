#include "CoinReport.h"

#include <ostream>
#include <sstream>

#include "core/GamePreferences.h"

namespace app {

std::string CoinText(float coins) {
  std::ostringstream text;
  text.precision(9);  // nine significant digits tell every two floats apart
  text << coins;
  return text.str();
}

void ReportCoinWrites(std::ostream& out) {
  using kicks::GamePreferences;
  GamePreferences::coinWriteObserver = [&out](GamePreferences::CoinWrite side, float coins) {
    // std::endl flushes: the process may be killed right after, and an announcement lost
    // before a write that did reach the store would make the check blame a sound store.
    out << (side == GamePreferences::CoinWrite::Writing ? "coins: writing " : "coins: wrote ")
        << CoinText(coins) << std::endl;
  };
}

void StopReportingCoinWrites() { kicks::GamePreferences::coinWriteObserver = nullptr; }

}  // namespace app
