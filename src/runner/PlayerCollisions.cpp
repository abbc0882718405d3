// What the runner does when its trigger meets the track's objects, and the price tag: the
// price never drops below 1, and every change shows in the tag's text, colour and punch.
#include <climits>

#include <cmath>
#include <cstdint>
#include "core/Instance.h"

#include "core/GameManager.h"
#include "core/GamePreferences.h"
#include "economy/UIController.h"
#include "runner/BonusGateController.h"
#include "runner/GateController.h"
#include "runner/GateMultController.h"
#include "runner/ObstacleController.h"
#include "runner/PlayerController.h"
#include "runner/WatchInfo.h"
#include "services/Analytics.h"
#include "services/SoundManager.h"
#include "stage/engine.h"
#include "stage/physics.h"
#include "stage/scene.h"

namespace kicks {

namespace {

void PlaySound(const char* name) { Send(&SoundManager::PlaySound, name); }

void VibrateMedium() { Send(&GameManager::VibrateMedium); }

void VibrateHeavy() { Send(&GameManager::VibrateHeavy); }

// Mud, trash and the stations are used once.
void SwitchOff(stage::Volume& volume) {
  // The box volume is looked up on the object and takes precedence over the volume that was passed
  // in; that one is disabled itself only when the object has no box.
  if (auto* box = volume.object().GetBehaviour<stage::BoxVolume>())
    box->SetEnabled(false);
  else
    volume.SetEnabled(false);
}

// The same depth as the red and pink pools, so mud lowers the skin just as far.
constexpr float kMudDepth = 3.29f;

}  // namespace

// ======== triggers ========

void PlayerController::OnTriggerEnter(stage::Volume& other) {
  // PlayerReachFinish sets isGamePaused, so once the finish line is crossed no later trigger can
  // change the price or the shoe.
  if (!GameManager::instance || !GameManager::instance->isGameOn || isGamePaused) return;
  busyFrame_ = time().frameCount;  // the frame has its reaction to pay for: nothing is made ahead in it
  stage::Object& obj = other.object();
  const std::string& tag = obj.tag();
  if (tag == "Gate") {
    OnGate(obj);
  } else if (tag == "MultGate") {
    OnMultGate(obj);
  } else if (const int colour = PoolColour(tag); colour > 0) {
    OnPool(obj, colour, colour == 3 ? 3.4f : 3.29f);  // the yellow pool is a little deeper
  } else if (tag == "Obstacle") {
    if (auto* obstacle = obj.GetBehaviour<ObstacleController>()) PlayerTriggerWithObstacle(obstacle->value);
    VibrateHeavy();
  } else if (tag == "Finish") {
    PlayerReachFinish();
  } else if (tag == "Mud") {
    OnMud(other);
  } else if (tag == "Trush") {
    OnTrush(other);
  } else if (tag == "Cleaner") {
    OnCleaner(other);
  } else if (tag == "Perfum") {
    OnPerfum(other);
  } else if (tag == "OffWhite") {
    OnOffWhite(other);
  }
}

void PlayerController::SwitchOffNearby(const std::string& tag) {
  // A row's gates stand side by side: the runner may take only one of them.
  engine().physics().OverlapSphere(transform().position(), 5.0f, nearby_);
  // Only the triggers are disabled and the gate objects stay as they are. The tag test keeps other
  // objects in range, such as an obstacle beside the row, working.
  for (stage::Volume* v : nearby_)
    if (v->object().CompareTag(tag) && dynamic_cast<stage::BoxVolume*>(v)) v->SetEnabled(false);
}

// The row is switched off before the controller is looked up, so a gate without one still uses up
// its row. The price changes before CheckToUpdateWatch, because the shoe is chosen for the new
// price.
void PlayerController::OnGate(stage::Object& obj) {
  SwitchOffNearby("Gate");
  VibrateMedium();
  auto* gate = obj.GetBehaviour<GateController>();
  if (!gate) return;
  const int v = gate->GetValueFromGate();
  UpdateMoneyInGame(v);
  // The floating text shows the gate's own value, not the change after clamping: at a price of 30
  // a gate of -50 shows -50 while the price stops at 1.
  Send(&UIController::ShowScore, v, ScoreAnchor());
  CheckToUpdateWatch(&obj);
  ChangeTagColor(v, true);
  if (starsPart) starsPart->Play();
}

// Runs in the same order as OnGate, but the price is worked out from gateValue and multGate. The
// number from GetValueFromGate feeds only the floating text and, by its sign, the tag's colour.
void PlayerController::OnMultGate(stage::Object& obj) {
  SwitchOffNearby("MultGate");
  VibrateMedium();
  auto* gate = obj.GetBehaviour<GateMultController>();
  if (!gate) return;
  UpdateMoneyInGameMultGate(gate->gateValue, gate->multGate);
  const float f = gate->GetValueFromGate();
  Send(&UIController::ShowMultScore, f, ScoreAnchor());
  CheckToUpdateWatch(&obj);
  ChangeTagColorMult(f, true);
  if (starsPart) starsPart->Play();
}

// The result is stored as the shapeValue of a catalogue entry, so the numbers must stay in step
// with the shoe variants. 0 means no pool, which is why OnTriggerEnter tests for more than 0.
int PlayerController::PoolColour(const std::string& tag) {
  if (tag == "Yellow") return 3;
  if (tag == "Red") return 2;
  if (tag == "Pink") return 1;
  return 0;
}

void PlayerController::OnPool(stage::Object& obj, int colour, float depth) {
  VibrateHeavy();
  poolRowZ_ = obj.transform().position().z;
  // The colour is written to the catalogue entry itself, where SetAnalyticsShoeColor reads it
  // again at the finish.
  if (WatchComponent* entry = CatalogueEntry(currentWatchID)) entry->shapeValue = colour;
  PlaySound("Pool");
  // A factor of 1 swaps the variant and leaves the price alone: at 250 the difference comes out as
  // 0, so no gate sound plays either.
  CheckBonusWatch(1, colour);
  auto* pool = obj.GetBehaviour<BonusGateController>();
  if (pool) pool->AnimText(1);
  if (pool && pool->isPool) Dip(depth, pool->splaash);
  // The variant is a fresh shoe: give it the looks the run has put on the shoes so far, also
  // when the pool is too shallow to dip into.
  CheckIfDurtyOrGreenSmell();
}

void PlayerController::OnMud(stage::Volume& mud) {
  if (stage::Object* splash = mud.object().child(2)) splash->SetActive(true);
  // The flag outlives the shoe shown now: CheckIfDurtyOrGreenSmell uses it to put the mud on a
  // shoe that replaces this one. The price is not touched here.
  isDurty = true;
  PlaySound("Pool");
  ShowLooks("Mud");
  Dip(kMudDepth, nullptr);
  SwitchOff(mud);
  VibrateHeavy();
}

void PlayerController::OnTrush(stage::Volume& trash) {
  ShowLooks("Trush");
  PlaySound("Trash");
  isGreenSmell = true;
  SwitchOff(trash);
  VibrateHeavy();
}

// The stations only take away what is there; a clean shoe gets the sound and effect anyway.
void PlayerController::OnCleaner(stage::Volume& station) {
  if (isDurty) HideLooks("Mud");
  PlaySound("Cleaning");
  SwitchOff(station);
  SpawnOnSkin(cleaningParticles);
  VibrateMedium();
  // Without clearing the flag, the next pool's fresh shoe would get its mud back. The smell has
  // its own flag and station and stays.
  isDurty = false;
}

void PlayerController::OnPerfum(stage::Volume& station) {
  if (isGreenSmell) {
    HideLooks("Trush");
    isGreenSmell = false;
  }
  PlaySound("RemoveSmell");
  SwitchOff(station);
  SpawnOnSkin(perfumParticles);
  VibrateMedium();
}

// The effect is made as a child of rotationSkin, so it moves along with the skin's dips and
// shakes.
void PlayerController::SpawnOnSkin(const stage::Template& effect) {
  if (effect && rotationSkin)
    engine().scene().Instantiate(effect, rotationSkin->transform().position(), stage::Quat(1, 0, 0, 0),
                                 rotationSkin);
}

void PlayerController::OnOffWhite(stage::Volume& station) {
  isOffWhite = true;
  std::vector<stage::Object*> parts;
  FindTagged(newShoe, "OffWhite", parts);
  for (stage::Object* part : parts) {
    // The part's own scale is read before it is set to zero, since it is the target of the growth.
    // Activating the part at zero size keeps it from flashing up at full size first.
    const stage::Vec3 scale = part->transform().localScale();
    part->transform().SetLocalScale({0, 0, 0});
    part->SetActive(true);
    stage::ScaleTo(part->transform(), scale, 0.5f).SetEase(stage::Ease::OutElastic);
  }
  PlaySound("Tag");
  // The record is kept per model and variant, so the same model in another colour has an entry of
  // its own.
  if (newShoe)
    if (auto* info = newShoe->GetBehaviour<WatchInfo>())
      GamePreferences::SetOffWhiteShoes(info->id, info->shapeValue, 1);
  SwitchOff(station);
  VibrateMedium();
}

// Both legs are relative to the height at their start. From y 0 with depth 3.29 the skin sinks to
// -3.29 in 0.5 s, the splash plays at the bottom, and after 0.1 s it rises back to 0 in another
// 0.5 s.
void PlayerController::Dip(float depth, stage::ParticleSystem* splash) {
  if (!rotationSkin) return;
  stage::Transform& skin = rotationSkin->transform();
  stage::LocalMoveAxis(skin, 1, skin.localPosition().y - depth, 0.5f).OnComplete([&skin, depth, splash] {
    if (splash) splash->Play();
    stage::LocalMoveAxis(skin, 1, skin.localPosition().y + depth, 0.5f).SetDelay(0.1f);
  });
}

// ======== price operations ========

int ClampPrice(double wide) {
  // The range tests must come before the cast, because converting a double outside the int range
  // is undefined. Positive infinity, as from a division by zero, also ends at 1 and not at
  // INT_MAX.
  if (!std::isfinite(wide) || wide < 1) return 1;
  if (wide >= 2147483648.0) return INT_MAX;
  return static_cast<int>(wide);
}

void PlayerController::UpdatePriceText() {
  if (priceText) priceText->text = GamePreferences::FormatNumberText(static_cast<float>(moneyInGame)) + "$";
}

void PlayerController::UpdateMoneyInGame(int value) {
  // The sound follows the sign of the requested change, even if clamping swallows it: -5 at a
  // price of 1 sounds negative and leaves 1. A change of 0 is silent.
  if (value != 0) PlayGateSound(value >= 0);
  moneyInGame = ClampPrice(double(moneyInGame) + value);
  UpdatePriceText();
}

void PlayerController::UpdateMoneyInGameMultGate(float value, bool isMult) {
  PlayGateSound(isMult);
  const float money = static_cast<float>(moneyInGame);
  // The fraction is cut off, not rounded: 15 times 1.5 gives 22.5 and becomes 22, and 100 divided
  // by 3 becomes 33.
  moneyInGame = ClampPrice(isMult ? money * value : money / value);
  UpdatePriceText();
}

// Sets the price outright instead of adding to it, with no sound and no colour change on the tag.
void PlayerController::UpdateMoneyInGameUpgrade(int value) {
  moneyInGame = ClampPrice(value);
  UpdatePriceText();
}

void PlayerController::PlayerTriggerWithObstacle(int value) {
  VibrateHeavy();
  moneyInGame = ClampPrice(double(moneyInGame) - value);
  CheckToUpdateWatch(nullptr);
  // Holds the signed change, negative for an ordinary obstacle: a value of 25 gives -25, which
  // colours the tag as a loss. INT_MIN is handled apart because its negation does not fit in an
  // int.
  const int loss = value == INT_MIN ? INT_MAX : -value;
  ChangeTagColor(loss, false);
  UpdatePriceText();
  Send(&UIController::ShowScore, loss, ScoreAnchor());

  // A hit during a running shake changes the price but does not shake again.
  if (isShacking || !rotationSkin) return;
  isShacking = true;
  stage::ShakePosition(rotationSkin->transform(), 0.2f, 1, 10, 90, false, true).OnComplete([this] {
    // Cleared before the check on the skin, so that a skin gone in the meantime cannot block later
    // shakes. The two short tweens then return the skin to the position saved in Start and to zero
    // rotation.
    isShacking = false;
    if (!rotationSkin) return;
    stage::LocalMoveTo(rotationSkin->transform(), rotationSkinPos, 0.01f);
    stage::LocalRotateTo(rotationSkin->transform(), {0, 0, 0}, 0.01f);
  });
}

void PlayerController::CheckBonusWatch(float multiplyValue, int shapeVal) {
  // With no shoe shown (a variant without a template) the last choice names the model.
  int id = shoeId;
  if (newShoe)
    if (auto* info = newShoe->GetBehaviour<WatchInfo>()) id = info->id;
  LoadNewWatch(true, id, shapeVal);
  // The new price is turned into a difference for UpdateMoneyInGame, which adds the sound, clamp
  // and text: 200 times 1.5 is 300, so 100 is added. The limit of 9e18 keeps the cast inside 64
  // bits, and a product that is not finite counts as 0, which brings the price down to 1.
  const float product = static_cast<float>(moneyInGame) * multiplyValue;
  const std::int64_t scaled =
      std::isfinite(product) ? static_cast<std::int64_t>(std::clamp(product, -9e18f, 9e18f)) : 0;
  const std::int64_t d = scaled - moneyInGame;
  UpdateMoneyInGame(static_cast<int>(std::clamp<std::int64_t>(d, INT_MIN, INT_MAX)));
}

void PlayerController::PlayGateSound(bool Positive) { PlaySound(Positive ? "PositiveGate" : "NegativeGate"); }

// ======== tag colour ========

void PlayerController::ChangeTagColor(int value, bool shakeBool) { PunchOrResetTag(value >= 0, shakeBool); }

void PlayerController::ChangeTagColorMult(float value, bool shakeBool) {
  PunchOrResetTag(value >= 0, shakeBool);
}

void PlayerController::PunchOrResetTag(bool gain, bool shakeBool) {
  // The tag returns to neutral by one of two ways: the ResetTagColor routine when there is no
  // punch, or the punch's own completion. A value of 0 counts as a gain.
  SetTagMaterial(gain ? 1 : 2);
  if (!shakeBool || !priceTag) {
    StartRoutine("ResetTagColor", ResetTagColor());
    return;
  }
  // A new punch replaces a running one, so the two never fight over the tag's scale.
  tagPunch_.Kill();
  stage::Transform& tag = priceTag->transform();
  // A killed punch can leave the tag stretched, so the scale is put back first; otherwise the new
  // punch would start from the wrong size.
  tag.SetLocalScale(initialScale);
  tagPunch_ = stage::PunchScale(tag, initialScale * powerOfPunch, timeToResetTagColor, 6, 1)
                  .SetEase(stage::Ease::Linear)
                  .OnComplete([this] {
                    if (priceTag) priceTag->transform().SetLocalScale(initialScale);
                    SetTagMaterial(0);
                  });
}

stage::Routine PlayerController::ResetTagColor() {
  co_await stage::Seconds(timeToResetTagColor);
  SetTagMaterial(0);
}

void PlayerController::SetTagMaterial(int index) {
  // With fewer than three materials set, a missing index leaves the tag's present material in
  // place. Callers pass 0, 1 or 2; a negative index is not caught here.
  if (!priceTag || index >= static_cast<int>(tagMaterials.size())) return;
  auto* mesh = priceTag->GetBehaviour<stage::MeshRenderer>();
  if (!mesh) mesh = priceTag->GetBehaviourInChildren<stage::MeshRenderer>(true);
  if (mesh) mesh->SetMaterial(tagMaterials[static_cast<std::size_t>(index)]);
}

// Falls back from the tag's first child to the tag and then to the runner, so a score text has a
// position even without a tag.
stage::Vec3 PlayerController::ScoreAnchor() const {
  if (!priceTag) return transform().position();
  if (stage::Object* anchor = priceTag->child(0)) return anchor->transform().position();
  return priceTag->transform().position();
}

// ======== shoe looks ========

void PlayerController::ShowLooks(const std::string& tag) {
  // FindTagged appends to the list and also finds hidden parts, which is what lets a look be
  // switched on. With no shoe the list stays empty and nothing happens.
  std::vector<stage::Object*> looks;
  FindTagged(newShoe, tag, looks);
  for (stage::Object* look : looks) look->SetActive(true);
}

void PlayerController::HideLooks(const std::string& tag) {
  std::vector<stage::Object*> looks;
  FindTagged(newShoe, tag, looks);
  for (stage::Object* look : looks) look->SetActive(false);
}

// Only switches looks on, so it suits a newly shown shoe; taking them off is left to the stations.
// The OffWhite parts appear at once here, without the growth of OnOffWhite.
void PlayerController::CheckIfDurtyOrGreenSmell() {
  if (isDurty) ShowLooks("Mud");
  if (isGreenSmell) ShowLooks("Trush");
  if (isOffWhite) ShowLooks("OffWhite");
}

void PlayerController::SetAnalyticsShoeColor() {
  static const char* const kNames[] = {"Normal", "Red", "Pink", "Yellow"};
  // The entry is that of currentWatchID, the shoe carried at level set-up, and not necessarily the
  // model shown at the finish.
  WatchComponent* entry = CatalogueEntry(currentWatchID);
  if (!entry || !Analytics::instance) return;
  // A shape outside the table still sends its event, with an empty name.
  const int shape = entry->shapeValue;
  const char* name = shape >= 0 && shape <= 3 ? kNames[shape] : "";
  Analytics::instance->TrackEvent(name, static_cast<float>(GamePreferences::GetLevel()));
}

}  // namespace kicks
