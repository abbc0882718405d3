// A bot that plays the game through its real inputs: it taps to start, drags to steer towards
// the track object it prefers, makes the finish choices and answers the advertisement cards.
// Used by `flipkicks --headless --autoplay N` and by the play tests. Its files by job: Bot.cpp
// the run and the entry points, BotCards.cpp the card answers, BotWalker.cpp the showroom
// walker and its doorway planner, BotMeta.cpp the visits between runs.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "Cli.h"
#include "stage/math.h"

namespace stage {
class Engine;
class Object;
}  // namespace stage

namespace app {

class Bot {
 public:
  /// What the bot does at the finish of a level.
  enum class Choice { SellWithSpin, SellNoSpin, Keep, Repair, BuyBigBox, Auto };

  explicit Bot(stage::Engine& engine) : engine_(engine) {}

  /// Starts a level: the bot waits for the start panel, then plays it with `choice`.
  void BeginLevel(Choice choice);
  /// Feeds this frame's input; call before each Engine::Step.
  void BeforeStep();
  /// True once the level begun last has ended and the next one waits on its start panel.
  bool LevelDone() const;
  /// Plays one level to its end (the next level stored, or `maxFrames` passed); returns false on a
  /// timeout. `choice` is the finish decision (Auto picks by what the panel offers).
  bool PlayLevel(Choice choice, int maxFrames = 60 * 180);

  /// One summary line of the last level.
  std::string Summary() const;
  const std::vector<std::string>& events() const { return events_; }
  int price() const { return lastPrice_; }
  const std::string& shoe() const { return lastShoe_; }
  const std::string& decision() const { return decision_; }
  /// Rewarded cards are watched to the end unless this is set (then closed early).
  bool closeAdsEarly = false;
  /// Buy the upgrades the start panel offers for coins.
  bool buyUpgrades = true;

  /// A place the bot visits from the start panel before it starts the run.
  enum class Visit { None, ShowRoom, Collection, ShoeSize };
  /// The visit of the next level begun (a forced showroom visit happens regardless).
  Visit plannedVisit = Visit::None;
  /// One frame of walking the showroom walker into `target`'s trigger with the joystick; true
  /// (and the stick let go) once it stands inside.
  bool WalkInto(stage::Object& target);
  void ReleaseStick();
  /// What the bot did in the meta places during the last level, for the summary.
  const std::vector<std::string>& metaEvents() const { return metaEvents_; }

 private:
  // Bot.cpp: the run.
  void Tap(float x, float y);
  void Steer();
  float PreferredX();
  void AtStart();
  void AtFinish();
  void Record(const std::string& e);
  // BotCards.cpp
  void AnswerCards();
  // BotMeta.cpp: between runs.
  /// One frame in a meta place; false once the bot is back on the start panel.
  bool InMeta();
  void ShowRoomStep();
  void PickShowRoomTargets();
  void CollectionStep();
  void ShoeSizeStep();
  // BotWalker.cpp: the showroom walker.
  void PushStick(stage::Vec2 dir);
  /// Waypoints through the open doorways between the walker and `target`.
  void PlanDoorways(stage::Object& target);
  bool BehindShutDoor(stage::Object& target) const;

  stage::Engine& engine_;
  Choice choice_ = Choice::Auto;
  int frame_ = 0;
  int startLevel_ = 0;
  bool tapped_ = false;
  bool holding_ = false;
  float pointerX_ = 0;
  bool finished_ = false;
  bool gaveUpOnAd_ = false;
  bool boughtBigBox_ = false;
  int finishFrames_ = 0;
  int lastPriceSeen_ = 0;
  int lastPrice_ = 0;
  std::string lastShoe_;
  std::string decision_;
  std::vector<std::string> events_;

  // meta visits
  Visit visit_ = Visit::None;
  int metaFrames_ = 0;     // frames in the current place
  int targetFrames_ = 0;   // frames spent on the current showroom target
  int arrivedFrames_ = 0;  // ... and standing on it
  float bestDistance_ = 0;
  int sinceCloser_ = 0;  // frames since the walker last came closer to its target
  stage::Object* walkTarget_ = nullptr;
  int dodgeFrames_ = 0;  // frames left of a step aside
  int dodges_ = 0;
  int walkFrames_ = 0;
  std::vector<stage::Vec2> waypoints_;  // (x, z) to pass on the way to walkTarget_
  float checkDistance_ = 0;             // distance at the last progress check
  bool stickDown_ = false;
  stage::Object* target_ = nullptr;  // the pad, machine, pile or exit the walker heads for
  std::vector<stage::Object*> targets_;
  bool exiting_ = false;
  bool picked_ = false;    // the targets of this visit are chosen
  bool metaDone_ = false;  // the visit of this level is over
  int paidCoins_ = 0;
  float coinsAtTarget_ = 0;
  std::vector<std::string> metaEvents_;
};

/// The --autoplay entry: plays `levels` levels, cycling through every finish choice, and prints
/// one summary line per level; returns the exit code.
int RunAutoplay(stage::Engine& engine, int levels, std::ostream& out);

/// The finish choice the bot makes at the `index`-th level it plays: every choice in turn.
Bot::Choice ChoiceForLevel(int index);

/// The place the bot visits before the `index`-th level it plays.
Bot::Visit VisitForLevel(int index);

/// One frame of bot play for a screenshot run (--screenshot with --autoplay).
/// `options.visit` names a place the bot visits before its first run.
void DriveForScreenshot(stage::Engine& engine, const Options& options);

}  // namespace app
