// The browser build's data directory saves after every frame that changed something under it:
// each change is counted as it happens, so a rewrite of the same size within the same second
// (which neither the size nor the file system's whole-second times show) still starts a save.
// Only in the browser build (under Node: the counting without IndexedDB).
#ifdef __EMSCRIPTEN__
#include "stage/web/persistent_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "temp_dir.h"

namespace {

using kicks::test::TempDir;

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST(PersistentDir, EveryChangeUnderItCountsEvenASameSizeRewriteAtOnce) {
  TempDir tmp;
  const std::string path = tmp.path() + "/data";
  stage::PersistentDir dir(path);
  const std::string file = path + "/prefs.sqlite";
  double last = dir.changes();
  const auto changed = [&] {
    const double now = dir.changes();
    const bool moved = now > last;
    last = now;
    return moved;
  };
  Write(file, "coins 100");
  EXPECT_TRUE(changed()) << "a new file";
  Write(file, "coins 040");
  EXPECT_TRUE(changed()) << "the same size, at once";
  {
    std::FILE* f = std::fopen(file.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 6, SEEK_SET);
    std::fputs("9", f);
    std::fclose(f);
  }
  EXPECT_TRUE(changed()) << "one byte written in place";
  std::filesystem::rename(file, path + "/prefs.old");
  EXPECT_TRUE(changed()) << "a rename";
  std::filesystem::remove(path + "/prefs.old");
  EXPECT_TRUE(changed()) << "a removal";
  Write(tmp.path() + "/elsewhere.txt", "not ours");
  EXPECT_FALSE(changed()) << "a file outside the directory";
  { std::ifstream in(path + "/missing"); }
  EXPECT_FALSE(changed()) << "a read";
}

}  // namespace
#endif
