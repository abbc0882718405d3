/*
 * Runs the settings panel, the review prompt and the banner shift on a real stage::Engine,
 * stepping frames by hand and reading the outcome from prefs, the mixer, UI rects and the scripted
 * services. Objects are built before the first Step, so a test can still write a stored choice or
 * pick the banner side before start-up code reads it. The review tests script the service's
 * completions, and the banner tests compare world rects taken before and after one frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/DVR.h"
#include "core/GamePreferences.h"
#include "services/BannerShift.h"
#include "services/RateReview.h"
#include "services/SettingsUI.h"
#include "services/SoundManager.h"
#include "stage/audio.h"
#include "stage/engine.h"
#include "stage/prefs.h"
#include "stage/scene.h"
#include "stage/services.h"
#include "stage/services_scripted.h"
#include "stage/time.h"
#include "stage/ui.h"

using kicks::GamePreferences;

namespace {

constexpr float kDt = 1.0f / 60;

// Steps whole frames. The quotient is rounded because float division can land just under a whole
// number, and truncation would then lose a frame: 0.1 s must give 6 frames, not 5.
void StepFor(stage::Engine& engine, float seconds) {
  for (int i = 0; i < static_cast<int>(std::lround(seconds / kDt)); ++i) engine.Step(kDt);
}

// ---- settings panel ----

class SettingsPanel : public ::testing::Test {
 protected:
  // No Step runs here, so each test can write prefs before the panel starts and reads them.
  SettingsPanel() {
    engine.scene().CreateObject("Sounds")->AddBehaviour<kicks::SoundManager>();
    stage::Object* canvas = engine.scene().CreateObject("Canvas");
    canvas->AddBehaviour<stage::Canvas>();
    settings = canvas->AddBehaviour<kicks::SettingsUI>();
    settings->settingsHolder = engine.scene().CreateObject("Holder", canvas);
    // A y scale of 0 is the folded state; HolderY() watches it go to 1 and back.
    settings->settingsHolder->transform().SetLocalScale({1, 0, 1});
    // The order matters: index 0 is the "off" image and index 1 the "on" image, matching the 0 and
    // 1 kept in prefs.
    settings->vibrationSettingsSprites = {"vibration_off", "vibration_on"};
    settings->soundSettingsSprites = {"sound_off", "sound_on"};
    settings->vibrationBtnImage =
        engine.scene().CreateObject("Vibration", canvas)->AddBehaviour<stage::Image>();
    settings->soundBtnImage = engine.scene().CreateObject("Sound", canvas)->AddBehaviour<stage::Image>();
  }
  float MasterVol() {
    // 123 matches no expected level, so a read that leaves it untouched fails the comparison.
    float db = 123;
    engine.audio().mixer().GetFloat("MasterVol", db);
    return db;
  }
  float HolderY() const { return settings->settingsHolder->transform().localScale().y; }

  stage::Engine engine;
  kicks::SettingsUI* settings = nullptr;
};

TEST_F(SettingsPanel, StoredSoundSwitchAppliesAtStart) {
  // Must precede the first Step, which is when the stored switch reaches the mixer.
  engine.prefs().SetInt("sound", 0);
  engine.Step(kDt);
  EXPECT_FLOAT_EQ(MasterVol(), -80);
  EXPECT_EQ(settings->soundBtnImage->sprite, "");  // the images wait for the panel to open

  stage::Engine again;  // a fresh install has sound on
  auto* sounds = again.scene().CreateObject("Sounds")->AddBehaviour<kicks::SoundManager>();
  // Muting first makes the final 0 dB meaningful: the mixer already starts at that level, so
  // without this the check would pass even if SettingsUI did nothing.
  sounds->MuteAllSound();
  again.scene().CreateObject("Settings")->AddBehaviour<kicks::SettingsUI>();
  again.Step(kDt);
  float db = 1;
  again.audio().mixer().GetFloat("MasterVol", db);
  EXPECT_FLOAT_EQ(db, 0);
}

TEST_F(SettingsPanel, SwitchesStoreTheChoiceAndShowItsImage) {
  engine.prefs().SetInt("vibration", 0);
  engine.prefs().SetInt("sound", 1);
  engine.Step(kDt);
  // Opening the panel is what fills in the images, here from a stored 0 and 1.
  settings->ToggleSettings();
  EXPECT_EQ(settings->vibrationBtnImage->sprite, "vibration_off");
  EXPECT_EQ(settings->soundBtnImage->sprite, "sound_on");

  settings->ToggleVibration();
  // The fallback of -1 tells a missing key apart from a stored 0.
  EXPECT_EQ(engine.prefs().GetInt("vibration", -1), 1);
  EXPECT_TRUE(GamePreferences::IsVibrationOn());
  EXPECT_EQ(settings->vibrationBtnImage->sprite, "vibration_on");
  settings->ToggleVibration();
  EXPECT_EQ(engine.prefs().GetInt("vibration", -1), 0);
  EXPECT_EQ(settings->vibrationBtnImage->sprite, "vibration_off");

  settings->ToggleSound();
  EXPECT_EQ(engine.prefs().GetInt("sound", -1), 0);
  // Each sound press must change three things together: the pref, the mixer level and the image.
  // No Step is run between the press and the checks.
  EXPECT_FLOAT_EQ(MasterVol(), -80);
  EXPECT_EQ(settings->soundBtnImage->sprite, "sound_off");
  settings->ToggleSound();
  EXPECT_EQ(engine.prefs().GetInt("sound", -1), 1);
  EXPECT_FLOAT_EQ(MasterVol(), 0);
  EXPECT_EQ(settings->soundBtnImage->sprite, "sound_on");
}

TEST_F(SettingsPanel, CogFoldsThePanelInRealTime) {
  engine.Step(kDt);
  engine.time().timeScale = 0;  // works while an advertisement has stopped the game
  settings->ToggleSettings();
  EXPECT_TRUE(settings->isOpen());
  // Six frames, about 0.1 s of the 0.25 s unfolding, so the holder is caught partway.
  StepFor(engine, 0.1f);
  const float opening = HolderY();
  EXPECT_GT(opening, 0.1f);
  // A second press within the 0.25 s completes the opening at once, then folds it back.
  settings->ToggleSettings();
  EXPECT_FALSE(settings->isOpen());
  // Read without a Step in between: the jump to full height belongs to the press itself, and the
  // fold starts from 1 rather than from the partial height.
  EXPECT_FLOAT_EQ(HolderY(), 1);
  StepFor(engine, 0.3f);
  EXPECT_NEAR(HolderY(), 0, 1e-5);
  // The holder is switched off only once the fold has finished; 0.3 s leaves a margin over 0.25 s.
  // The next press has to switch it on again at once.
  EXPECT_FALSE(settings->settingsHolder->activeSelf());
  settings->ToggleSettings();
  EXPECT_TRUE(settings->settingsHolder->activeSelf());
}

TEST_F(SettingsPanel, ConsentButtonOpensTheConsentScreen) {
  engine.Step(kDt);
  settings->ShowGDPR();
  // static_cast makes no check, so this relies on a default-built engine supplying the scripted
  // publisher.
  auto& sdk = static_cast<stage::ScriptedPublisher&>(engine.publisher());
  ASSERT_FALSE(sdk.calls.empty());
  EXPECT_EQ(sdk.calls.back().what, "consent");
}

// ---- review prompt ----

TEST(ReviewPrompt, RequestsThenLaunchesAndStartsAfreshNextTime) {
  stage::Engine engine;
  auto& review = static_cast<stage::ScriptedReview&>(engine.review());
  // Holds the request open so that the test chooses the frame in which it completes.
  review.completeAtOnce = false;
  auto* rate = engine.scene().CreateObject("RateReview")->AddBehaviour<kicks::RateReview>();
  // The instance is already set though no frame has run.
  EXPECT_EQ(kicks::RateReview::instance, rate);
  rate->ShowRateReview();  // callable before the first frame
  EXPECT_EQ(review.requests, 1);
  // Thirty frames with the request still pending must not lead to a launch.
  StepFor(engine, 0.5f);
  EXPECT_EQ(review.launches, 0);
  review.lastRequest.Complete(stage::ReviewInfo{7});
  engine.Step(kDt);
  EXPECT_EQ(review.launches, 0);  // one frame after the request completes
  engine.Step(kDt);
  engine.Step(kDt);
  EXPECT_EQ(review.launches, 1);
  // The launch has to finish too before the prompt can be asked for again from the start.
  review.lastLaunch.Complete(true);
  StepFor(engine, 0.1f);

  rate->ShowRateReview();
  EXPECT_EQ(review.requests, 2);  // the used result was cleared
}

TEST(ReviewPrompt, FailedRequestEndsQuietly) {
  stage::Engine engine;
  auto& review = static_cast<stage::ScriptedReview&>(engine.review());
  review.requestSucceeds = false;
  auto* rate = engine.scene().CreateObject("RateReview")->AddBehaviour<kicks::RateReview>();
  engine.Step(kDt);
  rate->ShowRateReview();
  StepFor(engine, 0.5f);
  EXPECT_EQ(review.requests, 1);
  EXPECT_EQ(review.launches, 0);
  rate->ShowRateReview();
  // The second call must issue a new request, which shows that a failure leaves nothing behind
  // that blocks later prompts.
  StepFor(engine, 0.5f);
  EXPECT_EQ(review.requests, 2);
}

// ---- banner shift ----

class BannerShiftTest : public ::testing::Test {
 protected:
  BannerShiftTest() {
    // DVR is reached statically rather than through the engine, so values from an earlier test
    // would outlive that test's engine.
    kicks::DVR::ResetForTests();
    engine.SetScreenSize(1080, 1920);  // one canvas unit a pixel
    canvas = engine.scene().CreateObject("Canvas");
    canvas->AddBehaviour<stage::Canvas>();
  }
  // Anchors are fractions of the parent. Anchors {0,0} to {1,1} with zero size fill it, while
  // equal anchors pin the rect to one point and make `size` its real size.
  stage::UiRect* Rect(const std::string& name, stage::Object* parent, stage::Vec2 aMin, stage::Vec2 aMax,
                      stage::Vec2 pos, stage::Vec2 size) {
    auto* r = engine.scene().CreateObject(name, parent)->AddBehaviour<stage::UiRect>();
    r->anchorMin = aMin;
    r->anchorMax = aMax;
    r->anchoredPosition = pos;
    r->sizeDelta = size;
    return r;
  }
  // Call before the first Step so that the flag is in place when BannerShift runs.
  void Banner(bool bottom) {
    static_cast<stage::ScriptedPublisher&>(engine.publisher()).remote["B_BANNER_BOTTOM"] = bottom;
  }

  stage::Engine engine;
  stage::Object* canvas = nullptr;
};

TEST_F(BannerShiftTest, TopBannerLowersTheContainerButNotItsBackground) {
  Banner(false);
  auto* container = Rect("Safe", canvas, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  auto* background = Rect("Background", &container->object(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
  auto* corner = Rect("Corner", &container->object(), {0, 1}, {0, 1}, {100, -100}, {200, 100});
  // The height is set after the behaviour is added, which works because the shift waits for the
  // Step.
  container->object().AddBehaviour<kicks::BannerShift>()->bannerHeight = 150;
  const stage::Rect cornerBefore = corner->worldRect();
  engine.Step(kDt);

  // The top edge drops to 1770 while the bottom stays at 0: the container shrinks, it does not
  // slide.
  EXPECT_FLOAT_EQ(container->worldRect().y + container->worldRect().height, 1920 - 150);
  EXPECT_FLOAT_EQ(container->worldRect().y, 0);
  EXPECT_FLOAT_EQ(background->worldRect().y + background->worldRect().height, 1920);
  EXPECT_FLOAT_EQ(background->worldRect().y, 0);
  // Anchored to the container's top edge, the corner follows it down by the full 150.
  EXPECT_FLOAT_EQ(corner->worldRect().y, cornerBefore.y - 150);
  EXPECT_FLOAT_EQ(corner->worldRect().x, cornerBefore.x);
}

TEST_F(BannerShiftTest, BottomBannerRaisesTheContainer) {
  Banner(true);
  // The horizontal position of 20 is there for the last check, which expects the shift to wipe it
  // out.
  auto* container = Rect("Safe", canvas, {0, 0}, {1, 1}, {20, 0}, {0, 0});
  auto* background = Rect("Background", &container->object(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
  auto* bottom = Rect("Bottom", &container->object(), {0.5f, 0}, {0.5f, 0}, {0, 100}, {200, 100});
  container->object().AddBehaviour<kicks::BannerShift>()->bannerHeight = 150;
  const stage::Rect bottomBefore = bottom->worldRect();
  engine.Step(kDt);

  EXPECT_FLOAT_EQ(container->worldRect().y, 150);
  EXPECT_FLOAT_EQ(background->worldRect().y, 0);
  // Anchored to the container's bottom edge, which rises from 0 to 150.
  EXPECT_FLOAT_EQ(bottom->worldRect().y, bottomBefore.y + 150);
  // Setting an offset replaces both components: the container's horizontal offset is gone.
  EXPECT_FLOAT_EQ(container->offsetMin().x, 0);
}

// On the canvas itself (which always covers the screen) the children move as they would
// inside a container that gave up the strip.
TEST_F(BannerShiftTest, OnTheCanvasChildrenMoveAsIfInsideAShrunkContainer) {
  Banner(false);
  auto* background = Rect("Background", canvas, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  auto* corner = Rect("Corner", canvas, {1, 1}, {1, 1}, {-200, -80}, {300, 100});
  auto* middle = Rect("Middle", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 100});
  auto* floor = Rect("Floor", canvas, {0, 0}, {1, 0}, {0, 100}, {0, 200});
  const stage::Rect cornerBefore = corner->worldRect(), middleBefore = middle->worldRect(),
                    floorBefore = floor->worldRect();
  canvas->AddBehaviour<kicks::BannerShift>()->bannerHeight = 150;
  engine.Step(kDt);

  EXPECT_FLOAT_EQ(background->worldRect().height, 1920);
  // The move is the anchor's height fraction times the strip: 1 gives 150 down here, 0.5 gives 75
  // for the middle and 0 leaves the floor in place. Sizes stay as they were.
  EXPECT_FLOAT_EQ(corner->worldRect().y, cornerBefore.y - 150);
  EXPECT_FLOAT_EQ(corner->worldRect().height, cornerBefore.height);
  EXPECT_FLOAT_EQ(middle->worldRect().y, middleBefore.y - 75);
  EXPECT_FLOAT_EQ(floor->worldRect().y, floorBefore.y);
}

}  // namespace
