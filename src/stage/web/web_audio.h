// Sound in the browser comes from the desktop's OpenAL backend on emscripten's OpenAL, which
// plays through WebAudio. A page may start an AudioContext only after a gesture of the player.
#pragma once

namespace stage {

/// Resumes every audio context OpenAL made; call from the handler of the first tap, click or key.
void ResumeWebAudio();

}  // namespace stage
