// The shoe size panel: the US and UK tables on the wheel and their buttons, the label that
// follows the centred entry, and saving a size ahead of its advertisement.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/GamePreferences.h"
#include "meta/GalleryController.h"
#include "meta/GalleryItem.h"
#include "services/PexaAdsManager.h"
#include "services/SoundManager.h"
#include "sound_sources.h"
#include "stage/audio.h"
#include "stage/content.h"
#include "stage/engine.h"
#include "stage/prefs.h"
#include "stage/scene.h"
#include "stage/services.h"
#include "stage/services_scripted.h"
#include "stage/ui.h"

namespace kicks::test {
namespace {

// Each frame the rig steps lasts this long, so the tests count frames rather than seconds: Step(3)
// is 0.05 s.
constexpr float kDt = 1.0f / 60;

// The panel with three wheel entries under a Gallery strip, the sound of the wheel and the ad
// manager. `prefs` lets two rigs share one store, as two runs of the game on one phone do.
class SizePanelRig {
 public:
  // Only builds the scene and runs no frame, so a test can still switch the wheel off or write
  // preferences before its first Step.
  explicit SizePanelRig(std::shared_ptr<stage::PrefStore> prefs = nullptr)
      : audio(std::make_shared<stage::RecordingAudio>()) {
    stage::EngineOptions o = stage::EngineOptions::Headless();
    o.audio = audio;
    // Without a store passed in, the one that comes with the headless options stays. The caller's
    // own shared pointer keeps a passed store alive after this rig is gone.
    if (prefs) o.prefs = std::move(prefs);
    engine = std::make_unique<stage::Engine>(o);
    stage::Scene& scene = engine->scene();
    AddSoundManager(scene, {"Gear", "Keep"});
    scene.CreateObject("PexaAdsManager")->AddBehaviour<PexaAdsManager>();

    stage::Object* canvas = scene.CreateObject("Canvas");
    canvas->AddBehaviour<stage::Canvas>();
    canvas->AddBehaviour<stage::UiRect>();
    stage::Object* panel = scene.CreateObject("SizePanel", canvas);
    panel->AddBehaviour<stage::UiRect>();
    gallery = scene.CreateObject("Wheel", panel)->AddBehaviour<stage::Gallery>();
    gallery->object().AddBehaviour<stage::UiRect>();
    label = scene.CreateObject("Label", panel)->AddBehaviour<stage::Text>();
    us = scene.CreateObject("US", panel)->AddBehaviour<stage::Image>();
    uk = scene.CreateObject("UK", panel)->AddBehaviour<stage::Image>();
    for (int i = 0; i < 3; ++i) {
      stage::Object* entry = scene.CreateObject("Entry" + std::to_string(i), &gallery->object());
      entry->AddBehaviour<stage::UiRect>();
      auto* item = entry->AddBehaviour<GalleryItem>();
      stage::Object* text = scene.CreateObject("Text", entry);
      text->AddBehaviour<stage::UiRect>();
      item->text_Wheel = text->AddBehaviour<stage::Text>();
      entries.push_back(entry);
      items.push_back(item);
    }
    controller = panel->AddBehaviour<GalleryController>();
    controller->text_Input = label;
    // The entries and both tables go by one index, so they must be equally long here: entry 1
    // shows 8.5 from the US table and 7.5 from the UK one.
    controller->sizes_Current = entries;
    controller->sizes_US = {7, 8.5f, 10};
    controller->sizes_UK = {6, 7.5f, 9};
    controller->us_Button = us;
    controller->uk_Button = uk;
    // Sprite names, which the tests read back from the two button images to see which table is
    // active.
    controller->selected = "on";
    controller->unselected = "off";
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine->Step(kDt);
  }
  // Reading empties the record, so a test can also call this and drop the result to discard the
  // sounds of its set-up.
  std::vector<std::string> TakeSounds() { return audio->TakeSounds(); }
  std::vector<std::string> WheelTexts() const {
    std::vector<std::string> out;
    for (const GalleryItem* item : items) out.push_back(item->text_Wheel->text);
    return out;
  }
  /// The rewarded requests made since the last call, by placement.
  std::vector<std::string> TakeRewardedPlacements() {
    // The cast is unchecked and relies on the headless engine having a scripted publisher.
    auto& pub = static_cast<stage::ScriptedPublisher&>(engine->publisher());
    std::vector<std::string> out;
    for (const auto& c : pub.calls)
      if (c.what == "rewarded") out.push_back(c.placement);
    // Drops calls of every kind, not just the rewarded ones collected above.
    pub.calls.clear();
    return out;
  }

  std::shared_ptr<stage::RecordingAudio> audio;
  std::unique_ptr<stage::Engine> engine;
  // The engine's scene owns what these pointers refer to, so they are valid only as long as the
  // rig's engine is.
  stage::Gallery* gallery = nullptr;
  stage::Text* label = nullptr;
  stage::Image *us = nullptr, *uk = nullptr;
  std::vector<stage::Object*> entries;
  std::vector<GalleryItem*> items;
  GalleryController* controller = nullptr;
};

TEST(SizeGallery, TablesSwitchWithoutTouchingTheLabel) {
  SizePanelRig rig;
  rig.gallery->SetEnabled(false);  // the wheel would copy its centred entry into the label
  rig.Step();
  EXPECT_EQ(rig.WheelTexts(), (std::vector<std::string>{"7", "8.5", "10"}));
  EXPECT_EQ(rig.us->sprite, "on");
  EXPECT_EQ(rig.uk->sprite, "off");
  EXPECT_EQ(rig.label->text, "0");  // nothing saved yet

  // 8.5 stands in the US table but not in the UK one, where the same entry reads 7.5, so a switch
  // that rewrote the label would show.
  rig.label->text = "8.5";
  rig.controller->ChangeToUK();
  EXPECT_EQ(rig.WheelTexts(), (std::vector<std::string>{"6", "7.5", "9"}));
  EXPECT_EQ(rig.us->sprite, "off");
  EXPECT_EQ(rig.uk->sprite, "on");
  // 1 stands for UK and 0 for US. Both checks pass the opposite value as the default, so a key
  // that was never written fails them.
  EXPECT_EQ(rig.engine->prefs().GetInt("SizesType", 0), 1);
  EXPECT_EQ(rig.label->text, "8.5");

  rig.controller->ChangeToUS();
  EXPECT_EQ(rig.WheelTexts(), (std::vector<std::string>{"7", "8.5", "10"}));
  EXPECT_EQ(rig.us->sprite, "on");
  EXPECT_EQ(rig.engine->prefs().GetInt("SizesType", 1), 0);
  EXPECT_EQ(rig.label->text, "8.5");
}

TEST(SizeGallery, TableAndSizeSurviveARestart) {
  auto prefs = std::make_shared<stage::MemoryPrefs>();
  {
    // The enclosing block destroys this rig before the second is built, so only what reached the
    // shared store can carry over.
    SizePanelRig first(prefs);
    first.Step();
    first.controller->ChangeToUK();
    // In neither table, so the second rig can only get it from the saved size. No frame may run
    // between this and Save, because the wheel is still enabled here and could overwrite the
    // label.
    first.label->text = "42.5";
    first.controller->Save();
  }
  SizePanelRig second(prefs);
  second.gallery->SetEnabled(false);
  second.Step();
  EXPECT_EQ(second.WheelTexts(), (std::vector<std::string>{"6", "7.5", "9"}));
  EXPECT_EQ(second.us->sprite, "off");
  EXPECT_EQ(second.uk->sprite, "on");
  EXPECT_EQ(second.label->text, "42.5");
}

TEST(SizeGallery, SizesReadAsAPlayerWritesThem) {
  // Each pair is checked in both directions. 7.1 has no exact float, yet it must print without
  // stray digits and parse back to the very same float.
  const std::pair<float, const char*> cases[] = {{9, "9"}, {9.5f, "9.5"},     {42, "42"},    {42.5f, "42.5"},
                                                 {0, "0"}, {10.25f, "10.25"}, {7.1f, "7.1"}, {-1, "-1"}};
  for (auto [size, text] : cases) {
    EXPECT_EQ(GalleryController::SizeText(size), text);
    // A value no case uses, so a parse that reports success without writing its result is caught.
    float back = -100;
    EXPECT_TRUE(GalleryController::ParseSize(text, back)) << text;
    EXPECT_EQ(back, size) << text;
  }
}

TEST(SizeGallery, LabelFollowsTheCentredEntryWithATick) {
  SizePanelRig rig;
  rig.gallery->SetEnabled(false);  // the entries are driven by hand here
  rig.Step();
  rig.TakeSounds();
  struct Call {
    int entry;
    float linearValue;
    const char* label;  // after the call
    bool tick;
  };
  // The rows run in order on one rig, and each starts from the label the row before it left.
  const Call calls[] = {
      {1, 0.41f, "0", false},   // not centred yet
      {1, 0.4f, "8.5", true},   // exactly 0.4 counts as centred
      {1, 0.1f, "8.5", false},  // the same entry again: no change, no tick
      {2, 1.0f, "8.5", false}, {2, 0.0f, "10", true},
  };
  for (const Call& c : calls) {
    SCOPED_TRACE(std::to_string(c.entry) + " at " + std::to_string(c.linearValue));
    // Both arguments get the same value, so this test does not tell which of them decides that an
    // entry is centred.
    rig.items[static_cast<std::size_t>(c.entry)]->UpdateProgress(c.linearValue, c.linearValue);
    EXPECT_EQ(rig.label->text, c.label);
    EXPECT_EQ(rig.TakeSounds(), c.tick ? std::vector<std::string>{"Gear"} : std::vector<std::string>{});
  }
}

TEST(SizeGallery, ScrollingTheWheelSetsTheLabel) {
  SizePanelRig rig;
  rig.Step();
  EXPECT_EQ(rig.label->text, "7");  // the first entry starts at the centre
  // Discards whatever sounded while the first entry was being centred, leaving only the tick of
  // the scroll below.
  rig.TakeSounds();
  rig.gallery->ScrollTo(2, true);
  rig.Step();
  EXPECT_EQ(rig.label->text, "10");
  EXPECT_EQ(rig.TakeSounds(), std::vector<std::string>{"Gear"});
  // The centred entry stays the same over these frames, so no further tick may come.
  rig.Step(3);
  EXPECT_TRUE(rig.TakeSounds().empty());
}

TEST(SizeGallery, SaveStoresTheSizeThenAsksForTheAdvertisement) {
  SizePanelRig rig;
  rig.gallery->SetEnabled(false);
  // The level becomes part of the placement name checked below, SizeChange_LEVEL_3.
  GamePreferences::SetLevel(3);
  rig.Step();
  rig.TakeSounds();
  rig.label->text = "42.5";
  rig.controller->Save();
  EXPECT_EQ(rig.engine->prefs().GetFloat("CurrentSize", 0), 42.5f);
  EXPECT_EQ(rig.TakeRewardedPlacements(), std::vector<std::string>{"SizeChange_LEVEL_3"});
  // No frame has run since Save: the scripted publisher grants its reward within the call.
  EXPECT_EQ(rig.TakeSounds(), std::vector<std::string>{"Keep"});  // the reward of id 14

  // Without the reward the size is stored all the same.
  static_cast<stage::ScriptedPublisher&>(rig.engine->publisher()).nextRewarded =
      stage::ScriptedPublisher::RewardedOutcome::Close;
  // Differs from the 42.5 stored above, so the check below proves that this second Save wrote too.
  rig.label->text = "9";
  rig.controller->Save();
  EXPECT_EQ(rig.engine->prefs().GetFloat("CurrentSize", 0), 9.0f);
  EXPECT_EQ(rig.TakeRewardedPlacements(), std::vector<std::string>{"SizeChange_LEVEL_3"});
  EXPECT_TRUE(rig.TakeSounds().empty());
}

TEST(SizeGallery, ALabelThatIsNoNumberSavesNothing) {
  SizePanelRig rig;
  rig.gallery->SetEnabled(false);
  // A marker that each rejected label must leave untouched; it is stored before the first frame.
  rig.engine->prefs().SetFloat("CurrentSize", 7.5f);
  rig.Step();
  // Many of these would get through a plain strtof, which skips leading blanks, stops at trailing
  // characters and accepts hex, nan and inf. Here the whole text must be a plain decimal number,
  // and 1e99 fails because it is beyond the range of a float.
  for (const char* text : {"", "abc", "nan", "NaN", "inf", "-Infinity", "42.5x", "4,5", " 42", "42 ", "0x10",
                           "1e99", ".", "-", "1e", "9..5"}) {
    SCOPED_TRACE(std::string("'") + text + "'");
    rig.label->text = text;
    rig.controller->Save();
    EXPECT_EQ(rig.engine->prefs().GetFloat("CurrentSize", 0), 7.5f);
    // A rejected label must not cost the player an advertisement either.
    EXPECT_TRUE(rig.TakeRewardedPlacements().empty());
  }
}

// ---- content -------------------------------------------------------------------------------

std::string PanelJson(const std::string& us, const std::string& uk, bool entryText) {
  // Without entryText, the child of the second entry still exists but has no Text component, which
  // separates a missing text from a missing child.
  const std::string label =
      entryText ? R"({ "name": "T", "components": [ { "type": "Text" } ] })" : R"({ "name": "T" })";
  // The two tables are pasted in as raw JSON arrays, so a case can give them any length. The @
  // references name objects that are defined further down in the same text.
  return R"({ "name": "Panel",
    "components": [ { "type": "GalleryController", "text_Input": "@Label",
                      "sizes_Current": ["@E0", "@E1"], "sizes_US": )" +
         us + R"(, "sizes_UK": )" + uk + R"(, "selected": "on", "unselected": "off" } ],
    "children": [ { "name": "Label", "components": [ { "type": "Text" } ] },
                  { "name": "E0", "children": [ { "name": "T", "components": [ { "type": "Text" } ] } ] },
                  { "name": "E1", "children": [ )" +
         label + " ] } ] }";
}

TEST(SizeGalleryContent, EveryEntryNeedsATextAndAValueInEachTable) {
  struct Case {
    const char* what;
    std::string json;
    const char* error;  // nullptr: loads
  };
  // There are two entries, so a table needs at least two values. The complete case has three UK
  // values and still loads: a surplus is accepted, only a shortage is an error.
  const Case cases[] = {
      {"complete", PanelJson("[7, 8]", "[6, 7, 8]", true), nullptr},
      {"US table short", PanelJson("[7]", "[6, 7]", true), "sizes_US"},
      {"UK table short", PanelJson("[7, 8]", "[]", true), "sizes_UK"},
      {"entry without a text", PanelJson("[7, 8]", "[6, 7]", false), "sizes_Current[1]"},
  };
  stage::Engine engine(stage::EngineOptions::Headless());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stage::ContentError error;
    const bool loaded = bool(engine.content().LoadTemplateFromText("panel.json", c.json, &error));
    EXPECT_EQ(loaded, c.error == nullptr) << error.ToString();
    if (c.error) {
      // The message has to name the offending field, and for an entry its index as well, so that a
      // content author can find it.
      EXPECT_NE(error.ToString().find(c.error), std::string::npos) << error.ToString();
    }
  }
}

}  // namespace
}  // namespace kicks::test
