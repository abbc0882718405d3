// Sounds for scenes built in code: a SoundManager whose sources play silent clips named after
// the sounds, so a RecordingAudio backend reports which sound played.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "services/SoundManager.h"
#include "stage/audio.h"
#include "stage/scene.h"

namespace kicks::test {

/// A source named `name` under the manager, playing a short silent clip of the same name.
inline stage::AudioSource* AddSilentSource(SoundManager& sounds, const std::string& name) {
  auto clip = std::make_shared<stage::AudioClip>();
  clip->name = name;
  clip->samples.assign(441, 0.0f);
  auto* source =
      sounds.object().scene().CreateObject(name, &sounds.object())->AddBehaviour<stage::AudioSource>();
  source->clip.clip = clip;
  sounds.audioSouces.push_back(source);
  return source;
}

/// A "Sounds" object with a SoundManager and one silent source per name.
inline SoundManager* AddSoundManager(stage::Scene& scene, const std::vector<std::string>& names) {
  auto* sounds = scene.CreateObject("Sounds")->AddBehaviour<SoundManager>();
  for (const std::string& name : names) AddSilentSource(*sounds, name);
  return sounds;
}

}  // namespace kicks::test
