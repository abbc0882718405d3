// Preference store backends. The SQLite store keeps one row per key with the type it was
// written as, so a read of another type can fall back to the default instead of reinterpreting
// the value. A set outside a transaction runs in autocommit mode: once a setter returns, the row
// is in the write-ahead log and survives the process being killed. Inside a transaction the rows
// reach the log together at its commit.
#include "stage/prefs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <system_error>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <spdlog/spdlog.h>

#include "stage/debug.h"

namespace stage {

namespace {

// Values of the `type` column. Part of the file format: never renumber.
enum PrefType : int { kInt = 0, kFloat = 1, kString = 2 };

}  // namespace

// ---------------------------------------------------------------------------------------------
// Transactions

void PrefStore::BeginTransaction() {
  if (transactionDepth_++ == 0) BeginWrites();
}

void PrefStore::CommitTransaction() {
  if (transactionDepth_ == 0) {
    Debug::LogError("prefs: a transaction was committed that was never begun");
    return;
  }
  if (--transactionDepth_ == 0) CommitWrites();
}

// ---------------------------------------------------------------------------------------------
// MemoryPrefs

int MemoryPrefs::GetInt(const std::string& key, int def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  const int* v = std::get_if<int>(&it->second);
  return v ? *v : def;
}

float MemoryPrefs::GetFloat(const std::string& key, float def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  const float* v = std::get_if<float>(&it->second);
  return v ? *v : def;
}

std::string MemoryPrefs::GetString(const std::string& key, const std::string& def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  const std::string* v = std::get_if<std::string>(&it->second);
  return v ? *v : def;
}

void MemoryPrefs::SetInt(const std::string& key, int v) { values_[key] = v; }
void MemoryPrefs::SetFloat(const std::string& key, float v) { values_[key] = v; }
void MemoryPrefs::SetString(const std::string& key, const std::string& v) { values_[key] = v; }
bool MemoryPrefs::HasKey(const std::string& key) const { return values_.count(key) != 0; }
void MemoryPrefs::DeleteKey(const std::string& key) { values_.erase(key); }
void MemoryPrefs::DeleteAll() { values_.clear(); }

// ---------------------------------------------------------------------------------------------
// SqlitePrefs

namespace {

class Statement {
 public:
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt_); }
  bool Prepare(sqlite3* db, const char* sql) {
    return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) == SQLITE_OK;
  }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Resets and clears bindings when a use of a statement ends, whatever path it takes.
class Use {
 public:
  explicit Use(const Statement& s) : stmt_(s.get()) {}
  ~Use() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  sqlite3_stmt* operator*() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_;
};

void Report(Log* log, Log::Level level, const std::string& text) {
  if (log) {
    log->Write(level, text);
  } else if (level == Log::Level::Error) {
    spdlog::error("{}", text);
  } else {
    spdlog::warn("{}", text);
  }
}

bool FileAtFault(int code) {
  switch (code & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
      return true;
    default:
      return false;
  }
}

std::string Timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

bool Exec(sqlite3* db, const char* sql, std::string* error) {
  char* msg = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
  if (rc != SQLITE_OK) {
    if (error) *error = msg ? msg : sqlite3_errstr(rc);
    sqlite3_free(msg);
    return false;
  }
  return true;
}

// Runs a one-column query and returns its first row as text.
bool QueryText(sqlite3* db, const char* sql, std::string& out, std::string* error) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(stmt, 0);
      out = t ? reinterpret_cast<const char*>(t) : "";
      rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
      out.clear();
      rc = SQLITE_OK;
    }
  }
  if (rc != SQLITE_OK && error) *error = sqlite3_errmsg(db);
  sqlite3_finalize(stmt);
  return rc == SQLITE_OK;
}

// Closes the connection once every statement of the store is finalized (members are
// destroyed in reverse order, so this one, declared first, goes last).
struct Connection {
  sqlite3* db = nullptr;
  ~Connection() { sqlite3_close_v2(db); }
};

}  // namespace

struct SqlitePrefs::Impl {
  Connection conn;
  sqlite3*& db = conn.db;
  Statement get, set, has, del, delAll, begin, commit, rollback;

  static std::unique_ptr<Impl> TryOpen(const std::string& path, std::string& error, bool& corrupt);

  void ReadFailed(const std::string& key) const {
    Debug::LogError("prefs: read '" + key + "' failed: " + sqlite3_errmsg(db));
  }

  // Steps the lookup for `key`; true with the row's type when the key exists.
  bool Find(const Use& q, const std::string& key, int& type) const {
    sqlite3_bind_text(*q, 1, key.data(), int(key.size()), SQLITE_STATIC);
    int rc = sqlite3_step(*q);
    if (rc != SQLITE_ROW) {
      if (rc != SQLITE_DONE) ReadFailed(key);
      return false;
    }
    type = sqlite3_column_int(*q, 0);
    return true;
  }

  // Upserts `key` as a value of `type` that `bindValue` binds to parameter 3; false when the
  // file refuses it.
  template <class Bind>
  bool Set(const std::string& key, int type, const Bind& bindValue) {
    Use q(set);
    sqlite3_bind_text(*q, 1, key.data(), int(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(*q, 2, type);
    bindValue(*q);
    return sqlite3_step(*q) == SQLITE_DONE;
  }

  bool Delete(const std::string& key) {
    Use q(del);
    sqlite3_bind_text(*q, 1, key.data(), int(key.size()), SQLITE_STATIC);
    return sqlite3_step(*q) == SQLITE_DONE;
  }

  bool DeleteAll() {
    Use q(delAll);
    return sqlite3_step(*q) == SQLITE_DONE;
  }
};

// Opens and checks a store; on any failure returns null with `error`, and `corrupt` telling
// whether the file itself is at fault: not a database, damaged, or not ours to open. A store
// that is merely busy (another copy of the game) or a failing disk is not a reason to start
// afresh.
std::unique_ptr<SqlitePrefs::Impl> SqlitePrefs::Impl::TryOpen(const std::string& path, std::string& error,
                                                              bool& corrupt) {
  corrupt = false;
  auto impl = std::make_unique<SqlitePrefs::Impl>();
  int rc = sqlite3_open_v2(path.c_str(), &impl->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    error = impl->db ? sqlite3_errmsg(impl->db) : sqlite3_errstr(rc);
    corrupt = FileAtFault(rc);
    return nullptr;
  }
  sqlite3_extended_result_codes(impl->db, 1);
  // Another copy of the game may hold the file for a moment.
  sqlite3_busy_timeout(impl->db, 2000);

  auto fail = [&](bool fileAtFault) {
    corrupt = fileAtFault || FileAtFault(sqlite3_errcode(impl->db));
    return nullptr;
  };

  // sqlite3_open is lazy: the first real read is what finds a file that is not a database.
  std::string text;
  if (!QueryText(impl->db, "SELECT count(*) FROM sqlite_master", text, &error)) return fail(false);
  if (!QueryText(impl->db, "PRAGMA quick_check", text, &error)) return fail(false);
  if (text != "ok") {
    error = "integrity check failed: " + text;
    return fail(true);
  }
  if (!QueryText(impl->db, "PRAGMA journal_mode=WAL", text, &error)) return fail(false);
  if (text != "wal") {
    error = "cannot use a write-ahead log (journal mode " + text + ")";
    return fail(false);
  }
  // NORMAL in WAL mode: a commit is in the log before the setter returns, so it survives the
  // process dying at any moment; only a power cut can lose the last commits, and never the
  // file's consistency. FULL would add an fsync to every set, which the game does per coin.
  if (!Exec(impl->db, "PRAGMA synchronous=NORMAL", &error)) return fail(false);
  if (!Exec(impl->db, "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, type INTEGER, value)", &error))
    return fail(false);
  // A table of that name from something else cannot serve: the statements below fail on it.
  if (!QueryText(impl->db, "SELECT count(*) FROM prefs", text, &error)) return fail(false);

  bool ok =
      impl->get.Prepare(impl->db, "SELECT type, value FROM prefs WHERE key = ?1") &&
      impl->set.Prepare(impl->db,
                        "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
                        "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value") &&
      impl->has.Prepare(impl->db, "SELECT 1 FROM prefs WHERE key = ?1") &&
      impl->del.Prepare(impl->db, "DELETE FROM prefs WHERE key = ?1") &&
      impl->delAll.Prepare(impl->db, "DELETE FROM prefs") &&
      // IMMEDIATE takes the write lock at the start, so a second copy of the game holding the
      // file makes the begin wait, never a write half way through.
      impl->begin.Prepare(impl->db, "BEGIN IMMEDIATE") && impl->commit.Prepare(impl->db, "COMMIT") &&
      impl->rollback.Prepare(impl->db, "ROLLBACK");
  if (!ok) {
    error = sqlite3_errmsg(impl->db);
    return fail(true);
  }
  return impl;
}

namespace {

bool Identify(const std::string& path, std::uint64_t& device, std::uint64_t& inode) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  device = std::uint64_t(st.st_dev);
  inode = std::uint64_t(st.st_ino);
  return true;
}

}  // namespace

SqlitePrefs::SqlitePrefs(std::unique_ptr<Impl> impl, std::string path)
    : impl_(std::move(impl)), path_(std::move(path)) {
  Identify(path_, device_, inode_);
}

// Quitting is the last chance to save what is kept. The player was told when saving stopped;
// a failure here (even out of memory) has no one left to tell.
SqlitePrefs::~SqlitePrefs() {
  try {
    if (unsaved()) Retry();
  } catch (...) {  // NOLINT(bugprone-empty-catch)
  }
}

namespace {

bool CopyRows(const std::string& path, bool immutable, MemoryPrefs& into);

// Every row of the store at `path` into `into`: through its log when that can be shared, else
// from the file as it stands, else nothing.
void CopyStore(const std::string& path, MemoryPrefs& into) {
  if (CopyRows(path, false, into)) return;
  into.DeleteAll();
  if (!CopyRows(path, true, into)) into.DeleteAll();
}

// Moves the file and its sidecars out of the way; a stale log beside a fresh file would be
// replayed into it.
bool MoveAside(const std::string& path, std::string& backup, std::string& error) {
  namespace fs = std::filesystem;
  std::string base = path + ".corrupt-" + Timestamp();
  backup = base;
  std::error_code ec;
  for (int n = 2; fs::exists(backup, ec) || fs::exists(backup + "-wal", ec); ++n)
    backup = base + "-" + std::to_string(n);
  fs::rename(path, backup, ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  if (fs::exists(path + "-wal", ec)) fs::rename(path + "-wal", backup + "-wal", ec);
  fs::remove(path + "-shm", ec);
  return true;
}

}  // namespace

std::unique_ptr<SqlitePrefs> SqlitePrefs::Open(const std::string& path, Log* log) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path parent = fs::path(path).parent_path();
  if (!parent.empty() && !fs::is_directory(parent, ec)) {
    fs::create_directories(parent, ec);
    if (ec) {
      Report(log, Log::Level::Error,
             "prefs: cannot create the directory " + parent.string() + ": " + ec.message());
      return nullptr;
    }
  }

  std::string error;
  bool corrupt = false;
  auto impl = Impl::TryOpen(path, error, corrupt);
  if (impl) return std::unique_ptr<SqlitePrefs>(new SqlitePrefs(std::move(impl), path));

  // A full disk or a passing fault of the file system: play on what the file holds and open
  // it again later.
  if (!corrupt) return Waiting(path, error);
  if (!fs::is_regular_file(path, ec)) {
    Report(log, Log::Level::Error, "prefs: cannot open " + path + ": " + error);
    return nullptr;
  }
  std::string backup, moveError;
  if (!MoveAside(path, backup, moveError)) {
    Report(log, Log::Level::Error,
           "prefs: " + path + " is unreadable (" + error + ") and cannot be moved aside: " + moveError);
    return nullptr;
  }
  Report(log, Log::Level::Warning,
         "prefs: " + path + " is corrupt or cannot be opened (" + error + "); moved it to " + backup +
             " and started a fresh store");
  impl = Impl::TryOpen(path, error, corrupt);
  if (!impl) {
    Report(log, Log::Level::Error, "prefs: cannot create a fresh store at " + path + ": " + error);
    return nullptr;
  }
  return std::unique_ptr<SqlitePrefs>(new SqlitePrefs(std::move(impl), path));
}

// ---- reads: what is kept in memory first, then the file ----

const SqlitePrefs::Kept* SqlitePrefs::FindKept(const std::string& key) const {
  if (kept_.empty()) return nullptr;
  auto it = kept_.find(key);
  return it == kept_.end() ? nullptr : &it->second;
}

// The file's row for `key` is stale: a kept DeleteAll came after it.
bool SqlitePrefs::KeptHides(const std::string&) const { return keptDeleteAll_; }

std::unique_ptr<SqlitePrefs> SqlitePrefs::Waiting(const std::string& path, const std::string& why) {
  auto snapshot = std::make_unique<MemoryPrefs>();
  CopyStore(path, *snapshot);
  std::unique_ptr<SqlitePrefs> store(new SqlitePrefs(nullptr, path));
  store->snapshot_ = std::move(snapshot);
  store->failure_ = why;
  store->untold_ = true;
  store->writesUntilRetry_ = 1;
  return store;
}

void SqlitePrefs::SetNotice(std::function<void(const std::string&)> notice) {
  notice_ = std::move(notice);
  if (untold_) Tell(FailureText());
  untold_ = false;
}

int SqlitePrefs::GetInt(const std::string& key, int def) const {
  if (const Kept* k = FindKept(key)) return k->deleted || k->type != kInt ? def : std::get<int>(k->value);
  if (KeptHides(key)) return def;
  if (!impl_) return snapshot_->GetInt(key, def);
  Use q(impl_->get);
  int type = 0;
  if (!impl_->Find(q, key, type) || type != kInt) return def;
  return sqlite3_column_int(*q, 1);
}

float SqlitePrefs::GetFloat(const std::string& key, float def) const {
  if (const Kept* k = FindKept(key)) return k->deleted || k->type != kFloat ? def : std::get<float>(k->value);
  if (KeptHides(key)) return def;
  if (!impl_) return snapshot_->GetFloat(key, def);
  Use q(impl_->get);
  int type = 0;
  if (!impl_->Find(q, key, type) || type != kFloat) return def;
  // SQLite stores a NaN as NULL.
  if (sqlite3_column_type(*q, 1) == SQLITE_NULL) return std::numeric_limits<float>::quiet_NaN();
  // Written from a float, so the double narrows back to exactly that float.
  return float(sqlite3_column_double(*q, 1));
}

std::string SqlitePrefs::GetString(const std::string& key, const std::string& def) const {
  if (const Kept* k = FindKept(key))
    return k->deleted || k->type != kString ? def : std::get<std::string>(k->value);
  if (KeptHides(key)) return def;
  if (!impl_) return snapshot_->GetString(key, def);
  Use q(impl_->get);
  int type = 0;
  if (!impl_->Find(q, key, type) || type != kString) return def;
  const void* data = sqlite3_column_blob(*q, 1);
  int size = sqlite3_column_bytes(*q, 1);
  return data ? std::string(static_cast<const char*>(data), std::size_t(size)) : std::string();
}

bool SqlitePrefs::HasKey(const std::string& key) const {
  if (const Kept* k = FindKept(key)) return !k->deleted;
  if (KeptHides(key)) return false;
  if (!impl_) return snapshot_->HasKey(key);
  Use q(impl_->has);
  sqlite3_bind_text(*q, 1, key.data(), int(key.size()), SQLITE_STATIC);
  return sqlite3_step(*q) == SQLITE_ROW;
}

// ---- writes ----

namespace {

// Longest run of writes between two tries while the file refuses them: a level writes several
// times that, so a disk with room again is found within the level, and a try on a full disk
// (one transaction that fails) costs little beside sixteen writes.
constexpr int kMaxRetryInterval = 16;

// Writes one kept value (or its deletion) through the store's statements.
template <class StoreImpl, class KeptValue>
bool Put(StoreImpl& impl, const std::string& key, const KeptValue& k) {
  if (k.deleted) return impl.Delete(key);
  return impl.Set(key, k.type, [&k](sqlite3_stmt* s) {
    if (const int* i = std::get_if<int>(&k.value)) {
      sqlite3_bind_int(s, 3, *i);
    } else if (const float* f = std::get_if<float>(&k.value)) {
      if (std::isnan(*f))
        sqlite3_bind_null(s, 3);
      else
        sqlite3_bind_double(s, 3, double(*f));
    } else {
      // Bound as text with its length, so embedded zero bytes survive.
      const std::string& t = std::get<std::string>(k.value);
      sqlite3_bind_text(s, 3, t.data(), int(t.size()), SQLITE_STATIC);
    }
  });
}

}  // namespace

void SqlitePrefs::SetInt(const std::string& key, int v) { Write(key, Kept{kInt, v, false}); }
void SqlitePrefs::SetFloat(const std::string& key, float v) { Write(key, Kept{kFloat, v, false}); }
void SqlitePrefs::SetString(const std::string& key, const std::string& v) {
  Write(key, Kept{kString, v, false});
}
void SqlitePrefs::DeleteKey(const std::string& key) { Write(key, Kept{kInt, 0, true}); }

void SqlitePrefs::DeleteAll() {
  const bool inTransaction = transactionDepth() > 0 && impl_ && sqlite3_get_autocommit(impl_->db) == 0;
  if (failure_.empty() && !inTransaction && !FileIsOurs()) Fail("the file was deleted while the game ran");
  if (failure_.empty() && impl_->DeleteAll()) {
    if (inTransaction) {
      inTransaction_.clear();
      inTransactionDeleteAll_ = true;
    }
    return;
  }
  if (failure_.empty()) {
    if (inTransaction)
      KeepTransaction(sqlite3_errmsg(impl_->db));
    else
      Fail(sqlite3_errmsg(impl_->db));
  }
  kept_.clear();
  keptDeleteAll_ = true;
}

// A write to a file that was deleted (or whose directory was) succeeds and reaches nothing, so
// the file is checked before each write; a stat costs far less than the write.
bool SqlitePrefs::FileIsOurs() const {
  std::uint64_t device = 0, inode = 0;
  return Identify(path_, device, inode) && device == device_ && inode == inode_;
}

// On a disk that is nearly full the store's own log can be what fills it: the log keeps every
// page written since the last checkpoint, many times the size of the rows. Moving its pages
// into the file and truncating it gives the room back.
bool SqlitePrefs::MakeRoom() {
  if ((sqlite3_errcode(impl_->db) & 0xff) != SQLITE_FULL) return false;
  return sqlite3_wal_checkpoint_v2(impl_->db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) ==
         SQLITE_OK;
}

void SqlitePrefs::Write(const std::string& key, Kept kept) {
  // Inside an open transaction the file was checked at its begin, and a failed write takes the
  // whole transaction back into memory (a checkpoint cannot run inside it, so no MakeRoom).
  const bool inTransaction = transactionDepth() > 0 && impl_ && sqlite3_get_autocommit(impl_->db) == 0;
  if (inTransaction && failure_.empty()) {
    if (Put(*impl_, key, kept)) {
      inTransaction_[key] = std::move(kept);
      return;
    }
    KeepTransaction(sqlite3_errmsg(impl_->db));
  }
  if (failure_.empty() && !FileIsOurs()) Fail("the file was deleted while the game ran");
  if (failure_.empty()) {
    if (Put(*impl_, key, kept) || (MakeRoom() && Put(*impl_, key, kept))) return;
    Fail(sqlite3_errmsg(impl_->db));
  }
  kept_[key] = std::move(kept);
  // A try in the middle of a transaction would write part of it: its commit tries instead.
  if (--writesUntilRetry_ <= 0 && transactionDepth() == 0) Retry();
}

std::string SqlitePrefs::FailureText() const {
  return "progress cannot be saved: " + path_ + ": " + failure_ +
         "; playing on with it in memory and trying again";
}

// Said once, where the player sees it: to the notice when there is one, else to the log.
void SqlitePrefs::Tell(const std::string& text) const {
  if (notice_)
    notice_(text);
  else
    Debug::Log("prefs: " + text);
}

void SqlitePrefs::Fail(const std::string& why) {
  failure_ = why;
  retryInterval_ = 1;
  writesUntilRetry_ = 1;
  Tell(FailureText());
}

bool SqlitePrefs::Retry() {
  if (failure_.empty()) return true;
  std::string why;
  const bool saved = !impl_ ? OpenAgain(why) : FileIsOurs() ? WriteKept(why) : MakeAnew(why);
  if (!saved) {
    retryInterval_ = std::min(retryInterval_ * 2, kMaxRetryInterval);
    writesUntilRetry_ = retryInterval_;
    return false;
  }
  kept_.clear();
  keptDeleteAll_ = false;
  snapshot_.reset();
  failure_.clear();
  untold_ = false;
  Tell("progress is saved again to " + path_);
  return true;
}

// The file could not be opened at the start: open it now and write what the game changed
// (only that: the rows the game merely read may be newer in the file's log than in the copy).
bool SqlitePrefs::OpenAgain(std::string& why) {
  bool corrupt = false;
  std::unique_ptr<Impl> opened = Impl::TryOpen(path_, why, corrupt);
  if (!opened) return false;
  impl_ = std::move(opened);
  Identify(path_, device_, inode_);
  return WriteKept(why);
}

// Everything kept, in one transaction: the file takes all of it or none.
bool SqlitePrefs::WriteKept(std::string& why) {
  sqlite3* db = impl_->db;
  // The log may hold the room the kept writes need (see MakeRoom); a failed checkpoint is no
  // reason not to try.
  sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  if (!Exec(db, "BEGIN IMMEDIATE", &why)) return false;
  bool ok = !keptDeleteAll_ || impl_->DeleteAll();
  for (auto it = kept_.begin(); ok && it != kept_.end(); ++it) ok = Put(*impl_, it->first, it->second);
  if (ok && Exec(db, "COMMIT", &why)) return true;
  if (why.empty()) why = sqlite3_errmsg(db);
  Exec(db, "ROLLBACK", nullptr);
  return false;
}

// The file is gone: a new one at the same place gets every row of the old one (still readable
// through the open connection) and then what is kept, in one transaction.
bool SqlitePrefs::MakeAnew(std::string& why) {
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::path(path_).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  bool corrupt = false;
  std::unique_ptr<Impl> fresh = Impl::TryOpen(path_, why, corrupt);
  if (!fresh) return false;
  if (!Exec(fresh->db, "BEGIN IMMEDIATE", &why)) return false;
  bool ok = true;
  if (!keptDeleteAll_) {
    sqlite3_stmt* rows = nullptr;
    ok = sqlite3_prepare_v2(impl_->db, "SELECT key, type, value FROM prefs", -1, &rows, nullptr) == SQLITE_OK;
    while (ok && sqlite3_step(rows) == SQLITE_ROW) {
      const void* k = sqlite3_column_blob(rows, 0);
      const std::string key(k ? static_cast<const char*>(k) : "", std::size_t(sqlite3_column_bytes(rows, 0)));
      ok = fresh->Set(key, sqlite3_column_int(rows, 1),
                      [rows](sqlite3_stmt* s) { sqlite3_bind_value(s, 3, sqlite3_column_value(rows, 2)); });
    }
    sqlite3_finalize(rows);
  }
  for (auto it = kept_.begin(); ok && it != kept_.end(); ++it) ok = Put(*fresh, it->first, it->second);
  if (!ok || !Exec(fresh->db, "COMMIT", &why)) {
    if (why.empty()) why = sqlite3_errmsg(fresh->db);
    Exec(fresh->db, "ROLLBACK", nullptr);
    return false;
  }
  impl_ = std::move(fresh);
  Identify(path_, device_, inode_);
  return true;
}

void SqlitePrefs::BeginWrites() {
  // While saving has stopped the transaction's writes are kept together with the others, and
  // reach the file in the one transaction of the next successful try.
  if (!failure_.empty() || !impl_) return;
  if (!FileIsOurs()) {
    Fail("the file was deleted while the game ran");
    return;
  }
  Use q(impl_->begin);
  if (sqlite3_step(*q) != SQLITE_DONE) Fail(sqlite3_errmsg(impl_->db));
}

void SqlitePrefs::CommitWrites() {
  if (impl_ && sqlite3_get_autocommit(impl_->db) == 0) {
    bool committed = false;
    {
      Use q(impl_->commit);
      committed = sqlite3_step(*q) == SQLITE_DONE;
    }
    if (committed) {
      inTransaction_.clear();
      inTransactionDeleteAll_ = false;
    } else {
      KeepTransaction(sqlite3_errmsg(impl_->db));
    }
  }
  if (!failure_.empty() && writesUntilRetry_ <= 0) Retry();
}

// A write of the open transaction failed: roll the file back to before it and keep every
// write the transaction made instead. Returns false (for the caller's chaining).
bool SqlitePrefs::KeepTransaction(const std::string& why) {
  if (sqlite3_get_autocommit(impl_->db) == 0) {
    Use q(impl_->rollback);
    sqlite3_step(*q);
  }
  if (inTransactionDeleteAll_) {
    kept_.clear();
    keptDeleteAll_ = true;
  }
  for (auto& [key, kept] : inTransaction_) kept_[key] = std::move(kept);
  inTransaction_.clear();
  inTransactionDeleteAll_ = false;
  Fail(why);
  return false;
}

namespace {

bool AccessDenied(int code) {
  switch (code & 0xff) {
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return true;
    default:
      return false;
  }
}

// True (with the reason) when the existing file at `path` opens but cannot be written. The
// probe rewrites the header's user version with its own value, which touches the log and the
// shared-memory file as any real write would.
bool CannotWrite(const std::string& path, std::string& reason) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  Connection c;
  if (sqlite3_open_v2(path.c_str(), &c.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return false;
  sqlite3_extended_result_codes(c.db, 1);
  sqlite3_busy_timeout(c.db, 2000);
  if (sqlite3_db_readonly(c.db, "main") == 1) {
    reason = "the file is read-only";
    return true;
  }
  std::string version, error;
  if (!QueryText(c.db, "PRAGMA user_version", version, &error)) {
    if (!AccessDenied(sqlite3_extended_errcode(c.db))) return false;
    reason = error;
    return true;
  }
  const std::string probe = "PRAGMA user_version = " + (version.empty() ? std::string("0") : version);
  if (Exec(c.db, probe.c_str(), &error)) return false;
  if (!AccessDenied(sqlite3_extended_errcode(c.db))) return false;
  reason = error;
  return true;
}

// Every row of the store, read through a read-only connection (or, when even that cannot
// share the log, the file as it stands).
bool CopyRows(const std::string& path, bool immutable, MemoryPrefs& into) {
  Connection c;
  const std::string name = immutable ? "file:" + path + "?immutable=1" : path;
  const int flags = SQLITE_OPEN_READONLY | (immutable ? SQLITE_OPEN_URI : 0);
  if (sqlite3_open_v2(name.c_str(), &c.db, flags, nullptr) != SQLITE_OK) return false;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(c.db, "SELECT key, type, value FROM prefs", -1, &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const void* k = sqlite3_column_blob(stmt, 0);
    const std::string key(k ? static_cast<const char*>(k) : "", std::size_t(sqlite3_column_bytes(stmt, 0)));
    switch (sqlite3_column_int(stmt, 1)) {
      case kInt:
        into.SetInt(key, sqlite3_column_int(stmt, 2));
        break;
      case kFloat:
        into.SetFloat(key, sqlite3_column_type(stmt, 2) == SQLITE_NULL
                               ? std::numeric_limits<float>::quiet_NaN()
                               : float(sqlite3_column_double(stmt, 2)));
        break;
      case kString: {
        const void* v = sqlite3_column_blob(stmt, 2);
        into.SetString(key, std::string(v ? static_cast<const char*>(v) : "",
                                        std::size_t(sqlite3_column_bytes(stmt, 2))));
        break;
      }
      default:
        break;
    }
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE;
}

}  // namespace

std::shared_ptr<PrefStore> OpenStore(const std::string& path, Log* log, std::string& unsaved) {
  unsaved.clear();
  std::string reason;
  if (!CannotWrite(path, reason)) return SqlitePrefs::Open(path, log);
  auto memory = std::make_shared<MemoryPrefs>();
  CopyStore(path, *memory);
  // The caller says it, once, where the player sees it.
  unsaved = path + " cannot be written (" + reason + ")";
  return memory;
}

std::string DefaultDataDir() {
  // XDG: a relative XDG_DATA_HOME is invalid and must be ignored.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/flipkicks";
  std::string home;
  if (const char* h = std::getenv("HOME"); h && h[0]) {
    home = h;
  } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
    home = pw->pw_dir;
  }
  if (home.empty()) return ".flipkicks";
  return home + "/.local/share/flipkicks";
}

}  // namespace stage
