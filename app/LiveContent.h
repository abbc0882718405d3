// Live content for `--watch`: when content files are saved, all content is checked as
// `flipkicks validate` checks it, apart from the running game. Valid content reloads the
// current scene in place (the level restarts from its start; the store, and so the coins and
// the level index, stay). Invalid content changes nothing that runs: the old templates play on
// and a panel at the top of the screen shows every error, as `validate` prints it, until a
// later save fixes them. Each file reloaded or refused is named in the log ("[Watch] ...").
#pragma once

#include <string>
#include <vector>

#include "AssetWatcher.h"

namespace stage {
class Engine;
class Object;
class Text;
}  // namespace stage

namespace app {

class LiveContent {
 public:
  explicit LiveContent(stage::Engine& engine);
  ~LiveContent();
  LiveContent(const LiveContent&) = delete;
  LiveContent& operator=(const LiveContent&) = delete;

  /// Watches the engine's asset directory; false with `error` set when it cannot.
  bool Watch(std::string& error);
  /// Between frames: takes the files saved since the last call (`now`: seconds of a steady
  /// clock) and applies them. True when it reloaded the scene.
  bool Tick(double now);
  /// Checks the content after `changed` were saved; reloads the scene when it is all valid,
  /// else shows the errors. True when it reloaded.
  bool Apply(const std::vector<std::string>& changed);

  /// The content errors on screen ("levels/level_01.json: Level_01: LevelInfo.minAdderGate:
  /// expected an integer"); empty while the content is valid.
  const std::vector<std::string>& errors() const { return errors_; }
  long reloads() const { return reloads_; }

 private:
  void ShowErrors();
  void HideErrors();

  stage::Engine& engine_;
  AssetWatcher watcher_;
  bool watching_ = false;
  std::vector<std::string> errors_;
  long reloads_ = 0;
  stage::Object* panel_ = nullptr;  // the error panel while it exists (kept across loads)
  stage::Object* box_ = nullptr;
  stage::Text* text_ = nullptr;
};

}  // namespace app
