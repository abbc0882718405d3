// --report-coins: every write of the coin balance is announced on a line before it and
// confirmed on a line after it, so that a run killed at any moment can be checked against the
// balance its next start finds:
//   coins: writing X    flushed before the store is touched
//   coins: wrote X      what the store holds once the write is committed
// X is in the same text as the "coins" of the bot's stored-state lines.
// The same for what purchases and rewards change together (the balance, every showroom item's
// amount left and bought flag, the cash pile's mark), at each commit that changes it:
//   meta: writing S @PLACE   flushed before the commit; PLACE is where the player is
//   meta: wrote S            once it is committed
// and, at the start of autoplay, "meta: start S" for the store as this run found it.
#pragma once

#include <iosfwd>
#include <string>

namespace stage {
class Engine;
}

namespace app {

/// A coin balance as the reports print it: enough digits that equal texts mean equal floats.
std::string CoinText(float coins);

/// "coins C items ID:LEFT:BOUGHT ... pile P", read from the store: LEFT is the stored amount left
/// to pay ("-" when none is stored), BOUGHT 1 or 0; P the cash pile's mark.
std::string MetaState(stage::Engine& engine);

/// From now on every coin write and every commit that changes the meta state is reported to
/// `out`, each line flushed at once.
void ReportCoinWrites(std::ostream& out);
/// Stops the reports.
void StopReportingCoinWrites();
/// True while the reports are on.
bool ReportingCoinWrites();

}  // namespace app
