#include "stage/web/web_audio.h"

#include <emscripten.h>

namespace stage {

namespace {

// clang-format off (it would split the JavaScript's operators)
EM_JS(void, kicks_resume_audio, (), {
  if (typeof AL == 'undefined' || !AL.contexts) return;
  for (var id in AL.contexts) {
    var c = AL.contexts[id];
    if (c && c.audioCtx && c.audioCtx.state != 'running') c.audioCtx.resume();
  }
});
// clang-format on

}  // namespace

void ResumeWebAudio() { kicks_resume_audio(); }

}  // namespace stage
