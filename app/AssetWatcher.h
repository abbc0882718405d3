// Watches the assets directory for saved content files (inotify), for `--watch`. A burst of
// saves (a content rebuild writes a hundred files) comes out as one batch once the directory
// has been quiet for a moment, so the game validates and reloads once per burst.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace app {

class AssetWatcher {
 public:
  /// A batch is handed out once no file has been saved for this long (seconds).
  static constexpr double kSettleSeconds = 0.05;

  AssetWatcher() = default;
  ~AssetWatcher();
  AssetWatcher(const AssetWatcher&) = delete;
  AssetWatcher& operator=(const AssetWatcher&) = delete;

  /// Starts watching `assetDir` and every directory below it; false with `error` set when the
  /// platform offers no watching or the directory cannot be watched.
  bool Start(const std::string& assetDir, std::string& error);
  /// The content files (".json", relative to the asset directory, "levels/level_01.json")
  /// saved, moved in or removed since the last batch, once `now` (seconds, any steady clock)
  /// is kSettleSeconds past the last of them; empty otherwise. Never blocks.
  std::vector<std::string> Poll(double now);

 private:
  void Read(double now);
  void WatchTree(const std::string& dir);

  int fd_ = -1;
  std::string root_;
  std::vector<std::pair<int, std::string>> dirs_;  // watch descriptor, directory relative to root_
  std::set<std::string> pending_;
  double lastEvent_ = 0;
};

}  // namespace app
