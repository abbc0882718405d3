// The typed preference store: 32-bit ints, 32-bit floats and strings by key. A key read as
// another type than it was written yields the default. Backends: an SQLite file (the game)
// and memory (tests).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>

namespace stage {

class Log;

class PrefStore {
 public:
  virtual ~PrefStore() = default;
  virtual int GetInt(const std::string& key, int def = 0) const = 0;
  virtual float GetFloat(const std::string& key, float def = 0) const = 0;
  virtual std::string GetString(const std::string& key, const std::string& def = "") const = 0;
  virtual void SetInt(const std::string& key, int v) = 0;
  virtual void SetFloat(const std::string& key, float v) = 0;
  virtual void SetString(const std::string& key, const std::string& v) = 0;
  virtual bool HasKey(const std::string& key) const = 0;
  virtual void DeleteKey(const std::string& key) = 0;
  virtual void DeleteAll() = 0;

  // ---- transactions ----
  /// The writes made from here to the matching CommitTransaction() reach the store together:
  /// a process killed before the commit leaves none of them, one killed after leaves all.
  /// Reads in between see them. Pairs nest; only the outermost pair commits.
  void BeginTransaction();
  void CommitTransaction();
  /// How many BeginTransaction() calls are open; 0 outside a transaction.
  int transactionDepth() const { return transactionDepth_; }

 protected:
  /// The backend's side of the outermost pair. A store whose every write is already final
  /// (memory) needs neither.
  virtual void BeginWrites() {}
  virtual void CommitWrites() {}

 private:
  int transactionDepth_ = 0;
};

/// A scope whose writes to `store` are committed together when it ends (see BeginTransaction).
class PrefTransaction {
 public:
  explicit PrefTransaction(PrefStore& store) : store_(store) { store_.BeginTransaction(); }
  ~PrefTransaction() { store_.CommitTransaction(); }
  PrefTransaction(const PrefTransaction&) = delete;
  PrefTransaction& operator=(const PrefTransaction&) = delete;

 private:
  PrefStore& store_;
};

class MemoryPrefs : public PrefStore {
 public:
  int GetInt(const std::string& key, int def = 0) const override;
  float GetFloat(const std::string& key, float def = 0) const override;
  std::string GetString(const std::string& key, const std::string& def = "") const override;
  void SetInt(const std::string& key, int v) override;
  void SetFloat(const std::string& key, float v) override;
  void SetString(const std::string& key, const std::string& v) override;
  bool HasKey(const std::string& key) const override;
  void DeleteKey(const std::string& key) override;
  void DeleteAll() override;

 private:
  std::unordered_map<std::string, std::variant<int, float, std::string>> values_;
};

/// One table `prefs(key TEXT PRIMARY KEY, type INTEGER, value)` in WAL mode; every set is
/// committed at once through prepared statements with bound parameters, unless it is made inside
/// a transaction, which is one SQLite transaction.
///
/// A write the file refuses (a full disk, the file or its directory deleted while the game
/// runs, another program holding it) is not lost: from then on every write is kept in memory
/// and reads see it, so play goes on as if it had been saved. The store tries again after the
/// next write, then after longer runs of writes, up to 16 (and once more when it closes); the kept
/// writes reach the file together in one transaction, so the file always holds a prefix of
/// what the game wrote. A deleted file is made anew, with every value the game knows.
/// `notice` hears one line when saving stops and one when it works again.
class SqlitePrefs : public PrefStore {
 public:
  /// Opens (or creates) the store at `path`. A file that is corrupt or not a database is moved
  /// aside to "<path>.corrupt-YYYYMMDD-HHMMSS" with a message in `log`, and a fresh store is
  /// used. Returns nullptr only when no store can be created at all.
  static std::unique_ptr<SqlitePrefs> Open(const std::string& path, Log* log);
  ~SqlitePrefs() override;

  int GetInt(const std::string& key, int def = 0) const override;
  float GetFloat(const std::string& key, float def = 0) const override;
  std::string GetString(const std::string& key, const std::string& def = "") const override;
  void SetInt(const std::string& key, int v) override;
  void SetFloat(const std::string& key, float v) override;
  void SetString(const std::string& key, const std::string& v) override;
  bool HasKey(const std::string& key) const override;
  void DeleteKey(const std::string& key) override;
  void DeleteAll() override;
  const std::string& path() const { return path_; }

  /// Told "progress cannot be saved: WHY; ..." when a write first fails and "progress is saved
  /// again ..." when the kept writes have reached the file.
  /// A store that could not be opened at all tells why at once.
  void SetNotice(std::function<void(const std::string&)> notice);
  /// True while writes are kept in memory only.
  bool unsaved() const { return !failure_.empty(); }
  /// Tries at once to write what is kept; true when nothing is left unsaved.
  bool Retry();

 protected:
  void BeginWrites() override;
  void CommitWrites() override;

 private:
  struct Impl;
  // A write the file has not taken yet: a value of `type`, or a deletion.
  struct Kept {
    int type = 0;
    std::variant<int, float, std::string> value;
    bool deleted = false;
  };
  explicit SqlitePrefs(std::unique_ptr<Impl> impl, std::string path);
  // A store whose file cannot be opened now (a full disk): it plays on a copy of the file's
  // rows and opens it on a later try.
  static std::unique_ptr<SqlitePrefs> Waiting(const std::string& path, const std::string& why);
  const Kept* FindKept(const std::string& key) const;
  bool KeptHides(const std::string& key) const;
  // Runs one write against the file, or keeps it when saving has stopped or the write fails.
  void Write(const std::string& key, Kept kept);
  bool FileIsOurs() const;
  void Fail(const std::string& why);
  bool WriteKept(std::string& why);
  bool MakeAnew(std::string& why);
  bool OpenAgain(std::string& why);
  bool MakeRoom();
  std::string FailureText() const;
  void Tell(const std::string& text) const;

  std::unique_ptr<Impl> impl_;
  std::string path_;
  std::function<void(const std::string&)> notice_;
  std::map<std::string, Kept> kept_;
  // The writes of the open transaction the file has taken so far: should a later one (or the
  // commit) fail, the transaction is rolled back and these are kept with it, so the file holds
  // all of a transaction or none of it.
  std::map<std::string, Kept> inTransaction_;
  bool inTransactionDeleteAll_ = false;
  bool KeepTransaction(const std::string& why);
  bool keptDeleteAll_ = false;             // a DeleteAll the file has not taken: its rows are stale
  std::string failure_;                    // why writes are kept in memory; empty while the file takes them
  bool untold_ = false;                    // failure_ is not told yet (the store failed before SetNotice)
  std::unique_ptr<MemoryPrefs> snapshot_;  // the file's rows while it is not open (impl_ null)
  int writesUntilRetry_ = 0, retryInterval_ = 1;
  // The file the connection has open, to notice it deleted (writes to a deleted file succeed).
  std::uint64_t device_ = 0, inode_ = 0;
};

/// Opens the game's store at `path`. SQLite quietly falls back to reading only when the file
/// (or its -wal/-shm files) cannot be written, and then every later write fails; so a store
/// that cannot be written is detected here, its contents are copied into memory and play goes
/// on from there, with `unsaved` set to why nothing will be saved (empty when the file serves;
/// nothing is logged about it, the caller tells the player).
/// Returns nullptr, as SqlitePrefs::Open, when no store can be opened at all.
std::shared_ptr<PrefStore> OpenStore(const std::string& path, Log* log, std::string& unsaved);

/// `$XDG_DATA_HOME/flipkicks` (or `~/.local/share/flipkicks`).
std::string DefaultDataDir();

}  // namespace stage
