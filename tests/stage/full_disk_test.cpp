// The store and the analytics file on a disk that fills up, empties again, or loses the data
// directory while the game runs. The small disk is a tmpfs mounted for the test where the machine allows it
// (root); elsewhere a file-size limit in a child process makes every growing write fail the same way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "small_disk.h"
#include "stage/prefs.h"
#include "stage/services_desktop.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kicks::test::InChild;
using kicks::test::SmallDisk;
using kicks::test::TempDir;

struct Notices {
  std::vector<std::string> lines;
  std::function<void(const std::string&)> Sink() {
    return [this](const std::string& text) { lines.push_back(text); };
  }
  int Count(const std::string& part) const {
    int n = 0;
    for (const std::string& l : lines) n += l.find(part) != std::string::npos ? 1 : 0;
    return n;
  }
};

std::string Expect(bool ok, const std::string& what) { return ok ? std::string() : what + "\n"; }

// Plays a game's worth of writes on a disk that fills up and is freed again; returns what went
// wrong, empty when nothing did.
std::string FullDiskScenario(const std::string& root, bool fullAtStart) {
  SmallDisk disk(root);
  const std::string path = root + "/data/prefs.sqlite";
  std::string wrong;
  Notices said;
  {
    auto prefs = stage::SqlitePrefs::Open(path, nullptr);
    if (!prefs) return "no store on an empty disk";
    prefs->SetInt("level", 1);
    prefs->SetFloat("coinsfloat", 10);
    prefs->SetString("gone", "soon");
  }
  if (fullAtStart) disk.Fill();
  std::unique_ptr<stage::SqlitePrefs> prefs = stage::SqlitePrefs::Open(path, nullptr);
  if (!prefs) return "a full disk gives no store at all";
  prefs->SetNotice(said.Sink());
  if (!fullAtStart) disk.Fill();

  // Play on: levels and coins go up, and every value written reads back at once.
  const std::string big(3000, 'b');
  int level = 1;
  float coins = 10;
  for (int i = 0; i < 400; ++i) {
    prefs->SetInt("level", ++level);
    prefs->SetFloat("coinsfloat", coins += 7);
    prefs->SetString("record" + std::to_string(i % 50), big + std::to_string(i));
    if (i == 200) prefs->DeleteKey("gone");
  }
  wrong += Expect(prefs->GetInt("level") == level && prefs->GetFloat("coinsfloat") == coins,
                  "values written on the full disk are not kept in memory");
  wrong += Expect(prefs->unsaved(), "the store does not know it is not saving");
  wrong += Expect(said.Count("progress cannot be saved") == 1 && said.lines.size() == 1,
                  "saving stopped was not said exactly once");

  disk.Free();
  for (int i = 0; i < 300 && prefs->unsaved(); ++i) prefs->SetInt("level", ++level);
  wrong += Expect(!prefs->unsaved(), "the store did not save again once the disk had room");
  wrong += Expect(said.Count("progress is saved again") == 1 && said.lines.size() == 2,
                  "saving again was not said exactly once");
  prefs->SetString("after", "saved");
  prefs.reset();

  auto reopened = stage::SqlitePrefs::Open(path, nullptr);
  if (!reopened) return wrong + "the store does not open after the disk was freed";
  wrong += Expect(reopened->GetInt("level") == level, "the level played on the full disk is lost");
  wrong += Expect(reopened->GetFloat("coinsfloat") == coins, "the coins earned on the full disk are lost");
  wrong += Expect(reopened->GetString("after") == "saved", "a write after recovery is lost");
  wrong += Expect(reopened->GetString("record49") == big + "399", "a kept string is lost");
  wrong += Expect(!reopened->HasKey("gone"), "a kept deletion is lost");
  return wrong;
}

TEST(PrefsOnAFullDisk, WritesAreKeptInMemoryAndSavedWhenThereIsRoomAgain) {
  for (bool fullAtStart : {false, true}) {
    SCOPED_TRACE(fullAtStart ? "full when the game starts" : "fills up while playing");
    TempDir dir;
    EXPECT_EQ(InChild([&] { return FullDiskScenario(dir.path(), fullAtStart); }), "");
  }
}

// A purchase is one transaction: the disk that refuses one of its writes takes none of them,
// the game reads all of them, and the file gets all of them together once there is room.
std::string TransactionOnAFillingDisk(const std::string& root) {
  SmallDisk disk(root);
  const std::string path = root + "/data/prefs.sqlite";
  std::string wrong;
  const std::string big(3000, 'b');
  int paid = 0;
  {
    auto prefs = stage::SqlitePrefs::Open(path, nullptr);
    if (!prefs) return "no store on an empty disk";
    prefs->SetNotice([](const std::string&) {});
    prefs->SetFloat("coinsfloat", 1000);
    prefs->SetInt("left", 1000);
    disk.Fill();
    // Each step moves coins to the item, with a large row that needs room, until the disk says no.
    for (int i = 0; i < 200 && !prefs->unsaved(); ++i) {
      stage::PrefTransaction step(*prefs);
      prefs->SetFloat("coinsfloat", float(1000 - (paid + 1)));
      prefs->SetString("note" + std::to_string(i), big);
      prefs->SetInt("left", 1000 - (paid + 1));
      ++paid;
    }
    wrong += Expect(prefs->unsaved(), "the disk never refused a write");
    wrong += Expect(prefs->GetFloat("coinsfloat") + float(prefs->GetInt("left")) == 2000 - 2 * paid,
                    "the game does not read the whole of its last step");
    // Killed here, the file must hold whole steps only.
    const std::string copy = root + "/copy.sqlite";
    std::error_code ec;
    fs::copy_file(path, copy, ec);
    fs::copy_file(path + "-wal", copy + "-wal", ec);
    auto onFile = stage::SqlitePrefs::Open(copy, nullptr);
    if (!onFile) return wrong + "the copy of the file does not open";
    const float coins = onFile->GetFloat("coinsfloat");
    const int left = onFile->GetInt("left");
    wrong += Expect(coins == float(left), "the file holds half of a step: coins " + std::to_string(coins) +
                                              ", left " + std::to_string(left));
    disk.Free();
    for (int i = 0; i < 100 && prefs->unsaved(); ++i) {
      stage::PrefTransaction step(*prefs);
      prefs->SetInt("level", i);
    }
    wrong += Expect(!prefs->unsaved(), "the store did not save again once the disk had room");
  }
  auto reopened = stage::SqlitePrefs::Open(path, nullptr);
  if (!reopened) return wrong + "the store does not open after the disk was freed";
  wrong += Expect(reopened->GetFloat("coinsfloat") == float(1000 - paid) && reopened->GetInt("left") == 1000 - paid,
                  "the steps made while the disk was full are lost");
  return wrong;
}

TEST(PrefsOnAFullDisk, ATransactionTheDiskRefusesIsKeptWholeAndSavedWhole) {
  TempDir dir;
  EXPECT_EQ(InChild([&] { return TransactionOnAFillingDisk(dir.path()); }), "");
}

TEST(PrefsOnAFullDisk, ADeletedDataDirectoryIsMadeAgainWithEveryValue) {
  TempDir dir;
  const std::string data = dir.File("data");
  const std::string path = data + "/prefs.sqlite";
  Notices said;
  {
    auto prefs = stage::SqlitePrefs::Open(path, nullptr);
    ASSERT_NE(prefs, nullptr);
    prefs->SetNotice(said.Sink());
    prefs->SetInt("level", 3);
    prefs->SetString("name", "kicks");
    fs::remove_all(data);
    prefs->SetFloat("coinsfloat", 55);
    EXPECT_EQ(prefs->GetFloat("coinsfloat"), 55);
    EXPECT_EQ(prefs->GetInt("level"), 3);
    // Made anew at once, and said so.
    EXPECT_FALSE(prefs->unsaved());
    ASSERT_EQ(said.lines.size(), 2u);
    EXPECT_NE(said.lines[0].find("was deleted"), std::string::npos) << said.lines[0];
    EXPECT_NE(said.lines[1].find("saved again"), std::string::npos) << said.lines[1];
    prefs->SetInt("level", 4);
  }
  auto prefs = stage::SqlitePrefs::Open(path, nullptr);
  ASSERT_NE(prefs, nullptr);
  EXPECT_EQ(prefs->GetInt("level"), 4);
  EXPECT_EQ(prefs->GetString("name"), "kicks");
  EXPECT_EQ(prefs->GetFloat("coinsfloat"), 55);
}

// The lines of an analytics file, each checked to be one whole event.
std::vector<std::string> EventNames(const std::string& path, std::string& wrong) {
  std::ifstream in(path);
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);) {
    const std::string head = "{\"type\":\"design\",\"name\":\"";
    const std::size_t end = line.find('"', head.size());
    if (line.rfind(head, 0) != 0 || end == std::string::npos || line.substr(end) != "\",\"value\":1}")
      wrong += "a torn or glued line: " + line + "\n";
    else
      names.push_back(line.substr(head.size(), end - head.size()));
  }
  return names;
}

std::string FullDiskAnalytics(const std::string& root) {
  SmallDisk disk(root);
  const std::string path = root + "/data/analytics.jsonl";
  std::string wrong;
  Notices said;
  std::vector<std::string> sent;
  {
    stage::AnalyticsFile file(path);
    file.SetNotice(said.Sink());
    auto send = [&](const std::string& name) {
      file.Design(name, 1);
      sent.push_back(name);
    };
    send("before");
    disk.Fill();
    // Long names, so that the disk fills in the middle of a line.
    for (int i = 0; i < 300; ++i) send("full" + std::to_string(i) + std::string(333, 'n'));
    wrong += Expect(file.unsaved(), "the file does not know events wait");
    wrong += Expect(said.lines.size() == 1 && said.Count("cannot be written") == 1,
                    "events not reaching the file was not said exactly once");
    disk.Free();
    send("after");
    wrong += Expect(!file.unsaved(), "events still wait once the disk had room");
    wrong += Expect(said.lines.size() == 2 && said.Count("written to " + path + " again") == 1,
                    "events reaching the file again was not said exactly once");
  }
  wrong += Expect(EventNames(path, wrong) == sent, "the file does not hold every event once, in order");
  return wrong;
}

TEST(AnalyticsOnAFullDisk, EventsWaitInMemoryAndReachTheFileInOrder) {
  TempDir dir;
  EXPECT_EQ(InChild([&] { return FullDiskAnalytics(dir.path()); }), "");
}

TEST(AnalyticsOnAFullDisk, ADeletedDataDirectoryIsMadeAgain) {
  TempDir dir;
  const std::string path = dir.File("data/analytics.jsonl");
  Notices said;
  stage::AnalyticsFile file(path);
  file.SetNotice(said.Sink());
  file.Design("one", 1);
  fs::remove_all(dir.File("data"));
  file.Design("two", 1);
  std::string wrong;
  EXPECT_EQ(EventNames(path, wrong), std::vector<std::string>{"two"});
  EXPECT_EQ(wrong, "");
  ASSERT_EQ(said.lines.size(), 2u);
  EXPECT_NE(said.lines[0].find("deleted"), std::string::npos) << said.lines[0];
  EXPECT_NE(said.lines[1].find("again"), std::string::npos) << said.lines[1];
}

}  // namespace
