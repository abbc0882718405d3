// A bot that plays the game through its real inputs: it taps to start, drags to steer towards
// the track object it prefers, makes the finish choices and answers the advertisement cards.
// Used by `flipkicks --headless --autoplay N` and by the play tests.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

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

 private:
  void Tap(float x, float y);
  void Steer();
  void AnswerCards();
  void AtStart();
  void AtFinish();
  float PreferredX();
  void Record(const std::string& e);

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
};

/// The --autoplay entry: plays `levels` levels, cycling through every finish choice, and prints
/// one summary line per level; returns the exit code.
int RunAutoplay(stage::Engine& engine, int levels, std::ostream& out);

/// The finish choice the bot makes at the `index`-th level it plays: every choice in turn.
Bot::Choice ChoiceForLevel(int index);

/// One frame of bot play for a screenshot run (--screenshot with --autoplay).
void DriveForScreenshot(stage::Engine& engine);

}  // namespace app
