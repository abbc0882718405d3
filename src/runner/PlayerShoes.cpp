// The shoe in the runner's box follows the price: after every change the dearest model the
// price can pay for is shown.
#include <algorithm>
#include <cmath>
#include <limits>

#include <string>
#include "core/Instance.h"

#include "core/GamePreferences.h"
#include "runner/BonusGateController.h"
#include "runner/GateController.h"
#include "runner/GateMultController.h"
#include "runner/LevelGenerator.h"
#include "runner/LevelInfo.h"
#include "runner/PlayerController.h"
#include "runner/WatchInfo.h"
#include "services/SoundManager.h"
#include "stage/debug.h"
#include "stage/engine.h"
#include "stage/physics.h"
#include "stage/scene.h"
#include "stage/tween.h"

namespace kicks {

namespace {

void PlayShoeChange() { Send(&SoundManager::PlaySound, "ShoeChange"); }

}  // namespace

// Reads moneyInGame, lets ChooseModel pick the entry, then loads that model through LoadNewWatch
// if the shoe on show has another id. The first call loads without comparing, and shows neither
// the model name nor the spin.
void PlayerController::CheckToUpdateWatch(stage::Object* /*gate*/) {
  maxPrice = 0;
  // With no affordable entry shoeId keeps its earlier value while maxPrice stays 0, so the shoe
  // picked last remains the target.
  if (const int chosen = ChooseModel(moneyInGame); chosen >= 0) {
    const WatchComponent& entry = watcheComponentsList[static_cast<std::size_t>(chosen)];
    maxPrice = static_cast<float>(entry.value);
    shoeId = entry.id;
  }

  if (loadFirstWatch) {
    // LoadNewWatch sets busyFrame_ to the current frame itself, so the later value below has to be
    // assigned after this call.
    LoadNewWatch(false, shoeId, 0);
    loadFirstWatch = false;
    // The level's track came in this frame: the next one places its triggers in the physics
    // grid, so nothing is made ahead there either.
    busyFrame_ = time().frameCount + 1;
  } else {
    const WatchInfo* shown = newShoe ? newShoe->GetBehaviour<WatchInfo>() : nullptr;
    // The comparison uses the id on the shoe object, not the previous shoeId, so a load that left
    // no shoe is tried again on the next call. The shown id is also looked up before LoadNewWatch,
    // which destroys the object it sits on.
    if (!shown || shown->id != shoeId) {
      // A swap up to a dearer model is the run's reward: its name says so.
      const WatchComponent* before =
          shown ? CatalogueEntry(GetWatchComponentListLocation(shown->id)) : nullptr;
      const WatchComponent* after = CatalogueEntry(GetWatchComponentListLocation(shoeId));
      if (before && after && after->value > before->value) ShowModelName(after->shoesName);
      LoadNewWatch(false, shoeId, 0);
      if (rotationSkin) {
        // The spin adds 360 degrees to the rotation it starts from. Without stopping the old tween
        // and going back to identity, a swap in mid-spin would leave the skin resting at a slanted
        // angle.
        spin_.Kill();
        rotationSkin->transform().SetLocalRotation(stage::Quat(1, 0, 0, 0));
        spin_ = stage::LocalRotateTo(rotationSkin->transform(), {0, 360, 0}, 0.75f,
                                     stage::RotateMode::LocalAxisAdd)
                    .SetEase(stage::Ease::OutElastic);
      }
    }
  }
  CheckIfDurtyOrGreenSmell();
}

// Returns an index into watcheComponentsList, not a model id, or -1 when nothing is affordable.
// With values 0, 50 and 120 and a price of 100, entry 0 is taken first, 50 replaces it, 120 is
// refused, and the result is 1. Of two equal values the earlier entry stays, because the
// comparison is strict.
int PlayerController::ChooseModel(int price) const {
  // The first affordable entry is taken even at a price of 0 (the free starter model), so a
  // price that falls below every other model still swaps down to it.
  int chosen = -1;
  float best = 0;
  // idMax may be larger than the list, so the smaller of the two bounds the loop.
  const int count = std::min(idMax, static_cast<int>(watcheComponentsList.size()));
  for (int i = 0; i < count; ++i) {
    const WatchComponent& entry = watcheComponentsList[static_cast<std::size_t>(i)];
    if (entry.value <= price && (chosen < 0 || static_cast<float>(entry.value) > best)) {
      chosen = i;
      best = static_cast<float>(entry.value);
    }
  }
  return chosen;
}

// An unknown id gives 0, just like the id of the first entry, so the result does not tell whether
// the id was found.
int PlayerController::GetWatchComponentListLocation(int ID) const {
  for (std::size_t i = 0; i < watcheComponentsList.size(); ++i)
    if (watcheComponentsList[i].id == ID) return static_cast<int>(i);
  return 0;
}

// Searches a flat table of id, shape and template built from allShoesPrefabs. Templates without a
// WatchInfo are left out, the first match wins, and an empty template means there is none, which
// callers must test.
stage::Template PlayerController::FindShoeTemplate(int id, int shape) {
  // The table is kept until the prefab list differs from the copy it was built from.
  if (shoeTableFrom_ != allShoesPrefabs) {
    shoeTable_.clear();
    for (const stage::Template& t : allShoesPrefabs)
      if (const auto* info = t.GetBehaviour<WatchInfo>())
        shoeTable_.push_back({info->id, info->shapeValue, t});
    shoeTableFrom_ = allShoesPrefabs;
  }
  for (const ShoeKey& key : shoeTable_)
    if (key.id == id && key.shape == shape) return key.shoe;
  return {};
}

// Hands a waiting copy over to the caller: it leaves preparedShoes_, so later clean-up there
// cannot destroy a shoe in use. Null means the caller has to instantiate one.
stage::Object* PlayerController::TakePreparedShoe(const stage::Template& shoe) {
  for (auto it = preparedShoes_.begin(); it != preparedShoes_.end(); ++it) {
    if (it->shoe != shoe) continue;
    // Read before the erase, which invalidates the iterator.
    stage::Object* model = it->model;
    preparedShoes_.erase(it);
    model->SetActive(true);
    return model;
  }
  return nullptr;
}

void PlayerController::DropPreparedShoes() {
  for (const PreparedShoe& p : preparedShoes_)
    if (!p.model->destroyed()) stage::Destroy(p.model);
  preparedShoes_.clear();
  // Clearing this makes PrepareNextShoes work out its wishes again.
  preparedFor_ = nullptr;
}

// Finds the nearest row ahead, then works out the price after each gate in it and collects the
// templates those prices would call for. Needs a non-null newShoe, which PrepareNextShoes checks.
void PlayerController::WantShoesForNextRow() {
  wantedShoes_.clear();
  // Infinity stays when nothing lies ahead, so the runner's position cannot trigger another search
  // until the shoe or the price changes.
  nextRowZ_ = std::numeric_limits<float>::infinity();
  const auto* shown = newShoe->GetBehaviour<WatchInfo>();
  LevelInfo* level = LevelGenerator::instance && LevelGenerator::instance->currentLevel
                         ? LevelGenerator::instance->currentLevel->GetBehaviour<LevelInfo>()
                         : nullptr;
  if (!shown || !level) return;
  const float z = transform().position().z;
  auto open = [z](stage::Behaviour& gate) {
    const auto* volume = gate.GetBehaviour<stage::BoxVolume>();
    return volume && volume->enabled() && gate.transform().position().z > z;
  };
  for (GateController* gate : level->allGatesList)
    if (gate && open(*gate)) nextRowZ_ = std::min(nextRowZ_, gate->transform().position().z);
  for (GateMultController* gate : level->multGatesList)
    if (gate && open(*gate)) nextRowZ_ = std::min(nextRowZ_, gate->transform().position().z);
  // A pool keeps its trigger on once entered, so the row of the pool entered last is behind.
  auto poolAhead = [this, z](BonusGateController& pool) {
    const float at = pool.transform().position().z;
    return PoolColour(pool.object().tag()) > 0 && at > z && !(std::fabs(at - poolRowZ_) < 1);
  };
  for (BonusGateController* pool : level->poolsList)
    if (pool && poolAhead(*pool)) nextRowZ_ = std::min(nextRowZ_, pool->transform().position().z);
  if (!std::isfinite(nextRowZ_)) return;

  // The row's gates stand side by side at one depth.
  auto inRow = [this](stage::Behaviour& gate) {
    // With the nearest gate at depth 40, one at 40.6 belongs to the row and one at 41 does not.
    return std::fabs(gate.transform().position().z - nextRowZ_) < 1;
  };
  auto wantModel = [&](int id, int variant) {
    const stage::Template shoe = FindShoeTemplate(id, variant);
    // Two gates may lead to the same model; one copy is enough, since the runner shows one shoe.
    if (shoe && std::find(wantedShoes_.begin(), wantedShoes_.end(), shoe) == wantedShoes_.end())
      wantedShoes_.push_back(shoe);
  };
  // A gate leaves the shown model in the box when the price still picks it.
  auto want = [&](int price) {
    const int chosen = ChooseModel(price);
    if (chosen < 0) return;
    const int id = watcheComponentsList[static_cast<std::size_t>(chosen)].id;
    // Variant 0, because a swap by price loads the plain variant.
    if (id != shown->id) wantModel(id, 0);
  };
  // With 100 in hand, an adder of 30 passes 130 to ClampPrice and a gate that is no adder passes
  // 70. The sum is made in double so it cannot wrap as an int first.
  for (GateController* gate : level->allGatesList)
    if (gate && open(*gate) && inRow(*gate))
      want(ClampPrice(double(moneyInGame) + (gate->isAdderGate ? gate->gateValue : -gate->gateValue)));
  for (GateMultController* gate : level->multGatesList)
    if (gate && open(*gate) && inRow(*gate)) {
      const float money = static_cast<float>(moneyInGame);
      want(ClampPrice(gate->multGate ? money * gate->gateValue : money / gate->gateValue));
    }
  // A pool paints a fresh copy of the shown model in its colour, also in the colour it has.
  for (BonusGateController* pool : level->poolsList)
    if (pool && poolAhead(*pool) && inRow(*pool)) wantModel(shown->id, PoolColour(pool->object().tag()));
}

// Does at most one destroy or one instantiate per call, spreading the cost over quiet frames.
// Unwanted copies go first, then missing ones are made.
void PlayerController::PrepareNextShoes() {
  // After a swap in frame 12 work resumes in frame 13; after the first load it resumes one frame
  // later still.
  if (!newShoe || time().frameCount <= busyFrame_) return;
  // The wishes hold for one shoe, one price and one row; a change of shoe or price, or reaching
  // the row, makes them stale.
  if (preparedFor_ != newShoe || preparedPrice_ != moneyInGame || transform().position().z >= nextRowZ_) {
    preparedFor_ = newShoe;
    preparedPrice_ = moneyInGame;
    WantShoesForNextRow();
  }
  auto wanted = [this](const stage::Template& t) {
    return std::find(wantedShoes_.begin(), wantedShoes_.end(), t) != wantedShoes_.end();
  };
  for (auto it = preparedShoes_.begin(); it != preparedShoes_.end(); ++it)
    if (!wanted(it->shoe)) {
      stage::Destroy(it->model);
      preparedShoes_.erase(it);
      // Leaving at once also keeps the loop from stepping an iterator that the erase invalidated.
      return;
    }
  for (const stage::Template& t : wantedShoes_) {
    bool made = false;
    for (const PreparedShoe& p : preparedShoes_) made = made || p.shoe == t;
    if (made) continue;
    stage::Object* model = engine().scene().Instantiate(t, {0, 0, 0}, stage::Quat(1, 0, 0, 0));
    if (!model) return;
    // Hidden until TakePreparedShoe switches it on.
    model->SetActive(false);
    preparedShoes_.push_back({t, model});
    return;
  }
}

// Replaces the shoe in the box, using a prepared copy when one matches. The old shoe goes before
// the new template is looked up, so without a template newShoe stays null, though the sound still
// plays.
void PlayerController::LoadNewWatch(bool isBonusGate, int id, int shapeObjectValue) {
  const int a = GetWatchComponentListLocation(id);
  busyFrame_ = time().frameCount;
  preparedFor_ = nullptr;  // the next quiet frame works out what the new shoe may swap to

  if (newShoe) {
    // The record is keyed by the leaving shoe's own id and shape, so it is written before that
    // shoe is destroyed.
    if (isOffWhite)
      if (auto* info = newShoe->GetBehaviour<WatchInfo>())
        GamePreferences::SetOffWhiteShoes(info->id, info->shapeValue, 0);
    stage::Destroy(newShoe);
    newShoe = nullptr;
  }

  WatchComponent* entry = CatalogueEntry(a);
  // Outside a bonus gate shapeObjectValue is ignored and the entry's colour number goes back to
  // plain.
  const int variant = isBonusGate ? shapeObjectValue : 0;
  if (!isBonusGate && entry) entry->shapeValue = 0;
  const stage::Template shoe = FindShoeTemplate(id, variant);
  if (!shoe) {
    PlayShoeChange();
    return;
  }

  newShoe = TakePreparedShoe(shoe);
  if (!newShoe) newShoe = engine().scene().Instantiate(shoe, {0, 0, 0}, stage::Quat(1, 0, 0, 0));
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
  // Comes after the parenting, because the tween targets are local to the anchor.
  SnapShoe(newShoe);
  PlayShoeChange();
}

void PlayerController::ShowModelName(const std::string& name) {
  if (!modelNameText) return;
  modelNameText->text = name;
  stage::Transform& t = modelNameText->transform();
  modelNameText->object().SetActive(true);
  // A pop still running from the previous name would fight the new scale.
  stage::Kill(&modelNameText->object(), false);
  t.SetLocalScale({0.2f, 0.2f, 0.2f});
  stage::ScaleTo(t, 1.0f, 0.3f).SetEase(stage::Ease::OutBack);
  // Otherwise the hide scheduled for an earlier name would cut this one short.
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

// Swaps the shown model for another variant of the same id, without the sound or a prepared copy.
// If no template matches, newShoe stays null and the next CheckToUpdateWatch loads a shoe again.
void PlayerController::SetCustumShoes(int shapeObjectValue) {
  if (!newShoe) return;
  const auto* info = newShoe->GetBehaviour<WatchInfo>();
  // Copied out now, since the WatchInfo belongs to the shoe destroyed below.
  const int id = info ? info->id : 0;
  busyFrame_ = time().frameCount;
  preparedFor_ = nullptr;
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
  const float size = GamePreferences::GetShoeSize();
  // A stored size of 0 hides the label instead of printing a zero.
  if (size != 0) {
    text_ShoeSize->text = GamePreferences::FloatText(size);
    text_ShoeSize->object().SetActive(true);
  } else {
    text_ShoeSize->object().SetActive(false);
  }
}

}  // namespace kicks
