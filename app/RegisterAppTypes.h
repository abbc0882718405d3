// Every behaviour type and button method the program can load by name: the engine's, the
// game's and the demonstration scene's. Each program calls it first thing, before any content
// is read; calling it again is harmless.
#pragma once

namespace app {

void RegisterAppTypes();

}  // namespace app
