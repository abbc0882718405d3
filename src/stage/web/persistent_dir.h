// The data directory of the browser build: a directory of emscripten's file system kept in the
// page's IndexedDB (IDBFS). The store and the analytics file write to it as to any directory;
// this class loads it once at start-up and saves it back. Save policy: after every frame in
// which something under it changed (the file system's writes, truncations, new, renamed and
// removed files are counted as they happen), one save in flight at a time with another run
// after it when more changed meanwhile, and at once when the page is hidden.
// Where there is no IndexedDB (Node, a private window refusing it) it stays in memory.
#pragma once

#include <string>

namespace stage {

class PersistentDir {
 public:
  enum class State { Loading, Ready, MemoryOnly };

  /// Creates `path`, mounts IndexedDB there and starts loading what an earlier visit saved.
  explicit PersistentDir(std::string path);
  /// Loading until the saved files are in place (the store must not open before).
  State state() const;
  const std::string& path() const { return path_; }

  /// Saves when a file under the directory changed since the last save; call once a frame.
  void SaveIfChanged();
  /// Saves now (page hidden, or closing).
  void Save();
  /// Saves finished so far (tests wait on it before a reload).
  int savesDone() const;
  /// Changes counted under the directory since it was mounted; a save follows each new one.
  double changes() const;

 private:
  std::string path_;
  double saved_ = 0;  // the count of changes at the last save
};

}  // namespace stage
