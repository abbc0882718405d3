// The runner: carries the shoe box with its price tag down the track. One class over four
// files: PlayerController.cpp (data, set-up, movement), PlayerCollisions.cpp (triggers and the
// price tag), PlayerShoes.cpp (the shoe shown for the price), PlayerFinish.cpp (the finish
// line, the storage boxes, keeping, repairing and selling).
#pragma once

#include <limits>
#include <string>
#include <vector>

#include "runner/WatchComponent.h"
#include "stage/behaviour.h"
#include "stage/fields.h"
#include "stage/math.h"
#include "stage/render.h"
#include "stage/tween.h"

namespace stage {
class Volume;
}

namespace kicks {

/// The price on the tag is a whole number in [1, INT_MAX]. Every change to it is worked out wide
/// (a double holds any sum of two ints, and a float product or quotient, exactly) and brought
/// back here: truncated toward zero, 1 below 1 and for a result that is not a finite number,
/// INT_MAX past the int range.
int ClampPrice(double wide);

class PlayerController : public stage::Behaviour {
 public:
  static inline PlayerController* instance = nullptr;

  // ---- runner and movement ----
  std::vector<std::string> reactionsString;  // exclamations of negative floating scores
  stage::ParticleSystem* starsPart = nullptr;
  float sensitivity = 1;
  float playerForwardSpeed = 0;  // world units per second, times SPEED_MULTIPLIER at set-up
  float platformWidth = 12;      // world width of one screen width of drag
  float screenToWorldRatio = 2;
  float minX = 0;
  float maxX = 0;
  stage::Object* rotationSkin = nullptr;  // the visual: dips, shakes and spins act on it

  // ---- price tag ----
  stage::Object* priceTag = nullptr;  // its first child anchors the floating score texts
  stage::TextMesh* priceText = nullptr;
  float powerOfPunch = 0;
  float timeToResetTagColor = 0;              // seconds; also the length of a punch
  std::vector<stage::Material> tagMaterials;  // 0 neutral, 1 gain, 2 loss

  // ---- shoes ----
  std::vector<WatchComponent> watcheComponentsList;  // the catalogue
  std::vector<stage::Template> allShoesPrefabs;      // every model in every variant
  stage::Object* newShoe = nullptr;                  // the shoe shown in the box
  stage::TextMesh* text_ShoeSize = nullptr;
  // The name of a dearer model pops up by the runner when the price reaches it; hidden after
  // `modelNameSeconds`.
  stage::TextMesh* modelNameText = nullptr;
  float modelNameSeconds = 1.5f;
  stage::Template perfumParticles;
  stage::Template cleaningParticles;
  stage::Template rarePart;

  // ---- finish and boxes ----
  stage::Object* watchFinishTransform = nullptr;  // the display stand, with a Rotate
  stage::Object* watchesBoxTransform = nullptr;
  stage::Object* newWatchBoxTransform = nullptr;  // the extended box
  std::vector<stage::Object*> oldBoxCubesTransformList;
  stage::Object* collection = nullptr;
  stage::Object* collectionObjFollow = nullptr;

  // ---- run-time state ----
  int currentWatchID = 0;                         // catalogue id of the shoe carried at level set-up
  std::vector<stage::Object*> inBoxPosTransform;  // slots of the closet in use
  bool isShowRoom = false;
  bool isCollectionView = false;
  int moneyInGame = 1;
  int currentBoxID = 0;
  bool noMoreSpace = false;
  bool isDurty = false;
  bool isGreenSmell = false;
  bool moreClosetExist = true;

  void Fields(stage::FieldSet& f) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnTriggerEnter(stage::Volume& other) override;

  // ---- set-up and movement (PlayerController.cpp) ----
  void SetPlayer(stage::Object* finishBoxTransform);
  void StartPlayer();

  // ---- price tag (PlayerCollisions.cpp) ----
  void UpdateMoneyInGame(int value);
  void UpdateMoneyInGameMultGate(float value, bool isMult);
  void UpdateMoneyInGameUpgrade(int value);
  void PlayerTriggerWithObstacle(int value);
  void CheckBonusWatch(float multiplyValue, int shapeVal);
  void ChangeTagColor(int value, bool shakeBool);
  void ChangeTagColorMult(float value, bool shakeBool);
  stage::Routine ResetTagColor();
  void CheckIfDurtyOrGreenSmell();
  void PlayGateSound(bool Positive);
  void SetAnalyticsShoeColor();

  // ---- shoes (PlayerShoes.cpp) ----
  void CheckToUpdateWatch(stage::Object* gate);
  int GetWatchComponentListLocation(int ID) const;
  void LoadNewWatch(bool isBonusGate, int id, int shapeObjectValue);
  void SetCustumShoes(int shapeObjectValue);
  void UpdateShoeSize();
  void ShowModelName(const std::string& name);

  // ---- finish and boxes (PlayerFinish.cpp) ----
  void CheckTheRightBox();
  bool CheckIfBoxIsFull(int idBox);
  void SetNewClosetByAds();
  void NewWatchBoxUnlocked();
  void PlayerReachFinish();
  void PlayerKeepWatch();
  void FixAndKeepShoes();
  void TurnOnOffWatch(bool b);
  void ShowValueOfAllWtaches();
  void UpdateWatchesValueAtEnd();
  void GoToMyCollection();
  void ExitCollection();

  // Read access to private run-time state (interface code, tests).
  bool IsGamePaused() const { return isGamePaused; }
  bool IsOffWhite() const { return isOffWhite; }
  bool IsShacking() const { return isShacking; }
  float OldWatchesValue() const { return oldWatchesValue; }

  /// Every object below `root` (itself excluded, hidden ones included) tagged `tag`.
  static void FindTagged(stage::Object* root, const std::string& tag, std::vector<stage::Object*>& out);
  /// The shoe variant a colour pool tagged `tag` paints (1 pink, 2 red, 3 yellow); 0 for any other tag.
  static int PoolColour(const std::string& tag);

 private:
  // Trigger reactions by tag (PlayerCollisions.cpp).
  void OnGate(stage::Object& gate);
  void OnMultGate(stage::Object& gate);
  void OnPool(stage::Object& pool, int colour, float depth);
  void OnMud(stage::Volume& mud);
  void OnTrush(stage::Volume& trash);
  void OnCleaner(stage::Volume& station);
  void OnPerfum(stage::Volume& station);
  void OnOffWhite(stage::Volume& station);
  void SpawnOnSkin(const stage::Template& effect);
  /// Switches off the trigger of every object with `tag` within 5 units (the row of gates).
  void SwitchOffNearby(const std::string& tag);
  void UpdatePriceText();
  void SetTagMaterial(int index);
  void PunchOrResetTag(bool gain, bool shakeBool);
  stage::Vec3 ScoreAnchor() const;
  void ShowLooks(const std::string& tag);
  void HideLooks(const std::string& tag);
  void Dip(float depth, stage::ParticleSystem* splash);
  /// Snaps a freshly placed shoe into its anchor.
  void SnapShoe(stage::Object* shoe);
  stage::Template FindShoeTemplate(int id, int shape);
  WatchComponent* CatalogueEntry(int index);
  /// The catalogue index of the dearest model `price` pays for (the earlier entry on a tie), or
  /// -1 when it pays for none.
  int ChooseModel(int price) const;

  // A swap at a gate or a pool shows a model made ahead rather than copying one there and then:
  // on quiet running frames the models the next row of gates or pools can swap to are made and
  // kept hidden at the scene's root, one piece of work a frame.
  struct PreparedShoe {
    stage::Template shoe;
    stage::Object* model = nullptr;
  };
  void PrepareNextShoes();
  /// Works out wantedShoes_: the models the nearest row of gates ahead would swap to at the
  /// present price, or the colours of the shown model its row of pools would paint.
  void WantShoesForNextRow();
  /// The hidden copy of `shoe`, shown and handed over; nullptr when none was made.
  stage::Object* TakePreparedShoe(const stage::Template& shoe);
  void DropPreparedShoes();
  std::vector<PreparedShoe> preparedShoes_;
  std::vector<stage::Template> wantedShoes_;
  // What wantedShoes_ was worked out for: the shown shoe, the price and the row's distance.
  const stage::Object* preparedFor_ = nullptr;
  int preparedPrice_ = 0;
  float nextRowZ_ = 0;
  float poolRowZ_ = -std::numeric_limits<float>::infinity();  // where the pool entered last stands
  int busyFrame_ =
      -1;  // the last frame with work of its own (the runner met something, a shoe came, a track)
  std::vector<stage::Volume*> nearby_;  // SwitchOffNearby's query, its storage kept

  // (id, variant) to template, read once from allShoesPrefabs.
  struct ShoeKey {
    int id;
    int shape;
    stage::Template shoe;
  };
  std::vector<ShoeKey> shoeTable_;
  std::vector<stage::Template> shoeTableFrom_;  // the allShoesPrefabs shoeTable_ was read from

  stage::Vec3 initialScale{1, 1, 1};
  stage::Vec3 movementVectorX{0, 0, 0};
  stage::Vec3 rotationSkinPos{0, 0, 0};
  bool isGamePaused = false;
  bool isOffWhite = false;
  bool loadFirstWatch = true;
  bool isShacking = false;
  bool runBegun_ = false;  // the run has had a frame (the start panel is gone)
  float oldWatchesValue = 0;
  float screenWidth = 0;
  float lastPosX = 0;
  int idMax = 0;
  float maxPrice = 0;
  int shoeId = 0;
  stage::Tween tagPunch_;
  stage::Tween spin_;  // the box's turn at the last model swap: a new swap stops it
};

}  // namespace kicks
