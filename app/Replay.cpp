/*
 * Turns a game's input into a text file and back. Parse reads a whole replay into a ReplayFile or
 * refuses it with one reason, so playback needs no checks of its own. InputTape counts frames in
 * BeforeStep, and that count ties both directions together: recording stamps an event with it,
 * replaying feeds an event once the count reaches its stamp. Start picks the direction, a replay
 * taking precedence over a recording. Finish has to follow, since it detaches the recording
 * callback and writes the end line without which Parse refuses the file.
 */
#include "Replay.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <sstream>

#include "Cli.h"
#include "stage/engine.h"

#ifndef KICKS_VERSION
// Builds made without the macro share this version, so they accept each other's replays.
#define KICKS_VERSION "0.0.0"
#endif

namespace app {

namespace {

// Indexed by the numeric value of stage::Key, so the order must follow that enum. The recorder
// writes these names and KeyByName looks them up, which makes them part of the file format.
constexpr std::array<const char*, int(stage::Key::Count)> kKeyNames = {
    "Left", "Right", "Up", "Down", "W", "A", "S", "D", "Space", "Escape", "Enter"};

bool KeyByName(const std::string& name, stage::Key& key) {
  for (std::size_t i = 0; i < kKeyNames.size(); ++i)
    if (name == kKeyNames[i]) {
      key = stage::Key(i);
      return true;
    }
  return false;
}

// Decimal integers only, in range: a replay names frames and sizes, never "0x10" or "1e3".
bool ParseInt(const std::string& text, long long lo, long long hi, long long& out) {
  const char* end = text.data() + text.size();
  // from_chars takes no leading space or plus sign and reports overflow through ec; p == end
  // refuses trailing text, so "12x" fails. `out` may already hold the number when the range check
  // fails, so it counts only after a true.
  auto [p, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && p == end && out >= lo && out <= hi;
}

// Pixel positions as written by the recorder ("%.2f"); anything that is not a plain finite
// number is malformed.
bool ParseCoordinate(const std::string& text, float& out) {
  if (text.empty() || text.size() > 16) return false;
  // Keeps out what strtod would accept: "inf", "nan", "0x10" and "1e3". The end check below then
  // refuses leftovers such as "1.2.3", where strtod stops after "1.2".
  for (char c : text)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-')) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(v) || std::abs(v) > 1e6) return false;
  out = float(v);
  return true;
}

// Two decimals lose up to half a hundredth of a pixel on the way through the file: 12.346 is
// written as 12.35.
std::string Coordinate(float v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", double(v));
  return buffer;
}

}  // namespace

const char* GameVersion() { return KICKS_VERSION; }

bool ReplayFile::Read(const std::string& path, ReplayFile& out, std::string& why) {
  std::ifstream in(path);
  if (!in) {
    why = "cannot open the file";
    return false;
  }
  return Parse(in, out, why);
}

bool ReplayFile::Parse(std::istream& in, ReplayFile& out, std::string& why) {
  // Nothing of an earlier parse survives in a reused `out`. After a false return it holds what was
  // read before the failure, so it is not to be played.
  out = ReplayFile();
  std::string line;
  int number = 0;
  bool ended = false;
  auto fail = [&](const std::string& what) {
    why = "line " + std::to_string(number) + ": " + what;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    if (line.empty()) continue;
    if (ended) return fail("text after the end line");
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    long long v = 0;
    // Blank lines are skipped yet counted, so the format line has to be the very first one; after
    // a blank line it would be refused as an unknown line.
    if (number == 1) {
      if (w.size() != 2 || w[0] != "flipkicks-replay") return fail("not a flipkicks replay");
      if (!ParseInt(w[1], 1, 1000, v) || v != kFormat)
        return fail("replay format " + w[1] + " is not format " + std::to_string(kFormat) + " of this game");
      continue;
    }
    const std::string& tag = w[0];
    if (tag == "version" && w.size() == 2) {
      out.version = w[1];
    } else if (tag == "seed" && w.size() == 2 && ParseInt(w[1], 0, 4294967295LL, v)) {
      out.seed = std::uint32_t(v);
    } else if (tag == "scene" && w.size() == 2) {
      out.scene = w[1];
    } else if (tag == "screen" && w.size() == 3) {
      long long h = 0;
      if (!ParseInt(w[1], 16, 16384, v) || !ParseInt(w[2], 16, 16384, h)) return fail("bad screen size");
      out.width = int(v);
      out.height = int(h);
    } else if (tag == "noads" && w.size() == 2 && ParseInt(w[1], 0, 1, v)) {
      out.noAds = v == 1;
    } else if (tag == "remote" && w.size() == 2) {
      out.remotes.push_back(w[1]);
    } else if (tag == "f" && w.size() >= 3) {
      Event e;
      if (!ParseInt(w[1], 0, 100000000, v)) return fail("bad frame number " + w[1]);
      e.frame = int(v);
      // Equal frames are fine, as several events can fall into one frame. BeforeStep walks the
      // list with a single forward index and relies on this order.
      if (!out.events.empty() && e.frame < out.events.back().frame) return fail("frames go backwards");
      const std::string& kind = w[2];
      if ((kind == "down" || kind == "move" || kind == "up") && w.size() == 5) {
        e.input.kind = kind == "down"   ? stage::InputEvent::Kind::PointerDown
                       : kind == "move" ? stage::InputEvent::Kind::PointerMove
                                        : stage::InputEvent::Kind::PointerUp;
        if (!ParseCoordinate(w[3], e.input.position.x) || !ParseCoordinate(w[4], e.input.position.y))
          return fail("bad pointer position");
      } else if (kind == "key" && w.size() == 5) {
        e.input.kind = stage::InputEvent::Kind::Key;
        if (!KeyByName(w[3], e.input.key)) return fail("unknown key " + w[3]);
        if (!ParseInt(w[4], 0, 1, v)) return fail("a key is 0 (up) or 1 (down)");
        e.input.pressed = v == 1;
      } else {
        return fail("unknown event \"" + line + "\"");
      }
      out.events.push_back(e);
    } else if (tag == "end" && w.size() == 2 && ParseInt(w[1], 0, 100000000, v)) {
      out.frames = int(v);
      // Frames count from 0, so with "end 3" the last event can be in frame 2.
      if (!out.events.empty() && out.events.back().frame >= out.frames) return fail("events after the end");
      ended = true;
    } else {
      return fail("unknown line \"" + line + "\"");
    }
  }
  if (number == 0) {
    why = "the file is empty";
    return false;
  }
  if (!ended) {
    why = "the replay has no end line (the recording was cut short)";
    return false;
  }
  if (out.version != GameVersion()) {
    why = "recorded by version " + (out.version.empty() ? std::string("(none)") : out.version) +
          "; this is version " + GameVersion();
    return false;
  }
  if (out.scene.empty()) {
    why = "the replay names no scene";
    return false;
  }
  return true;
}

bool InputTape::Start(const Options& options, stage::Engine& engine, const std::string& scene,
                      std::ostream& err) {
  frame_ = 0;
  next_ = 0;
  if (options.replayFile) {
    replay_ = options.replayFile;
    engine.input().SetReplaying(true);
    // Recorded positions are pixels of the recorded screen: a replay made 540 wide and shown 1080
    // wide has scaleX_ 2, so x 100 is fed as 200. Parse admits no size below 16, so neither
    // division meets a zero.
    scaleX_ = float(engine.screenWidth()) / float(replay_->width);
    scaleY_ = float(engine.screenHeight()) / float(replay_->height);
    return true;
  }
  if (options.record.empty()) return true;
  path_ = options.record;
  writeError_.clear();
  out_.open(options.record, std::ios::trunc);
  if (!out_) {
    err << "flipkicks: --record " << options.record << ": cannot write the file\n";
    return false;
  }
  recording_ = true;
  out_ << "flipkicks-replay " << ReplayFile::kFormat << "\n"
       << "version " << GameVersion() << "\n"
       << "seed " << options.seed << "\n"
       << "scene " << scene << "\n"
       << "screen " << engine.screenWidth() << " " << engine.screenHeight() << "\n"
       << "noads " << (options.noAds ? 1 : 0) << "\n";
  for (const std::string& r : options.remotes) out_ << "remote " << r << "\n";
  out_.flush();
  CheckWritten();
  if (!writeError_.empty()) {
    err << "flipkicks: --record " << options.record << ": cannot write the file: " << writeError_ << "\n";
    recording_ = false;
    return false;
  }
  // The callback holds `this`, so the tape must stay at its address until Finish clears it.
  engine.input().onEvent = [this](const stage::InputEvent& e) {
    out_ << "f " << frame_ << " ";
    switch (e.kind) {
      case stage::InputEvent::Kind::PointerDown:
        out_ << "down ";
        break;
      case stage::InputEvent::Kind::PointerMove:
        out_ << "move ";
        break;
      case stage::InputEvent::Kind::PointerUp:
        out_ << "up ";
        break;
      case stage::InputEvent::Kind::Key:
        out_ << "key " << kKeyNames[std::size_t(e.key)] << " " << (e.pressed ? 1 : 0) << "\n";
        CheckWritten();
        return;
    }
    out_ << Coordinate(e.position.x) << " " << Coordinate(e.position.y) << "\n";
    CheckWritten();
  };
  return true;
}

void InputTape::BeforeStep(stage::Engine& engine) {
  if (replay_) {
    const auto& events = replay_->events;
    // An event stamped 5 was taken while frame_ was 5, and it is fed here while frame_ is 5 again,
    // before the increment below.
    while (next_ < events.size() && events[next_].frame <= frame_) {
      stage::InputEvent e = events[next_++].input;
      e.position.x *= scaleX_;
      e.position.y *= scaleY_;
      engine.input().Feed(e);
    }
    // Tested before the increment: with 3 frames the first three calls see 0, 1 and 2, and the
    // fourth, seeing 3, hands the input back.
    if (replayOver()) engine.input().SetReplaying(false);  // the player takes over
  }
  ++frame_;
}

void InputTape::CheckWritten() {
  // errno is the stream's last write's only while the stream has just failed.
  if (!out_ && writeError_.empty()) writeError_ = errno != 0 ? std::strerror(errno) : "write failed";
}

bool InputTape::Finish(stage::Engine& engine, std::ostream& err) {
  if (replay_) engine.input().SetReplaying(false);
  if (!recording_) return true;
  engine.input().onEvent = nullptr;
  recording_ = false;
  out_ << "end " << frame_ << "\n";
  out_.flush();
  CheckWritten();
  out_.close();
  if (out_.fail() && writeError_.empty()) writeError_ = "the file could not be closed";
  if (writeError_.empty()) return true;
  // The file lacks its end line, so no replay takes it for a whole recording.
  err << "flipkicks: --record " << path_ << ": the recording could not be written: " << writeError_ << "\n";
  return false;
}

}  // namespace app
