#include "runner/WatchBoxPosController.h"

#include <string>

#include "core/GamePreferences.h"
#include "runner/PlayerController.h"
#include "runner/WatchInfo.h"
#include "stage/debug.h"
#include "stage/engine.h"
#include "stage/scene.h"

namespace kicks {

void WatchBoxPosController::Fields(stage::FieldSet& f) { f("watchesList", watchesList); }

// The first child is taken twice: at creation for callers that fill the slot before the first
// frame, and again before the first frame in case the content rearranged the slot since.
void WatchBoxPosController::Awake() { watchesPrefabPositionParent = object().child(0); }

void WatchBoxPosController::Start() { watchesPrefabPositionParent = object().child(0); }

void WatchBoxPosController::ActivateWatch(int id, int _isBling, int _shapeType) {
  activatedId = id;
  isBling = _isBling;
  shapeValue = _shapeType;

  // The box is loaded again when the run starts and after the showroom; a slot shows one shoe.
  if (shown_) {
    stage::Destroy(shown_);
    shown_ = nullptr;
  }

  stage::Template chosen;
  for (const stage::Template& t : watchesList) {
    auto* info = t.GetBehaviour<WatchInfo>();
    if (info && info->id == id && info->shapeValue == _shapeType) {
      chosen = t;
      break;
    }
  }
  if (!chosen) {
    stage::Debug::LogWarning("Slot " + object().name() + " has no template for shoe " + std::to_string(id) +
                             " variant " + std::to_string(_shapeType));
    return;
  }

  stage::Object* parent = watchesPrefabPositionParent ? watchesPrefabPositionParent : &object();
  stage::Object* copy = engine().scene().Instantiate(chosen, parent);
  shown_ = copy;
  const stage::Transform& from = chosen.root()->transform();
  copy->transform().SetLocalPosition(from.localPosition());
  copy->transform().SetLocalRotation(from.localRotation());
  copy->transform().SetLocalScale(from.localScale());

  auto* info = copy->GetBehaviour<WatchInfo>();
  if (info && GamePreferences::GetOffWhiteShoes(info->id, info->shapeValue) == 1) {
    std::vector<stage::Object*> looks;
    PlayerController::FindTagged(copy, "OffWhite", looks);
    for (stage::Object* look : looks) look->SetActive(true);
  }
}

}  // namespace kicks
