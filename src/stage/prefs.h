// The typed preference store: 32-bit ints, 32-bit floats and strings by key. A key read as
// another type than it was written yields the default. Backends: an SQLite file (the game)
// and memory (tests).
#pragma once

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

 protected:
  void BeginWrites() override;
  void CommitWrites() override;

 private:
  struct Impl;
  explicit SqlitePrefs(std::unique_ptr<Impl> impl, std::string path);
  std::unique_ptr<Impl> impl_;
  std::string path_;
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
