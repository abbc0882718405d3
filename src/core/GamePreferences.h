// The one door to the player's progress and settings in the preference store: every key of
// the level progression, the coin balance, the upgrades, the box choice, the per-shoe flags
// and the switches, each with the default a fresh install reads. Holds no state; every call
// reads or writes the store at once. Also the shared money text and a few small utilities.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace stage {
class Object;
}

namespace kicks {

class GamePreferences {
 public:
  using DateTime = std::chrono::system_clock::time_point;

  // ---- key texts (stored data depends on them; several differ from the field names) ----
  static inline const std::string level = "level";
  static inline const std::string levelRetry = "retrylevel";
  static inline const std::string vibration = "vibration";
  static inline const std::string sound = "sound";
  static inline const std::string coins = "coins";
  static inline const std::string coinsfloat = "coinsfloat";
  static inline const std::string valueAtEndingBox = "valueAtEndingBox";
  static inline const std::string valueExtendedBox = "valueExtendedBox";
  static inline const std::string boxIDUsedInLevel = "boxIDUsedInLevel";
  static inline const std::string playerSaveVal = "playerSaveVal";
  static inline const std::string isforceMeta = "isforceMeta";
  static inline const std::string sfxVolume = "sfxVolume";
  static inline const std::string musicVolume = "musicVolume";
  static inline const std::string power = "power";
  static inline const std::string offlineEarnings = "offlineEarnings";
  static inline const std::string lastLoginDate = "lastlogindate";
  static inline const std::string offlineEarningDate = "offlinedate";
  static inline const std::string firstTimeEntry = "firsttimeentry";
  static inline const std::string ShoeDuplicate = "ShoeDuplicate";
  static inline const std::string hasGoldCostom = "hasGoldCostom";
  static inline const std::string offWhite = "offWhite";
  static inline const std::string firstKeep = "firstKeep";
  static inline const std::string additionMoneyLevel = "additionValueLevel";
  static inline const std::string resellPriceLevel = "resellPriceLevel";
  static inline const std::string shoesCollection = "shoesCollection";
  /// Set to 1 once the legacy integer balance has been moved to the float key.
  static inline const std::string systemChecked = "SystemChecked";
  /// The player's own shoe size; 0 means none saved.
  static inline const std::string shoeSize = "CurrentSize";
  /// Which size table the collection shows: 0 the US table, anything else the UK table.
  static inline const std::string sizesType = "SizesType";
  /// Set to 1 once the showroom's cash pile has been collected.
  static inline const std::string cashCollected = "CashCollected";

  // ---- bounds of stored values: a read outside them is put back in range, with a warning ----
  /// Level index and retry level; the displayed number is one more, and the interface looks a
  /// level or two ahead, so room is left below the int limit. A level beyond it reads as
  /// kRepairedLevel, so the run still advances the stored level.
  static constexpr int kMaxLevel = 2147483647 - 1000;
  static constexpr int kRepairedLevel = kMaxLevel - 1000;
  /// Far past the level where any upgrade price saturates at the int limit.
  static constexpr int kMaxUpgradeLevel = 1000000000;
  /// Counters such as the duplicate-shoe count.
  static constexpr int kMaxCount = 1000000000;
  /// Box ids: far more closets than any showroom has.
  static constexpr int kMaxBoxID = 1000;
  /// Coin balance and box values: a balance beyond a trillion coins is a damaged store.
  static constexpr float kMaxCoins = 1e12f;

  // ---- progression ----
  static int GetLevel();
  static void SetLevel(int Level);
  static int GetLevelRetry();
  static void SetLevelRetry(int Level);

  // ---- switches and volumes (a switch is on only when the stored value is exactly 1) ----
  static bool IsVibrationOn();
  static void SetVibration(bool Vibration);
  static bool IsSoundOn();
  static void SetSounds(bool Sound);
  static float GetSFxVolume();
  static float GetMusicVolume();
  static void SetSFxVolume(float level);
  static void SetMusicVolume(float level);

  // ---- transactions ----
  /// The writes to the store made while one lives (through this facade or directly) reach the
  /// store together when the outermost one ends: a game killed before that leaves none of them.
  /// Every purchase step, unlock and reward is one, so that coins never leave without what they
  /// paid for and a reward never lands without its mark. They nest.
  class Transaction {
   public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
  };

  // ---- coins ----
  /// One-time move of the legacy integer balance to the float key; safe to call every load.
  /// Also puts a negative stored balance back to 0 at every load, with a warning.
  static void FixGameCoinSystem();
  static float GetGameCoins();
  /// A negative amount may take the balance below zero; the balance stays within
  /// +-kMaxCoins, and a non-finite amount is ignored.
  static void AddGameCoins(float Coins);
  /// Spends only when the balance covers `Coins`; never leaves the balance below zero. A balance
  /// too large to lose exactly `Coins` (past 2^24 a float counts in steps of 2, 4, ...) loses the
  /// nearest amount it can that is not less: never less than the price, so nothing is free, and
  /// less than one step of the balance more.
  static void SubtractGameCoins(float Coins);
  /// Which side of a write of the coin balance an observer is told about.
  enum class CoinWrite { Writing, Wrote };
  /// Told of every write of the balance to the store: with the amount about to be written just
  /// before it, and with what the store then holds once the write is committed (at the end of the
  /// outermost transaction it belongs to). A crash test matches these against the balance the
  /// next start finds. Empty (the default) costs nothing.
  static inline std::function<void(CoinWrite, float)> coinWriteObserver;
  /// Told just before (Writing) and just after (Wrote) each outermost transaction commits, so
  /// that a crash test can report what the store holds at that moment.
  static inline std::function<void(CoinWrite)> commitObserver;

  // ---- box, run and forced showroom state ----
  static int GetBoxIDToUseInLevel();
  static void SetBoxIDToUseInLevel(int newValue);
  static int GetIfExtendedBox();
  static void SetIfExtendedBox(int newValue);
  static float GetValueAtEndingBox();
  static void SetValueAtEndingBox(float newValue);
  static int GetSavedPlayerPrice();
  static void SetSavePlayerPrice(int val);
  /// 0 none, 1 the next scene start opens the showroom, 2 the forced visit has happened.
  static int GetIfIsForceMeta();
  static void SetForceMeta(int forceMeta);
  static int GetPower();
  static void SetPower(int value);
  static int GetOfflineEarnings();
  static void SetOfflineEarnings(int value);

  // ---- dates: "MM/dd/yyyy HH:mm:ss" in UTC ----
  static void SetLastLoginDate(DateTime CurrentTime);
  static DateTime GetLastLoginDate();
  static void SetOfflineDate(DateTime CurrentTime);
  static DateTime GetOfflineDate();
  static void SetFirstTimeEntry(int Value);
  static int GetFirstTimeEntry();

  // ---- per-shoe flags (ids and shapes are joined without a separator, so 1,12 and 11,2 share a key) ----
  static int GetShoeDuplicate();
  static void AddShoeDuplicate();
  static int GetIfCustum(const std::string& shoesName);
  static void SetIfCustum(const std::string& shoesName, bool hasCust);
  static int GetOffWhiteShoes(int shoesID, int ShoesShape);
  static void SetOffWhiteShoes(int shoesID, int ShoesShape, int status);
  static void SetShoesCollection(int id, int shape);
  static int GetShoesCollection(int id, int shape);
  static void SetFirstKeep();
  static int GetFirstKeep();

  // ---- the player's shoe size and the showroom's cash pile ----
  static float GetShoeSize();
  static void SetShoeSize(float size);
  static bool IsUKSizes();
  static void SetUKSizes(bool uk);
  static bool IsCashCollected();
  static void SetCashCollected();

  // ---- upgrades ----
  static int GetAdditionMoneyLevel();
  static void SetAdditionMoneyLevel(int Level);
  static int GetResellPriceLevel();
  static void SetResellPriceLevel(int Level);

  /// Reads `key` (default `def`); a value outside [lo, hi] is put back to the nearer bound in the
  /// store, with the warning every repaired stored value gets.
  static int ReadInRange(const std::string& key, int def, int lo, int hi);

  // ---- utilities ----
  /// Short money text: below 1000 the plain number, then K, M and B with at most one decimal.
  static std::string FormatNumberText(float Value);
  /// General float text: at most 7 significant digits, no trailing zeros ("12.5", "0.1", "-2500").
  static std::string FloatText(float Value);
  /// Fisher–Yates on the engine's random generator; shuffles in place and returns the same array.
  static std::vector<std::string>& ReshuffleStringArray(std::vector<std::string>& texts);
  static std::vector<stage::Object*>& ReshuffleObjectArray(std::vector<stage::Object*>& objs);
  /// Clamps an angle in degrees to [min, max], trying the angle one turn away first.
  static float ClampAngle(float angle, float min, float max);
};

}  // namespace kicks
