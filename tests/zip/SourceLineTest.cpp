// Tests of the source-line syntax: kinds, a pattern's folder, mask and subfolder mark, and the
// folder a pattern searches.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "zip/SourceLine.h"

namespace zip {
namespace {

using Kind = SourceLine::Kind;

TEST(SourceLineTest, ReadsKindFolderMaskAndMark) {
  struct Case {
    const char* text;
    Kind kind;
    const char* folder;
    const char* mask;
    std::optional<bool> subfolders;
  };
  const Case cases[] = {
      {"/data/docs/", Kind::Folder, "", "", std::nullopt},
      {"/data/notes.txt", Kind::File, "", "", std::nullopt},
      {"notes.txt", Kind::File, "", "", std::nullopt},
      {"", Kind::File, "", "", std::nullopt},
      {"/data/*.txt", Kind::Pattern, "/data/", "*.txt", std::nullopt},
      {"/data/*.*", Kind::Pattern, "/data/", "*", std::nullopt},
      {"*.c", Kind::Pattern, "", "*.c", std::nullopt},
      // The mark stands at the start of the line or of its name part; the last one counts.
      {"|/data/*.txt", Kind::Pattern, "/data/", "*.txt", false},
      {">/data/*.txt", Kind::Pattern, "/data/", "*.txt", true},
      {"/data/|*.txt", Kind::Pattern, "/data/", "*.txt", false},
      {"/data/>a<bc>", Kind::Pattern, "/data/", "a<bc>", true},
      {">/data/|*.txt", Kind::Pattern, "/data/", "*.txt", false},
      {"|*.txt", Kind::Pattern, "", "*.txt", false},
      // "|" alone makes a pattern, of a name that matches only itself.
      {"/data/a|b", Kind::Pattern, "/data/", "a|b", std::nullopt},
  };
  for (const Case& c : cases) {
    const SourceLine line = ParseSourceLine(c.text);
    EXPECT_EQ(line.kind, c.kind) << c.text;
    EXPECT_EQ(line.text, c.text);
    EXPECT_EQ(line.folder, c.folder) << c.text;
    EXPECT_EQ(line.mask, c.mask) << c.text;
    EXPECT_EQ(line.subfolders, c.subfolders) << c.text;
  }
  EXPECT_TRUE(ParseSourceLine("/d/*").SearchesSubfolders(true));
  EXPECT_FALSE(ParseSourceLine("|/d/*").SearchesSubfolders(true));
}

TEST(SourceLineTest, SearchFolderIsAnExistingFolderOrNone) {
  const std::string dir = ::testing::TempDir() + "source-line/";
  std::filesystem::create_directories(dir + "sub");
  EXPECT_EQ(SearchFolder(ParseSourceLine(dir + "sub/*.txt"), "/elsewhere/"), dir + "sub/");
  EXPECT_EQ(SearchFolder(ParseSourceLine("*.txt"), dir), dir);
  EXPECT_EQ(SearchFolder(ParseSourceLine("*.txt"), ""), "");
  EXPECT_EQ(SearchFolder(ParseSourceLine(dir + "missing/*.txt"), dir), "");
  // A folder part with wildcard characters names no folder, even one of that very name.
  std::filesystem::create_directories(dir + "s*b");
  EXPECT_EQ(SearchFolder(ParseSourceLine(dir + "s*b/*.txt"), dir), "");
  EXPECT_EQ(InRootDir("a.txt", dir), dir + "a.txt");
  EXPECT_EQ(InRootDir("/x/a.txt", dir), "/x/a.txt");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zip
