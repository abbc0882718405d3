/*
 * Holds one process-wide optional set of engine references that each bind replaces and the facades
 * read through.
 */
#include "core/EngineImports.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "stage/engine.h"

namespace kicks {

namespace {

std::optional<EngineImports> bound;

}  // namespace

void BindEngine(stage::Engine* engine) {
  bound.reset();
  // Reference members rule out assignment, so a rebind has to construct the list anew.
  if (engine) bound.emplace(EngineImports{engine->prefs(), engine->random(), engine->publisher()});
}

const EngineImports& Imports() {
  if (!bound) {
    std::fputs("kicks: a game facade was called with no engine bound\n", stderr);
    std::abort();
  }
  return *bound;
}

}  // namespace kicks
