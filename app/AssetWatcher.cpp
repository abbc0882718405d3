#include "AssetWatcher.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/inotify.h>
#include <unistd.h>
#define KICKS_HAVE_INOTIFY 1
#endif

namespace app {

namespace fs = std::filesystem;

#ifdef KICKS_HAVE_INOTIFY

namespace {
// A file counts once it is complete: written and closed, or moved into place (how editors and
// `tools/make_content.py` save); a removed file is a change as well.
constexpr std::uint32_t kFileEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM;
constexpr std::uint32_t kDirEvents = IN_CREATE | IN_ONLYDIR;
}  // namespace

AssetWatcher::~AssetWatcher() {
  if (fd_ >= 0) close(fd_);
}

bool AssetWatcher::Start(const std::string& assetDir, std::string& error) {
  std::error_code ec;
  if (!fs::is_directory(assetDir, ec)) {
    error = assetDir + " is not a directory";
    return false;
  }
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) {
    error = std::string("inotify: ") + std::strerror(errno);
    return false;
  }
  root_ = assetDir;
  WatchTree("");
  if (dirs_.empty()) {
    error = "cannot watch " + assetDir + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void AssetWatcher::WatchTree(const std::string& dir) {
  const fs::path full = dir.empty() ? fs::path(root_) : fs::path(root_) / dir;
  const int wd = inotify_add_watch(fd_, full.c_str(), kFileEvents | kDirEvents);
  if (wd < 0) return;
  dirs_.emplace_back(wd, dir);
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(full, ec))
    if (e.is_directory(ec)) WatchTree((fs::path(dir) / e.path().filename()).generic_string());
}

void AssetWatcher::Read(double now) {
  alignas(inotify_event) char buffer[8192];
  for (;;) {
    const ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got <= 0) return;  // EAGAIN: nothing more for now
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += ssize_t(sizeof(inotify_event) + event->len);
      if (event->mask & IN_Q_OVERFLOW) {
        // The kernel's queue ran over: which files changed is lost, but that some did is not.
        pending_.insert("(more files than inotify could name)");
        lastEvent_ = now;
        continue;
      }
      if (event->len == 0) continue;
      std::string dir;
      for (const auto& [wd, name] : dirs_)
        if (wd == event->wd) dir = name;
      const std::string rel = (fs::path(dir) / event->name).generic_string();
      if (event->mask & IN_ISDIR) {
        // A directory made after the start (a new folder of templates) is watched too.
        if (event->mask & IN_CREATE) WatchTree(rel);
        continue;
      }
      if (fs::path(rel).extension() != ".json" || !(event->mask & kFileEvents)) continue;
      pending_.insert(rel);
      lastEvent_ = now;
    }
  }
}

#else

AssetWatcher::~AssetWatcher() = default;

bool AssetWatcher::Start(const std::string&, std::string& error) {
  error = "watching files is not offered on this platform";
  return false;
}

void AssetWatcher::WatchTree(const std::string&) {}
void AssetWatcher::Read(double) {}

#endif

std::vector<std::string> AssetWatcher::Poll(double now) {
  if (fd_ < 0) return {};
  Read(now);
  if (pending_.empty() || now - lastEvent_ < kSettleSeconds) return {};
  std::vector<std::string> batch(pending_.begin(), pending_.end());
  pending_.clear();
  return batch;
}

}  // namespace app
