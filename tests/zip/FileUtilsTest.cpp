// Tests of the file-system helpers: percentages, file times, folders, temporary files, moving or
// copying files into place, on fixtures built in a temporary folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/FileUtils.h"
#include "zip/ArchiveFiles.h"
#include "zip/Prompts.h"

namespace zip {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the given parent, removed with its contents at the end.
class TempDir {
 public:
  // Defaults to GoogleTest's temporary folder; CopiesAcrossFileSystems passes /dev/shm instead.
  explicit TempDir(const std::string& parent = testing::TempDir()) {
    std::string pattern = (fs::path(parent) / "fileutilsXXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs a writable NUL-terminated copy of the
    // pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
  }
  // Copying is deleted so that no two objects remove the same folder.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    // The error_code overload keeps remove_all from throwing inside a destructor; a failed cleanup
    // is ignored.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // Joins with "/" and returns a string, so the result passes straight to the helpers under test.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& content) {
  // Writes through a temporary stream that is closed at the end of the statement; the file is
  // created or truncated.
  std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct Shown {
  std::string text, caption;
  MsgKind kind;
  MsgButtons buttons;
};

// Prompts that record every message.
class RecordMessages {
 public:
  // The box records text, caption, kind and buttons, and always answers OK.
  RecordMessages() {
    prompts.messageBox = [this](const std::string& text, const std::string& caption, MsgKind kind,
                                MsgButtons buttons) {
      shown.push_back({text, caption, kind, buttons});
      return MsgResult::OK;
    };
  }
  // The handler captures this, so a copy would keep recording into the original's shown vector.
  RecordMessages(const RecordMessages&) = delete;
  RecordMessages& operator=(const RecordMessages&) = delete;
  TPrompts prompts;
  std::vector<Shown> shown;
};

TEST(PercentTest, RoundsToNearestWithHalvesToEvenAndCaps) {
  struct Case {
    std::int64_t part, whole;
    int expected;
  };
  // Percent rounds part*100/whole to the nearest integer with halves to even and caps results
  // above 100. It gives 0 when whole is 0 or negative and lets a negative part through, so -1 of 4
  // gives -25.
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
  for (const Case& c : cases)
    EXPECT_EQ(base::Percent(c.part, c.whole), c.expected) << c.part << " of " << c.whole;
}

TEST(FileDateTimeTest, ReadsModificationTimeAsDosTime) {
  TempDir dir;
  const std::string file = dir / "stamped.txt";
  WriteFile(file, "x");
  struct Case {
    base::DateParts set, expected;
  };
  // DOS times keep even seconds only, so 59 becomes 58, and any time before the earliest DOS time
  // reads back as 1980-01-01 00:00:00.
  const std::vector<Case> cases = {
      {{2021, 6, 15, 13, 45, 30}, {2021, 6, 15, 13, 45, 30}},
      {{2003, 1, 2, 3, 4, 59}, {2003, 1, 2, 3, 4, 58}},  // odd seconds round down
      {{1975, 5, 5, 12, 0, 0}, {1980, 1, 1, 0, 0, 0}},   // before DOS time begins
  };
  for (const Case& c : cases) {
    std::time_t t = base::DateTime::FromParts(c.set)->ToTimeT();
    // Both the access time and the modification time are set to t.
    struct timeval times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(utimes(file.c_str(), times), 0);
    EXPECT_EQ(base::FileDateTime(file), *base::DateTime::FromParts(c.expected)) << c.set.year;
  }
}

TEST(FileDateTimeTest, MissingFileOrFolderGivesEndOf2099) {
  TempDir dir;
  // Both a missing name and a folder give this fixed date, with even seconds as DOS times require.
  const base::DateTime end2099 = *base::DateTime::FromParts(2099, 12, 31, 23, 59, 58);
  EXPECT_EQ(base::FileDateTime(dir / "missing"), end2099);
  EXPECT_EQ(base::FileDateTime(dir.path()), end2099);
}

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
  // Links count as what they point to; anything that is not a regular file has size -1, and the
  // empty name is neither file nor folder.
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

TEST(ForceDirectoriesTest, CreatesMissingLevelsAndFailsThroughAFile) {
  TempDir dir;
  // A trailing slash is accepted.
  EXPECT_TRUE(base::ForceDirectories(dir / "a/b/c/"));
  EXPECT_TRUE(base::DirectoryExists(dir / "a/b/c"));
  EXPECT_TRUE(base::ForceDirectories(dir / "a/b"));  // already there
  EXPECT_TRUE(base::ForceDirectories(dir.path()));
  // An empty path fails rather than standing for the current folder.
  EXPECT_FALSE(base::ForceDirectories(""));
  WriteFile(dir / "plain", "x");
  // A regular file in the way makes the call fail, whether it is the target itself or a parent of
  // it.
  EXPECT_FALSE(base::ForceDirectories(dir / "plain"));
  EXPECT_FALSE(base::ForceDirectories(dir / "plain/under"));
}

TEST(TempFileNameTest, CreatesAnEmptyUniqueFileInTheFolder) {
  TempDir dir;
  // One call has a trailing slash and one does not; both must yield a file directly in dir.
  const std::string first = base::TempFileName(dir.path());
  const std::string second = base::TempFileName(dir.path() + "/");
  for (const std::string& name : {first, second}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(fs::path(name).parent_path(), fs::path(dir.path()));
    EXPECT_EQ(fs::path(name).filename().string().rfind("OVZ", 0), 0u);
    EXPECT_EQ(base::FileSizeOf(name), 0);
  }
  EXPECT_NE(first, second);
  // A folder that does not exist gives an empty name, not a file somewhere else.
  EXPECT_EQ(base::TempFileName(dir / "absent"), "");
}

TEST(TempFileNameTest, EmptyFolderMeansTmpdir) {
  TempDir dir;
  const char* old = getenv("TMPDIR");
  const std::string saved = old != nullptr ? old : "";
  // TMPDIR is process-wide; the old value, or its absence, is restored right after the call so
  // later tests run with the original.
  setenv("TMPDIR", dir.path().c_str(), 1);
  const std::string name = base::TempFileName("");
  if (old != nullptr)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_EQ(fs::path(name).parent_path(), fs::path(dir.path()));
  EXPECT_TRUE(base::FileExists(name));
}

TEST(MoveOrCopyFileTest, RenameReplacesTargetOnTheSameFileSystem) {
  TempDir dir;
  RecordMessages messages;
  WriteFile(dir / "src", "new content");
  WriteFile(dir / "dst", "old");
  // Replacing an existing target leaves no "dst$$$" aside file behind, shows no message and
  // consumes the source.
  EXPECT_TRUE(zip::MoveOrCopyFile(dir / "src", dir / "dst", messages.prompts));
  EXPECT_EQ(ReadFile(dir / "dst"), "new content");
  EXPECT_FALSE(fs::exists(dir / "src"));
  EXPECT_FALSE(fs::exists(dir / "dst$$$"));
  EXPECT_TRUE(messages.shown.empty());

  WriteFile(dir / "src2", "more");
  // With no existing target, nothing has to be moved aside first.
  EXPECT_TRUE(zip::MoveOrCopyFile(dir / "src2", dir / "fresh", messages.prompts));  // no target yet
  EXPECT_EQ(ReadFile(dir / "fresh"), "more");
}

// A folder named target + "$$$" makes moving the old target aside fail, which forces the copy.
TEST(MoveOrCopyFileTest, FailedRenameFallsBackToCopyAndKeepsSource) {
  TempDir dir;
  RecordMessages messages;
  WriteFile(dir / "dst", "old target");
  // The non-empty folder takes the aside name, so moving the old target aside fails and the
  // content is copied instead.
  fs::create_directory(dir / "dst$$$");
  WriteFile(dir / "dst$$$/keep", "x");

  const std::string big(200'000, 'b');  // spans several copy buffers
  WriteFile(dir / "src", big);
  EXPECT_TRUE(zip::MoveOrCopyFile(dir / "src", dir / "dst", messages.prompts));
  EXPECT_EQ(ReadFile(dir / "dst"), big);
  EXPECT_EQ(ReadFile(dir / "src"), big);
  EXPECT_TRUE(messages.shown.empty());

  // An empty source copies no bytes: the error box appears, yet the copy itself worked.
  WriteFile(dir / "empty", "");
  EXPECT_TRUE(zip::MoveOrCopyFile(dir / "empty", dir / "dst", messages.prompts));
  EXPECT_EQ(base::FileSizeOf(dir / "dst"), 0);
  EXPECT_EQ(messages.shown.size(), 1u);
}

TEST(MoveOrCopyFileTest, MissingSourceShowsErrorAndFails) {
  TempDir dir;
  RecordMessages messages;
  WriteFile(dir / "dst", "untouched");
  EXPECT_FALSE(zip::MoveOrCopyFile(dir / "nosuch", dir / "dst", messages.prompts));
  EXPECT_EQ(ReadFile(dir / "dst"), "untouched");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text,
            "Could not copy from " + (dir / "nosuch") + " -> " + (dir / "dst"));
  EXPECT_EQ(messages.shown[0].caption, "Error");
  EXPECT_EQ(messages.shown[0].kind, MsgKind::Error);
  EXPECT_EQ(messages.shown[0].buttons, MsgButtons::OK);
}

TEST(MoveOrCopyFileTest, CopiesAcrossFileSystems) {
  TempDir here;
  struct stat a {};
  struct stat b {};
  // The case needs /dev/shm to be a folder on a device other than the temp folder's; otherwise the
  // test is skipped.
  if (stat("/dev/shm", &b) != 0 || !S_ISDIR(b.st_mode) || stat(here.path().c_str(), &a) != 0 ||
      a.st_dev == b.st_dev)
    GTEST_SKIP() << "no second file system (/dev/shm) next to " << here.path();
  TempDir there("/dev/shm");
  RecordMessages messages;
  WriteFile(here / "src", "across");
  WriteFile(there / "dst", "old");
  // A rename cannot cross file systems, so the content is copied and the source stays.
  EXPECT_TRUE(zip::MoveOrCopyFile(here / "src", there / "dst", messages.prompts));
  EXPECT_EQ(ReadFile(there / "dst"), "across");
  EXPECT_EQ(ReadFile(here / "src"), "across");
  EXPECT_FALSE(fs::exists(there / "dst$$$"));
  EXPECT_TRUE(messages.shown.empty());
}

TEST(DiskFreeTest, PositiveForAFolderAndMinusOneForAMissingPath) {
  TempDir dir;
  // Free space is positive for an existing folder and -1 for a path that does not exist.
  EXPECT_GT(base::DiskFree(dir.path()), 0);
  EXPECT_EQ(base::DiskFree(dir / "absent"), -1);
}

}  // namespace
}  // namespace zip
