/*
 * Builds the level for this scene from a remotely chosen list and the saved level index. Start
 * runs the steps in a fixed order: the remote values must be loaded before the list selector is
 * read, and LevelsArray must be filled before CreateLevel counts it. The results, currentLevel and
 * startLooping, are read by the level's own LevelInfo and gates.
 */
#include "runner/LevelGenerator.h"

#include <cstdint>
#include <string>

#include "core/DVR.h"
#include "core/GamePreferences.h"
#include "core/Instance.h"
#include "stage/debug.h"
#include "stage/engine.h"
#include "stage/scene.h"

namespace kicks {

void LevelGenerator::Fields(stage::FieldSet& f) {
  f("levelListZero", levelListZero);
  f("levelListOne", levelListOne);
  f("levelListTwo", levelListTwo);
  f("levelListThree", levelListThree);
  f("levelListFour", levelListFour);
  f("levelListFive", levelListFive);
}

void LevelGenerator::Awake() { SetSingleton(this); }

void LevelGenerator::OnDestroy() { ClearSingleton(this); }

void LevelGenerator::Start() {
  DVR::EnsureLoaded();
  parameter = DVR::Saturated32(DVR::LEVEL_STORAGE);  // above 5, however far, plays list 0
  FillLevelsArray();
  CreateLevel();
}

void LevelGenerator::FillLevelsArray() {
  LevelsArray.clear();
  // A negative selector leaves the list empty, so CreateLevel warns and builds nothing.
  if (parameter < 0) return;
  const std::vector<stage::Template>* lists[] = {&levelListZero,  &levelListOne,  &levelListTwo,
                                                 &levelListThree, &levelListFour, &levelListFive};
  const std::vector<stage::Template>& chosen = parameter > 5 ? levelListZero : *lists[parameter];
  LevelsArray = chosen;
}

void LevelGenerator::CreateLevel() {
  const int level = GamePreferences::GetLevel();
  if (level < 0) {
    stage::Debug::Log("Level is not available");
    return;
  }

  const int count = static_cast<int>(LevelsArray.size());
  int index = level;
  if (level >= count) {
    // Set before the level is built, because LevelInfo::Start reads it to withhold the unlock
    // step.
    startLooping = true;
    if (count > kFirstLoopedLevel) {
      // The upper bound is exclusive: a list of 12 draws index 9, 10 or 11, while a list of 9
      // falls through and replays index 8.
      index = engine().random().Range(kFirstLoopedLevel, count);
    } else if (count > 0) {
      // Too short a list to loop over its later entries: keep replaying its last level.
      index = count - 1;
      stage::Debug::LogWarning("Level list " + std::to_string(parameter) + " has only " +
                               std::to_string(count) + " levels, too few to loop; replaying its last level");
    } else {
      stage::Debug::LogWarning("Level list " + std::to_string(parameter) +
                               " has no levels; no level is built");
      return;
    }
  }

  const stage::Template& chosen = LevelsArray[static_cast<std::size_t>(index)];
  if (!chosen) {
    stage::Debug::LogWarning("Level list " + std::to_string(parameter) + " has an empty entry " +
                             std::to_string(index) + "; no level is built");
    return;
  }
  // GateController::FixGatesVal finds the other gates of a row through currentLevel and does
  // nothing while it is null.
  currentLevel = engine().scene().Instantiate(chosen, transform().position(), stage::Quat(1, 0, 0, 0));
}

}  // namespace kicks
