/*
 * Plays clips through OpenAL by giving each voice id a source of its own and sharing buffers
 * between voices. Create opens an output or loopback device and makes its context current. The
 * voice methods then look up the id, select that context and change the source, so an unknown id
 * does nothing. Play is where samples enter OpenAL, through BufferFor's cache. On a loopback
 * device, sound time moves only when Update or RenderSamples mixes.
 */
#include "stage/desktop/openal_audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#ifdef __EMSCRIPTEN__
#include "stage/desktop/openal_ext_web.h"
#else
#include <AL/alext.h>
#endif

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <spdlog/spdlog.h>

#include "stage/debug.h"
#include "stage/engine.h"

namespace stage {

// Owns the device and its context, so an early return from Create releases whatever was opened by
// then. `render` is set only on the loopback path.
struct OpenAlAudio::Device {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  LPALCRENDERSAMPLESSOFT render = nullptr;
  std::vector<unsigned> retired;  // buffers of clips that went away, freed with the device

  ~Device() {
    // A context has to stop being current before it is destroyed, and be destroyed before its
    // device closes.
    if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
    if (context) alcDestroyContext(context);
    if (device) alcCloseDevice(device);
  }
  // Several backends may coexist (tests); every call works on its own context.
  void Use() const {
    if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
  }
};

namespace {

void Note(Log* log, Log::Level level, const std::string& text) {
  if (log)
    log->Write(level, text);
  else if (level == Log::Level::Info)
    spdlog::info("{}", text);
  else
    spdlog::warn("{}", text);
}

// Opening the default device on a machine without a sound card has OpenAL Soft and the ALSA
// library under it print a screenful of their own errors; the game says it in one line
// instead. Someone who sets ALSOFT_LOGLEVEL is debugging the sound and sees everything.
ALCdevice* OpenDefaultDevice() {
  if (std::getenv("ALSOFT_LOGLEVEL")) return alcOpenDevice(nullptr);
  // The final 0 keeps a value that is already set.
  setenv("ALSOFT_LOGLEVEL", "0", 0);  // read once, at the library's first call
  // Text still buffered belongs to the real stderr, so it goes out before the switch.
  std::fflush(stderr);
  const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  // Redirects only when both descriptors exist; without the saved copy stderr could not be put
  // back.
  if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
  ALCdevice* device = alcOpenDevice(nullptr);
  if (saved >= 0 && null >= 0) {
    // Flushed while still redirected, so what the libraries left in the buffer goes to /dev/null
    // too.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
  }
  if (null >= 0) close(null);
  if (saved >= 0) close(saved);
  return device;
}

}  // namespace

// Tries the default device first unless `forceLoopback`, and turns to loopback only if no device
// opened. A real device whose context cannot be created is a failure, not a reason to fall back.
std::shared_ptr<OpenAlAudio> OpenAlAudio::Create(Log* log, bool forceLoopback, std::string* error) {
  auto dev = std::make_unique<Device>();
  bool loopback = false;
  if (!forceLoopback) dev->device = OpenDefaultDevice();
  if (dev->device) {
    dev->context = alcCreateContext(dev->device, nullptr);
  } else {
    // OpenAL Soft does not fall back by itself when there is no sound card.
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
      if (error) *error = "no output device and no ALC_SOFT_loopback";
      return nullptr;
    }
    // Extension functions are looked up by name at run time, and any of the three may come back
    // null.
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    dev->render =
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !supported || !dev->render) {
      if (error) *error = "ALC_SOFT_loopback functions missing";
      return nullptr;
    }
    dev->device = open(nullptr);
    if (!dev->device) {
      if (error) *error = "cannot open a loopback device";
      return nullptr;
    }
    if (!supported(dev->device, kLoopbackRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
      if (error) *error = "the loopback device cannot mix 44100 Hz stereo float";
      return nullptr;
    }
    // Pairs of attribute and value, ended by 0. They must match the format checked above, because
    // RenderSamples hands out stereo float buffers.
    const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                            ALC_STEREO_SOFT,
                            ALC_FORMAT_TYPE_SOFT,
                            ALC_FLOAT_SOFT,
                            ALC_FREQUENCY,
                            kLoopbackRate,
                            0};
    dev->context = alcCreateContext(dev->device, attrs);
    loopback = true;
  }
  if (!dev->context) {
    if (error) *error = "cannot create an OpenAL context";
    return nullptr;
  }
  // alIsExtensionPresent below asks the current context, so this has to come first.
  dev->Use();
  if (loopback && !forceLoopback)
    Note(log, Log::Level::Info, "audio: no output device, mixing silently into a loopback device");
  auto audio = std::shared_ptr<OpenAlAudio>(new OpenAlAudio(std::move(dev)));
  audio->loopback_ = loopback;
  audio->floatFormat_ = alIsExtensionPresent("AL_EXT_FLOAT32");
  return audio;
}

OpenAlAudio::OpenAlAudio(std::unique_ptr<Device> device) : device_(std::move(device)) {}

// Sources go first, as OpenAL will not delete a buffer that is still attached to one. `device_` is
// destroyed after this body, so the context is still there for these calls.
OpenAlAudio::~OpenAlAudio() {
  device_->Use();
  for (auto& [id, v] : voices_) {
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
    alDeleteSources(1, &v.source);
  }
  for (auto& [key, b] : buffers_) alDeleteBuffers(1, &b.id);
  for (unsigned id : device_->retired) alDeleteBuffers(1, &id);
}

OpenAlAudio::Voice* OpenAlAudio::Find(int voice) {
  auto it = voices_.find(voice);
  return it == voices_.end() ? nullptr : &it->second;
}

int OpenAlAudio::CreateVoice() {
  device_->Use();
  ALuint source = 0;
  // Clears an older error, so the check below sees only alGenSources.
  alGetError();
  alGenSources(1, &source);
  if (alGetError() != AL_NO_ERROR) {
    Debug::LogWarning("audio: out of OpenAL sources");
    return -1;
  }
  // Game sounds are not placed in space: each plays at the listener.
  alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(source, AL_POSITION, 0, 0, 0);
  alSourcef(source, AL_ROLLOFF_FACTOR, 0);
  // Length 0 makes SamplePosition return 0 until the first Play. Ids count up from 1 and are not
  // reused, so the -1 of a failed call never matches a voice.
  voices_[next_] = Voice{source, 0, false};
  return next_++;
}

void OpenAlAudio::DestroyVoice(int voice) {
  Voice* v = Find(voice);
  if (!v) return;
  device_->Use();
  alSourceStop(v->source);
  alSourcei(v->source, AL_BUFFER, 0);
  alDeleteSources(1, &v->source);
  voices_.erase(voice);
}

// Needs the context to be current, which Play sees to. The key is the clip's address, so name and
// length are compared as well to notice a different clip there; samples changed in place under the
// same name and length keep the old buffer.
unsigned OpenAlAudio::BufferFor(const AudioClip& clip, bool reversed) {
  BufferKey key{&clip, reversed};
  auto it = buffers_.find(key);
  if (it != buffers_.end()) {
    if (it->second.name == clip.name && it->second.length == clip.sampleCount()) return it->second.id;
    // Another clip now lives at that address; the old buffer may still be attached somewhere.
    device_->retired.push_back(it->second.id);
    buffers_.erase(it);
  }
  std::vector<float> samples = clip.samples;
  if (reversed) std::reverse(samples.begin(), samples.end());
  ALuint id = 0;
  alGenBuffers(1, &id);
  const ALsizei rate = clip.sampleRate;
  if (floatFormat_) {
    alBufferData(id, AL_FORMAT_MONO_FLOAT32, samples.data(), ALsizei(samples.size() * sizeof(float)), rate);
  } else {
    std::vector<std::int16_t> pcm(samples.size());
    // Clamping keeps loud samples within 16 bits: 1.5 becomes 32767, and 0.5 becomes 16383.
    for (std::size_t i = 0; i < samples.size(); ++i)
      pcm[i] = std::int16_t(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f);
    alBufferData(id, AL_FORMAT_MONO16, pcm.data(), ALsizei(pcm.size() * sizeof(std::int16_t)), rate);
  }
  buffers_[key] = Buffer{id, clip.name, clip.sampleCount()};
  return id;
}

void OpenAlAudio::Play(int voice, const AudioClip& clip, int offset, bool reversed) {
  Voice* v = Find(voice);
  if (!v || clip.sampleCount() == 0) return;
  device_->Use();
  const ALuint buffer = BufferFor(clip, reversed);
  // OpenAL refuses a new buffer on a playing source, so it is stopped first.
  alSourceStop(v->source);
  alSourcei(v->source, AL_BUFFER, ALint(buffer));
  v->length = clip.sampleCount();
  v->reversed = reversed;
  // The empty clip was turned away above, so the upper bound is at least 0.
  offset = std::clamp(offset, 0, v->length - 1);
  // Offsets are in the clip's own order; the reversed copy runs the other way.
  alSourcei(v->source, AL_SAMPLE_OFFSET, reversed ? v->length - 1 - offset : offset);
  alSourcePlay(v->source);
}

void OpenAlAudio::Stop(int voice) {
  if (Voice* v = Find(voice)) {
    device_->Use();
    alSourceStop(v->source);
  }
}

void OpenAlAudio::SetGain(int voice, float gain) {
  if (Voice* v = Find(voice)) {
    device_->Use();
    alSourcef(v->source, AL_GAIN, std::max(0.0f, gain));
  }
}

void OpenAlAudio::SetPitch(int voice, float pitch) {
  if (Voice* v = Find(voice)) {
    device_->Use();
    // Zero or negative pitch becomes 0.001; backward play comes from the reversed buffer instead.
    alSourcef(v->source, AL_PITCH, std::max(pitch, 1e-3f));
  }
}

void OpenAlAudio::SetLoop(int voice, bool loop) {
  if (Voice* v = Find(voice)) {
    device_->Use();
    alSourcei(v->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  }
}

bool OpenAlAudio::IsPlaying(int voice) {
  Voice* v = Find(voice);
  if (!v) return false;
  device_->Use();
  ALint state = AL_STOPPED;
  alGetSourcei(v->source, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

int OpenAlAudio::SamplePosition(int voice) {
  Voice* v = Find(voice);
  if (!v || v->length == 0) return 0;
  device_->Use();
  ALint pos = 0;
  alGetSourcei(v->source, AL_SAMPLE_OFFSET, &pos);
  // Undoes the mapping in Play: 89 of 100 in the reversed copy reads as 10.
  return v->reversed ? std::max(0, v->length - 1 - pos) : pos;
}

void OpenAlAudio::Update(float dt) {
  if (!loopback_) return;
  // Nobody drains a loopback device, so the frame's time is mixed here and dropped; a long
  // frame is cut short like the engine's own clamp.
  dt = std::min(dt, 0.25f);
  // A frame of 1/60 s gives 735 sample frames; the 0.25 s cap gives 11025.
  const int frames = int(std::lround(dt * kLoopbackRate));
  if (frames <= 0) return;
  // Two floats per stereo frame; the buffer only grows, so later frames reuse it.
  if (scratch_.size() < std::size_t(frames) * 2) scratch_.resize(std::size_t(frames) * 2);
  RenderSamples(scratch_.data(), frames);
}

bool OpenAlAudio::RenderSamples(float* out, int frames) {
  if (!loopback_ || frames <= 0) return false;
  device_->Use();
  device_->render(device_->device, out, frames);
  return true;
}

}  // namespace stage
