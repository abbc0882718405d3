// The debug log: every line is kept for tests and optionally echoed through spdlog.
#include "stage/debug.h"

#include <spdlog/spdlog.h>

#include "stage/engine.h"

namespace stage {

namespace {

// A long session (a bot playing for hours) must not grow the log without bound; the oldest
// half goes once the cap is reached.
constexpr std::size_t kMaxLines = 20000;

void Echo(Log::Level level, const std::string& text) {
  switch (level) {
    case Log::Level::Info:
      spdlog::info("{}", text);
      break;
    case Log::Level::Warning:
      spdlog::warn("{}", text);
      break;
    case Log::Level::Error:
      spdlog::error("{}", text);
      break;
  }
}

void Write(Log::Level level, const std::string& text) {
  if (Engine::hasCurrent())
    Engine::current().log().Write(level, text);
  else
    Echo(level, text);
}

}  // namespace

void Log::Write(Level level, const std::string& text) {
  if (lines_.size() >= kMaxLines) lines_.erase(lines_.begin(), lines_.begin() + kMaxLines / 2);
  lines_.push_back({level, text});
  if (echo_) Echo(level, text);
}

bool Log::Contains(const std::string& text) const {
  for (const Line& l : lines_)
    if (l.text == text) return true;
  return false;
}

void Debug::Log(const std::string& text) { Write(Log::Level::Info, text); }
void Debug::LogWarning(const std::string& text) { Write(Log::Level::Warning, text); }
void Debug::LogError(const std::string& text) { Write(Log::Level::Error, text); }

}  // namespace stage
