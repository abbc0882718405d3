// What the game's static facades take from the engine that runs the game, in one list: the
// preference store (GamePreferences, SaveManager), the random generator (GamePreferences'
// shuffles) and the publisher (DVR's remote values). Behaviours reach their own engine; only
// these facades, which the game calls statically, need the list.
//
// The game's registration call hands BindEngine to the engine layer, so each engine binds the
// list as it starts, and the engine current before it takes the list back when it ends: each
// test's engine binds anew, and nothing here outlives the engine it came from.
#pragma once

namespace stage {
class Engine;
class PrefStore;
class Publisher;
class Random;
}  // namespace stage

namespace kicks {

struct EngineImports {
  stage::PrefStore& prefs;
  stage::Random& random;
  stage::Publisher& publisher;
};

/// Binds the list to `engine`'s store, generator and publisher; null leaves nothing bound.
void BindEngine(stage::Engine* engine);

/// The list bound last. Called with nothing bound (no engine alive), a programmer error, it
/// aborts with a message.
const EngineImports& Imports();

}  // namespace kicks
