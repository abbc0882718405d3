// The runner's data, its set-up and its movement down the track.
#include "runner/PlayerController.h"

#include <algorithm>
#include <cmath>

#include "core/DVR.h"
#include "core/GameManager.h"
#include "core/GamePreferences.h"
#include "core/Instance.h"
#include "core/SaveManager.h"
#include "economy/UpgradeManager.h"
#include "runner/WatchInfo.h"
#include "stage/debug.h"
#include "stage/engine.h"
#include "stage/fields.h"
#include "stage/input.h"
#include "stage/time.h"

namespace kicks {

void PlayerController::Fields(stage::FieldSet& f) {
  f("reactionsString", reactionsString);
  f("starsPart", starsPart);
  f("sensitivity", sensitivity);
  f("playerForwardSpeed", playerForwardSpeed);
  f("platformWidth", platformWidth);
  f("screenToWorldRatio", screenToWorldRatio);
  f("minX", minX);
  f("maxX", maxX);
  f("rotationSkin", rotationSkin);
  f("priceTag", priceTag);
  f("priceText", priceText);
  f("powerOfPunch", powerOfPunch);
  f("timeToResetTagColor", timeToResetTagColor);
  f("tagMaterials", tagMaterials);
  f("watcheComponentsList", watcheComponentsList);
  f("allShoesPrefabs", allShoesPrefabs);
  f("newShoe", newShoe);
  f("text_ShoeSize", text_ShoeSize);
  f("modelNameText", modelNameText);
  f("modelNameSeconds", modelNameSeconds);
  f("perfumParticles", perfumParticles);
  f("cleaningParticles", cleaningParticles);
  f("rarePart", rarePart);
  f("watchFinishTransform", watchFinishTransform);
  f("watchesBoxTransform", watchesBoxTransform);
  f("newWatchBoxTransform", newWatchBoxTransform);
  f("oldBoxCubesTransformList", oldBoxCubesTransformList);
  f("collection", collection);
  f("collectionObjFollow", collectionObjFollow);
}

void PlayerController::Awake() {
  SetSingleton(this);
  // Box 0 is every player's first closet. The store may come up before its manager's object.
  SaveManager::SavelockedBox(0);
  // A box in use that was never bought (a damaged store) would fill a closet the player does
  // not own: the first closet serves instead.
  const int boxInUse = GamePreferences::GetBoxIDToUseInLevel();
  if (boxInUse != 0 && !SaveManager::CheckUnlockBox(boxInUse)) {
    stage::Debug::LogWarning("prefs: " + GamePreferences::boxIDUsedInLevel + " = " +
                             std::to_string(boxInUse) + " is a closet not bought; using 0");
    GamePreferences::SetBoxIDToUseInLevel(0);
  }
  idMax = static_cast<int>(watcheComponentsList.size());
}

void PlayerController::OnDestroy() {
  DropPreparedShoes();
  ClearSingleton(this);
}

void PlayerController::Start() {
  screenWidth = static_cast<float>(engine().screenWidth());
  CheckTheRightBox();
  if (priceTag) initialScale = priceTag->transform().localScale();
  if (GamePreferences::GetIfExtendedBox() >= 1) NewWatchBoxUnlocked();
  if (collection) collection->SetActive(false);
  UpdateShoeSize();
  DVR::EnsureLoaded();
  // The speed is scaled in place, so this must run once per runner and after EnsureLoaded; a
  // second pass would apply the multiplier twice.
  playerForwardSpeed *= static_cast<float>(DVR::SPEED_MULTIPLIER);
  for (const WatchComponent& entry : watcheComponentsList)
    GamePreferences::SetIfCustum(entry.shoesName, entry.hasGold);
  if (rotationSkin) rotationSkinPos = rotationSkin->transform().localPosition();
}

void PlayerController::SetPlayer(stage::Object* finishBoxTransform) {
  With<UpgradeManager>(
      [this](UpgradeManager& upgrades) { moneyInGame = upgrades.GetAdditionMoneyValue(-1); });
  moneyInGame = ClampPrice(moneyInGame);
  UpdatePriceText();
  CheckToUpdateWatch(nullptr);
  if (newShoe) {
    if (auto* info = newShoe->GetBehaviour<WatchInfo>()) currentWatchID = info->id;
  } else {
    currentWatchID = shoeId;
  }
  if (watchesBoxTransform && finishBoxTransform) {
    watchesBoxTransform->transform().SetPosition(finishBoxTransform->transform().position());
    watchesBoxTransform->transform().SetRotation(finishBoxTransform->transform().rotation());
  }
}

// The showroom may have unlocked or selected another box since the scene came up.
void PlayerController::StartPlayer() { CheckTheRightBox(); }

void PlayerController::Update() {
  const stage::Input& input = engine().input();
  // The press that starts the run comes before the run does; remembering where it went down
  // keeps a finger that stays on the screen from throwing the runner sideways on the first
  // running frame.
  if (input.GetPointerDown()) lastPosX = input.pointerPosition().x;
  if (isShowRoom || isCollectionView) return;
  if (!GameManager::instance || !GameManager::instance->isGameOn || isGamePaused) {
    // While the start panel is up the first row's shoes are made, so the tap that starts the
    // run (which also shows the in-run panel) does not make them as well.
    if (!runBegun_ && GameManager::instance && !isGamePaused) PrepareNextShoes();
    return;
  }
  runBegun_ = true;

  if (input.GetPointer()) {
    const float x = input.pointerPosition().x;
    if (std::fabs(x - lastPosX) > 0.1f && screenWidth > 0) {
      const float d = x - lastPosX;
      movementVectorX = {d * platformWidth / screenWidth * screenToWorldRatio, 0, 0};
      transform().Translate(movementVectorX * sensitivity);
    }
    lastPosX = x;
  }

  transform().Translate({0, 0, playerForwardSpeed * time().deltaTime});
  const stage::Vec3 p = transform().position();
  transform().SetPosition({std::min(std::max(p.x, minX), maxX), 0, p.z});
  PrepareNextShoes();
}

// Walks depth first and appends a parent before its descendants. The output is not cleared, so a
// caller can gather several tags in one list; a null root adds nothing.
void PlayerController::FindTagged(stage::Object* root, const std::string& tag,
                                  std::vector<stage::Object*>& out) {
  if (!root) return;
  for (stage::Object* c : root->children()) {
    if (c->CompareTag(tag)) out.push_back(c);
    FindTagged(c, tag, out);
  }
}

// Takes a position in the list, not a model id, and gives null outside it. The pointer is good
// only until the list is resized.
WatchComponent* PlayerController::CatalogueEntry(int index) {
  if (index < 0 || index >= static_cast<int>(watcheComponentsList.size())) return nullptr;
  return &watcheComponentsList[static_cast<std::size_t>(index)];
}

}  // namespace kicks
