// Reading WAV files into clips through libsndfile: any sample format it reads (8/16/24/32-bit
// PCM, float, double, A-law, µ-law, ADPCM), any number of channels, mixed down to mono.
#include "stage/audio.h"

#ifndef __EMSCRIPTEN__
#include <sndfile.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#endif

namespace stage {

#ifdef __EMSCRIPTEN__

// The browser build carries no libsndfile; its sounds are all recipes.
std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::string& path, std::string* error) {
  if (error) *error = path + ": WAV clips are not supported in the browser build";
  return nullptr;
}

#else

namespace {

struct SndfileCloser {
  void operator()(SNDFILE* f) const { sf_close(f); }
};

bool IsWaveContainer(int format) {
  const int major = format & SF_FORMAT_TYPEMASK;
  return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64;
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<AudioClip> {
    if (error) *error = path + ": " + why;
    return nullptr;
  };
  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
  // libsndfile keeps the reason of a failed open for the null handle.
  if (!file) return fail(sf_strerror(nullptr));
  // libsndfile also reads AIFF, FLAC, Ogg and more; a clip named .wav must be one.
  if (!IsWaveContainer(info.format)) return fail("not a WAV file");
  if (info.samplerate < 1000 || info.samplerate > 384000)
    return fail("implausible sample rate " + std::to_string(info.samplerate));
  // A clip counts its samples in an int.
  if (info.frames < 0 || info.frames > INT_MAX)
    return fail("too long (" + std::to_string(info.frames) + " frames)");

  auto clip = std::make_shared<AudioClip>();
  clip->name = std::filesystem::path(path).stem().string();
  clip->sampleRate = info.samplerate;
  clip->samples.reserve(std::size_t(info.frames));
  // Read in blocks: an interleaved copy of a long many-channel file would be its whole size again.
  const std::size_t channels = std::size_t(info.channels);
  constexpr sf_count_t kBlockFrames = 4096;
  std::vector<float> block(std::size_t(kBlockFrames) * channels);
  for (;;) {
    const sf_count_t got = sf_readf_float(file.get(), block.data(), kBlockFrames);
    if (got <= 0) break;
    for (sf_count_t f = 0; f < got; ++f) {
      const float* frame = block.data() + std::size_t(f) * channels;
      float sum = 0;
      for (std::size_t c = 0; c < channels; ++c) sum += std::isfinite(frame[c]) ? frame[c] : 0.0f;
      // Every channel counts alike: stereo and beyond are mixed down to their mean.
      clip->samples.push_back(std::clamp(sum / float(channels), -1.0f, 1.0f));
    }
  }
  if (sf_error(file.get()) != SF_ERR_NO_ERROR) return fail(sf_strerror(file.get()));
  return clip;
}

#endif

}  // namespace stage
