#include "stage/prefs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "stage/debug.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

using kicks::test::TempDir;

// Gives bare file names, so callers join them with dir.File() to open one. Directory order is
// unspecified, so tests rely on the count or on a single entry.
std::vector<std::string> CorruptBackups(const TempDir& dir) {
  std::vector<std::string> found;
  for (auto& e : fs::directory_iterator(dir.path()))
    if (e.path().filename().string().find(".corrupt-") != std::string::npos)
      found.push_back(e.path().filename().string());
  return found;
}

// Both backends must honour the same contract.
enum class Backend { Memory, Sqlite };

class PrefsContract : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::Memory) {
      store_ = std::make_unique<stage::MemoryPrefs>();
    } else {
      store_ = stage::SqlitePrefs::Open(dir_.File("prefs.sqlite"), &log_);
      // A fatal failure in SetUp makes gtest skip the test body, so the tests can dereference
      // store_ unchecked.
      ASSERT_NE(store_, nullptr);
    }
  }
  // Members are destroyed in reverse order: the store goes first, while the log it was given and
  // the directory holding its file still exist.
  TempDir dir_;
  stage::Log log_{false};
  std::unique_ptr<stage::PrefStore> store_;
};

TEST_P(PrefsContract, TypedKeysDefaultsAndMismatches) {
  stage::PrefStore& p = *store_;
  // Missing keys read their defaults.
  EXPECT_EQ(p.GetInt("level"), 0);
  EXPECT_EQ(p.GetInt("power", 5), 5);
  EXPECT_EQ(p.GetFloat("coinsfloat", 2.5f), 2.5f);
  EXPECT_EQ(p.GetString("date", "none"), "none");

  // Values that rounding or a trip through short decimal text would spoil. 16777217 is 2^24 + 1,
  // which a float cannot hold, so the array already has 16777216; -1e-38f is below the normal
  // range.
  const float kTricky[] = {0.1f,
                           -1e-38f,
                           3.4028235e38f,
                           16777217.0f,
                           1.0f / 3.0f,
                           std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::infinity()};
  struct Case {
    std::string key;
    int i;
  };
  // The lowest int is written as a subtraction because 2147483648 does not fit an int. The default
  // 99 is none of the values, so a lost write shows.
  for (const Case& c :
       std::vector<Case>{{"zero", 0}, {"neg", -5}, {"max", 2147483647}, {"min", -2147483647 - 1}}) {
    p.SetInt(c.key, c.i);
    EXPECT_EQ(p.GetInt(c.key, 99), c.i) << c.key;
  }
  for (int n = 0; n < int(std::size(kTricky)); ++n) {
    std::string key = "f" + std::to_string(n);
    p.SetFloat(key, kTricky[n]);
    EXPECT_EQ(p.GetFloat(key, 7), kTricky[n]) << key;  // bit-exact, not approximately
  }
  p.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
  // NaN is unequal to itself, so EXPECT_EQ could not check it.
  EXPECT_TRUE(std::isnan(p.GetFloat("nan", 7)));
  // The length 3 is needed: built from the pointer alone, the string would stop at the zero byte
  // and hold just "a".
  const std::string withZero("a\0b", 3);
  p.SetString("s", withZero);
  EXPECT_EQ(p.GetString("s"), withZero);
  // Pasted into a statement, this quote would end the literal; the store has to treat the text
  // purely as data.
  p.SetString("quote", "'); DROP TABLE prefs; --");
  EXPECT_EQ(p.GetString("quote"), "'); DROP TABLE prefs; --");
  p.SetString("empty", "");
  // An empty string is a stored value, distinct from a missing key, so the default "d" is not
  // used.
  EXPECT_TRUE(p.HasKey("empty"));
  EXPECT_EQ(p.GetString("empty", "d"), "");

  // A key read as another type than it was written yields the default.
  EXPECT_EQ(p.GetFloat("neg", 1.5f), 1.5f);
  EXPECT_EQ(p.GetString("neg", "d"), "d");
  // "f0" holds 0.1f: an int read gives the default 3, not 0 by truncation.
  EXPECT_EQ(p.GetInt("f0", 3), 3);
  EXPECT_EQ(p.GetString("f0", "d"), "d");
  EXPECT_EQ(p.GetInt("s", 4), 4);
  EXPECT_EQ(p.GetFloat("s", 4.5f), 4.5f);

  // Overwriting with another type replaces the type too.
  p.SetFloat("neg", 2.25f);
  EXPECT_EQ(p.GetFloat("neg"), 2.25f);
  // Neither the old int -5 nor 2.25 cut down to 2 may come back.
  EXPECT_EQ(p.GetInt("neg", -1), -1);
}

TEST_P(PrefsContract, HasKeyDeleteKeyDeleteAll) {
  stage::PrefStore& p = *store_;
  EXPECT_FALSE(p.HasKey("a"));
  p.SetInt("a", 1);
  p.SetString("b", "x");
  EXPECT_TRUE(p.HasKey("a"));
  p.DeleteKey("a");
  EXPECT_FALSE(p.HasKey("a"));
  EXPECT_EQ(p.GetInt("a", 8), 8);
  // Deleting a missing key is harmless and leaves "b" in place.
  p.DeleteKey("never-there");
  EXPECT_TRUE(p.HasKey("b"));
  p.DeleteAll();
  EXPECT_FALSE(p.HasKey("b"));
}

INSTANTIATE_TEST_SUITE_P(Backends, PrefsContract, ::testing::Values(Backend::Memory, Backend::Sqlite));

TEST(SqlitePrefs, PersistsAcrossReopeningAndCreatesTheDirectory) {
  TempDir dir;
  // Neither nested nor nested/data exists yet; Open has to create both.
  const std::string path = dir.File("nested/data/prefs.sqlite");
  stage::Log log(false);
  {
    auto p = stage::SqlitePrefs::Open(path, &log);
    ASSERT_NE(p, nullptr);
    p->SetInt("level", 12);
    p->SetFloat("coinsfloat", 1234.5678f);
    p->SetString("lastlogindate", "1/2/2024 10:00:00 AM");
    p->SetInt("gone", 1);
    p->DeleteKey("gone");
  }
  auto p = stage::SqlitePrefs::Open(path, &log);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetInt("level"), 12);
  EXPECT_EQ(p->GetFloat("coinsfloat"), 1234.5678f);
  EXPECT_EQ(p->GetString("lastlogindate"), "1/2/2024 10:00:00 AM");
  EXPECT_FALSE(p->HasKey("gone"));
  EXPECT_TRUE(log.lines().empty());
  EXPECT_TRUE(CorruptBackups(dir).empty());
}

TEST(SqlitePrefs, CorruptFileIsMovedAsideAndAFreshStoreUsed) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The text and its zero byte form the 16-byte mark that opens an SQLite file, so this case gets
  // past a check of the mark and fails on the rest of the header. The garbage case lacks the mark
  // altogether.
  std::string badHeader = std::string("SQLite format 3") + '\0' + std::string(4096, '\x5a');
  for (const Case& c :
       {Case{"garbage", "this is not a database at all, just some bytes\n" + std::string(3000, '#')},
        Case{"broken database header", badHeader}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.File("prefs.sqlite");
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // Open looks.
    std::ofstream(path, std::ios::binary) << c.bytes;
    stage::Log log(false);
    auto p = stage::SqlitePrefs::Open(path, &log);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->HasKey("anything"));
    p->SetInt("level", 3);
    EXPECT_EQ(p->GetInt("level"), 3);

    auto backups = CorruptBackups(dir);
    // Must be fatal, since backups[0] is read below. The time in the name varies, so only the
    // length is compared: 12 + 9 + 15 = 36 characters.
    ASSERT_EQ(backups.size(), 1u);
    // "<file>.corrupt-YYYYMMDD-HHMMSS" holding the original bytes for a human to look at.
    EXPECT_EQ(backups[0].size(), std::string("prefs.sqlite.corrupt-20240101-000000").size()) << backups[0];
    std::ifstream in(dir.File(backups[0]), std::ios::binary);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, c.bytes);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].text.find(backups[0]), std::string::npos) << log.lines()[0].text;

    // Closes the replacement first. It is a healthy file, so the second open keeps level 3 and
    // makes no second backup.
    p.reset();
    auto again = stage::SqlitePrefs::Open(path, &log);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetInt("level"), 3);
    EXPECT_EQ(CorruptBackups(dir).size(), 1u);
  }
}

TEST(SqlitePrefs, UnwritablePlaceGivesNoStore) {
  TempDir dir;
  std::ofstream(dir.File("file")) << "x";
  stage::Log log(false);
  // The parent "directory" is a regular file: nothing can be created there.
  EXPECT_EQ(stage::SqlitePrefs::Open(dir.File("file/prefs.sqlite"), &log), nullptr);
  EXPECT_FALSE(log.lines().empty());
}

// A store the player cannot write (read-only file in a read-only directory): the game is told
// why nothing will be saved, plays on what the file holds, and the file is left as it was. Run
// in a child that gives up root, which would write anyway.
TEST(SqlitePrefs, StoreThatCannotBeWrittenIsPlayedInMemoryAndSaysSo) {
  TempDir dir;
  const std::string path = dir.File("prefs.sqlite");
  {
    auto prefs = stage::SqlitePrefs::Open(path, nullptr);
    ASSERT_NE(prefs, nullptr);
    prefs->SetInt("level", 7);
    prefs->SetFloat("coinsfloat", 12.5f);
    prefs->SetString("name", "kicks");
  }
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The directory matters as well as the file, because SQLite creates its journal files beside the
  // database. The exec bits stay so that the path can still be reached.
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child leaves by _exit, which runs neither the destructor of dir nor gtest's shutdown.
  // Codes 10 to 14 tell which step failed.
  if (child == 0) {
    // The group goes first: after setuid gives up root, setgid would be refused.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
    stage::Log log(false);
    std::string unsaved;
    std::shared_ptr<stage::PrefStore> prefs = stage::OpenStore(path, &log, unsaved);
    if (!prefs) _exit(11);
    if (unsaved.find(path) == std::string::npos || unsaved.find("cannot be written") == std::string::npos)
      _exit(12);
    if (prefs->GetInt("level") != 7 || prefs->GetFloat("coinsfloat") != 12.5f ||
        prefs->GetString("name") != "kicks")
      _exit(13);
    // This write stays in memory: the child reads 8, while the parent finds 7 in the file
    // afterwards.
    prefs->SetInt("level", 8);
    if (prefs->GetInt("level") != 8) _exit(14);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Write access returns before the file is opened again for the last check.
  fs::permissions(dir.path(), fs::perms::owner_all);
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(CorruptBackups(dir).empty());
  auto prefs = stage::SqlitePrefs::Open(path, nullptr);
  ASSERT_NE(prefs, nullptr);
  EXPECT_EQ(prefs->GetInt("level"), 7);

  // A writable store serves as it is.
  stage::Log log(false);
  std::string unsaved;
  EXPECT_NE(stage::OpenStore(dir.File("other.sqlite"), &log, unsaved), nullptr);
  EXPECT_EQ(unsaved, "");
}

// A child writes keys in a loop and reports each one only after its setter returned; the
// parent kills it at a random moment and checks that every reported write is there.
TEST(SqlitePrefs, ReportedWritesSurviveKill) {
  TempDir dir;
  const std::string path = dir.File("prefs.sqlite");
  std::mt19937 rng(20240611);
  // Matches the child's default for a missing counter, so the first report carries 0. The child
  // loads the counter from the file, so it runs on across rounds.
  int expectedCounter = -1;
  std::vector<std::pair<int, int>> reported;  // (round, index)

  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const int killAfter = std::uniform_int_distribution<int>(1, 300)(rng);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      auto p = stage::SqlitePrefs::Open(path, nullptr);
      if (!p) _exit(3);
      int counter = p->GetInt("counter", -1);
      for (int i = 0; i < 1000000; ++i) {
        std::string key = "r" + std::to_string(round) + "_" + std::to_string(i);
        // Values follow from round and index, so the final check can recompute them: r2_5 holds 5
        // * 7 + 2 = 37.
        p->SetInt(key, i * 7 + round);
        p->SetFloat(key + "f", float(i) / 3.0f);
        // Large values now and then push the log through checkpoints, which a kill must
        // survive as well.
        p->SetString(key + "s", i % 40 == 0 ? std::string(20000, char('a' + i % 26)) : key);
        // Written last, so a reported counter means the three keys before it were set too.
        p->SetInt("counter", ++counter);
        int msg[2] = {i, counter};
        // A message this small enters a pipe whole or not at all, so a kill leaves no half report.
        if (write(fds[1], msg, sizeof msg) != sizeof msg) _exit(4);
      }
      _exit(0);
    }
    // With this end left open in the parent, the draining loop below would never see end of file
    // and would hang.
    close(fds[1]);
    int got = 0;
    int msg[2];
    while (got < killAfter && read(fds[0], msg, sizeof msg) == sizeof msg) {
      reported.push_back({round, msg[0]});
      expectedCounter = msg[1];
      ++got;
    }
    // SIGKILL cannot be caught, so the child's store gets no chance to close properly.
    kill(pid, SIGKILL);
    // Whatever the child reported before it died counts too.
    while (read(fds[0], msg, sizeof msg) == sizeof msg) {
      reported.push_back({round, msg[0]});
      expectedCounter = msg[1];
    }
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Tells the kill apart from the child's own exits with 3, 4 or 0.
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended early with status " << status;
    ASSERT_GE(got, killAfter);

    stage::Log log(false);
    auto p = stage::SqlitePrefs::Open(path, &log);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(log.lines().empty()) << log.lines()[0].text;
    ASSERT_TRUE(CorruptBackups(dir).empty());
    // The write after the last report may or may not have landed.
    int counter = p->GetInt("counter", -1);
    // If the last report said 41, the child may have stored 42 and died before reporting it. It
    // cannot have stored 43, as each report comes before the next increment.
    EXPECT_GE(counter, expectedCounter);
    EXPECT_LE(counter, expectedCounter + 1);
  }

  auto p = stage::SqlitePrefs::Open(path, nullptr);
  ASSERT_NE(p, nullptr);
  // Checked after all rounds, so writes from early rounds must also outlast the later kills and
  // recoveries.
  for (auto [round, i] : reported) {
    std::string key = "r" + std::to_string(round) + "_" + std::to_string(i);
    ASSERT_EQ(p->GetInt(key, -1), i * 7 + round) << key;
    ASSERT_EQ(p->GetFloat(key + "f", -1), float(i) / 3.0f) << key;
    ASSERT_EQ(p->GetString(key + "s"), i % 40 == 0 ? std::string(20000, char('a' + i % 26)) : key) << key;
  }
}

// A child moves coins from one key to another, one transaction per move: the first write takes
// them, the second gives them, a third counts the move. It tells the parent where it is and
// stops there; the parent kills it at that point. Whatever point it dies at, the store holds the
// last committed move whole: the two keys always add up, and the count is the last one the child
// reported committed.
TEST(SqlitePrefs, TransactionIsWholeWhereverTheProcessIsKilled) {
  TempDir dir;
  const std::string path = dir.File("prefs.sqlite");
  enum Point : int { AfterFirstWrite, AfterSecondWrite, BeforeCommit, AfterCommit, kPoints };
  constexpr int kTotal = 1000;
  int committed = 0;  // moves the children reported committed
  for (int round = 0; round < 4 * kPoints; ++round) {
    const int stopAt = round % kPoints;
    const int moves = 1 + round / kPoints;  // the kill comes during move `moves`
    SCOPED_TRACE("round " + std::to_string(round) + ", stop point " + std::to_string(stopAt));
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(toParent[0]);
      close(toChild[1]);
      auto p = stage::SqlitePrefs::Open(path, nullptr);
      if (!p) _exit(3);
      auto at = [&](int point, int count) {
        const int msg[2] = {point, count};
        if (write(toParent[1], msg, sizeof msg) != sizeof msg) _exit(4);
        char go = 0;
        if (read(toChild[0], &go, 1) != 1) _exit(5);  // the parent kills it before it answers
      };
      for (int m = 1; m <= moves; ++m) {
        const int count = p->GetInt("moves", 0) + 1;
        const int step = 1 + count % 7;
        {
          stage::PrefTransaction tx(*p);
          p->SetInt("a", p->GetInt("a", kTotal) - step);
          if (m == moves && stopAt == AfterFirstWrite) at(AfterFirstWrite, count);
          p->SetInt("b", p->GetInt("b", 0) + step);
          if (m == moves && stopAt == AfterSecondWrite) at(AfterSecondWrite, count);
          p->SetInt("moves", count);
          if (m == moves && stopAt == BeforeCommit) at(BeforeCommit, count);
        }
        if (m == moves) at(AfterCommit, count);
        const int msg[2] = {kPoints, count};  // committed
        if (write(toParent[1], msg, sizeof msg) != sizeof msg) _exit(4);
      }
      _exit(0);
    }
    close(toParent[1]);
    close(toChild[0]);
    int msg[2];
    bool stopped = false;
    while (read(toParent[0], msg, sizeof msg) == sizeof msg) {
      if (msg[0] == kPoints) {
        committed = msg[1];
        continue;
      }
      ASSERT_EQ(msg[0], stopAt);
      stopped = true;
      if (msg[0] == AfterCommit) committed = msg[1];
      break;
    }
    ASSERT_TRUE(stopped) << "the child never reached its stop point";
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended with status " << status;
    close(toParent[0]);
    close(toChild[1]);

    auto p = stage::SqlitePrefs::Open(path, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetInt("a", kTotal) + p->GetInt("b", 0), kTotal) << "a move was cut in half";
    EXPECT_EQ(p->GetInt("moves", 0), committed);
  }
  EXPECT_GT(committed, 0);
}

// Nested scopes join the outermost one; a store of memory takes the same calls.
TEST_P(PrefsContract, TransactionsNestAndTheirWritesAreReadable) {
  stage::PrefStore& p = *store_;
  {
    stage::PrefTransaction outer(p);
    p.SetInt("x", 1);
    {
      stage::PrefTransaction inner(p);
      p.SetFloat("y", 2.5f);
      EXPECT_EQ(p.transactionDepth(), 2);
    }
    EXPECT_EQ(p.transactionDepth(), 1);
    EXPECT_EQ(p.GetInt("x"), 1);
    EXPECT_EQ(p.GetFloat("y"), 2.5f);
  }
  EXPECT_EQ(p.transactionDepth(), 0);
  p.SetInt("x", 3);  // autocommit again
  EXPECT_EQ(p.GetInt("x"), 3);
  EXPECT_TRUE(log_.lines().empty());
}

TEST(DefaultDataDir, FollowsXdgDataHome) {
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  const char* oldHome = std::getenv("HOME");
  // Copied because setenv may invalidate what getenv returned; the old pointers are afterwards
  // only compared with null.
  std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";

  setenv("XDG_DATA_HOME", "/data/x", 1);
  EXPECT_EQ(stage::DefaultDataDir(), "/data/x/flipkicks");
  setenv("HOME", "/home/player", 1);
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(stage::DefaultDataDir(), "/home/player/.local/share/flipkicks");
  setenv("XDG_DATA_HOME", "relative/dir", 1);  // not absolute: ignored
  EXPECT_EQ(stage::DefaultDataDir(), "/home/player/.local/share/flipkicks");

  // A variable that was unset is unset again, since an empty value is not the same as none.
  if (oldXdg)
    setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  if (oldHome)
    setenv("HOME", savedHome.c_str(), 1);
  else
    unsetenv("HOME");
}

}  // namespace
