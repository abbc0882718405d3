// What every test and benchmark main calls first: the types and button methods the content
// names, registered as the game's own main does (only the engine's when built against it alone).
#pragma once

#ifdef KICKS_TESTS_STAGE_ONLY
#include "stage/registry.h"
#else
#include "RegisterAppTypes.h"
#endif

namespace kicks_test {

inline void RegisterTypes() {
#ifdef KICKS_TESTS_STAGE_ONLY
  stage::RegisterBuiltins();
#else
  app::RegisterAppTypes();
#endif
}

}  // namespace kicks_test
