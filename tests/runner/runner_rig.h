// A small level scene for the runner tests, built in code: the managers the runner talks to,
// sound sources that record what plays, shoe templates for every model (and any extra
// variants), and the runner itself loaded from JSON so its catalogue is in place at creation.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/DVR.h"
#include "core/GameManager.h"
#include "runner/PlayerController.h"
#include "runner/WatchInfo.h"
#include "services/SoundManager.h"
#include "sound_sources.h"
#include "stage/audio.h"
#include "stage/content.h"
#include "stage/engine.h"
#include "stage/physics.h"
#include "stage/prefs.h"
#include "stage/scene.h"
#include "stage/services.h"
#include "stage/services_scripted.h"

namespace kicks::test {

// One fixed step (0.02 s) per frame, so every frame tests the triggers once.
inline constexpr float kDt = 0.02f;

inline const std::vector<std::string> kRunnerSounds = {"PositiveGate", "NegativeGate", "Pool", "Trash",
                                                       "Cleaning",     "RemoveSmell",  "Tag",  "ShoeChange",
                                                       "Keep",         "Repair"};

struct RigOptions {
  std::vector<int> catalogueValues{0, 50, 120, 300};
  std::vector<std::pair<int, int>> extraVariants;  // (model id, variant) templates beyond variant 0
  float timeToResetTagColor = 0.5f;
  float powerOfPunch = 0.5f;
};

class RunnerRig {
 public:
  explicit RunnerRig(RigOptions o = {})
      : options(std::move(o)), audio(std::make_shared<stage::RecordingAudio>()) {
    DVR::ResetForTests();  // tuning is fetched once per run; each test is a run of its own
    stage::EngineOptions e = stage::EngineOptions::Headless();
    e.audio = audio;
    engine = std::make_unique<stage::Engine>(e);
  }

  /// Builds the managers and the runner; `Step` runs their set-up.
  void Build() {
    stage::Scene& scene = engine->scene();
    gameManager = scene.CreateObject("GameManager")->AddBehaviour<GameManager>();
    sounds = AddSoundManager(scene, kRunnerSounds);
    for (std::size_t id = 0; id < options.catalogueValues.size(); ++id) AddShoeTemplate(int(id), 0);
    for (auto [id, variant] : options.extraVariants) AddShoeTemplate(id, variant);

    stage::ContentError error;
    stage::Template t = engine->content().LoadTemplateFromText("runner/runner.json", RunnerJson(), &error);
    ASSERT_TRUE(t) << error.ToString();
    runnerObject = scene.Instantiate(t);
    player = runnerObject->GetBehaviour<PlayerController>();
    ASSERT_NE(player, nullptr);
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine->Step(kDt);
  }
  void StepSeconds(float seconds) { Step(int(seconds / kDt + 0.5f)); }

  /// Names of the sounds played since the last call.
  std::vector<std::string> TakeSounds() { return audio->TakeSounds(); }

  /// A track object with a box trigger, placed on the runner so the next fixed step enters it.
  stage::Object* MakeTrackObject(const std::string& name, const std::string& tag) {
    stage::Object* o = engine->scene().CreateObject(name);
    o->SetTag(tag);
    o->transform().SetPosition(runnerObject->transform().position());
    o->AddBehaviour<stage::BoxVolume>()->size = {2, 2, 0.5f};
    return o;
  }

  int ShownShoeId() const {
    const WatchInfo* info = player->newShoe ? player->newShoe->GetBehaviour<WatchInfo>() : nullptr;
    return info ? info->id : -1;
  }
  int ShownShoeVariant() const {
    const WatchInfo* info = player->newShoe ? player->newShoe->GetBehaviour<WatchInfo>() : nullptr;
    return info ? info->shapeValue : -1;
  }
  /// The active children tagged `tag` of the shown shoe.
  int ShownLooks(const std::string& tag) const {
    std::vector<stage::Object*> looks;
    PlayerController::FindTagged(player->newShoe, tag, looks);
    int shown = 0;
    for (stage::Object* l : looks) shown += l->activeSelf() ? 1 : 0;
    return shown;
  }
  std::string TagMaterial() const {
    auto* mesh = player->priceTag->GetBehaviour<stage::MeshRenderer>();
    return mesh ? mesh->material.name : "";
  }
  stage::ScriptedPublisher& publisher() {
    return static_cast<stage::ScriptedPublisher&>(engine->publisher());
  }

  RigOptions options;
  std::shared_ptr<stage::RecordingAudio> audio;
  std::unique_ptr<stage::Engine> engine;
  GameManager* gameManager = nullptr;
  SoundManager* sounds = nullptr;
  stage::Object* runnerObject = nullptr;
  PlayerController* player = nullptr;

 private:
  // Every model has two dirt parts, one smell part and one customisation part, all hidden;
  // child 1 is the part hidden at the finish.
  void AddShoeTemplate(int id, int variant) {
    const std::string name = "shoes/shoe_" + std::to_string(id) + "_" + std::to_string(variant);
    const std::string json = R"({ "name": "Shoe)" + std::to_string(id) + "_" + std::to_string(variant) +
                             R"(", "components": [ { "type": "WatchInfo", "id": )" + std::to_string(id) +
                             R"(, "shapeValue": )" + std::to_string(variant) + R"( } ],
      "children": [ { "name": "Body" }, { "name": "Lace" },
                    { "name": "Dirt", "tag": "Mud", "active": false },
                    { "name": "Model", "children": [ { "name": "Dirt2", "tag": "Mud", "active": false } ] },
                    { "name": "Smell", "tag": "Trush", "active": false },
                    { "name": "Custom", "tag": "OffWhite", "active": false } ] })";
    stage::ContentError error;
    ASSERT_TRUE(engine->content().LoadTemplateFromText(name + ".json", json, &error)) << error.ToString();
    shoeNames_.push_back(name);
  }

  std::string RunnerJson() const {
    std::string catalogue, shoes;
    for (std::size_t i = 0; i < options.catalogueValues.size(); ++i) {
      if (i) catalogue += ", ";
      catalogue +=
          R"({ "shoesName": "Model)" + std::to_string(i) + R"(", "id": )" + std::to_string(i) +
          R"(, "value": )" + std::to_string(options.catalogueValues[i]) +
          R"(, "shapeObjectList": ["@Skin/Box/V0", "@Skin/Box/V1", "@Skin/Box/V2", "@Skin/Box/V3"] })";
    }
    for (std::size_t i = 0; i < shoeNames_.size(); ++i) shoes += (i ? ", \"" : "\"") + shoeNames_[i] + "\"";
    return R"({ "name": "Runner",
      "components": [
        { "type": "SphereVolume", "radius": 0.5, "moving": true },
        { "type": "PlayerController", "sensitivity": 1, "playerForwardSpeed": 10, "minX": -4, "maxX": 4,
          "rotationSkin": "@Skin", "priceTag": "@Skin/PriceTag", "priceText": "@Skin/PriceTag/Text",
          "powerOfPunch": )" +
           std::to_string(options.powerOfPunch) + R"(, "timeToResetTagColor": )" +
           std::to_string(options.timeToResetTagColor) + R"(,
          "tagMaterials": [ { "name": "neutral" }, { "name": "gain" }, { "name": "loss" } ],
          "watcheComponentsList": [ )" +
           catalogue + R"( ],
          "allShoesPrefabs": [ )" +
           shoes + R"( ],
          "text_ShoeSize": "@Skin/Size", "modelNameText": "@ModelName", "modelNameSeconds": 1.5,
          "watchFinishTransform": "@Stand", "collection": "@Collection" } ],
      "children": [
        { "name": "Skin", "children": [
            { "name": "PriceTag", "components": [ { "type": "MeshRenderer" } ],
              "children": [ { "name": "ScoreAnchor", "transform": { "position": [0, 2, 0] } },
                            { "name": "Text", "components": [ { "type": "TextMesh" } ] } ] },
            { "name": "Box", "children": [ { "name": "V0" }, { "name": "V1" }, { "name": "V2" }, { "name": "V3" } ] },
            { "name": "Size", "components": [ { "type": "TextMesh" } ] } ] },
        { "name": "Stand", "transform": { "position": [3, 1, 50] },
          "components": [ { "type": "Rotate", "enabled": false, "speed": 90, "Rotate_Y": true } ],
          "children": [ { "name": "Top" } ] },
        { "name": "ModelName", "active": false, "components": [ { "type": "TextMesh" } ] },
        { "name": "Collection" } ] })";
  }

  std::vector<std::string> shoeNames_;
};

}  // namespace kicks::test
