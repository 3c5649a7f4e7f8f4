// Tests of moving or copying a finished archive into place, on fixtures built in a temporary
// folder.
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

#include "TestSupport.h"

namespace zip {
namespace {

namespace fs = std::filesystem;

using testsupport::TempDir;

// Binary mode keeps the bytes exactly as given, and the unnamed stream is closed at the end of
// this statement, so the file is complete before the caller reads or moves it.
void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Streams the whole file through rdbuf into a string, so zero bytes and long contents come back
// exactly as written.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The four arguments of one messageBox call, in the order the callback receives them.
struct Shown {
  std::string text, caption;
  MsgKind kind;
  MsgButtons buttons;
};

// Prompts that record every message.
class RecordMessages {
 public:
  // The callback captures this, so every message lands in this object's own list.
  RecordMessages() {
    prompts.messageBox = [this](const std::string& text, const std::string& caption, MsgKind kind,
                                MsgButtons buttons) {
      shown.push_back({text, caption, kind, buttons});
      // Answering OK lets the code under test carry on as if the user had dismissed the box.
      return MsgResult::OK;
    };
  }
  // A copy would keep a callback that still writes into the original's list, so copying is
  // forbidden.
  RecordMessages(const RecordMessages&) = delete;
  RecordMessages& operator=(const RecordMessages&) = delete;
  TPrompts prompts;
  std::vector<Shown> shown;
};

// Both paths sit in one temporary folder, so the move succeeds by rename: the target takes the new
// bytes, the source disappears and no message is shown.
TEST(MoveOrCopyFileTest, RenameReplacesTargetOnTheSameFileSystem) {
  TempDir dir;
  RecordMessages messages;
  WriteFile(dir / "src", "new content");
  WriteFile(dir / "dst", "old");
  EXPECT_TRUE(zip::MoveOrCopyFile(dir / "src", dir / "dst", messages.prompts));
  EXPECT_EQ(ReadFile(dir / "dst"), "new content");
  EXPECT_FALSE(fs::exists(dir / "src"));
  // The old target must not be left behind under its aside name once the move succeeded.
  EXPECT_FALSE(fs::exists(dir / "dst$$$"));
  EXPECT_TRUE(messages.shown.empty());

  WriteFile(dir / "src2", "more");
  EXPECT_TRUE(zip::MoveOrCopyFile(dir / "src2", dir / "fresh", messages.prompts));  // no target yet
  EXPECT_EQ(ReadFile(dir / "fresh"), "more");
}

// A folder named target + "$$$" makes moving the old target aside fail, which forces the copy.
TEST(MoveOrCopyFileTest, FailedRenameFallsBackToCopyAndKeepsSource) {
  TempDir dir;
  RecordMessages messages;
  WriteFile(dir / "dst", "old target");
  fs::create_directory(dir / "dst$$$");
  // A file inside keeps the blocking folder occupied, so it stays in the way for the whole test.
  WriteFile(dir / "dst$$$/keep", "x");

  const std::string big(200'000, 'b');  // spans several copy buffers
  WriteFile(dir / "src", big);
  EXPECT_TRUE(zip::MoveOrCopyFile(dir / "src", dir / "dst", messages.prompts));
  EXPECT_EQ(ReadFile(dir / "dst"), big);
  // The copy fallback leaves the source in place, unlike the rename.
  EXPECT_EQ(ReadFile(dir / "src"), big);
  EXPECT_TRUE(messages.shown.empty());

  // An empty source copies no bytes: the error box appears, yet the copy itself worked.
  WriteFile(dir / "empty", "");
  EXPECT_TRUE(zip::MoveOrCopyFile(dir / "empty", dir / "dst", messages.prompts));
  // The target is still rewritten to zero bytes, not left with the old contents.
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
  // The message joins both full paths with " -> ".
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
  // The test needs /dev/shm to be a folder on another device than the temporary folder, since a
  // rename cannot cross devices and the move must then copy.
  if (stat("/dev/shm", &b) != 0 || !S_ISDIR(b.st_mode) || stat(here.path().c_str(), &a) != 0 ||
      a.st_dev == b.st_dev)
    GTEST_SKIP() << "no second file system (/dev/shm) next to " << here.path();
  TempDir there("/dev/shm");
  RecordMessages messages;
  WriteFile(here / "src", "across");
  WriteFile(there / "dst", "old");
  EXPECT_TRUE(zip::MoveOrCopyFile(here / "src", there / "dst", messages.prompts));
  EXPECT_EQ(ReadFile(there / "dst"), "across");
  EXPECT_EQ(ReadFile(here / "src"), "across");
  // Even on the far device, no aside file may remain next to the target.
  EXPECT_FALSE(fs::exists(there / "dst$$$"));
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace zip
