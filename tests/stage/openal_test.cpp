/*
 * Has OpenAlAudio mix into memory and measures the samples, so most checks need no sound card.
 * Sine builds a clip, a voice plays it, and Render pulls mixed frames and reduces each channel to
 * one level. In loopback, playback moves on only as frames are rendered, so positions and clip
 * ends follow from frame counts and not from the clock. The fixture forces loopback, while the
 * last test asks for a real device first.
 */
#include "stage/desktop/openal_audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stage/debug.h"

namespace {

std::shared_ptr<stage::AudioClip> Sine(float hz, float seconds) {
  auto clip = std::make_shared<stage::AudioClip>();
  clip->name = "sine";
  clip->samples.resize(std::size_t(seconds * clip->sampleRate));
  for (std::size_t i = 0; i < clip->samples.size(); ++i)
    clip->samples[i] = 0.5f * std::sin(2 * 3.14159265f * hz * float(i) / float(clip->sampleRate));
  return clip;
}

struct Levels {
  float left = 0, right = 0;
};

// Root mean square of each channel over `frames` mixed frames.
Levels Render(stage::OpenAlAudio& al, int frames) {
  // Filled with 7 so that frames the mixer failed to write would show up as a huge level and not
  // pass for silence.
  std::vector<float> out(std::size_t(frames) * 2, 7.0f);
  EXPECT_TRUE(al.RenderSamples(out.data(), frames));
  double l = 0, r = 0;
  for (int i = 0; i < frames; ++i) {
    l += double(out[2 * i]) * out[2 * i];
    r += double(out[2 * i + 1]) * out[2 * i + 1];
  }
  return {float(std::sqrt(l / frames)), float(std::sqrt(r / frames))};
}

class OpenAlLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    al_ = stage::OpenAlAudio::Create(nullptr, /*forceLoopback*/ true, &error);
    ASSERT_NE(al_, nullptr) << error;
    ASSERT_TRUE(al_->loopback());
  }
  std::shared_ptr<stage::OpenAlAudio> al_;
};

TEST_F(OpenAlLoopback, MixesASineAndSilenceAtGainZero) {
  auto clip = Sine(440, 0.5f);
  const int v = al_->CreateVoice();
  ASSERT_GE(v, 0);
  al_->SetGain(v, 1);
  al_->SetPitch(v, 1);
  al_->Play(v, *clip, 0, false);
  EXPECT_TRUE(al_->IsPlaying(v));
  Levels on = Render(*al_, 4410);
  // A centred mono sine of amplitude 0.5 has an RMS of about 0.35, less the panning law.
  EXPECT_GT(on.left, 0.1f);
  EXPECT_GT(on.right, 0.1f);
  EXPECT_NEAR(on.left, on.right, 0.01f);
  EXPECT_NEAR(al_->SamplePosition(v), 4410, 64);

  al_->SetGain(v, 0);
  Render(*al_, 1024);  // let the gain change settle
  Levels off = Render(*al_, 4410);
  EXPECT_LT(off.left, 1e-5f);
  EXPECT_LT(off.right, 1e-5f);
  // A gain of 0 mutes the voice but does not stop it.
  EXPECT_TRUE(al_->IsPlaying(v));

  // Mixing past its end stops a clip that does not loop.
  Render(*al_, 44100);
  EXPECT_FALSE(al_->IsPlaying(v));
  EXPECT_LT(Render(*al_, 1024).left, 1e-6f);
}

TEST_F(OpenAlLoopback, ReversedPlayRunsTowardsTheStartAndLoopsKeepGoing) {
  auto clip = Sine(220, 0.5f);
  const int v = al_->CreateVoice();
  al_->SetGain(v, 1);
  // A reversed play needs its start at the last sample; from 0 it would have nothing left to run
  // through.
  al_->Play(v, *clip, clip->sampleCount() - 1, true);
  Levels lv = Render(*al_, 4410);
  EXPECT_GT(lv.left, 0.1f);
  EXPECT_NEAR(al_->SamplePosition(v), clip->sampleCount() - 1 - 4410, 64);

  const int w = al_->CreateVoice();
  al_->SetLoop(w, true);
  al_->SetGain(w, 0.5f);
  al_->SetPitch(w, 2);
  al_->Play(w, *clip, 0, false);
  Render(*al_, 44100 * 2);
  // v does not loop, so it ended on reaching the clip's start, while w has wrapped around several
  // times in the same frames.
  EXPECT_FALSE(al_->IsPlaying(v));
  EXPECT_TRUE(al_->IsPlaying(w));
  al_->Stop(w);
  EXPECT_FALSE(al_->IsPlaying(w));
  al_->DestroyVoice(v);
  al_->DestroyVoice(w);
  // Asking about a destroyed voice is allowed and answers false.
  EXPECT_FALSE(al_->IsPlaying(v));
}

}  // namespace

namespace {

TEST(OpenAlAudio, WithoutASoundCardFallsBackToLoopbackWithOneLogLine) {
  stage::Log log(false);
  std::string error;
  auto al = stage::OpenAlAudio::Create(&log, false, &error);
  ASSERT_NE(al, nullptr) << error;
  // Where a device opens there is no fallback to check, so the rest is skipped.
  if (!al->loopback()) GTEST_SKIP() << "this machine has a sound card";
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].text.find("loopback"), std::string::npos);
  // It mixes all the same.
  auto clip = Sine(330, 0.2f);
  int v = al->CreateVoice();
  // No gain is set here, so the voice's initial gain must already be audible.
  al->Play(v, *clip, 0, false);
  EXPECT_GT(Render(*al, 2048).left, 0.1f);
}

}  // namespace
