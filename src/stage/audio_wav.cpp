// Reading WAV files into clips (16-bit PCM and 32-bit float, mono or stereo).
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
        sum += float(std::int16_t(U16(frame + 2 * std::ptrdiff_t(c)))) / 32768.0f;
      } else {
        std::uint32_t u = U32(frame + 4 * std::ptrdiff_t(c));
        float v;
        std::memcpy(&v, &u, sizeof v);
        sum += std::isfinite(v) ? v : 0.0f;
      }
    }
    clip->samples[f] = std::clamp(sum / float(channels), -1.0f, 1.0f);
  }
  return clip;
}

}  // namespace stage
