/*
 * Works out the showroom's buying guidance afresh on each Update: InShowRoom and AnyPayment decide
 * whether to guide, Target picks the pad, and the panel and arrow follow. No progress is stored
 * here; it is read from the pads' status and requiredMoney and from the coin balance, so the
 * guidance ends by itself once a pad has taken coins. Celebrate works apart from that loop, on the
 * pad passed to it.
 */
#include "meta/ShowRoomHint.h"

#include "core/Instance.h"

#include "core/GameManager.h"
#include "core/GamePreferences.h"
#include "economy/UIController.h"
#include "meta/RoomItemController.h"
#include "stage/engine.h"
#include "stage/object.h"
#include "stage/render.h"
#include "stage/scene.h"

namespace kicks {

namespace {

// Calls SetActive only on a real change, so Update can use it every frame; a null object is
// skipped.
void Show(stage::Object* o, bool on) {
  if (o && o->activeSelf() != on) o->SetActive(on);
}

bool InShowRoom() {
  return UIController::instance && UIController::instance->metaPlace == UIController::MetaPlace::ShowRoom;
}

}  // namespace

void ShowRoomHint::Fields(stage::FieldSet& f) {
  f("pads", pads);
  f("arrow", arrow);
  f("hintPanel", hintPanel);
  f("cheer", cheer);
  f("celebration", celebration);
  f("arrowHeight", arrowHeight);
}

void ShowRoomHint::Awake() { instance = this; }

void ShowRoomHint::OnDestroy() {
  // Another instance may have registered in its own Awake by now, and its pointer must survive.
  if (instance == this) instance = nullptr;
}

void ShowRoomHint::Start() {
  Show(arrow, false);
  Show(hintPanel, false);
  Show(cheer, false);
  if (arrow)
    if (stage::Object* mark = arrow->child(0))
      stage::LocalMoveAxis(mark->transform(), 1, 0.5f, 0.45f)
          .SetEase(stage::Ease::InOutSine)
          .SetLoops(-1, stage::LoopType::Yoyo);
}

bool ShowRoomHint::AnyPayment() const {
  for (const RoomItemController* p : pads) {
    if (!p) continue;
    // A part payment is enough: price 500 with 450 still to pay means 50 coins went in.
    if (p->status == roomItemStatus::CanBuy && p->requiredMoney < p->price) return true;
    // Bought: a cosmetic's pad is gone, a closet's shows selection (box 0 is owned from the start).
    const bool owned = p->status == roomItemStatus::Cosmetic ||
                       ((p->status == roomItemStatus::Select || p->status == roomItemStatus::Selected) &&
                        (p->isCosemtic || p->ID != 0));
    if (owned) return true;
  }
  return false;
}

// Equal amounts go to the earlier pad. With 400, 250 and 250 to pay, a balance of 300 gives the
// second pad, and so does a balance of 100, through the fallback.
RoomItemController* ShowRoomHint::Target() const {
  const float balance = GamePreferences::GetGameCoins();
  RoomItemController* cheapest = nullptr;
  RoomItemController* affordable = nullptr;
  for (RoomItemController* p : pads) {
    if (!p || !p->object().activeInHierarchy() || p->status != roomItemStatus::CanBuy ||
        p->requiredMoney <= 0)
      continue;
    if (!cheapest || p->requiredMoney < cheapest->requiredMoney) cheapest = p;
    if (static_cast<float>(p->requiredMoney) <= balance &&
        (!affordable || p->requiredMoney < affordable->requiredMoney))
      affordable = p;
  }
  return affordable ? affordable : cheapest;
}

void ShowRoomHint::Update() {
  const bool guide = InShowRoom() && !AnyPayment();
  RoomItemController* target = guide ? Target() : nullptr;
  // The panel depends on guide alone, so it stays up when no pad qualifies and the arrow hides.
  Show(hintPanel, guide);
  Show(arrow, target != nullptr);
  if (target && arrow) {
    const stage::Vec3 at = target->transform().position();
    arrow->transform().SetPosition({at.x, at.y + arrowHeight, at.z});
  }
  pointed_ = target;
}

void ShowRoomHint::Celebrate(RoomItemController& item) {
  Send(&GameManager::VibrateSucess);
  stage::Object* shown = item.objectLink ? &item.objectLink->object() : nullptr;
  if (shown) {
    stage::Kill(shown, true);
    stage::PunchScale(shown->transform(), {0.35f, 0.35f, 0.35f}, 0.7f, 6, 0.6f);
  }
  if (celebration) {
    const stage::Vec3 at = item.appear_Location ? item.appear_Location->transform().position()
                           : shown              ? shown->transform().position()
                                                : item.transform().position();
    engine().scene().Instantiate(celebration, at, celebration.root()->transform().rotation());
  }
  if (cheer) {
    stage::Object* c = cheer;
    stage::Kill(c, false);
    c->SetActive(true);
    c->transform().SetLocalScale({0.2f, 0.2f, 1});
    stage::ScaleTo(c->transform(), 1.0f, 0.35f).SetEase(stage::Ease::OutBack);
    // Without this, a second purchase 1.0 s after the first would lose its cheer after 0.6 s, to
    // the earlier timer.
    CancelInvoke("HideCheer");
    Invoke("HideCheer", 1.6f, [c] { c->SetActive(false); });
  }
}

}  // namespace kicks
