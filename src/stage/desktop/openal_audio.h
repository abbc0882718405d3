// The desktop audio backend on OpenAL Soft. Each voice is an OpenAL source; each clip becomes a
// buffer once (and a reversed copy once, the first time it plays backwards, as OpenAL refuses
// negative pitch). Without a sound card it mixes into a loopback device that nobody listens
// to, so play positions still advance and sounds still end on time; tests can pull the mixed
// samples out of that device.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "stage/audio.h"

namespace stage {

class Log;

class OpenAlAudio : public AudioBackend {
 public:
  static constexpr int kLoopbackRate = 44100;

  /// Opens the default output device, or a silent loopback device when there is none (or when
  /// `forceLoopback`). nullptr with `error` when neither can be opened.
  static std::shared_ptr<OpenAlAudio> Create(Log* log, bool forceLoopback, std::string* error);
  ~OpenAlAudio() override;
  OpenAlAudio(const OpenAlAudio&) = delete;
  OpenAlAudio& operator=(const OpenAlAudio&) = delete;

  int CreateVoice() override;
  void DestroyVoice(int voice) override;
  void Play(int voice, const AudioClip& clip, int offset, bool reversed) override;
  void Stop(int voice) override;
  void SetGain(int voice, float gain) override;
  void SetPitch(int voice, float pitch) override;
  void SetLoop(int voice, bool loop) override;
  bool IsPlaying(int voice) override;
  int SamplePosition(int voice) override;
  /// On the loopback device, mixes (and drops) the real time of this frame.
  void Update(float dt) override;

  bool loopback() const { return loopback_; }
  /// Loopback device only: mixes `frames` stereo frames into `out` (2 floats a frame at
  /// kLoopbackRate), advancing every voice. False on a real device.
  bool RenderSamples(float* out, int frames);

 private:
  struct Device;
  struct Voice {
    unsigned source = 0;
    int length = 0;
    bool reversed = false;
  };
  struct BufferKey {
    const AudioClip* clip;
    bool reversed;
    auto operator<=>(const BufferKey&) const = default;  // NOLINT(modernize-use-nullptr): a false alarm
  };
  struct Buffer {
    unsigned id = 0;
    std::string name;
    int length = 0;
  };
  explicit OpenAlAudio(std::unique_ptr<Device> device);
  unsigned BufferFor(const AudioClip& clip, bool reversed);
  Voice* Find(int voice);

  std::unique_ptr<Device> device_;
  bool loopback_ = false;
  bool floatFormat_ = false;
  std::unordered_map<int, Voice> voices_;
  std::map<BufferKey, Buffer> buffers_;
  std::vector<float> scratch_;
  int next_ = 1;
};

}  // namespace stage
