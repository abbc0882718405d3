// The shoe in the runner's box follows the price: after every change the dearest model the
// price can pay for is shown.
#include <algorithm>

#include <string>
#include "core/Instance.h"

#include "core/GamePreferences.h"
#include "runner/PlayerController.h"
#include "runner/WatchInfo.h"
#include "services/SoundManager.h"
#include "stage/debug.h"
#include "stage/engine.h"
#include "stage/prefs.h"
#include "stage/scene.h"
#include "stage/tween.h"

namespace kicks {

namespace {

// The spin of a model swap carries this id, so a new swap can stop the last one.
constexpr int kSpinTweenId = 0;

void PlayShoeChange() { Send(&SoundManager::PlaySound, "ShoeChange"); }

}  // namespace

void PlayerController::CheckToUpdateWatch(stage::Object* /*gate*/) {
  maxPrice = 0;
  // The first affordable entry is taken even at a price of 0 (the free starter model), so a
  // price that falls below every other model still swaps down to it.
  bool found = false;
  const int count = std::min(idMax, static_cast<int>(watcheComponentsList.size()));
  for (int i = 0; i < count; ++i) {
    const WatchComponent& entry = watcheComponentsList[static_cast<std::size_t>(i)];
    if (entry.value <= moneyInGame && (!found || static_cast<float>(entry.value) > maxPrice)) {
      found = true;
      maxPrice = static_cast<float>(entry.value);
      shoeId = entry.id;
    }
  }

  if (loadFirstWatch) {
    LoadNewWatch(false, shoeId, 0);
    loadFirstWatch = false;
  } else {
    const WatchInfo* shown = newShoe ? newShoe->GetBehaviour<WatchInfo>() : nullptr;
    if (!shown || shown->id != shoeId) {
      // A swap up to a dearer model is the run's reward: its name says so.
      const WatchComponent* before =
          shown ? CatalogueEntry(GetWatchComponentListLocation(shown->id)) : nullptr;
      const WatchComponent* after = CatalogueEntry(GetWatchComponentListLocation(shoeId));
      if (before && after && after->value > before->value) ShowModelName(after->shoesName);
      LoadNewWatch(false, shoeId, 0);
      if (rotationSkin) {
        engine().tweens().Kill(kSpinTweenId);
        rotationSkin->transform().SetLocalRotation(stage::Quat(1, 0, 0, 0));
        stage::LocalRotateTo(rotationSkin->transform(), {0, 360, 0}, 0.75f, stage::RotateMode::LocalAxisAdd)
            .SetEase(stage::Ease::OutElastic)
            .SetId(kSpinTweenId);
      }
    }
  }
  CheckIfDurtyOrGreenSmell();
}

int PlayerController::GetWatchComponentListLocation(int ID) const {
  for (std::size_t i = 0; i < watcheComponentsList.size(); ++i)
    if (watcheComponentsList[i].id == ID) return static_cast<int>(i);
  return 0;
}

stage::Template PlayerController::FindShoeTemplate(int id, int shape) const {
  for (const stage::Template& t : allShoesPrefabs) {
    const auto* info = t.GetBehaviour<WatchInfo>();
    if (info && info->id == id && info->shapeValue == shape) return t;
  }
  return {};
}

void PlayerController::LoadNewWatch(bool isBonusGate, int id, int shapeObjectValue) {
  const int a = GetWatchComponentListLocation(id);

  if (newShoe) {
    if (isOffWhite)
      if (auto* info = newShoe->GetBehaviour<WatchInfo>())
        GamePreferences::SetOffWhiteShoes(info->id, info->shapeValue, 0);
    stage::Destroy(newShoe);
    newShoe = nullptr;
  }

  WatchComponent* entry = CatalogueEntry(a);
  const int variant = isBonusGate ? shapeObjectValue : 0;
  if (!isBonusGate && entry) entry->shapeValue = 0;
  const stage::Template shoe = FindShoeTemplate(id, variant);
  if (!shoe) {
    PlayShoeChange();
    return;
  }

  newShoe = engine().scene().Instantiate(shoe, {0, 0, 0}, stage::Quat(1, 0, 0, 0));
  stage::Object* anchor = nullptr;
  if (entry && variant >= 0 && variant < static_cast<int>(entry->shapeObjectList.size()))
    anchor = entry->shapeObjectList[static_cast<std::size_t>(variant)];
  if (!anchor) {
    // Content without an anchor for this variant: keep the shoe with the runner all the same.
    stage::Debug::LogWarning("Shoe " + std::to_string(id) + " has no anchor for variant " +
                             std::to_string(variant));
    anchor = rotationSkin;
  }
  if (anchor) newShoe->transform().SetParent(&anchor->transform(), true);
  SnapShoe(newShoe);
  PlayShoeChange();
}

void PlayerController::ShowModelName(const std::string& name) {
  if (!modelNameText) return;
  modelNameText->text = name;
  stage::Transform& t = modelNameText->transform();
  modelNameText->object().SetActive(true);
  stage::Kill(&modelNameText->object(), false);
  t.SetLocalScale({0.2f, 0.2f, 0.2f});
  stage::ScaleTo(t, 1.0f, 0.3f).SetEase(stage::Ease::OutBack);
  CancelInvoke("HideModelName");
  Invoke("HideModelName", modelNameSeconds, [this] {
    if (modelNameText) modelNameText->object().SetActive(false);
  });
}

void PlayerController::SnapShoe(stage::Object* shoe) {
  stage::Transform& t = shoe->transform();
  stage::LocalMoveTo(t, {0, 0, 0}, 0.01f);
  stage::LocalRotateTo(t, {0, 0, 0}, 0.01f);
  stage::ScaleTo(t, 1.0f, 0.1f);
}

void PlayerController::SetCustumShoes(int shapeObjectValue) {
  if (!newShoe) return;
  const auto* info = newShoe->GetBehaviour<WatchInfo>();
  const int id = info ? info->id : 0;
  stage::Destroy(newShoe);
  newShoe = nullptr;

  const stage::Template shoe = FindShoeTemplate(id, shapeObjectValue);
  if (!shoe) return;
  newShoe = engine().scene().Instantiate(shoe, {0, 0, 0}, stage::Quat(1, 0, 0, 0));
  // Indexed by id: the catalogue keeps entry i for model i.
  WatchComponent* entry = CatalogueEntry(id);
  stage::Object* anchor = entry && !entry->shapeObjectList.empty() ? entry->shapeObjectList[0] : rotationSkin;
  if (anchor) newShoe->transform().SetParent(&anchor->transform(), true);
  SnapShoe(newShoe);
}

void PlayerController::UpdateShoeSize() {
  if (!text_ShoeSize) return;
  const float size = engine().prefs().GetFloat("CurrentSize", 0);
  if (size != 0) {
    text_ShoeSize->text = GamePreferences::FloatText(size);
    text_ShoeSize->object().SetActive(true);
  } else {
    text_ShoeSize->object().SetActive(false);
  }
}

}  // namespace kicks
