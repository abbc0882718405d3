// Recording and replaying a game: --record FILE writes every pointer and key event with the
// number of the frame that takes it, plus what the game needs to start the same way (version,
// seed, scene, screen size, remote overrides, advertisements on or off); --replay FILE feeds the
// events back frame by frame, in the window or headless. Both step the game by a fixed 1/60 s,
// so a replay is frame-exact: a bug report is a file, and an end-to-end test is a replay.
//
// The file is text, one record a line:
//   flipkicks-replay 1            format
//   version 0.9.0                 the game that recorded it
//   seed 1 / scene level / screen 540 960 / noads 0 / remote NAME=VALUE (repeatable)
//   f FRAME down|move|up X Y      pointer, pixels from the bottom-left
//   f FRAME key NAME 0|1          a key (Left, Right, Up, Down, W, A, S, D, Space, Escape, Enter)
//   end FRAMES                    the number of frames recorded; a file without it is torn
// A replay starts on the data directory as it was when the recording began (a fresh one for
// the tests).
#pragma once

#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "stage/input.h"

namespace stage {
class Engine;
}

namespace app {

struct Options;

struct ReplayFile {
  static constexpr int kFormat = 1;
  struct Event {
    int frame = 0;
    stage::InputEvent input;
  };

  std::string version;
  std::uint32_t seed = 1;
  std::string scene;
  int width = 540, height = 960;
  bool noAds = false;
  std::vector<std::string> remotes;
  std::vector<Event> events;  // in frame order
  int frames = 0;

  /// Reads and checks a replay; false with a one-line reason (malformed, torn, another version).
  static bool Read(const std::string& path, ReplayFile& out, std::string& why);
  static bool Parse(std::istream& in, ReplayFile& out, std::string& why);
};

/// The game's version, as --version prints it and a replay records it.
const char* GameVersion();

/// Between the front end's loop and the engine's input: records the live events or replays a
/// file. Call Start once the start scene is loaded, BeforeStep before every Engine::Step and
/// Finish at the end.
class InputTape {
 public:
  /// Starts recording (options.record) or replaying (options.replayFile); false after printing
  /// why to `err` (a file that cannot be written).
  bool Start(const Options& options, stage::Engine& engine, const std::string& scene, std::ostream& err);
  /// Feeds this frame's recorded events (replay) and counts the frame.
  void BeforeStep(stage::Engine& engine);
  /// Writes the end of a recording; hands the input back after a replay. False after printing
  /// why to `err` when the recording could not be written whole (a full disk).
  bool Finish(stage::Engine& engine, std::ostream& err);

  bool active() const { return recording_ || replay_ != nullptr; }
  /// A recording or a replay steps by a fixed 1/60 s.
  bool fixedStep() const { return active(); }
  /// The replay has fed its last frame.
  bool replayOver() const { return replay_ && frame_ >= replay_->frames; }
  int frame() const { return frame_; }

 private:
  // Notes why the recording stopped reaching its file, the first time it does.
  void CheckWritten();

  std::ofstream out_;
  std::string path_;
  std::string writeError_;
  bool recording_ = false;
  std::shared_ptr<const ReplayFile> replay_;
  std::size_t next_ = 0;
  int frame_ = 0;
  float scaleX_ = 1, scaleY_ = 1;  // a replay in a window of another size
};

}  // namespace app
