// A showroom built in code: the managers the showroom talks to (sounds that record what plays,
// box storage, advertisements on the scripted SDK, analytics, the level interface with a bare
// money animation that pays at once), the room registry, and helpers that make purchase pads
// and a walker. Each case is a fresh engine; Step runs the set-up frame.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/DVR.h"
#include "core/GameManager.h"
#include "core/GamePreferences.h"
#include "core/SaveManager.h"
#include "economy/UIController.h"
#include "meta/CharacterMovement.h"
#include "meta/RoomController.h"
#include "meta/RoomItemController.h"
#include "runner/Rotate.h"
#include "services/Analytics.h"
#include "services/PexaAdsManager.h"
#include "services/SoundManager.h"
#include "sound_sources.h"
#include "stage/animator.h"
#include "stage/audio.h"
#include "stage/engine.h"
#include "stage/physics.h"
#include "stage/prefs.h"
#include "stage/render.h"
#include "stage/scene.h"
#include "stage/services.h"
#include "stage/services_scripted.h"
#include "stage/ui.h"

namespace kicks::test {

// One fixed step (0.02 s) per frame, so every frame tests the triggers once.
inline constexpr float kRoomDt = 0.02f;

inline const std::vector<std::string> kRoomSounds = {"Unlock", "Select", "GateOpen", "Sell", "CashDrop"};

struct ItemSetup {
  bool cosmetic = false;
  roomItemStatus status = roomItemStatus::CanBuy;
  int id = 1;
  int addId = 2;
  int price = 100;
};

class RoomRig {
 public:
  RoomRig() : audio(std::make_shared<stage::RecordingAudio>()) {
    DVR::ResetForTests();
    stage::EngineOptions e = stage::EngineOptions::Headless();
    e.audio = audio;
    engine = std::make_unique<stage::Engine>(e);
    stage::Scene& scene = engine->scene();
    publisher().nextRewarded = stage::ScriptedPublisher::RewardedOutcome::Silent;
    gameManager = scene.CreateObject("GameManager")->AddBehaviour<GameManager>();
    sounds = AddSoundManager(scene, kRoomSounds);
    analytics = scene.CreateObject("Analytics")->AddBehaviour<Analytics>();
    ads = scene.CreateObject("PexaAdsManager")->AddBehaviour<PexaAdsManager>();
    save = scene.CreateObject("SaveManager")->AddBehaviour<SaveManager>();
    canvas = scene.CreateObject("Canvas");
    canvas->AddBehaviour<stage::Canvas>();
    canvas->AddBehaviour<stage::UiRect>();
    ui = canvas->AddBehaviour<UIController>();
    room = scene.CreateObject("Room")->AddBehaviour<RoomController>();
  }

  /// A purchase pad tagged "RoomItem" with its four faces, price label and fill, and the item
  /// it sells (a spinning mesh). Listed in the room's items, and as a closet by its id.
  RoomItemController* MakeItem(const ItemSetup& setup) {
    stage::Scene& scene = engine->scene();
    const std::string name = (setup.cosmetic ? "Poster" : "Closet") + std::to_string(setup.id);
    stage::Object* model = scene.CreateObject(name);
    auto* mesh = model->AddBehaviour<stage::MeshRenderer>();
    auto* spin = model->AddBehaviour<Rotate>();
    spin->speed = 90;
    spin->Rotate_Y = true;

    stage::Object* pad = scene.CreateObject(name + "Pad");
    pad->SetTag("RoomItem");
    pad->AddBehaviour<stage::BoxVolume>()->size = {2, 1, 2};
    auto* item = pad->AddBehaviour<RoomItemController>();
    item->isCosemtic = setup.cosmetic;
    item->status = setup.status;
    item->objectLink = mesh;
    item->locked.name = "locked";
    item->unlocked.name = "unlocked";
    item->ADDID = setup.addId;
    item->ID = setup.id;
    item->price_Holder = scene.CreateObject("Price", pad);
    item->ads_Holder = scene.CreateObject("Ads", pad);
    item->select_Holder = scene.CreateObject("Select", pad);
    item->selected_Holder = scene.CreateObject("Selected", pad);
    item->price = setup.price;
    item->price_Text = scene.CreateObject("PriceText", item->price_Holder)->AddBehaviour<stage::TextMesh>();
    item->filler = scene.CreateObject("Fill", item->price_Holder)->AddBehaviour<stage::Image>();
    item->filler->fillAmount = 0;  // as the scene draws it: empty
    item->isRotating = true;
    item->rotationScript = spin;
    item->appear_Location = scene.CreateObject("Appear", pad);
    room->items.push_back(item);
    if (!setup.cosmetic) {
      if (room->closets.size() <= static_cast<std::size_t>(setup.id)) room->closets.resize(setup.id + 1);
      room->closets[setup.id] = pad;
    }
    return item;
  }

  /// Which faces of the pad show, as "P" price, "A" ads, "S" select, "D" selected.
  static std::string Faces(const RoomItemController& item) {
    std::string out;
    if (item.price_Holder->activeSelf()) out += "P";
    if (item.ads_Holder->activeSelf()) out += "A";
    if (item.select_Holder->activeSelf()) out += "S";
    if (item.selected_Holder->activeSelf()) out += "D";
    return out;
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine->Step(kRoomDt);
  }
  void StepSeconds(float seconds) { Step(static_cast<int>(seconds / kRoomDt + 0.5f)); }

  /// Names of the sounds played since the last call.
  std::vector<std::string> TakeSounds() { return audio->TakeSounds(); }
  /// Placements of the rewarded advertisements requested so far.
  std::vector<std::string> RewardedPlacements() {
    std::vector<std::string> out;
    for (const auto& c : publisher().calls)
      if (c.what == "rewarded") out.push_back(c.placement);
    return out;
  }
  stage::AudioSource* Source(const std::string& name) {
    for (stage::AudioSource* s : sounds->audioSouces)
      if (s->object().name() == name) return s;
    return nullptr;
  }
  stage::ScriptedPublisher& publisher() {
    return static_cast<stage::ScriptedPublisher&>(engine->publisher());
  }
  stage::PrefStore& prefs() { return engine->prefs(); }

  std::shared_ptr<stage::RecordingAudio> audio;
  std::unique_ptr<stage::Engine> engine;
  GameManager* gameManager = nullptr;
  SoundManager* sounds = nullptr;
  Analytics* analytics = nullptr;
  PexaAdsManager* ads = nullptr;
  SaveManager* save = nullptr;
  stage::Object* canvas = nullptr;
  UIController* ui = nullptr;
  RoomController* room = nullptr;
};

}  // namespace kicks::test
