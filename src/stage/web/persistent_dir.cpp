#include "stage/web/persistent_dir.h"

#include <emscripten.h>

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
  // Every change under the directory counts once: a write, a truncation, a file made, renamed
  // or removed. The file system's own times are whole seconds here, and a rewrite keeps the
  // size, so neither can tell that a file changed. Counted for the directory mounted last.
  Module.kicksDir.changes = 0;
  if (!Module.kicksCounting) {
    Module.kicksCounting = true;
    var under = function(p) {
      var dir = Module.kicksDir.path;
      if (typeof p != 'string') p = (p.path != undefined) ? p.path : FS.getPath(p);
      return p.charAt(0) != '/' || p == dir || p.indexOf(dir + '/') == 0;
    };
    var count = function(name, pathOf) {
      var f = FS[name];
      FS[name] = function() {
        var r = f.apply(this, arguments);
        try {
          if (under(pathOf(arguments))) Module.kicksDir.changes++;
        } catch (e) {
          Module.kicksDir.changes++;
        }
        return r;
      };
    };
    var first = function(a) { return a[0]; };
    var second = function(a) { return a[1]; };
    var either = function(a) { return under(a[0]) ? a[0] : a[1]; };
    count('write', first);
    count('truncate', first);
    count('mknod', first);
    count('mkdir', first);
    count('unlink', first);
    count('rmdir', first);
    count('symlink', second);
    count('rename', either);
    count('utime', first);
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

EM_JS(double, kicks_dir_changes, (), { return Module.kicksDir && Module.kicksDir.changes || 0; });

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

double PersistentDir::changes() const { return kicks_dir_changes(); }

void PersistentDir::SaveIfChanged() {
  if (state() != State::Ready) return;
  const double now = kicks_dir_changes();
  if (now == saved_) return;
  saved_ = now;
  kicks_dir_save();
}

void PersistentDir::Save() {
  if (state() != State::Ready) return;
  saved_ = kicks_dir_changes();
  kicks_dir_save();
}

}  // namespace stage
