// The game's one registration call: its behaviour types and button methods, by name, and the
// engine's own behaviours with them. The program makes it before it loads any content; calling
// it again is harmless.
#pragma once

namespace kicks {

void RegisterGameTypes();

}  // namespace kicks
