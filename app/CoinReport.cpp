#include "CoinReport.h"

#include <memory>
#include <ostream>
#include <sstream>

#include "core/GamePreferences.h"
#include "core/SaveManager.h"
#include "economy/UIController.h"
#include "meta/RoomController.h"
#include "meta/RoomItemController.h"
#include "meta/RoomRewardController.h"
#include "stage/engine.h"
#include "stage/prefs.h"

namespace app {

namespace {

const char* Place() {
  using Place = kicks::UIController::MetaPlace;
  const kicks::UIController* ui = kicks::UIController::instance;
  if (!ui) return "none";
  switch (ui->metaPlace) {
    case Place::StartScreen:
      return "start";
    case Place::EnteringShowRoom:
    case Place::ShowRoom:
      return "showroom";
    case Place::Collection:
      return "collection";
  }
  return "none";
}

}  // namespace

std::string CoinText(float coins) {
  std::ostringstream text;
  text.precision(9);  // nine significant digits tell every two floats apart
  text << coins;
  return text.str();
}

std::string MetaState(stage::Engine& engine) {
  using kicks::SaveManager;
  stage::PrefStore& prefs = engine.prefs();
  std::ostringstream out;
  // Raw, as stored: a repair at load must not hide what the run before left.
  out << "coins " << CoinText(prefs.GetFloat(kicks::GamePreferences::coinsfloat, 0)) << " items";
  if (const kicks::RoomController* room = kicks::RoomController::instance)
    for (const kicks::RoomItemController* item : room->items) {
      if (!item) continue;
      const std::string left = SaveManager::BoxDeductedPriceKey(item->ID);
      const std::string bought =
          item->isCosemtic ? SaveManager::WallWatchUnlockKey(item->ID) : SaveManager::BoxUnlockKey(item->ID);
      out << " " << item->ID << ":" << (prefs.HasKey(left) ? std::to_string(prefs.GetInt(left, 0)) : "-")
          << ":" << (prefs.GetInt(bought, 0) == 1 ? 1 : 0);
    }
  out << " pile " << prefs.GetInt(kicks::GamePreferences::cashCollected, 0);
  return out.str();
}

void ReportCoinWrites(std::ostream& out) {
  using kicks::GamePreferences;
  GamePreferences::coinWriteObserver = [&out](GamePreferences::CoinWrite side, float coins) {
    // std::endl flushes: the process may be killed right after, and an announcement lost
    // before a write that did reach the store would make the check blame a sound store.
    out << (side == GamePreferences::CoinWrite::Writing ? "coins: writing " : "coins: wrote ")
        << CoinText(coins) << std::endl;
  };
  // Only commits that change the state are told, so a line means a purchase, a reward or a sale.
  auto last = std::make_shared<std::string>();
  GamePreferences::commitObserver = [&out, last](GamePreferences::CoinWrite side) {
    const std::string state = MetaState(stage::Engine::current());
    if (side == GamePreferences::CoinWrite::Writing) {
      if (state != *last) out << "meta: writing " << state << " @" << Place() << std::endl;
    } else if (state != *last) {
      out << "meta: wrote " << state << std::endl;
      *last = state;
    }
  };
}

void StopReportingCoinWrites() {
  kicks::GamePreferences::coinWriteObserver = nullptr;
  kicks::GamePreferences::commitObserver = nullptr;
}

bool ReportingCoinWrites() { return static_cast<bool>(kicks::GamePreferences::coinWriteObserver); }

}  // namespace app
