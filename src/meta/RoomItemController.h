// One purchasable showroom item, a closet or a cosmetic, with its purchase pad. Locked items are
// paid in cash by the walker's cash stream (CanBuy) or unlocked by a rewarded advertisement after
// a hold (Ads); bought closets are chosen as the box in use by a hold (Select -> Selected).
// Bought cosmetics are final. The state is rebuilt from the unlock records at every scene start.
#pragma once

#include <string>
#include <vector>

#include "stage/behaviour.h"
#include "stage/fields.h"
#include "stage/render.h"
#include "stage/tween.h"

namespace stage {
class Image;
}

namespace kicks {

class Rotate;
class WatchBoxPosController;

enum class roomItemStatus : int { CanBuy = 0, Ads = 1, Select = 2, Selected = 3, Cosmetic = 4 };

class RoomItemController : public stage::Behaviour {
 public:
  // ---- designer fields ----
  bool isCosemtic = false;
  /// Its scene value (CanBuy or Ads) decides how a locked item is bought.
  roomItemStatus status = roomItemStatus::CanBuy;
  /// The item's visible object; its object's name enters the advertisement placement.
  stage::MeshRenderer* objectLink = nullptr;
  stage::Material locked;
  stage::Material unlocked;
  /// Reward id of the item's rewarded advertisement.
  int ADDID = 0;
  /// Box id of a closet, display id of a cosmetic.
  int ID = 0;
  /// A closet's display slots; index = slot index of the box records.
  std::vector<WatchBoxPosController*> allShoes;
  stage::Object* price_Holder = nullptr;
  stage::Object* ads_Holder = nullptr;
  stage::Object* select_Holder = nullptr;
  stage::Object* selected_Holder = nullptr;
  /// Full price in coins; above 0.
  int price = 0;
  stage::TextMesh* price_Text = nullptr;
  /// Paid share (cash) or hold progress (advertisement, selection), 0..1.
  stage::Image* filler = nullptr;
  bool isRotating = false;
  Rotate* rotationScript = nullptr;
  stage::Template particle_Appear;
  stage::Object* appear_Location = nullptr;
  float loadTimer = 2;  // seconds of holding still

  // ---- run-time state ----
  bool isFilling = false;
  int requiredMoney = 0;  // coins still to pay; content sets what an advertisement item shows

  void Fields(stage::FieldSet& f) override;
  bool Validate(std::string& why) const override;
  void Start() override;

  // ---- hold fill and cash payment (the walker) ----
  void ActivateFiller();
  void DeactivateFiller();
  /// Pays one cash step: lowers the amount still to pay by what the balance really lost.
  void RemoveRequired(int moneyDeducted);

  // ---- state changes ----
  void BuyObject(bool Pay);
  void SetSelect();
  void SetSelected();
  void BuyObjectAds();
  void AfterRewaredReward();
  void SetCosmetic();
  void SetAds();
  void SetPrice();

 private:
  void LoadRequiredMoney();  // the stored amount left to pay, or the full price
  void SetFill(float amount);
  float PaidShare() const;
  void ShowAppearEffect();
  void EnableRotation(bool on);
  void SaveBought();

  stage::Tween fillTween_;
};

}  // namespace kicks
