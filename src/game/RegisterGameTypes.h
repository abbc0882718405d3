// The game's one registration call: its behaviour types and button methods, by name, and the
// engine's own behaviours with them; and the binding of its static facades to each engine that
// starts (core/EngineImports.h). The program makes it before it makes an engine or loads any
// content; calling it again is harmless.
#pragma once

namespace kicks {

void RegisterGameTypes();

}  // namespace kicks
