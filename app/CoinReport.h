// --report-coins: every write of the coin balance is announced on a line before it and
// confirmed on a line after it, so that a run killed at any moment can be checked against the
// balance its next start finds:
//   coins: writing X    flushed before the store is touched
//   coins: wrote X      what the store holds once the write has returned
// X is in the same text as the "coins" of the bot's stored-state lines.
#pragma once

#include <iosfwd>
#include <string>

namespace app {

/// A coin balance as the reports print it: enough digits that equal texts mean equal floats.
std::string CoinText(float coins);

/// From now on every coin write of the game is reported to `out`, each line flushed at once.
void ReportCoinWrites(std::ostream& out);
/// Stops the reports.
void StopReportingCoinWrites();

}  // namespace app
