/*
 * Covers audio from file bytes to playing voices: WAV files and JSON recipes become clips, the
 * mixer turns decibels into gain, AudioSystem finds clips by name, and sources play them on an
 * engine. WAV input is assembled byte by byte here, so the reader is not tested against its own
 * writer. Source tests use a recording backend to see events and gains, or the null backend to see
 * positions and endings. WAV loading has separate tests for native and browser builds.
 */
#include "stage/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#ifndef __EMSCRIPTEN__
#include <sndfile.h>
#endif

#include "stage/content.h"
#include "stage/engine.h"
#include "stage/object.h"
#include "stage/scene.h"
#include "temp_dir.h"

namespace {

using kicks::test::TempDir;

// ---- a small WAV writer, so the reader is checked against files made independently ----

void Put16(std::string& s, std::uint16_t v) { s.push_back(char(v & 0xff)), s.push_back(char(v >> 8)); }
// Shifting out the low byte first gives little-endian output, as WAV requires, whatever the host's
// byte order.
void Put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xff));
}
// Keeps only the lowest `bytes` bytes, which is how a negative 24-bit sample is cut from its
// 64-bit two's complement form: -1 becomes FF FF FF.
void PutBytes(std::string& s, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(char((v >> (8 * i)) & 0xff));
}

// The tests fill this with positional braces, so reordering or inserting a field changes the
// meaning of every case table.
struct WavSpec {
  int format = 1;  // 1 PCM, 3 float, 0xFFFE extensible
  // Read only when format is 0xFFFE, where it names the real encoding.
  int subFormat = 1;
  int channels = 1;
  int rate = 22050;
  int bits = 16;
  bool extraChunk = false;  // an odd-sized chunk before the data, padded as RIFF wants
};

// `frames` holds one vector per channel.
std::string MakeWav(const WavSpec& w, const std::vector<std::vector<float>>& frames) {
  const bool isFloat = w.format == 3 || (w.format == 0xFFFE && w.subFormat == 3);
  std::string data;
  // Samples are interleaved, one per channel for each frame. The first vector sets the length, so
  // at least one vector is needed even for zero channels, and none may be shorter than the first.
  for (std::size_t i = 0; i < frames[0].size(); ++i)
    for (int c = 0; c < w.channels; ++c) {
      float v = frames[std::size_t(c)][i];
      if (isFloat && w.bits == 32) {
        // memcpy takes the float's bit pattern; a cast would convert the value to an integer.
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        Put32(data, u);
      } else if (isFloat) {
        double d = v;
        std::uint64_t u;
        std::memcpy(&u, &d, 8);
        PutBytes(data, u, 8);
      } else if (w.bits == 8) {
        // Maps -1, 0 and 1 to 1, 128 and 255.
        data.push_back(char(std::lround(v * 127 + 128)));  // 8-bit PCM is unsigned
      } else {
        // The largest positive value, 32767 for 16 bits. A reader dividing by 32768 then turns 1.0
        // into 0.99997, which is why the 16-bit cases allow 1/32000.
        const double full = double((std::uint64_t(1) << (w.bits - 1)) - 1);
        PutBytes(data, std::uint64_t(std::llround(v * full)), w.bits / 8);
      }
    }
  std::string fmt;
  Put16(fmt, std::uint16_t(w.format));
  Put16(fmt, std::uint16_t(w.channels));
  Put32(fmt, std::uint32_t(w.rate));
  // Bytes per second, then bytes per frame: 16-bit stereo at 44100 gives 176400 and 4.
  Put32(fmt, std::uint32_t(w.rate * w.channels * w.bits / 8));
  Put16(fmt, std::uint16_t(w.channels * w.bits / 8));
  Put16(fmt, std::uint16_t(w.bits));
  if (w.format == 0xFFFE) {
    // Size of the extension that follows: 2 bytes of valid bits, 4 of channel mask, 2 of
    // sub-format and the 14 fixed bytes that complete its identifier.
    Put16(fmt, 22);
    Put16(fmt, std::uint16_t(w.bits));
    Put32(fmt, 0);
    Put16(fmt, std::uint16_t(w.subFormat));
    // The length is passed explicitly because the bytes begin with zeros, at which a plain C
    // string would end.
    fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  }
  std::string body = "WAVE";
  body += "fmt ";
  Put32(body, std::uint32_t(fmt.size()));
  body += fmt;
  if (w.extraChunk) {
    body += "LIST";
    // The stored size counts the three bytes of content but not the pad byte, which only brings
    // the next chunk to an even offset. A reader that ignores padding would miss "data".
    Put32(body, 3);
    body += "abc";
    body.push_back('\0');
  }
  body += "data";
  Put32(body, std::uint32_t(data.size()));
  body += data;
  std::string file = "RIFF";
  // The RIFF size covers everything after this field, "WAVE" included, and so leaves out the first
  // 8 bytes of the file.
  Put32(file, std::uint32_t(body.size()));
  return file + body;
}

#ifndef __EMSCRIPTEN__

TEST(AudioClip, LoadWavFormats) {
  TempDir dir;
  const std::vector<std::vector<float>> channels = {
      {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 0.25f},
      {0.5f, 0.5f, 0.5f, -1.0f, -1.0f, -0.25f},
      {-0.5f, 0.0f, 1.0f, 1.0f, -1.0f, 0.75f},
      {0.25f, -0.75f, 0.0f, 1.0f, -1.0f, 0.5f},
  };
  const std::size_t frameCount = channels[0].size();
  struct Case {
    const char* name;
    WavSpec spec;
    float tolerance;
  };
  // Tolerances follow the sample width: about one step for 8 and 16 bits, 1e-6 for wider integers,
  // and zero for mono and stereo float, which must come back exactly.
  const Case cases[] = {
      {"pcm8 mono", {1, 1, 1, 8000, 8, false}, 1.0f / 100},
      {"pcm16 mono", {1, 1, 1, 22050, 16, false}, 1.0f / 32000},
      {"pcm16 stereo", {1, 1, 2, 44100, 16, true}, 1.0f / 32000},
      {"pcm24 stereo", {1, 1, 2, 48000, 24, false}, 1e-6f},
      {"pcm32 mono", {1, 1, 1, 96000, 32, true}, 1e-6f},
      {"float mono", {3, 3, 1, 48000, 32, false}, 0},
      {"float stereo", {3, 3, 2, 11025, 32, true}, 0},
      {"double mono", {3, 3, 1, 44100, 64, false}, 0},
      {"extensible pcm16 stereo", {0xFFFE, 1, 2, 44100, 16, false}, 1.0f / 32000},
      {"pcm16 three channels", {1, 1, 3, 22050, 16, false}, 1.0f / 32000},
      {"extensible float quad", {0xFFFE, 3, 4, 48000, 32, true}, 1e-6f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes just the first channels of the table. For stereo, sample 0 is the mean of 0 and 0.5,
    // so 0.25.
    const std::vector<std::vector<float>> frames(channels.begin(), channels.begin() + c.spec.channels);
    const std::string path = dir.Write("sound.wav", MakeWav(c.spec, frames));
    std::string error;
    auto clip = stage::AudioClip::LoadWav(path, &error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_EQ(clip->name, "sound");
    EXPECT_EQ(clip->sampleRate, c.spec.rate);
    ASSERT_EQ(clip->sampleCount(), int(frameCount));
    for (std::size_t i = 0; i < frameCount; ++i) {
      // However many channels, the clip is their mean.
      float sum = 0;
      for (const auto& channel : frames) sum += channel[i];
      EXPECT_NEAR(clip->samples[i], sum / float(frames.size()), c.tolerance) << i;
    }
    EXPECT_FLOAT_EQ(clip->length(), float(frameCount) / float(c.spec.rate));
  }
}

TEST(AudioClip, LoadWavKeepsFloatSamplesInRange) {
  TempDir dir;
  const float nan = std::nanf("");
  const std::string path =
      dir.Write("loud.wav", MakeWav({3, 3, 1, 22050, 32, false}, {{2.0f, -3.0f, nan, 0.5f}}));
  std::string error;
  auto clip = stage::AudioClip::LoadWav(path, &error);
  ASSERT_NE(clip, nullptr) << error;
  // 2 and -3 are clamped to the range and NaN becomes 0. NaN has to be replaced, not just
  // tolerated, since it never compares equal, even to itself.
  EXPECT_EQ(clip->samples, (std::vector<float>{1.0f, -1.0f, 0.0f, 0.5f}));
}

// An AIFF file written by libsndfile, which would read it as happily as a WAV file.
std::string WriteAiff(const TempDir& dir, const std::string& name) {
  const std::string path = dir.File(name);
  SF_INFO info{};
  info.samplerate = 22050;
  info.channels = 1;
  info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
  // Failure here is only an EXPECT because ASSERT needs a function returning void; the `if` below
  // therefore guards the null handle.
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
  if (f) {
    const float samples[] = {0.1f, 0.2f, 0.3f};
    EXPECT_EQ(sf_writef_float(f, samples, 3), 3);
    // Closing finishes the file, so it must happen before the path is handed to the reader.
    sf_close(f);
  }
  return path;
}

TEST(AudioClip, LoadWavErrors) {
  TempDir dir;
  // 44 bytes of header and 4 of samples. Cutting at 20 stops just before the fields of "fmt ", and
  // cutting at 36 stops just after that chunk, before "data".
  const std::string good = MakeWav({}, {{0.1f, 0.2f}});
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"text", "hello world, this is text"},
      {"empty", ""},
      {"header cut short", good.substr(0, 20)},
      {"no data chunk", good.substr(0, 36)},
      {"no channels", MakeWav({1, 1, 0, 22050, 16, false}, {{}})},
      {"implausible rate", MakeWav({1, 1, 1, 100, 16, false}, {{0.1f, 0.2f}})},
  };
  // Returns the message so callers can check its wording. rfind at position 0 can match only at
  // the start, which makes it a prefix test.
  auto expectFailure = [](const std::string& path) {
    std::string error;
    EXPECT_EQ(stage::AudioClip::LoadWav(path, &error), nullptr);
    // The file's name and a reason after it.
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    // ": " takes two characters, so at least three must remain for the reason.
    EXPECT_GT(error.size(), path.size() + 4) << error;
    return error;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectFailure(dir.Write("bad.wav", c.bytes));
  }
  EXPECT_NE(expectFailure(dir.File("missing.wav")).find("No such file"), std::string::npos);
  EXPECT_NE(expectFailure(WriteAiff(dir, "aiff.wav")).find("not a WAV file"), std::string::npos);
}

TEST(AudioClip, LoadWavCutShortKeepsTheWholeFramesThere) {
  TempDir dir;
  // A frame is 4 bytes, so 9 of the 12 data bytes remain: two whole frames and one stray byte. The
  // header still claims 12, so the reader must go by what is really there.
  const std::string good = MakeWav({1, 1, 2, 22050, 16, false}, {{0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.3f}});
  // Three bytes off the end: the last frame is gone, the first two remain.
  const std::string path = dir.Write("short.wav", good.substr(0, good.size() - 3));
  std::string error;
  auto clip = stage::AudioClip::LoadWav(path, &error);
  ASSERT_NE(clip, nullptr) << error;
  ASSERT_EQ(clip->sampleCount(), 2);
  EXPECT_NEAR(clip->samples[1], 0.2f, 1.0f / 32000);
}

#else

TEST(AudioClip, LoadWavIsRefusedInTheBrowser) {
  TempDir dir;
  // The file is valid, so the refusal comes from the platform and not from the contents.
  const std::string path = dir.Write("sound.wav", MakeWav({}, {{0.1f, 0.2f}}));
  std::string error;
  EXPECT_EQ(stage::AudioClip::LoadWav(path, &error), nullptr);
  EXPECT_EQ(error, path + ": WAV clips are not supported in the browser build");
}

#endif

// Counts sign changes between neighbours in [from, to). Zero counts as positive, so silence adds
// none.
int ZeroCrossings(const std::vector<float>& s, std::size_t from, std::size_t to) {
  int n = 0;
  for (std::size_t i = from + 1; i < to; ++i)
    if ((s[i - 1] < 0) != (s[i] < 0)) ++n;
  return n;
}

float Peak(const std::vector<float>& s) {
  float p = 0;
  for (float v : s) p = std::max(p, std::abs(v));
  return p;
}

TEST(AudioClip, SynthesizeRecipes) {
  std::string error;
  auto tone = stage::AudioClip::Synthesize(
      "tone",
      {{"wave", "sine"}, {"from", 441}, {"seconds", 1.0}, {"attack", 0.01}, {"decay", 0.01}, {"volume", 0.8}},
      &error);
  ASSERT_NE(tone, nullptr) << error;
  EXPECT_EQ(tone->name, "tone");
  EXPECT_EQ(tone->sampleCount(), 44100);
  // 441 Hz: two zero crossings a period.
  EXPECT_NEAR(ZeroCrossings(tone->samples, 0, tone->samples.size()), 882, 3);
  EXPECT_NEAR(Peak(tone->samples), 0.8f, 0.01f);
  // The envelope starts and ends in silence (no clicks).
  EXPECT_NEAR(tone->samples.front(), 0, 1e-3);
  EXPECT_NEAR(tone->samples.back(), 0, 1e-3);

  // A rising sweep crosses zero more often in its second half.
  auto sweep = stage::AudioClip::Synthesize(
      "sweep", {{"wave", "saw"}, {"from", 200}, {"to", 1600}, {"seconds", 0.5}}, &error);
  ASSERT_NE(sweep, nullptr) << error;
  // A linear sweep from 200 to 1600 Hz averages 550 Hz in the first half and 1250 Hz in the
  // second, about 2.3 times as many crossings, so a factor of 2 is a fair bound.
  const std::size_t half = sweep->samples.size() / 2;
  EXPECT_GT(ZeroCrossings(sweep->samples, half, sweep->samples.size()),
            2 * ZeroCrossings(sweep->samples, 0, half));

  // Notes play one after another, inherit the settings around them, and rests add silence.
  auto jingle = stage::AudioClip::Synthesize(
      "jingle",
      nlohmann::json::parse(R"({"wave": "triangle", "seconds": 0.1, "volume": 0.4, "sampleRate": 22050,
                                "notes": [{"from": 523}, {"from": 659, "rest": 0.05}, {"from": 784, "seconds": 0.25,
                                "wave": "square"}, {"wave": "noise", "seconds": 0.05}]})"),
      &error);
  ASSERT_NE(jingle, nullptr) << error;
  EXPECT_EQ(jingle->sampleRate, 22050);
  // Each note and rest is rounded to whole samples on its own.
  auto n = [](double s) { return int(std::lround(s * 22050)); };
  // 2205 + 2205 + 1103 + 5513 + 1103 = 12129 samples. Rounding the 0.55 s total once would give
  // 12128, hence the separate terms.
  EXPECT_EQ(jingle->sampleCount(), n(0.1) + n(0.1) + n(0.05) + n(0.25) + n(0.05));
  EXPECT_LE(Peak(jingle->samples), 0.4f + 1e-6f);
  // The rest after the second note is silent.
  const std::size_t restStart = std::size_t(0.2 * 22050) + 10;
  for (std::size_t i = restStart; i < restStart + 1000; ++i) ASSERT_EQ(jingle->samples[i], 0.0f) << i;

  // Noise is the same on every run.
  auto n1 = stage::AudioClip::Synthesize("n", {{"wave", "noise"}, {"seconds", 0.05}}, &error);
  auto n2 = stage::AudioClip::Synthesize("n", {{"wave", "noise"}, {"seconds", 0.05}}, &error);
  ASSERT_TRUE(n1 && n2);
  EXPECT_EQ(n1->samples, n2->samples);
  EXPECT_GT(Peak(n1->samples), 0.2f);
}

TEST(AudioClip, SynthesizeErrors) {
  struct Case {
    const char* recipe;
    const char* mentions;
  };
  // Unknown keys are refused as well as bad values. 30000 Hz is above half the default rate of
  // 44100. The two 20-second notes are each below the limit but total 40, so the 30 seconds apply
  // to the whole clip.
  const Case cases[] = {
      {R"({"wave": "organ"})", "organ"},
      {R"({"wave": "sine", "pitch": 3})", "pitch"},
      {R"({"seconds": -1})", "seconds"},
      {R"({"seconds": "long"})", "seconds"},
      {R"({"volume": 2})", "volume"},
      {R"({"from": 30000})", "Hz"},
      {R"({"from": 0})", "from"},
      {R"({"notes": []})", "notes"},
      {R"({"notes": [{"seconds": 20}, {"seconds": 20}]})", "30 seconds"},
      {R"([1, 2])", "object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recipe);
    std::string error;
    EXPECT_EQ(stage::AudioClip::Synthesize("bad", nlohmann::json::parse(c.recipe), &error), nullptr);
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
}

TEST(AudioMixer, DecibelsToGain) {
  stage::AudioMixer m;
  EXPECT_FLOAT_EQ(m.masterGain(), 1.0f);
  struct Case {
    float db, gain;
  };
  // Gain is 10 to the power db / 20, so -20 gives 0.1. At -80, the level used for muting, it is
  // 0.0001: inaudible in practice but not zero.
  for (Case c : {Case{0, 1}, Case{-6.0206f, 0.5f}, Case{-20, 0.1f}, Case{-80, 1e-4f}, Case{6.0206f, 2}}) {
    ASSERT_TRUE(m.SetFloat("MasterVol", c.db));
    // The tolerance scales with the gain; a fixed one would hide a wrong result at -80 dB.
    EXPECT_NEAR(m.masterGain(), c.gain, c.gain * 1e-4f) << c.db;
    float back = 1;
    ASSERT_TRUE(m.GetFloat("MasterVol", back));
    EXPECT_EQ(back, c.db);
  }
  float unused = 0;
  // An unknown parameter is reported by the return value, for writing and reading alike.
  EXPECT_FALSE(m.SetFloat("MusicVol", -10));
  EXPECT_FALSE(m.GetFloat("MusicVol", unused));
}

TEST(AudioSystem, LoadsClipsByNameFromWavOrRecipe) {
  TempDir assets;
  assets.Write("sounds/keep.wav", MakeWav({}, {{0.1f, 0.2f, 0.3f}}));
  assets.Write("sounds/sell.json", R"({"from": 880, "seconds": 0.1})");
  // The closing brace is left out on purpose, to make this a JSON syntax error; odd.json parses
  // but names an unknown wave.
  assets.Write("sounds/broken.json", R"({"from": 880, "seconds": 0.1)");
  assets.Write("sounds/odd.json", R"({"wave": "kazoo"})");
  stage::AudioSystem audio(stage::MakeNullAudio(), assets.path());

  std::string error;
#ifndef __EMSCRIPTEN__
  auto keep = audio.LoadClip("sounds/keep", &error);
  ASSERT_NE(keep, nullptr) << error;
  // Clips loaded by name carry the full asset name, unlike LoadWav, which uses the bare file name.
  EXPECT_EQ(keep->name, "sounds/keep");
  EXPECT_EQ(keep->sampleCount(), 3);
  // Compares shared pointers: the second load must return the same object, not an equal copy.
  EXPECT_EQ(audio.LoadClip("sounds/keep", &error), keep);  // cached
#else
  EXPECT_EQ(audio.LoadClip("sounds/keep", &error), nullptr);
  EXPECT_NE(error.find("sounds/keep.wav: WAV clips are not supported"), std::string::npos) << error;
#endif

  auto sell = audio.LoadClip("sounds/sell", &error);
  ASSERT_NE(sell, nullptr) << error;
  EXPECT_EQ(sell->sampleCount(), 4410);

  struct Case {
    const char* name;
    const char* mentions;
  };
  // Names that climb out of the asset folder, are absolute, contain an empty part or are empty are
  // refused for their form, even where a matching file exists.
  for (Case c :
       {Case{"sounds/missing", "sounds/missing"}, Case{"sounds/broken", "JSON"}, Case{"sounds/odd", "kazoo"},
        Case{"../sounds/keep", "bad sound name"}, Case{"/etc/passwd", "bad sound name"},
        Case{"sounds//keep", "bad sound name"}, Case{"", "bad"}}) {
    SCOPED_TRACE(c.name);
    // Cleared so that a message from the previous case cannot satisfy this one.
    error.clear();
    EXPECT_EQ(audio.LoadClip(c.name, &error), nullptr);
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
}

// ---- sources on an engine ----

class AudioSourceTest : public ::testing::Test {
 protected:
  AudioSourceTest() : engine_(Options()) {}
  stage::EngineOptions Options() {
    auto o = stage::EngineOptions::Headless();
    o.audio = recorder_;
    return o;
  }
  // The clip keeps its default sample rate, and its length follows from `seconds`.
  stage::AudioSource* MakeSource(const std::string& name, float seconds) {
    stage::Object* o = engine_.scene().CreateObject(name);
    auto* s = o->AddBehaviour<stage::AudioSource>();
    auto clip = std::make_shared<stage::AudioClip>();
    clip->name = name;
    clip->samples.assign(std::size_t(seconds * clip->sampleRate), 0.1f);
    s->clip.clip = clip;
    return s;
  }
  // Must stay declared before engine_: members are built in declaration order, and Options() reads
  // this pointer while engine_ is being built.
  std::shared_ptr<stage::RecordingAudio> recorder_ = std::make_shared<stage::RecordingAudio>();
  stage::Engine engine_;
};

TEST_F(AudioSourceTest, PlayStopAndLevels) {
  stage::AudioSource* s = MakeSource("Sell", 1);
  s->volume = 0.5f;
  s->pitch = 1.25f;
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  EXPECT_TRUE(s->isPlaying());
  ASSERT_EQ(recorder_->events.size(), 1u);
  EXPECT_EQ(recorder_->events[0].what, "play");
  EXPECT_EQ(recorder_->events[0].clip, "Sell");
  EXPECT_FLOAT_EQ(recorder_->events[0].gain, 0.5f);
  EXPECT_FLOAT_EQ(recorder_->events[0].pitch, 1.25f);
  EXPECT_FALSE(recorder_->events[0].reversed);
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  ASSERT_EQ(recorder_->events.size(), 2u);
  EXPECT_EQ(recorder_->events[1].what, "stop");

  // A negative pitch plays the reversed clip at the same speed.
  s->pitch = -1;
  // The last sample of a one-second clip at 44100, where backward play has to begin.
  s->SetTimeSamples(44099);
  s->Play();
  EXPECT_TRUE(recorder_->events.back().reversed);
  EXPECT_FLOAT_EQ(recorder_->events.back().pitch, 1.0f);
  EXPECT_EQ(s->timeSamples(), 44099);

  // The master level scales every source without restarting it.
  const std::size_t before = recorder_->events.size();
  // -20 dB is a factor of 0.1, so the source's own 0.5 becomes 0.05 at the next Step. The
  // unchanged event count shows that the voice was adjusted, not restarted.
  ASSERT_TRUE(engine_.audio().mixer().SetFloat("MasterVol", -20));
  engine_.Step(1.0f / 60);
  EXPECT_NEAR(recorder_->GainOf(s->voice()), 0.05f, 1e-6f);
  EXPECT_EQ(recorder_->events.size(), before);
  // A source without a clip plays nothing.
  stage::AudioSource* empty = MakeSource("Empty", 1);
  empty->clip.clip.reset();
  empty->Play();
  EXPECT_FALSE(empty->isPlaying());
  EXPECT_EQ(recorder_->events.size(), before);
}

TEST_F(AudioSourceTest, MutedMasterSilencesEverything) {
  stage::AudioSource* s = MakeSource("Keep", 1);
  // A separate switch from "MasterVol": it gives a gain of exactly 0, and turning it off brings
  // the full level back.
  engine_.audio().mixer().muted = true;
  s->Play();
  ASSERT_EQ(recorder_->events.size(), 1u);
  EXPECT_EQ(recorder_->events[0].gain, 0.0f);  // sounds still start, inaudibly
  EXPECT_TRUE(s->isPlaying());
  engine_.audio().mixer().muted = false;
  engine_.Step(1.0f / 60);
  EXPECT_FLOAT_EQ(recorder_->GainOf(s->voice()), 1.0f);
  EXPECT_EQ(recorder_->events.size(), 1u);
}

TEST_F(AudioSourceTest, DestroyedSourceReleasesItsVoice) {
  stage::AudioSource* s = MakeSource("Gear", 1);
  s->Play();
  // Read before Destroy, since the source must not be touched once the Step has removed it.
  const int voice = s->voice();
  stage::Destroy(&s->object());
  engine_.Step(1.0f / 60);
  EXPECT_FALSE(recorder_->IsPlaying(voice));
  EXPECT_EQ(recorder_->events.back().what, "stop");
}

TEST(NullAudio, PlayEndsAfterTheClipLength) {
  auto o = stage::EngineOptions::Headless();
  o.audio = stage::MakeNullAudio();
  stage::Engine engine(o);
  stage::Object* obj = engine.scene().CreateObject("Pool");
  auto* s = obj->AddBehaviour<stage::AudioSource>();
  auto clip = std::make_shared<stage::AudioClip>();
  clip->samples.assign(44100 / 2, 0.2f);  // half a second
  s->clip.clip = clip;

  struct Case {
    float pitch;
    bool loop;
    // Kept clear of the exact end. At pitch 2 the clip lasts 0.25 s: playing after 2 frames, over
    // after 4. At pitch 0.5 it lasts 1 s: playing after 9, over after 11.
    int framesPlaying;  // of 0.1 s each: still playing after this many
  };
  for (Case c : {Case{1, false, 4}, Case{2, false, 2}, Case{0.5f, false, 9}, Case{-1, false, 4}}) {
    SCOPED_TRACE("pitch " + std::to_string(c.pitch));
    s->pitch = c.pitch;
    s->loop = c.loop;
    // Backward play from 0 would have nothing left to play, so it starts at the last sample.
    s->SetTimeSamples(c.pitch < 0 ? clip->sampleCount() - 1 : 0);
    s->Play();
    for (int i = 0; i < c.framesPlaying; ++i) {
      engine.Step(0.1f);
      ASSERT_TRUE(s->isPlaying()) << "frame " << i;
    }
    engine.Step(0.1f);
    engine.Step(0.1f);
    EXPECT_FALSE(s->isPlaying());
  }

  // Positions run forward, or backward for a reversed play.
  s->pitch = 1;
  s->SetTimeSamples(0);
  s->Play();
  engine.Step(0.1f);
  EXPECT_NEAR(s->timeSamples(), 4410, 2);
  s->pitch = -1;
  s->SetTimeSamples(clip->sampleCount() - 1);
  s->Play();
  engine.Step(0.1f);
  EXPECT_NEAR(s->timeSamples(), clip->sampleCount() - 1 - 4410, 2);

  s->pitch = 1;
  s->loop = true;
  s->SetTimeSamples(0);
  s->Play();
  // Three seconds is six times the clip's length, so only looping can keep it playing.
  for (int i = 0; i < 30; ++i) engine.Step(0.1f);
  EXPECT_TRUE(s->isPlaying());
}

TEST(ClipRef, ContentNamesAClipAndReportsMissingOnes) {
  TempDir assets;
  assets.Write("sounds/keep.json", R"({"from": 660, "seconds": 0.2})");
  auto o = stage::EngineOptions::Headless();
  // Must be set before the engine is built, which takes its options in the constructor.
  o.assetDir = assets.path();
  stage::Engine engine(o);

  stage::ContentError error;
  stage::Template t = engine.content().LoadTemplateFromText(
      "fixture.json",
      R"({"name": "Keep", "components": [{"type": "AudioSource", "clip": "sounds/keep", "volume": 0.7,
          "loop": true, "pitch": 1.5, "playOnAwake": false}]})",
      &error);
  ASSERT_TRUE(t) << error.ToString();
  stage::Object* obj = engine.scene().Instantiate(t);
  auto* s = obj->GetBehaviour<stage::AudioSource>();
  ASSERT_NE(s, nullptr);
  // The name in the content has already been turned into a loaded clip: 0.2 s at 44100 is 8820
  // samples.
  ASSERT_TRUE(s->clip);
  EXPECT_EQ(s->clip.clip->sampleCount(), 8820);
  EXPECT_FLOAT_EQ(s->volume, 0.7f);
  EXPECT_TRUE(s->loop);
  EXPECT_FLOAT_EQ(s->pitch, 1.5f);

  stage::Template bad = engine.content().LoadTemplateFromText(
      "bad.json", R"({"name": "Keep", "components": [{"type": "AudioSource", "clip": "sounds/nothing"}]})",
      &error);
  // A missing clip fails the whole template, and the message names both the field and the sound.
  EXPECT_FALSE(bad);
  EXPECT_NE(error.ToString().find("sounds/nothing"), std::string::npos) << error.ToString();
  EXPECT_NE(error.ToString().find("clip"), std::string::npos) << error.ToString();
}

}  // namespace
