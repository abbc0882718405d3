/*
 * Writes the finish line's ownership text for the runner's current shoe. SetWatchPercentage takes
 * the shoe's id from its WatchInfo and the variant from the player's catalogue, then lowers the
 * table's percentage to match. Without a player, a shoe or a WatchInfo the text stays as it was.
 */
#include "economy/WatchOwnPercent.h"

#include "core/GamePreferences.h"
#include "core/Instance.h"
#include "runner/PlayerController.h"
#include "runner/WatchInfo.h"
#include "stage/fields.h"
#include "stage/ui.h"

namespace kicks {

void WatchOwnPercent::Fields(stage::FieldSet& f) {
  f("watchedPercentage", watchedPercentage);
  f("goldDecrease", goldDecrease);
  f("pinkDecrease", pinkDecrease);
  f("diamondDecrease", diamondDecrease);
  f("infoText", infoText);
}

void WatchOwnPercent::Awake() { SetSingleton(this); }

void WatchOwnPercent::OnDestroy() { ClearSingleton(this); }

void WatchOwnPercent::SetWatchPercentage() {
  PlayerController* player = PlayerController::instance;
  if (!player || !player->newShoe) return;
  const WatchInfo* info = player->newShoe->GetBehaviour<WatchInfo>();
  if (!info) info = player->newShoe->GetBehaviourInChildren<WatchInfo>(true);
  if (!info) return;

  bool bling = false;
  int shape = 0;
  const auto& catalogue = player->watcheComponentsList;
  // An index outside the catalogue counts as a plain shoe, so nothing is taken off.
  if (player->currentWatchID >= 0 && player->currentWatchID < static_cast<int>(catalogue.size())) {
    const WatchComponent& entry = catalogue[static_cast<std::size_t>(player->currentWatchID)];
    bling = entry.isBling;
    shape = entry.shapeValue;
  }

  // The first row with the id wins. Bling and shape reductions add up: 12 percent, less 3 for
  // bling and 5 for shape 2, shows 4.
  for (const WatchComponentUI& row : watchedPercentage) {
    if (row.id != info->id) continue;
    float p = row.percentage;
    if (bling) p -= diamondDecrease;
    if (shape == 2)
      p -= pinkDecrease;
    else if (shape == 1)
      p -= goldDecrease;
    if (p < 0) p = 0;
    if (infoText) infoText->text = GamePreferences::FloatText(p) + "% OF PEOPLE\n\rHAVE THESE SHOES";
    return;
  }
}

}  // namespace kicks
