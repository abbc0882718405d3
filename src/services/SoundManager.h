// Plays every sound of the game. The scene holds one audio source per sound on an object named
// after it; the manager finds the first source of that name and plays, stops, re-pitches or
// clones it. Unknown names are ignored. Muting turns the mixer's "MasterVol" down.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "stage/audio.h"
#include "stage/behaviour.h"

namespace kicks {

class SoundManager : public stage::Behaviour {
 public:
  // ---- designer fields ----
  /// One source per sound; the name of each source's object is the sound's name.
  std::vector<stage::AudioSource*> audioSouces;

  static inline SoundManager* instance = nullptr;

  void Fields(stage::FieldSet& f) override;
  void Awake() override;
  void OnDestroy() override;

  /// The scene's mixer (its "MasterVol" parameter is the master level in decibels).
  stage::AudioMixer& mixer();

  void PlaySound(const std::string& SoundName);
  void StopSound(const std::string& SoundName);
  void PlaySound_Pitch(const std::string& SoundName, float SoundPitch);
  /// Raises the pitch by `pitchIncrease` and plays; the pitch stays raised until ResetPitch.
  void PlaySound_IncreasePitch(const std::string& SoundName, float pitchIncrease);
  void ResetPitch(const std::string& SoundName);
  /// Plays the clip backwards once, then puts position and pitch back.
  void PlayReverseSound(const std::string& SoundName);
  /// Plays a clone of the source so that plays can overlap; the clone removes itself.
  void CreateAndPlaySound(const std::string& SoundName);
  void CreateAndPlaySound_Pitch(const std::string& SoundName, float SoundPitch);
  void ReplaceSound(std::shared_ptr<const stage::AudioClip> newSound, const std::string& SoundName);
  void MuteAllSound();
  void UnmuteAllSound();

  /// First source whose object is named `SoundName` (exact, case-sensitive); nullptr if none.
  stage::AudioSource* Find(const std::string& SoundName) const;

 private:
  stage::Routine ReverseBack(stage::AudioSource* source, float seconds);
};

}  // namespace kicks
