// The synthesiser: clips made from sound recipes.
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

namespace stage {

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

}  // namespace stage
