/*
 * Keeps one directory of emscripten's in-memory file system in step with the browser's IndexedDB.
 * The constructor mounts it and starts an asynchronous load; state() is polled until that ends,
 * and until Ready both kinds of save do nothing, so a half-loaded directory does not overwrite the
 * stored one. The progress lives in one Module.kicksDir object for the page, so only one
 * PersistentDir can be in use at a time.
 */
#include "stage/web/persistent_dir.h"

#include <emscripten.h>

#include <filesystem>
#include <system_error>

namespace stage {

namespace {

// clang-format off (it would split the JavaScript's operators)

// Module.kicksDir holds the state shared with the JavaScript side: 0 loading, 1 ready, 2 memory
// only; saving, again (another save asked while one runs) and saves (finished).
EM_JS(void, kicks_dir_mount, (const char* path), {
  var dir = UTF8ToString(path);
  Module.kicksDir = {state : 0, saving : false, again : false, saves : 0, path : dir};
  try {
    FS.mkdirTree(dir);
  } catch (e) {
  }
  if (typeof indexedDB == 'undefined' || typeof IDBFS == 'undefined') {
    Module.kicksDir.state = 2;
    return;
  }
  try {
    FS.mount(IDBFS, {}, dir);
  } catch (e) {
    console.warn('flipkicks: the data directory stays in memory: ' + e);
    Module.kicksDir.state = 2;
    return;
  }
  FS.syncfs(
      true, function(err) {
        if (err) console.warn('flipkicks: the saved data cannot be read: ' + err);
        Module.kicksDir.state = err ? 2 : 1;
      });
});

EM_JS(int, kicks_dir_state, (), { return Module.kicksDir ? Module.kicksDir.state : 2; });

EM_JS(int, kicks_dir_saves, (), { return Module.kicksDir ? Module.kicksDir.saves : 0; });

EM_JS(void, kicks_dir_save, (), {
  var d = Module.kicksDir;
  if (!d || d.state != 1) return;
  if (d.saving) {
    // However many saves are asked for during a run, they fold into one more run afterwards, which
    // picks up files written too late for the first.
    d.again = true;
    return;
  }
  d.saving = true;
  var run = function() {
    FS.syncfs(
        false, function(err) {
          if (err) console.error('flipkicks: the data directory cannot be saved: ' + err);
          d.saves++;
          if (d.again) {
            d.again = false;
            run();
          } else {
            d.saving = false;
          }
        });
  };
  run();
});

// clang-format on

}  // namespace

PersistentDir::PersistentDir(std::string path) : path_(std::move(path)) { kicks_dir_mount(path_.c_str()); }

PersistentDir::State PersistentDir::state() const {
  switch (kicks_dir_state()) {
    case 0:
      return State::Loading;
    case 1:
      return State::Ready;
    default:
      return State::MemoryOnly;
  }
}

int PersistentDir::savesDone() const { return kicks_dir_saves(); }

// One `path:size:time` line per regular file, so a file added, removed, resized or rewritten with
// a new time changes the text; contents are not read.
std::string PersistentDir::Signature() const {
  std::string s;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code fe;
    if (!it->is_regular_file(fe)) continue;
    const auto size = it->file_size(fe);
    const auto time = static_cast<long long>(it->last_write_time(fe).time_since_epoch().count());
    s += it->path().string() + ':' + std::to_string(static_cast<unsigned long long>(size)) + ':' +
         std::to_string(time) + '\n';
  }
  return s;
}

void PersistentDir::SaveIfChanged() {
  if (state() != State::Ready) return;
  std::string now = Signature();
  // saved_ starts empty, so the first call once Ready saves if there is any file at all.
  if (now == saved_) return;
  saved_ = std::move(now);
  kicks_dir_save();
}

void PersistentDir::Save() {
  if (state() != State::Ready) return;
  // Recorded so that the next SaveIfChanged does not repeat this save.
  saved_ = Signature();
  kicks_dir_save();
}

}  // namespace stage
