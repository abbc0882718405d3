/*
 * Plays sounds by name through a SoundManager with four child sources and checks pitch, muting,
 * cloned playback and reversed playback. The audio backend only records, so time passes solely
 * through Step. Clips last half a second, and the timed tests look at the state just before and
 * just after that point.
 */
#include <gtest/gtest.h>

#include <memory>

#include "services/SoundController.h"
#include "services/SoundManager.h"
#include "stage/audio.h"
#include "stage/engine.h"
#include "stage/scene.h"

using kicks::SoundManager;

namespace {

constexpr float kDt = 1.0f / 60;

// At 1000 samples a second a 0.5 s clip has 500 samples, so its last index is 499, the number the
// reverse test expects.
std::shared_ptr<stage::AudioClip> Clip(const std::string& name, float seconds) {
  auto clip = std::make_shared<stage::AudioClip>();
  clip->name = name;
  clip->sampleRate = 1000;
  clip->samples.assign(static_cast<std::size_t>(seconds * 1000), 0.1f);
  return clip;
}

class SoundManagerTest : public ::testing::Test {
 protected:
  // Tests address sources by index in this order. "Sell" appears twice, at 0 and 2, to show which
  // one a lookup picks.
  SoundManagerTest() : engine(Options()) {
    manager = engine.scene().CreateObject("Sounds")->AddBehaviour<SoundManager>();
    for (const char* name : {"Sell", "CashDrop", "Sell", "Gear"}) {
      auto* source =
          engine.scene().CreateObject(name, &manager->object())->AddBehaviour<stage::AudioSource>();
      source->clip.clip = Clip(name, 0.5f);
      manager->audioSouces.push_back(source);
    }
  }
  // Static because it runs in the initialiser list, before any member of the fixture exists.
  static stage::EngineOptions Options() {
    auto o = stage::EngineOptions::Headless();
    o.audio = std::make_shared<stage::RecordingAudio>();
    return o;
  }
  stage::AudioSource* Source(int i) { return manager->audioSouces[static_cast<std::size_t>(i)]; }
  void StepFor(float seconds) {
    // The small slack keeps accumulated float error from adding a frame: 0.4 s gives 24 steps.
    for (float t = 0; t < seconds - 1e-4f; t += kDt) engine.Step(kDt);
  }

  stage::Engine engine;
  SoundManager* manager = nullptr;
};

TEST_F(SoundManagerTest, TheFirstSourceOfANameIsUsedAndUnknownNamesAreIgnored) {
  manager->PlaySound("Sell");
  EXPECT_TRUE(Source(0)->isPlaying());
  EXPECT_FALSE(Source(2)->isPlaying());
  // Counting log lines shows that unknown names are ignored silently, not merely survived.
  const std::size_t logLines = engine.log().lines().size();
  manager->PlaySound("sell");  // case matters
  manager->PlaySound("Missing");
  manager->StopSound("Missing");
  manager->PlaySound_IncreasePitch("Missing", 1);
  EXPECT_EQ(engine.log().lines().size(), logLines);
  manager->StopSound("Sell");
  EXPECT_FALSE(Source(0)->isPlaying());
}

TEST_F(SoundManagerTest, RaisedPitchStaysUntilReset) {
  // Each call adds to the pitch left by the one before: 1 + 10 * 0.01 = 1.1.
  for (int i = 0; i < 10; ++i) manager->PlaySound_IncreasePitch("CashDrop", 0.01f);
  EXPECT_NEAR(Source(1)->pitch, 1.1f, 1e-5f);
  EXPECT_TRUE(Source(1)->isPlaying());
  manager->ResetPitch("CashDrop");
  EXPECT_EQ(Source(1)->pitch, 1.0f);
  manager->PlaySound_Pitch("Gear", 0.5f);
  EXPECT_EQ(Source(3)->pitch, 0.5f);
}

TEST_F(SoundManagerTest, MutingTurnsTheMasterLevelDownWithoutStoppingSounds) {
  manager->PlaySound("Gear");
  manager->MuteAllSound();
  float db = 0;
  ASSERT_TRUE(manager->mixer().GetFloat("MasterVol", db));
  EXPECT_EQ(db, -80.0f);
  EXPECT_TRUE(Source(3)->isPlaying());
  manager->UnmuteAllSound();
  manager->mixer().GetFloat("MasterVol", db);
  EXPECT_EQ(db, 0.0f);
  EXPECT_TRUE(Source(3)->isPlaying());
}

TEST_F(SoundManagerTest, OverlappingPlayClonesTheSourceUntilItsClipEnds) {
  const std::size_t children = manager->object().children().size();
  manager->CreateAndPlaySound_Pitch("Gear", 1.5f);
  ASSERT_EQ(manager->object().children().size(), children + 1);
  // The clone is added after the existing children, so it is the last one.
  stage::Object* clone = manager->object().children().back();
  EXPECT_EQ(clone->name(), "Gear");
  EXPECT_NE(clone->GetBehaviour<kicks::SoundController>(), nullptr);
  EXPECT_TRUE(clone->GetBehaviour<stage::AudioSource>()->isPlaying());
  EXPECT_FALSE(Source(3)->isPlaying());
  // The requested pitch is written to the original source too, although only the clone plays.
  EXPECT_EQ(Source(3)->pitch, 1.5f);
  // The clone's lifetime follows the plain clip length: at pitch 1.5 the sound would last about
  // 0.33 s, yet the clone is still there at 0.4 s and gone by 0.6 s.
  StepFor(0.4f);
  EXPECT_EQ(manager->object().children().size(), children + 1);
  StepFor(0.2f);
  EXPECT_EQ(manager->object().children().size(), children);
}

TEST_F(SoundManagerTest, ReversePlayPutsPositionAndPitchBackAfterTheClip) {
  manager->PlayReverseSound("Gear");
  EXPECT_EQ(Source(3)->pitch, -1.0f);
  EXPECT_TRUE(Source(3)->isPlaying());
  EXPECT_EQ(Source(3)->timeSamples(), 499);  // from the last sample
  // 0.45 s falls short of the 0.5 s clip, so the pitch is still reversed; 0.1 s more passes the
  // end and restores it.
  StepFor(0.45f);
  EXPECT_EQ(Source(3)->pitch, -1.0f);
  StepFor(0.1f);
  EXPECT_EQ(Source(3)->pitch, 1.0f);
  manager->StopSound("Gear");
  EXPECT_EQ(Source(3)->timeSamples(), 0);  // the next play starts from the beginning
}

}  // namespace
