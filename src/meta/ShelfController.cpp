#include "meta/ShelfController.h"

#include "core/Instance.h"

#include <string>

#include "core/GamePreferences.h"
#include "meta/CollectionController.h"
#include "runner/WatchInfo.h"
#include "services/PexaAdsManager.h"
#include "stage/engine.h"
#include "stage/scene.h"
#include "stage/tween.h"

namespace kicks {

namespace {

constexpr int kRareShape = static_cast<int>(ShelfController::kRareSlot);
// Short enough to land in the slot within a frame, still through the tween facility so the
// shoe and the marker settle the same way everywhere.
constexpr float kSnapSeconds = 0.001f;
constexpr float kQuestBobZ = -0.41f;
constexpr float kQuestBobSeconds = 0.5f;

const stage::Quat kNoRotation(1, 0, 0, 0);

}  // namespace

void ShelfController::Fields(stage::FieldSet& f) {
  f("isFake", isFake);
  f("ADID", ADID);
  f("shelfId", shelfId);
  f("positionsOfShoes", positionsOfShoes);
  f("quest", quest);
  f("currentCanvs", currentCanvs);
  f("rarePart", rarePart);
  f("ribon", ribon);
}

// The rare offer goes for good once its variant is in the collection.
void ShelfController::Start() {
  if (GamePreferences::GetShoesCollection(shelfId, kRareShape) == 1 && currentCanvs)
    currentCanvs->SetActive(false);
}

void ShelfController::SetShoesOnShelf() {
  shoecount = 0;
  const CollectionController* collection = CollectionController::instance;
  for (std::size_t s = 0; s < positionsOfShoes.size(); ++s) {
    stage::Object* slot = positionsOfShoes[s];
    if (!slot) continue;
    ClearSlot(*slot);
    if (isFake) {
      PlaceQuest(*slot);
      continue;
    }
    if (!collection) continue;
    const int shape = static_cast<int>(s);
    for (const stage::Template& shoe : collection->shelfShoes) {
      const auto* info = shoe.GetBehaviour<WatchInfo>();
      if (!info || info->id != shelfId || info->shapeValue != shape) continue;
      if (GamePreferences::GetShoesCollection(shelfId, shape) == 1) {
        PlaceShoe(shoe, *slot);
        ++shoecount;
      } else {
        PlaceQuest(*slot);
      }
    }
  }
  if (ribon) ribon->SetActive(static_cast<std::size_t>(shoecount) >= positionsOfShoes.size());
}

void ShelfController::ClearSlot(stage::Object& slot) {
  stage::Object* old = slot.child(0);
  if (!old) return;
  old->transform().SetParent(nullptr, true);
  stage::Destroy(old);
}

void ShelfController::PlaceShoe(const stage::Template& shoe, stage::Object& slot) {
  stage::Object* copy = engine().scene().Instantiate(shoe, slot.transform().position(), kNoRotation);
  if (!copy) return;
  stage::Transform& t = copy->transform();
  t.SetParent(&slot.transform(), true);
  stage::LocalMoveTo(t, {0, 0, 0}, kSnapSeconds);
  stage::LocalRotateTo(t, {0, 0, 0}, kSnapSeconds);
  stage::ScaleTo(t, 1.0f, kSnapSeconds);
}

void ShelfController::PlaceQuest(stage::Object& slot) {
  if (!quest) return;
  stage::Object* marker = engine().scene().Instantiate(quest);
  if (!marker) return;
  stage::Transform& t = marker->transform();
  t.SetParent(&slot.transform(), true);
  // The tween dies with the marker, so the bob never starts on a destroyed one.
  stage::LocalMoveTo(t, {0, 0, 0}, kSnapSeconds).OnComplete([&t] {
    stage::LocalMoveAxis(t, 2, kQuestBobZ, kQuestBobSeconds)
        .SetEase(stage::Ease::InOutSine)
        .SetLoops(-1, stage::LoopType::Yoyo);
  });
}

void ShelfController::SetRareOnCollection() {
  GamePreferences::SetShoesCollection(shelfId, kRareShape);
  Send(&CollectionController::LoadShoesInCollection);
  if (currentCanvs) currentCanvs->SetActive(false);
  // A rare shelf has a fifth slot (checked when the content loads); a shelf built without one
  // still records the variant but has nowhere to put the decoration.
  if (rarePart && positionsOfShoes.size() > kRareSlot && positionsOfShoes[kRareSlot])
    engine().scene().Instantiate(rarePart, positionsOfShoes[kRareSlot]->transform().position(), kNoRotation);
}

void ShelfController::RareShoesAds() {
  With<PexaAdsManager>(
      [this](PexaAdsManager& ads) { ads.ShowRewardedAd(ADID, "RareShoes" + std::to_string(shelfId)); });
}

}  // namespace kicks
