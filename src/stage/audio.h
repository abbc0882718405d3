// Audio sources and the mixer. A source plays a clip with volume, pitch and loop; the mixer
// has float parameters in decibels ("MasterVol") that scale everything. Backends: OpenAL
// (desktop), null and recording (tests). A negative pitch plays the clip backwards (a reversed
// copy, as OpenAL refuses negative pitch).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "stage/behaviour.h"

namespace stage {

class ContentReader;
class FieldSet;

/// Mono float samples in [-1, 1].
struct AudioClip {
  std::string name;
  int sampleRate = 44100;
  std::vector<float> samples;
  int sampleCount() const { return int(samples.size()); }
  float length() const { return sampleRate > 0 ? float(samples.size()) / float(sampleRate) : 0.0f; }
  /// Loads a WAV file of any sample format and channel count, mixed down to mono; nullptr (with
  /// `error`) on failure, and always in the browser build.
  static std::shared_ptr<AudioClip> LoadWav(const std::string& path, std::string* error);
  /// Builds a clip from a recipe: {"wave": "sine|square|saw|triangle|noise", "from": Hz, "to": Hz,
  /// "seconds": s, "attack": s, "volume": v, "notes": [...] } (see audio.cpp).
  static std::shared_ptr<AudioClip> Synthesize(const std::string& name, const nlohmann::json& recipe,
                                               std::string* error);
};

/// Field type: a clip by name; content writes "clip": "sounds/keep" (WAV or JSON recipe).
struct ClipRef {
  std::shared_ptr<const AudioClip> clip;
  static void ReadField(ClipRef& v, const nlohmann::json& j, ContentReader& r);
  explicit operator bool() const { return bool(clip); }
};

/// One voice of a backend.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual int CreateVoice() = 0;
  virtual void DestroyVoice(int voice) = 0;
  /// Starts `clip` at sample `offset`; `reversed` plays a reversed copy.
  virtual void Play(int voice, const AudioClip& clip, int offset, bool reversed) = 0;
  virtual void Stop(int voice) = 0;
  virtual void SetGain(int voice, float gain) = 0;    // linear, master level included
  virtual void SetPitch(int voice, float pitch) = 0;  // > 0
  virtual void SetLoop(int voice, bool loop) = 0;
  virtual bool IsPlaying(int voice) = 0;
  virtual int SamplePosition(int voice) = 0;
  /// Called once a frame.
  /// Once a frame, after the frame's work; `dt` is the frame's real (unscaled) time in seconds.
  virtual void Update(float /*dt*/) {}
};

std::shared_ptr<AudioBackend> MakeNullAudio();

/// Remembers what was played, for tests.
class RecordingAudio : public AudioBackend {
 public:
  struct Event {
    std::string what;  // "play", "stop"
    std::string clip;
    float gain, pitch;
    bool reversed;
  };
  std::vector<Event> events;
  int CreateVoice() override;
  void DestroyVoice(int voice) override;
  void Play(int voice, const AudioClip& clip, int offset, bool reversed) override;
  void Stop(int voice) override;
  void SetGain(int voice, float gain) override;
  void SetPitch(int voice, float pitch) override;
  void SetLoop(int voice, bool loop) override;
  bool IsPlaying(int voice) override;
  int SamplePosition(int voice) override;
  /// The level and pitch a voice was last given (0 for an unknown voice).
  float GainOf(int voice) const;
  float PitchOf(int voice) const;
  /// The clips played since the last call, in order; the events recorded so far are dropped.
  std::vector<std::string> TakeSounds();

 private:
  struct Voice {
    std::string clip;
    float gain = 1, pitch = 1;
    bool playing = false;
    bool loop = false;
    int offset = 0;
  };
  std::unordered_map<int, Voice> voices_;
  int next_ = 1;
};

class AudioMixer {
 public:
  /// Sets an exposed parameter in decibels; "MasterVol" scales every source.
  bool SetFloat(const std::string& name, float db);
  bool GetFloat(const std::string& name, float& db) const;
  float masterGain() const;  // linear, from "MasterVol"
  bool muted = false;        // --mute: silent whatever the parameters

 private:
  std::unordered_map<std::string, float> params_{{"MasterVol", 0.0f}};
};

class AudioSource;

/// The engine side: the backend, the mixer, the live sources and the clip cache.
class AudioSystem {
 public:
  AudioSystem(std::shared_ptr<AudioBackend> backend, std::string assetDir);
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;
  AudioMixer& mixer() { return mixer_; }
  AudioBackend& backend() { return *backend_; }
  /// A clip by content name ("sounds/keep"): assets/NAME.wav or a recipe in assets/NAME.json.
  std::shared_ptr<const AudioClip> LoadClip(const std::string& name, std::string* error);
  void Register(AudioSource* s);
  void Unregister(AudioSource* s);
  /// Applies the mixer to every source and advances the backend (once a frame).
  void Update(float dt);

 private:
  std::shared_ptr<AudioBackend> backend_;
  std::string assetDir_;
  AudioMixer mixer_;
  std::vector<AudioSource*> sources_;
  std::unordered_map<std::string, std::shared_ptr<const AudioClip>> clips_;
};

class AudioSource : public Behaviour {
 public:
  ClipRef clip;
  float volume = 1;
  bool loop = false;
  float pitch = 1;
  bool playOnAwake = false;

  void Fields(FieldSet& f) override;
  void Awake() override;
  void OnDestroy() override;
  void OnDisable() override;

  void Play();
  void Stop();
  bool isPlaying() const;
  /// Play position in samples of the clip.
  int timeSamples() const;
  void SetTimeSamples(int s) { startSample_ = s; }
  int voice() const { return voice_; }
  /// Re-sends gain and pitch to the backend (the mixer calls it when the level changes).
  void Apply(float masterGain);

 private:
  friend class AudioSystem;
  void Release();
  AudioSystem* system_ = nullptr;  // set while registered
  float appliedGain_ = -1;
  int voice_ = -1;
  int startSample_ = 0;
  float appliedPitch_ = 1;
};

}  // namespace stage
