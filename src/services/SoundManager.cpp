/*
 * Plays sounds by name, looking each one up among the sources listed in audioSouces. Most methods
 * act on the listed source itself, so a changed pitch or clip stays for later calls, while the
 * CreateAndPlaySound pair plays a clone that SoundController removes. Muting goes through the
 * mixer and stops no source.
 */
#include "services/SoundManager.h"

#include "core/Instance.h"
#include "services/SoundController.h"
#include "stage/engine.h"
#include "stage/fields.h"
#include "stage/scene.h"

namespace kicks {

void SoundManager::Fields(stage::FieldSet& f) { f("audioSouces", audioSouces); }

void SoundManager::Awake() { SetSingleton(this); }

void SoundManager::OnDestroy() { ClearSingleton(this); }

stage::AudioMixer& SoundManager::mixer() { return engine().audio().mixer(); }

// Names must match exactly, null entries are skipped, and the first of two equal names wins.
// Callers treat nullptr as nothing to do.
stage::AudioSource* SoundManager::Find(const std::string& SoundName) const {
  for (stage::AudioSource* s : audioSouces)
    if (s && s->object().name() == SoundName) return s;
  return nullptr;
}

void SoundManager::PlaySound(const std::string& SoundName) {
  if (auto* s = Find(SoundName)) s->Play();
}

void SoundManager::StopSound(const std::string& SoundName) {
  if (auto* s = Find(SoundName)) s->Stop();
}

void SoundManager::PlaySound_Pitch(const std::string& SoundName, float SoundPitch) {
  if (auto* s = Find(SoundName)) {
    s->pitch = SoundPitch;
    s->Play();
  }
}

void SoundManager::PlaySound_IncreasePitch(const std::string& SoundName, float pitchIncrease) {
  if (auto* s = Find(SoundName)) {
    // The rise adds up over calls: from 1, three calls with 0.1 play at 1.1, 1.2 and 1.3, until
    // ResetPitch.
    s->pitch += pitchIncrease;
    s->Play();
  }
}

void SoundManager::ResetPitch(const std::string& SoundName) {
  if (auto* s = Find(SoundName)) s->pitch = 1;
}

void SoundManager::PlayReverseSound(const std::string& SoundName) {
  auto* s = Find(SoundName);
  if (!s || !s->clip) return;
  // Playing backwards has to begin at the last sample: a clip of 44100 samples starts from index
  // 44099.
  s->SetTimeSamples(s->clip.clip->sampleCount() - 1);
  s->pitch = -1;
  s->Play();
  StartRoutine("ReverseBack", ReverseBack(s, s->clip.clip->length()));
}

stage::Routine SoundManager::ReverseBack(stage::AudioSource* source, float seconds) {
  // After the wait the kept pointer is only compared with the listed ones, not followed, until a
  // match shows it is still listed.
  co_await stage::Seconds(seconds);
  // The source may have gone with its object while we waited.
  for (stage::AudioSource* s : audioSouces)
    if (s == source) {
      s->SetTimeSamples(0);
      s->pitch = 1;
    }
}

void SoundManager::CreateAndPlaySound(const std::string& SoundName) {
  auto* s = Find(SoundName);
  if (!s) return;
  stage::Object* copy = engine().scene().Clone(s->object(), &object());
  if (!copy) return;
  auto* controller = copy->AddBehaviour<SoundController>();
  controller->DestroySound(s->clip ? s->clip.clip->length() : 0.0f);
  if (auto* source = copy->GetBehaviour<stage::AudioSource>()) source->Play();
}

void SoundManager::CreateAndPlaySound_Pitch(const std::string& SoundName, float SoundPitch) {
  // Set on the listed source before it is cloned, and it remains there, so a later PlaySound of
  // that name uses it too.
  if (auto* s = Find(SoundName)) s->pitch = SoundPitch;
  CreateAndPlaySound(SoundName);
}

void SoundManager::ReplaceSound(std::shared_ptr<const stage::AudioClip> newSound,
                                const std::string& SoundName) {
  if (auto* s = Find(SoundName)) s->clip.clip = std::move(newSound);
}

void SoundManager::MuteAllSound() { mixer().SetFloat("MasterVol", -80); }

void SoundManager::UnmuteAllSound() { mixer().SetFloat("MasterVol", 0); }

}  // namespace kicks
