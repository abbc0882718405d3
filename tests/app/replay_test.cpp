// Replay files: what is read back, and what is refused with a reason a player can act on.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Cli.h"
#include "Replay.h"
#include "small_disk.h"
#include "stage/engine.h"
#include "stage/input.h"
#include "temp_dir.h"

namespace app {
namespace {

// Feeds ReplayFile::Parse text built in memory, then lets InputTape write a real file and reads it
// back through the same parser. Header() gives a valid opening that the good case and most of the
// bad ones extend, so there a refusal comes from the lines added after it. A refusal is judged by
// a fragment of its reason, not by the false result alone. The recording test does its work inside
// a callback that hands back a string, empty when nothing went wrong.
std::string Header() {
  // Takes the version from the running build, because a file that names another one is refused
  // before its events matter.
  return std::string("flipkicks-replay 1\nversion ") + GameVersion() +
         "\nseed 7\nscene level\nscreen 540 960\n";
}

TEST(Replay, AWellFormedFileReadsBack) {
  // Two events share frame 3: an equal frame number is accepted, and only a smaller one counts as
  // going backwards.
  std::istringstream in(Header() +
                        "noads 1\nremote I_META_BUTTON=1\nf 3 down 270.00 480.50\nf 3 move 271.00 470.00\n"
                        "f 9 up 271.00 470.00\nf 12 key Left 1\nend 40\n");
  ReplayFile r;
  std::string why;
  ASSERT_TRUE(ReplayFile::Parse(in, r, why)) << why;
  EXPECT_EQ(r.seed, 7u);
  EXPECT_EQ(r.scene, "level");
  EXPECT_TRUE(r.noAds);
  EXPECT_EQ(r.remotes, std::vector<std::string>{"I_META_BUTTON=1"});
  ASSERT_EQ(r.events.size(), 4u);
  EXPECT_EQ(r.events[0].input.kind, stage::InputEvent::Kind::PointerDown);
  EXPECT_FLOAT_EQ(r.events[0].input.position.y, 480.5f);
  EXPECT_EQ(r.events[3].input.key, stage::Key::Left);
  EXPECT_TRUE(r.events[3].input.pressed);
  EXPECT_EQ(r.frames, 40);
}

TEST(Replay, MalformedTornAndForeignFilesAreRefused) {
  struct Case {
    std::string text;
    const char* reason;
  };
  // nan and 1e30 both read as floating-point numbers, so a position has to be checked after it is
  // converted. The end line bounds the events both ways: an event for frame 25 before "end 20" is
  // refused, and so is any event line after it.
  const Case cases[] = {
      {"", "empty"},
      {"hello\n", "not a flipkicks replay"},
      {"flipkicks-replay 2\n", "format 2"},
      {"flipkicks-replay 1\nversion 0.0.1\nscene level\nend 3\n", "recorded by version 0.0.1"},
      {Header() + "f 1 down 1 2\n", "no end line"},
      {Header() + "f 0x10 down 1 2\nend 20\n", "bad frame number"},
      {Header() + "f 5 down 1 2\nf 4 up 1 2\nend 20\n", "frames go backwards"},
      {Header() + "f 5 down nan 2\nend 20\n", "bad pointer position"},
      {Header() + "f 5 down 1e30 2\nend 20\n", "bad pointer position"},
      {Header() + "f 5 key Tab 1\nend 20\n", "unknown key"},
      {Header() + "f 5 fly 1 2\nend 20\n", "unknown event"},
      {Header() + "f 25 down 1 2\nend 20\n", "events after the end"},
      {Header() + "end 20\nf 21 down 1 2\n", "after the end line"},
      {Header() + "screen 0 0\nend 20\n", "bad screen size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream in(c.text);
    ReplayFile r;
    std::string why;
    EXPECT_FALSE(ReplayFile::Parse(in, r, why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
}

// A recording that runs out of disk fails with the reason, never reports success with a short
// file; on a disk with room the same recording is whole.
TEST(Replay, ARecordingOnAFullDiskFailsWithItsReason) {
  for (bool full : {false, true}) {
    SCOPED_TRACE(full ? "full disk" : "disk with room");
    kicks::test::TempDir dir;
    const std::string wrong = kicks::test::InChild([&]() -> std::string {
      kicks::test::SmallDisk disk(dir.path());
      Options options;
      options.record = dir.path() + "/input.replay";
      stage::Engine engine;
      InputTape tape;
      std::ostringstream err;
      if (!tape.Start(options, engine, "level", err)) return "the recording did not start: " + err.str();
      // Filled only after Start has succeeded, so the failure falls on writing the events and not
      // on opening the file.
      if (full) disk.Fill();
      // Far more than a stream's buffer, so that the disk is met before the end.
      for (int i = 0; i < 20000; ++i) {
        // The key flips on every pass, pressed on even i and released on odd, so each step has one
        // change to record and the file must hold 20000 events.
        engine.input().SetKey(stage::Key::Left, i % 2 == 0);  // as a window's events come first
        tape.BeforeStep(engine);
      }
      const bool ok = tape.Finish(engine, err);
      // Equality is the wrong outcome in both rounds: true on a full disk, or false on one with
      // room.
      if (ok == full) return "Finish said " + std::string(ok ? "true" : "false") + ": " + err.str();
      if (full && err.str().find("--record " + options.record) == std::string::npos)
        return "the message does not name the file: " + err.str();
      if (!full) {
        std::ifstream in(options.record);
        ReplayFile read;
        std::string why;
        if (!ReplayFile::Parse(in, read, why)) return "the whole recording does not read back: " + why;
        if (read.events.size() != 20000) return "events are missing";
      }
      return "";
    });
    EXPECT_EQ(wrong, "");
  }
}

}  // namespace
}  // namespace app
