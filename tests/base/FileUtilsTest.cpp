// Tests of the file-system helpers: percentages, file times, folders, temporary files, free
// space, on fixtures built in a temporary folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/FileUtils.h"

#include "TestSupport.h"

namespace base {
namespace {

namespace fs = std::filesystem;

using testsupport::TempDir;

// Writes content byte for byte, replacing any earlier file; if the file cannot be opened, nothing
// is written and no error is reported.
void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Worked cases: 1/8 is 12.5 and gives 12, 3/8 is 37.5 and gives 38, 5/8 is 62.5 and gives 62. A
// zero or negative whole gives 0, results above 100 are capped at 100, and a negative part passes
// through as -25.
TEST(PercentTest, RoundsToNearestWithHalvesToEvenAndCaps) {
  struct Case {
    std::int64_t part, whole;
    int expected;
  };
  const std::vector<Case> cases = {
      {0, 10, 0},
      {1, 3, 33},
      {2, 3, 67},
      {1, 8, 12},
      {3, 8, 38},
      {5, 8, 62},
      {1, 200, 0},  // 0.5 and 1.5: halves go to the even neighbour
      {3, 200, 2},
      {1, 0, 0},
      {5, -4, 0},
      {10, 10, 100},
      {11, 10, 100},
      {999, 1000, 100},
      {-1, 4, -25},
      {std::int64_t{1} << 40, std::int64_t{1} << 41, 50},
      {INT64_MAX / 2, INT64_MAX, 50},  // 49.99...
      {INT64_MAX - 1, INT64_MAX, 100},
      {INT64_MAX, INT64_MAX, 100},
      // 10^18 * 100 overflows 64 bits; 0.125 and 0.375 of it must still round to even.
      {125'000'000'000'000'000, 1'000'000'000'000'000'000, 12},
      {375'000'000'000'000'000, 1'000'000'000'000'000'000, 38},
      {125'000'000'000'000'001, 1'000'000'000'000'000'000, 13},
  };
  // Each failure names the part and whole of its case.
  for (const Case& c : cases)
    EXPECT_EQ(base::Percent(c.part, c.whole), c.expected) << c.part << " of " << c.whole;
}

// The modification time is read at DOS precision: two-second steps, with 1980-01-01 00:00:00 as
// the earliest value.
TEST(FileDateTimeTest, ReadsModificationTimeAsDosTime) {
  TempDir dir;
  const std::string file = dir / "stamped.txt";
  WriteFile(file, "x");
  struct Case {
    base::DateParts set, expected;
  };
  const std::vector<Case> cases = {
      {{2021, 6, 15, 13, 45, 30}, {2021, 6, 15, 13, 45, 30}},
      {{2003, 1, 2, 3, 4, 59}, {2003, 1, 2, 3, 4, 58}},  // odd seconds round down
      {{1975, 5, 5, 12, 0, 0}, {1980, 1, 1, 0, 0, 0}},   // before DOS time begins
  };
  for (const Case& c : cases) {
    // Converts the parts to set into a time_t for utimes.
    std::time_t t = base::DateTime::FromParts(c.set)->ToTimeT();
    // Access and modification times both get the same whole second, with zero microseconds.
    struct timeval times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(utimes(file.c_str(), times), 0);
    EXPECT_EQ(base::FileDateTime(file), *base::DateTime::FromParts(c.expected)) << c.set.year;
  }
}

// A missing name and a folder both give the same fixed moment, not an error.
TEST(FileDateTimeTest, MissingFileOrFolderGivesEndOf2099) {
  TempDir dir;
  const base::DateTime end2099 = *base::DateTime::FromParts(2099, 12, 31, 23, 59, 58);
  EXPECT_EQ(base::FileDateTime(dir / "missing"), end2099);
  EXPECT_EQ(base::FileDateTime(dir.path()), end2099);
}

// Links are followed: a link to the file reports the target's size of 5. Folders, missing names
// and the empty name report size -1.
TEST(FileQueriesTest, DistinguishFilesFoldersLinksAndMissingNames) {
  TempDir dir;
  WriteFile(dir / "file", "12345");
  fs::create_directory(dir / "folder");
  fs::create_symlink(dir / "file", dir / "filelink");
  fs::create_directory_symlink(dir / "folder", dir / "folderlink");
  struct Case {
    std::string name;
    bool isFile, isFolder;
    std::int64_t size;
  };
  const std::vector<Case> cases = {
      {dir / "file", true, false, 5},      {dir / "filelink", true, false, 5},
      {dir / "folder", false, true, -1},   {dir / "folderlink", false, true, -1},
      {dir / "missing", false, false, -1}, {"", false, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(base::FileExists(c.name), c.isFile);
    EXPECT_EQ(base::DirectoryExists(c.name), c.isFolder);
    EXPECT_EQ(base::FileSizeOf(c.name), c.size);
  }
}

// A trailing slash is accepted and an existing folder counts as success. A regular file in the way
// fails, whether it is the target itself or a parent of it.
TEST(ForceDirectoriesTest, CreatesMissingLevelsAndFailsThroughAFile) {
  TempDir dir;
  EXPECT_TRUE(base::ForceDirectories(dir / "a/b/c/"));
  EXPECT_TRUE(base::DirectoryExists(dir / "a/b/c"));
  EXPECT_TRUE(base::ForceDirectories(dir / "a/b"));  // already there
  EXPECT_TRUE(base::ForceDirectories(dir.path()));
  EXPECT_FALSE(base::ForceDirectories(""));
  WriteFile(dir / "plain", "x");
  EXPECT_FALSE(base::ForceDirectories(dir / "plain"));
  EXPECT_FALSE(base::ForceDirectories(dir / "plain/under"));
}

// With or without a trailing slash on the folder, the name lands directly in that folder, starts
// with "OVZ" and already exists as an empty file. A missing folder gives an empty name.
TEST(TempFileNameTest, CreatesAnEmptyUniqueFileInTheFolder) {
  TempDir dir;
  const std::string first = base::TempFileName(dir.path());
  const std::string second = base::TempFileName(dir.path() + "/");
  for (const std::string& name : {first, second}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(fs::path(name).parent_path(), fs::path(dir.path()));
    EXPECT_EQ(fs::path(name).filename().string().rfind("OVZ", 0), 0u);
    EXPECT_EQ(base::FileSizeOf(name), 0);
  }
  EXPECT_NE(first, second);
  EXPECT_EQ(base::TempFileName(dir / "absent"), "");
}

// TMPDIR is restored, or removed if it was unset, right after the call and before any check, so
// later tests see the original value.
TEST(TempFileNameTest, EmptyFolderMeansTmpdir) {
  TempDir dir;
  const char* old = getenv("TMPDIR");
  const std::string saved = old != nullptr ? old : "";
  setenv("TMPDIR", dir.path().c_str(), 1);
  const std::string name = base::TempFileName("");
  if (old != nullptr)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_EQ(fs::path(name).parent_path(), fs::path(dir.path()));
  EXPECT_TRUE(base::FileExists(name));
}

// A path that does not exist gives -1 rather than a size.
TEST(DiskFreeTest, PositiveForAFolderAndMinusOneForAMissingPath) {
  TempDir dir;
  EXPECT_GT(base::DiskFree(dir.path()), 0);
  EXPECT_EQ(base::DiskFree(dir / "absent"), -1);
}

}  // namespace
}  // namespace base
