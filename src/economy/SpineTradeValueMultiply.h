// The spin wheel that a sale of shoes new to the player passes through: a needle turns without
// end over eight multiplier sectors; a rewarded advertisement claims the sector under the
// needle, a decline button (shown after a delay) sells without it. Either way the sale goes on
// in the finish panel's money animation.
#pragma once

#include <vector>

#include "stage/behaviour.h"

namespace stage {
class Text;
}

namespace kicks {

class SpineTradeValueMultiply : public stage::Behaviour {
 public:
  // ---- designer fields ----
  /// The sale money before the multiplier.
  stage::Text* tradeMoneyValue = nullptr;
  /// Seconds of one full turn of the needle.
  float speedOfSpin = 2;
  /// Pivot of the needle; it turns about its local z axis.
  stage::Object* arrowParentTransform = nullptr;
  /// Label i belongs to sector i.
  std::vector<stage::Text*> valueTMPROList;
  /// Multiplier of each sector, indexed by sector number 0 to 7.
  std::vector<int> valueList;
  /// Seconds of game time before the decline button shows.
  float timeToShowNoThanksButton = 2;
  stage::Object* noThanksButton = nullptr;
  /// Holder of the multiplied amount.
  stage::Object* afterMultiPlayMoney = nullptr;
  stage::Text* tradeMoneyAfterMultiplyValue = nullptr;
  /// The claim button's texts: the multiplier under the needle and the coins a claim pays now.
  stage::Text* claimCaption = nullptr;
  stage::Text* claimCoins = nullptr;

  // ---- run-time state ----
  static inline SpineTradeValueMultiply* instance = nullptr;
  /// The sale money; after a claim, money times multiplier.
  float moneyAfterTradingGame = 0;
  /// Sector in which the needle stopped.
  int areaID = 0;
  /// Multiplier won.
  float multiplayvalue = 1;

  void Fields(stage::FieldSet& f) override;
  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  void StartSpine(int moneyFromTradeGame);
  /// Requests the claim advertisement; the needle keeps turning until it pays.
  void OnClickClaimButton();
  /// Reward id 16: stops the needle, reads its sector and sells with the multiplier.
  void ClaimButtonClicked();
  void OnClickNoThanks();
  void TurnOnNoThanksButton();

  /// Sector under a needle at `angle` degrees in [0, 360): sector k is the 45-degree band
  /// centred on 360 - 45k. An angle in no band (not a number) keeps `previous`.
  static int AreaForAngle(float angle, int previous);
  bool isSpinning() const { return isSpinning_; }

 private:
  /// Between StartSpine and the claim or the decline: the wheel sells once per level, so a
  /// late claim after a decline (or a second claim) does nothing.
  bool isSpinning_ = false;
};

}  // namespace kicks
