// Clips, the mixer, audio sources and the quiet backends.
// Clip recipes are read by audio_synth.cpp and WAV files by audio_wav.cpp.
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

// A JSON null clears the clip. The three early failures leave the field as it was, but a name that
// fails to load leaves it empty, because the result of LoadClip is assigned before it is tested.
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

// Tracks each voice as a sample position plus a playing flag, so IsPlaying turns false after about
// the clip's length divided by its pitch.
class NullAudio : public AudioBackend {
 public:
  int CreateVoice() override {
    // Ids count up from 1 and are not reused, so a destroyed voice's id finds nothing, and none
    // can collide with the -1 that AudioSource uses for "no voice".
    voices_[next_] = Voice{};
    return next_++;
  }
  void DestroyVoice(int voice) override { voices_.erase(voice); }
  void Play(int voice, const AudioClip& clip, int offset, bool reversed) override {
    Voice* v = Find(voice);
    if (!v) return;
    // Only the length and rate are copied, so the voice keeps no reference to the clip.
    v->length = clip.sampleCount();
    v->rate = clip.sampleRate;
    v->reversed = reversed;
    // The inner max keeps the clamp's upper bound at 0 for an empty clip; the next line then
    // leaves such a voice stopped.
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
      // Seconds × samples per second × speed gives samples: 0.5 s at 44100 Hz and pitch 2 moves
      // 44100 samples. The position is a double so that fractions of a sample add up across
      // frames.
      const double step = double(dt) * v.rate * v.pitch;
      double p = v.reversed ? v.position - step : v.position + step;
      if (p >= v.length || p < 0) {
        if (v.loop) {
          // fmod keeps the overshoot, however many lengths it spans. With length 100, forward 130
          // becomes 30; reversed -20 stays -20, and adding the length gives 80.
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
  // Pitch is a plain speed here, as the direction sits in `reversed`.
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

// Each call adds an event, even on a voice already playing, with the gain and pitch the voice
// holds at that moment; they must therefore be set before Play to show up in it.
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
  // Stopping an idle or unknown voice records nothing, so a "stop" event means that a playing
  // voice was cut off.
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

// Time does not pass in this backend: a voice counts as playing until Stop or DestroyVoice, even
// if its clip is short and does not loop.
bool RecordingAudio::IsPlaying(int voice) {
  auto it = voices_.find(voice);
  return it != voices_.end() && it->second.playing;
}

int RecordingAudio::SamplePosition(int voice) {
  auto it = voices_.find(voice);
  // The offset given to the last Play, not a moving position.
  return it == voices_.end() ? 0 : it->second.offset;
}

std::vector<std::string> RecordingAudio::TakeSounds() {
  std::vector<std::string> out;
  for (const Event& e : events)
    if (e.what == "play") out.push_back(e.clip);
  events.clear();
  return out;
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
  // Names that do not exist are refused rather than added. A NaN must not get in either: it
  // compares unequal to itself, so AudioSystem::Update would re-send every gain on every frame.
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

// Decibels to a linear factor: 0 gives 1, -20 gives 0.1, -80 gives 0.0001. at() cannot throw, as
// "MasterVol" exists from construction and nothing here removes a parameter.
float AudioMixer::masterGain() const { return std::pow(10.0f, params_.at("MasterVol") / 20.0f); }

// ---------------------------------------------------------------------------------------------
// AudioSystem

namespace {

// Content names are path segments of letters, digits, '_' and '-': nothing that can climb out
// of the asset directory or name an absolute path.
bool IsValidClipName(const std::string& name) {
  if (name.empty()) return false;
  std::size_t start = 0;
  // The <= lets a trailing slash be seen: for "a/", start reaches 2, the size, and the empty
  // segment there is rejected. After a valid last segment start is size + 1 and the loop ends.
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
    // With system_ null, the source's Play, Stop and Release return at once.
    s->system_ = nullptr;
    s->voice_ = -1;
  }
}

std::shared_ptr<const AudioClip> AudioSystem::LoadClip(const std::string& name, std::string* error) {
  // Sources naming the same sound share one clip. Failures are not cached, so a later call looks
  // at the files again.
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
  // A WAV takes precedence over a recipe of the same name. The error_code overload reports a file
  // system error as "not a regular file" instead of throwing.
  if (fs::is_regular_file(wav, ec)) {
    clip = AudioClip::LoadWav(wav, &why);
  } else if (fs::is_regular_file(recipe, ec)) {
    std::ifstream in(recipe);
    // With exceptions off, malformed text yields a discarded value, tested on the next line.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded()) return fail(name + ".json: not valid JSON");
    clip = AudioClip::Synthesize(name, j, &why);
    // Synthesize starts its message with the clip name; cutting that off leaves ": why" to follow
    // the file's path.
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
    // Exact comparison is enough, because Apply stores the same product. Loop is not compared;
    // Play sends it.
    if (s->appliedGain_ != s->volume * master || s->appliedPitch_ != s->pitch) s->Apply(master);
  }
  // Comes after the sources, so the backend advances with this frame's pitch.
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
  // Play needs both system_ and voice_, so it has to come last.
  if (playOnAwake && isActiveAndEnabled()) Play();
}

// Can be called repeatedly, since system_ is null after the first time. The voice is stopped
// before it is destroyed, as a backend no longer knows it afterwards.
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

// The voice is kept, so Play works again once the source is enabled; nothing resumes by itself.
void AudioSource::OnDisable() { Stop(); }

void AudioSource::Play() {
  if (!system_ || voice_ < 0 || !clip) return;
  AudioBackend& b = system_->backend();
  const AudioMixer& m = system_->mixer();
  // Level and speed go out before the start, so the clip does not begin with stale values until
  // the next Update.
  Apply(m.muted ? 0.0f : m.masterGain());
  b.SetLoop(voice_, loop);
  const int last = std::max(0, clip.clip->sampleCount() - 1);
  // The sign of the pitch is read only here: -1 plays reversed at speed 1. Changing the sign
  // during play takes effect at the next Play.
  b.Play(voice_, *clip.clip, std::clamp(startSample_, 0, last), pitch < 0);
}

void AudioSource::Stop() {
  if (system_ && voice_ >= 0) system_->backend().Stop(voice_);
}

bool AudioSource::isPlaying() const { return system_ && voice_ >= 0 && system_->backend().IsPlaying(voice_); }

// While stopped, this is the position the next Play starts from; SetTimeSamples does not move a
// voice that is already playing.
int AudioSource::timeSamples() const {
  if (isPlaying()) return system_->backend().SamplePosition(voice_);
  return startSample_;
}

void AudioSource::Apply(float masterGain) {
  if (!system_ || voice_ < 0) return;
  AudioBackend& b = system_->backend();
  // The unclamped gain and signed pitch are stored, as Update compares against those. A negative
  // volume would otherwise look changed on every frame.
  appliedGain_ = volume * masterGain;
  appliedPitch_ = pitch;
  b.SetGain(voice_, std::max(0.0f, appliedGain_));
  // The direction is chosen when the clip starts; the backend only takes a speed. A pitch of
  // 0 would freeze the voice for good on some backends, so it becomes a crawl.
  b.SetPitch(voice_, std::max(std::abs(pitch), 1e-3f));
}

}  // namespace stage
