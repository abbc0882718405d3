// Clips, the mixer, audio sources and the quiet backends.
//
// Sound recipes (assets/NAME.json) describe short game sounds without a recording:
//   { "wave": "sine", "from": 660, "to": 990, "seconds": 0.15, "attack": 0.005,
//     "decay": 0.1, "volume": 0.5 }
// wave      sine | square | saw | triangle | noise (default sine)
// from, to  frequency in Hz at the start and the end; the sweep is even in pitch (exponential
//           in Hz). `to` defaults to `from`; `from` defaults to 440, or to white noise for
//           "noise" (a noise with a frequency holds each random value for one period).
// seconds   length of the note (default 0.2)
// attack    seconds of the linear rise from silence (default 0.005)
// decay     seconds of the fall to silence at the end of the note, a squared curve; by
//           default the whole note after the attack, which gives a plucked sound
// volume    peak level, 0 to 1 (default 0.5)
// rest      seconds of silence after the note (default 0)
// notes     a list of recipes played one after another; each inherits every setting of the
//           recipe around it that it does not give itself, so a jingle lists only pitches:
//           { "wave": "triangle", "seconds": 0.09, "notes": [ {"from": 523}, {"from": 659},
//             {"from": 784, "seconds": 0.25} ] }
// sampleRate of the whole clip, top level only (default 44100)
#include "stage/audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>

#include <nlohmann/json.hpp>

#include "stage/engine.h"
#include "stage/fields.h"

namespace stage {

// ---------------------------------------------------------------------------------------------
// WAV files

namespace {

std::uint32_t U32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
std::uint16_t U16(const unsigned char* p) { return std::uint16_t(p[0] | p[1] << 8); }

}  // namespace

std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<AudioClip> {
    if (error) *error = path + ": " + why;
    return nullptr;
  };
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot open the file");
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t size = bytes.size();
  const unsigned char* b = bytes.data();
  if (size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
    return fail("not a RIFF/WAVE file");

  int format = -1, channels = 0, rate = 0, bits = 0;
  const unsigned char* data = nullptr;
  std::size_t dataSize = 0;
  for (std::size_t pos = 12; pos + 8 <= size;) {
    const unsigned char* chunk = b + pos;
    std::size_t chunkSize = U32(chunk + 4);
    std::size_t body = pos + 8;
    if (chunkSize > size - body) return fail("truncated chunk");
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (chunkSize < 16) return fail("fmt chunk too short");
      format = U16(b + body);
      channels = U16(b + body + 2);
      rate = int(U32(b + body + 4));
      bits = U16(b + body + 14);
      // WAVE_FORMAT_EXTENSIBLE carries the real format in the first bytes of its sub-format.
      if (format == 0xFFFE) {
        if (chunkSize < 40) return fail("extensible fmt chunk too short");
        format = U16(b + body + 24);
      }
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = b + body;
      dataSize = chunkSize;
    }
    pos = body + chunkSize + (chunkSize & 1);  // chunks are padded to even sizes
  }
  if (format < 0) return fail("no fmt chunk");
  if (!data) return fail("no data chunk");
  const bool pcm16 = format == 1 && bits == 16;
  const bool float32 = format == 3 && bits == 32;
  if (!pcm16 && !float32)
    return fail("unsupported sample format " + std::to_string(format) + " with " + std::to_string(bits) +
                " bits (16-bit PCM or 32-bit float only)");
  if (channels < 1) return fail("no channels");
  if (rate < 1000 || rate > 384000) return fail("implausible sample rate " + std::to_string(rate));

  const std::size_t frameBytes = std::size_t(channels) * std::size_t(bits / 8);
  const std::size_t frames = dataSize / frameBytes;
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::filesystem::path(path).stem().string();
  clip->sampleRate = rate;
  clip->samples.resize(frames);
  for (std::size_t f = 0; f < frames; ++f) {
    const unsigned char* frame = data + f * frameBytes;
    float sum = 0;
    for (int c = 0; c < channels; ++c) {
      if (pcm16) {
        sum += float(std::int16_t(U16(frame + 2 * c))) / 32768.0f;
      } else {
        std::uint32_t u = U32(frame + 4 * c);
        float v;
        std::memcpy(&v, &u, sizeof v);
        sum += std::isfinite(v) ? v : 0.0f;
      }
    }
    clip->samples[f] = std::clamp(sum / float(channels), -1.0f, 1.0f);
  }
  return clip;
}

// ---------------------------------------------------------------------------------------------
// Recipes

namespace {

enum class Wave { Sine, Square, Saw, Triangle, Noise };

struct NoteSpec {
  Wave wave = Wave::Sine;
  double from = 0, to = 0;  // 0: not given
  double seconds = 0.2, attack = 0.005, decay = -1, volume = 0.5, rest = 0;
};

constexpr double kMaxClipSeconds = 30;

class Synth {
 public:
  Synth(int rate, std::vector<float>& out, std::string& error) : rate_(rate), out_(out), error_(error) {}

  bool Render(const nlohmann::json& recipe, NoteSpec inherited, bool top, int depth) {
    if (!recipe.is_object()) return Fail("a recipe must be an object");
    if (depth > 8) return Fail("notes nested too deeply");
    NoteSpec s = inherited;
    for (auto it = recipe.begin(); it != recipe.end(); ++it) {
      const std::string& key = it.key();
      const nlohmann::json& v = it.value();
      if (key == "wave") {
        if (!v.is_string()) return Fail("\"wave\" must be a string");
        const std::string w = v.get<std::string>();
        if (w == "sine")
          s.wave = Wave::Sine;
        else if (w == "square")
          s.wave = Wave::Square;
        else if (w == "saw")
          s.wave = Wave::Saw;
        else if (w == "triangle")
          s.wave = Wave::Triangle;
        else if (w == "noise")
          s.wave = Wave::Noise;
        else
          return Fail("unknown wave \"" + w + "\" (sine, square, saw, triangle or noise)");
      } else if (key == "notes" || (key == "sampleRate" && top)) {
        // handled below / by the caller
      } else if (key == "from" || key == "to" || key == "seconds" || key == "attack" || key == "decay" ||
                 key == "volume" || key == "rest") {
        if (!v.is_number()) return Fail("\"" + key + "\" must be a number");
        double d = v.get<double>();
        if (!std::isfinite(d)) return Fail("\"" + key + "\" must be finite");
        if ((key == "from" || key == "to") && d <= 0) return Fail("\"" + key + "\" must be positive");
        if (key == "from")
          s.from = d;
        else if (key == "to")
          s.to = d;
        else if (key == "seconds")
          s.seconds = d;
        else if (key == "attack")
          s.attack = d;
        else if (key == "decay")
          s.decay = d;
        else if (key == "volume")
          s.volume = d;
        else
          s.rest = d;
      } else {
        return Fail("unknown key \"" + key + "\"");
      }
    }
    // A note that names its own pitch without a sweep holds that pitch.
    if (recipe.contains("from") && !recipe.contains("to")) s.to = 0;
    if (auto notes = recipe.find("notes"); notes != recipe.end()) {
      if (!notes->is_array() || notes->empty()) return Fail("\"notes\" must be a non-empty list");
      // A note's own "rest" belongs to it; the list's rest follows the whole list.
      NoteSpec forNotes = s;
      forNotes.rest = 0;
      for (const auto& n : *notes)
        if (!Render(n, forNotes, false, depth + 1)) return false;
      return Silence(s.rest);
    }
    return Note(s);
  }

 private:
  bool Fail(const std::string& why) {
    error_ = why;
    return false;
  }

  bool Silence(double seconds) {
    if (seconds < 0) return Fail("\"rest\" must not be negative");
    if (!Room(seconds)) return false;
    out_.resize(out_.size() + std::size_t(std::lround(seconds * rate_)), 0.0f);
    return true;
  }

  bool Room(double seconds) {
    if (double(out_.size()) / rate_ + seconds > kMaxClipSeconds)
      return Fail("longer than " + std::to_string(int(kMaxClipSeconds)) + " seconds");
    return true;
  }

  bool Note(const NoteSpec& s) {
    const double nyquist = rate_ / 2.0;
    double from = s.from > 0 ? s.from : (s.wave == Wave::Noise ? nyquist : 440);
    double to = s.to > 0 ? s.to : from;
    if (from > nyquist || to > nyquist)
      return Fail("frequencies must not exceed " + std::to_string(int(nyquist)) + " Hz");
    if (s.seconds <= 0) return Fail("\"seconds\" must be positive");
    if (s.attack < 0 || (s.decay < 0 && s.decay != -1))
      return Fail("\"attack\" and \"decay\" must not be negative");
    if (s.volume < 0 || s.volume > 1) return Fail("\"volume\" must lie between 0 and 1");
    if (!Room(s.seconds + std::max(0.0, s.rest))) return false;

    const std::size_t n = std::size_t(std::max(1L, std::lround(s.seconds * rate_)));
    const double attack = std::min(s.attack, s.seconds);
    const double decay = s.decay < 0 ? s.seconds - attack : std::min(s.decay, s.seconds);
    const double ratio = to / from;
    double phase = 0;  // in periods
    double held = 0;
    long lastHalf = -1;
    out_.reserve(out_.size() + n);
    for (std::size_t i = 0; i < n; ++i) {
      const double t = double(i) / rate_;
      const double u = double(i) / double(n);
      const double freq = from * std::pow(ratio, u);
      double v = 0;
      const double frac = phase - std::floor(phase);
      switch (s.wave) {
        case Wave::Sine:
          v = std::sin(2 * std::numbers::pi * frac);
          break;
        case Wave::Square:
          v = frac < 0.5 ? 0.8 : -0.8;
          break;  // a square is loud: level it with the rest
        case Wave::Saw:
          v = 2 * frac - 1;
          break;
        case Wave::Triangle:
          v = 1 - 4 * std::abs(frac - 0.5);
          break;
        case Wave::Noise: {
          // A fresh value every half period: at the default (half the sample rate) that is
          // every sample, white noise; lower frequencies give a coarser rumble.
          const long half = long(std::floor(phase * 2));
          if (half != lastHalf) held = NextNoise(), lastHalf = half;
          v = held;
          break;
        }
      }
      phase += freq / rate_;
      // Envelope: the lower of the rise and the fall, so a short note still starts and ends at 0.
      const double rise = attack > 0 ? std::min(1.0, t / attack) : 1.0;
      const double left = s.seconds - t;
      double fall = 1;
      if (decay > 0 && left < decay) fall = (left / decay) * (left / decay);
      out_.push_back(float(v * s.volume * std::min(rise, fall)));
    }
    return Silence(s.rest);
  }

  // A fixed sequence, so a recipe sounds the same on every run.
  double NextNoise() {
    noise_ ^= noise_ << 13;
    noise_ ^= noise_ >> 17;
    noise_ ^= noise_ << 5;
    return double(noise_) / 2147483648.0 - 1.0;
  }

  int rate_;
  std::vector<float>& out_;
  std::string& error_;
  std::uint32_t noise_ = 2463534242u;
};

}  // namespace

std::shared_ptr<AudioClip> AudioClip::Synthesize(const std::string& name, const nlohmann::json& recipe,
                                                 std::string* error) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  if (recipe.is_object() && recipe.contains("sampleRate")) {
    const auto& r = recipe["sampleRate"];
    if (!r.is_number_integer() || r.get<int>() < 8000 || r.get<int>() > 192000) {
      if (error) *error = name + ": \"sampleRate\" must be an integer from 8000 to 192000";
      return nullptr;
    }
    clip->sampleRate = r.get<int>();
  }
  std::string why;
  Synth synth(clip->sampleRate, clip->samples, why);
  if (!synth.Render(recipe, NoteSpec{}, true, 0)) {
    if (error) *error = name + ": " + why;
    return nullptr;
  }
  for (float& s : clip->samples) s = std::clamp(s, -1.0f, 1.0f);
  return clip;
}

void ClipRef::ReadField(ClipRef& v, const nlohmann::json& j, ContentReader& r) {
  if (j.is_null()) {
    v.clip.reset();
    return;
  }
  if (!j.is_string()) {
    r.Fail("expected a sound name such as \"sounds/keep\"");
    return;
  }
  if (!Engine::hasCurrent()) {
    r.Fail("no engine to load the sound with");
    return;
  }
  std::string error;
  v.clip = Engine::current().audio().LoadClip(j.get<std::string>(), &error);
  if (!v.clip) r.Fail(error);
}

// ---------------------------------------------------------------------------------------------
// Null backend: no output, but play positions advance with real time so sounds end when they
// would have ended.

namespace {

class NullAudio : public AudioBackend {
 public:
  int CreateVoice() override {
    voices_[next_] = Voice{};
    return next_++;
  }
  void DestroyVoice(int voice) override { voices_.erase(voice); }
  void Play(int voice, const AudioClip& clip, int offset, bool reversed) override {
    Voice* v = Find(voice);
    if (!v) return;
    v->length = clip.sampleCount();
    v->rate = clip.sampleRate;
    v->reversed = reversed;
    v->position = std::clamp(offset, 0, std::max(0, v->length - 1));
    v->playing = v->length > 0;
  }
  void Stop(int voice) override {
    if (Voice* v = Find(voice)) v->playing = false;
  }
  void SetGain(int, float) override {}
  void SetPitch(int voice, float pitch) override {
    if (Voice* v = Find(voice)) v->pitch = pitch;
  }
  void SetLoop(int voice, bool loop) override {
    if (Voice* v = Find(voice)) v->loop = loop;
  }
  bool IsPlaying(int voice) override {
    Voice* v = Find(voice);
    return v && v->playing;
  }
  int SamplePosition(int voice) override {
    Voice* v = Find(voice);
    return v ? int(v->position) : 0;
  }
  void Update(float dt) override {
    for (auto& [id, v] : voices_) {
      if (!v.playing || v.length <= 0) continue;
      const double step = double(dt) * v.rate * v.pitch;
      double p = v.reversed ? v.position - step : v.position + step;
      if (p >= v.length || p < 0) {
        if (v.loop) {
          p = std::fmod(p, double(v.length));
          if (p < 0) p += v.length;
        } else {
          v.playing = false;
          p = v.reversed ? 0 : v.length - 1;
        }
      }
      v.position = p;
    }
  }

 private:
  struct Voice {
    int length = 0, rate = 44100;
    double position = 0;
    float pitch = 1;
    bool loop = false, reversed = false, playing = false;
  };
  Voice* Find(int voice) {
    auto it = voices_.find(voice);
    return it == voices_.end() ? nullptr : &it->second;
  }
  std::unordered_map<int, Voice> voices_;
  int next_ = 1;
};

}  // namespace

std::shared_ptr<AudioBackend> MakeNullAudio() { return std::make_shared<NullAudio>(); }

// ---------------------------------------------------------------------------------------------
// Recording backend

int RecordingAudio::CreateVoice() {
  voices_[next_] = Voice{};
  return next_++;
}

void RecordingAudio::DestroyVoice(int voice) { voices_.erase(voice); }

void RecordingAudio::Play(int voice, const AudioClip& clip, int offset, bool reversed) {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  Voice& v = it->second;
  v.clip = clip.name;
  v.playing = true;
  v.offset = offset;
  events.push_back({"play", clip.name, v.gain, v.pitch, reversed});
}

void RecordingAudio::Stop(int voice) {
  auto it = voices_.find(voice);
  if (it == voices_.end() || !it->second.playing) return;
  it->second.playing = false;
  events.push_back({"stop", it->second.clip, it->second.gain, it->second.pitch, false});
}

void RecordingAudio::SetGain(int voice, float gain) {
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.gain = gain;
}

void RecordingAudio::SetPitch(int voice, float pitch) {
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.pitch = pitch;
}

void RecordingAudio::SetLoop(int voice, bool loop) {
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.loop = loop;
}

bool RecordingAudio::IsPlaying(int voice) {
  auto it = voices_.find(voice);
  return it != voices_.end() && it->second.playing;
}

int RecordingAudio::SamplePosition(int voice) {
  auto it = voices_.find(voice);
  return it == voices_.end() ? 0 : it->second.offset;
}

float RecordingAudio::GainOf(int voice) const {
  auto it = voices_.find(voice);
  return it == voices_.end() ? 0.0f : it->second.gain;
}

float RecordingAudio::PitchOf(int voice) const {
  auto it = voices_.find(voice);
  return it == voices_.end() ? 0.0f : it->second.pitch;
}

// ---------------------------------------------------------------------------------------------
// Mixer

bool AudioMixer::SetFloat(const std::string& name, float db) {
  auto it = params_.find(name);
  if (it == params_.end() || !std::isfinite(db)) return false;
  it->second = db;
  return true;
}

bool AudioMixer::GetFloat(const std::string& name, float& db) const {
  auto it = params_.find(name);
  if (it == params_.end()) return false;
  db = it->second;
  return true;
}

float AudioMixer::masterGain() const { return std::pow(10.0f, params_.at("MasterVol") / 20.0f); }

// ---------------------------------------------------------------------------------------------
// AudioSystem

namespace {

// Content names are path segments of letters, digits, '_' and '-': nothing that can climb out
// of the asset directory or name an absolute path.
bool IsValidClipName(const std::string& name) {
  if (name.empty()) return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (end == start) return false;
    for (std::size_t i = start; i < end; ++i) {
      char c = name[i];
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace

AudioSystem::AudioSystem(std::shared_ptr<AudioBackend> backend, std::string assetDir)
    : backend_(backend ? std::move(backend) : MakeNullAudio()), assetDir_(std::move(assetDir)) {}

AudioSystem::~AudioSystem() {
  // Sources that outlive the system (a scene torn down after it) must not call back.
  for (AudioSource* s : sources_) {
    s->system_ = nullptr;
    s->voice_ = -1;
  }
}

std::shared_ptr<const AudioClip> AudioSystem::LoadClip(const std::string& name, std::string* error) {
  if (auto it = clips_.find(name); it != clips_.end()) return it->second;
  auto fail = [&](const std::string& why) -> std::shared_ptr<const AudioClip> {
    if (error) *error = why;
    return nullptr;
  };
  if (!IsValidClipName(name))
    return fail("bad sound name \"" + name + "\" (letters, digits, '_', '-' and '/' only)");
  namespace fs = std::filesystem;
  const std::string wav = assetDir_ + "/" + name + ".wav";
  const std::string recipe = assetDir_ + "/" + name + ".json";
  std::error_code ec;
  std::shared_ptr<AudioClip> clip;
  std::string why;
  if (fs::is_regular_file(wav, ec)) {
    clip = AudioClip::LoadWav(wav, &why);
  } else if (fs::is_regular_file(recipe, ec)) {
    std::ifstream in(recipe);
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded()) return fail(name + ".json: not valid JSON");
    clip = AudioClip::Synthesize(name, j, &why);
    if (!clip) why = recipe + why.substr(name.size());  // "…/sounds/keep.json: why"
  } else {
    return fail("no sound \"" + name + "\" (neither " + name + ".wav nor " + name + ".json in the assets)");
  }
  if (!clip) return fail(why);
  clip->name = name;
  clips_[name] = clip;
  return clip;
}

void AudioSystem::Register(AudioSource* s) {
  if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}

void AudioSystem::Unregister(AudioSource* s) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end());
}

void AudioSystem::Update(float dt) {
  const float master = mixer_.muted ? 0.0f : mixer_.masterGain();
  for (AudioSource* s : sources_) {
    if (s->voice_ < 0) continue;
    if (s->appliedGain_ != s->volume * master || s->appliedPitch_ != s->pitch) s->Apply(master);
  }
  backend_->Update(dt);
}

// ---------------------------------------------------------------------------------------------
// AudioSource

void AudioSource::Fields(FieldSet& f) {
  f("clip", clip);
  f("volume", volume);
  f("loop", loop);
  f("pitch", pitch);
  f("playOnAwake", playOnAwake);
}

void AudioSource::Awake() {
  system_ = &engine().audio();
  system_->Register(this);
  voice_ = system_->backend().CreateVoice();
  if (playOnAwake && isActiveAndEnabled()) Play();
}

void AudioSource::Release() {
  if (!system_) return;
  if (voice_ >= 0) {
    system_->backend().Stop(voice_);
    system_->backend().DestroyVoice(voice_);
  }
  system_->Unregister(this);
  system_ = nullptr;
  voice_ = -1;
}

void AudioSource::OnDestroy() { Release(); }

void AudioSource::OnDisable() { Stop(); }

void AudioSource::Play() {
  if (!system_ || voice_ < 0 || !clip) return;
  AudioBackend& b = system_->backend();
  const AudioMixer& m = system_->mixer();
  Apply(m.muted ? 0.0f : m.masterGain());
  b.SetLoop(voice_, loop);
  const int last = std::max(0, clip.clip->sampleCount() - 1);
  b.Play(voice_, *clip.clip, std::clamp(startSample_, 0, last), pitch < 0);
}

void AudioSource::Stop() {
  if (system_ && voice_ >= 0) system_->backend().Stop(voice_);
}

bool AudioSource::isPlaying() const { return system_ && voice_ >= 0 && system_->backend().IsPlaying(voice_); }

int AudioSource::timeSamples() const {
  if (isPlaying()) return system_->backend().SamplePosition(voice_);
  return startSample_;
}

void AudioSource::Apply(float masterGain) {
  if (!system_ || voice_ < 0) return;
  AudioBackend& b = system_->backend();
  appliedGain_ = volume * masterGain;
  appliedPitch_ = pitch;
  b.SetGain(voice_, std::max(0.0f, appliedGain_));
  // The direction is chosen when the clip starts; the backend only takes a speed. A pitch of
  // 0 would freeze the voice for good on some backends, so it becomes a crawl.
  b.SetPitch(voice_, std::max(std::abs(pitch), 1e-3f));
}

}  // namespace stage
