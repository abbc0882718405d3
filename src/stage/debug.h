// The debug log. Lines go to spdlog and are kept in memory so tests can read what was written.
#pragma once

#include <string>
#include <vector>

namespace stage {

class Log {
 public:
  enum class Level { Info, Warning, Error };
  struct Line {
    Level level;
    std::string text;
  };
  explicit Log(bool echo = true) : echo_(echo) {}
  void Write(Level level, const std::string& text);
  const std::vector<Line>& lines() const { return lines_; }
  /// True when some line equals `text` exactly.
  bool Contains(const std::string& text) const;
  void Clear() { lines_.clear(); }
  void SetEcho(bool echo) { echo_ = echo; }

 private:
  bool echo_;
  std::vector<Line> lines_;
};

/// Writes to the log of the current engine (or only to spdlog when none exists).
struct Debug {
  static void Log(const std::string& text);
  static void LogWarning(const std::string& text);
  static void LogError(const std::string& text);
};

}  // namespace stage
