// Picks the level template for this scene load and builds it. The remote LEVEL_STORAGE value
// chooses one of six designer lists; the saved level index chooses the entry, and once the
// player is past the end of the list levels are drawn at random from the tenth entry on.
#pragma once

#include <vector>

#include "stage/behaviour.h"
#include "stage/fields.h"

namespace kicks {

class LevelGenerator : public stage::Behaviour {
 public:
  static inline LevelGenerator* instance = nullptr;

  std::vector<stage::Template> levelListZero;
  std::vector<stage::Template> levelListOne;
  std::vector<stage::Template> levelListTwo;
  std::vector<stage::Template> levelListThree;
  std::vector<stage::Template> levelListFour;
  std::vector<stage::Template> levelListFive;

  // Run-time state.
  int parameter = 0;  // list selector: LEVEL_STORAGE, saturated to 32 bits
  std::vector<stage::Template> LevelsArray;
  stage::Object* currentLevel = nullptr;  // the built instance
  bool startLooping = false;

  /// Looped levels are drawn from this index on; a list must be longer to be looped.
  static constexpr int kFirstLoopedLevel = 9;

  void Fields(stage::FieldSet& f) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  /// Refills LevelsArray from the list that `parameter` selects (none below 0, list 0 above 5).
  void FillLevelsArray();
  /// Builds the template for the saved level index into currentLevel.
  void CreateLevel();
};

}  // namespace kicks
