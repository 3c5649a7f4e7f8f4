// The Restore tab's logic without widgets: the archive rows of a folder, the newest of them, their
// sort, the entry rows of an archive, and the default restore folder.
#include "core/ArchiveFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "TestSupport.h"
#include "base/DosDateTime.h"
#include "core/DateText.h"
#include "zip/TestArchive.h"

namespace {

using core::ArchiveEntryRow;
using core::ArchiveFileRow;
using testsupport::TempDir;
using testsupport::WriteFile;

// Keeps only each row's name, in order, so a test can compare the whole order a sort left against
// one list of expected names.
std::vector<std::string> Names(const std::vector<ArchiveFileRow>& rows) {
  std::vector<std::string> names;
  for (const auto& r : rows) names.push_back(r.name);
  return names;
}

// Sets a file's modification time from calendar parts. The DateTime becomes a time_t, then a
// system_clock point, then a point on the file clock through from_sys. If FromParts rejects the
// parts, the ASSERT_TRUE returns from this void helper only, not from the calling test.
void SetMTime(const std::string& path, int year, int month, int day, int h, int m, int s) {
  auto dt = base::DateTime::FromParts(year, month, day, h, m, s);
  ASSERT_TRUE(dt);
  auto t = std::chrono::system_clock::from_time_t(dt->ToTimeT());
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::from_sys(t));
}

// Of the seven things in the folder, only the three top-level regular files ending in .zip come
// back. So the extension test ignores case, the search does not go into sub, and neither the
// folder named folder.zip nor the file named just zip counts. The rows are sorted by name first,
// so FindArchives' own order plays no part in the checks.
TEST(FindArchives, ListsZipFilesOfTheFolderOnlyWithKilobytesAndDate) {
  TempDir dir;
  WriteFile(dir / "small.zip", std::string(1023, 'x'));
  WriteFile(dir / "one.zip", std::string(1024, 'x'));
  WriteFile(dir / "UPPER.ZIP", std::string(5000, 'x'));
  WriteFile(dir / "notes.txt", "not an archive");
  WriteFile(dir / "zip", "no extension");
  WriteFile(dir / "sub/inner.zip", "nested");
  std::filesystem::create_directory(dir / "folder.zip");
  SetMTime(dir / "small.zip", 2024, 3, 5, 14, 7, 9);  // DOS keeps even seconds
  SetMTime(dir / "one.zip", 2024, 3, 6, 0, 0, 0);     // midnight shows the date alone

  auto rows = core::FindArchives(dir.Path().string());
  std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.name < b.name; });
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].name, "UPPER.ZIP");
  // 5000 bytes show as 4, and 1024 and 1023 bytes below show as 1 and 0. So the size is whole
  // kilobytes of 1024, rounded down.
  EXPECT_EQ(rows[0].sizeKb, "4");
  EXPECT_EQ(rows[1], (ArchiveFileRow{"one.zip", "1", "2024-03-06"}));
  // The 09 seconds set for small.zip read back as 08, one lower.
  EXPECT_EQ(rows[2], (ArchiveFileRow{"small.zip", "0", "2024-03-05 14:07:08"}));

  // A trailing separator names the same folder.
  EXPECT_EQ(core::FindArchives(dir.Path().string() + "/").size(), 3u);
}

// A missing folder, an existing empty folder and an empty path each give an empty list, not an
// error.
TEST(FindArchives, MissingOrEmptyFolderGivesNoRows) {
  TempDir dir;
  EXPECT_TRUE(core::FindArchives(dir / "missing").empty());
  EXPECT_TRUE(core::FindArchives(dir.Path().string()).empty());
  EXPECT_TRUE(core::FindArchives("").empty());  // never the root folder
}

// The newest archive is the one written last, whatever its name, size or place in the list;
// equal times take the name that sorts last; rows whose file has gone are passed over.
TEST(NewestArchiveName, TheArchiveWrittenLast) {
  TempDir dir;
  const std::string folder = dir.Path().string();
  // Each file holds its own name, so the sizes differ. docs9, docs10 and docs11 sort differently
  // as text and as numbers, and the times set below make docs10 newest while it sits in the middle
  // of both orders.
  for (const char* name : {"docs9.zip", "docs10.zip", "docs11.zip", "same1.zip", "same2.zip"})
    WriteFile(dir / name, name);
  SetMTime(dir / "docs9.zip", 2024, 5, 1, 12, 0, 0);
  SetMTime(dir / "docs10.zip", 2024, 5, 3, 12, 0, 0);
  SetMTime(dir / "docs11.zip", 2024, 5, 2, 12, 0, 0);
  const std::vector<ArchiveFileRow> rows = core::FindArchives(folder);
  std::vector<ArchiveFileRow> some;
  // Only the docs rows are kept: same1.zip and same2.zip were just written and would be newest
  // until their times are set below.
  for (const auto& r : rows)
    if (r.name.rfind("docs", 0) == 0) some.push_back(r);
  ASSERT_EQ(some.size(), 3u);
  EXPECT_EQ(core::NewestArchiveName(folder, some), "docs10.zip");
  // The reversed list and the folder with a trailing separator must give the same answer. So the
  // result depends neither on row order nor on how the folder path ends.
  std::reverse(some.begin(), some.end());
  EXPECT_EQ(core::NewestArchiveName(folder + "/", some), "docs10.zip");

  // A second later, to the nanosecond, wins; the same moment takes the last name.
  namespace fs = std::filesystem;
  // t is read back from the file itself, so the one-nanosecond steps below are measured against
  // the exact stored time of docs10.zip.
  const auto t = fs::last_write_time(dir / "docs10.zip");
  fs::last_write_time(dir / "same1.zip", t + std::chrono::nanoseconds(1));
  fs::last_write_time(dir / "same2.zip", t);
  // same1 is one nanosecond newer than docs10 and same2 equals docs10, so same1 wins. Once same2
  // is also moved one nanosecond later, the two tie and the later-sorting name same2 wins.
  EXPECT_EQ(core::NewestArchiveName(folder, rows), "same1.zip");
  fs::last_write_time(dir / "same2.zip", t + std::chrono::nanoseconds(1));
  EXPECT_EQ(core::NewestArchiveName(folder, rows), "same2.zip");

  // rows still lists both removed files, so the answer falling back to docs10.zip shows that a row
  // with no file behind it is skipped rather than failing the call.
  fs::remove(dir / "same1.zip");
  fs::remove(dir / "same2.zip");
  EXPECT_EQ(core::NewestArchiveName(folder, rows), "docs10.zip");
  // No rows, or only a row with an empty name, give an empty name.
  EXPECT_EQ(core::NewestArchiveName(folder, {}), "");
  EXPECT_EQ(core::NewestArchiveName(folder, {{"", "", ""}}), "");
}

// field is cast to core::ArchiveSortField (0 name, 1 size, 2 date, as the case comments use them),
// and expected is the full name order the sort must leave.
struct SortCase {
  const char* label;
  int field;
  bool descending;
  std::vector<ArchiveFileRow> rows;
  std::vector<std::string> expected;
};

class SortArchiveRows : public ::testing::TestWithParam<SortCase> {};

// Sorts a copy of the case's rows in place and compares names only. Rows that tie on the chosen
// field must therefore still land in exactly the listed order.
TEST_P(SortArchiveRows, OrdersRows) {
  auto rows = GetParam().rows;
  core::SortArchiveRows(rows, static_cast<core::ArchiveSortField>(GetParam().field),
                        GetParam().descending);
  EXPECT_EQ(Names(rows), GetParam().expected);
}

// b.zip and B.zip differ only in case, and b.zip and c.zip share size "20". b.zip's date has no
// time, while c.zip's is two seconds past that same midnight. So each field meets a tie or a near
// tie.
const std::vector<ArchiveFileRow> kMixed = {
    {"b.zip", "20", "2024-01-02"},
    {"B.zip", "3", "2024-01-01 23:59:58"},
    {"a.zip", "100", "2023-12-31 08:00:00"},
    {"c.zip", "20", "2024-01-02 00:00:02"},
};

// The last argument names each instance after its label, so a failure reports SizeAscending and
// the like rather than an index.
INSTANTIATE_TEST_SUITE_P(
    Fields, SortArchiveRows,
    ::testing::Values(
        // Names compare byte by byte, capitals first.
        SortCase{"NameAscending", 0, false, kMixed, {"B.zip", "a.zip", "b.zip", "c.zip"}},
        SortCase{"NameDescending", 0, true, kMixed, {"c.zip", "b.zip", "a.zip", "B.zip"}},
        // Sizes compare as text: "100" < "20" < "3".
        // The equal sizes of b.zip and c.zip end in the order the exchanges leave them.
        SortCase{"SizeAscending", 1, false, kMixed, {"a.zip", "c.zip", "b.zip", "B.zip"}},
        SortCase{"SizeDescending", 1, true, kMixed, {"B.zip", "b.zip", "c.zip", "a.zip"}},
        // Dates compare as date-times; a date alone is midnight.
        SortCase{"DateAscending", 2, false, kMixed, {"a.zip", "B.zip", "b.zip", "c.zip"}},
        SortCase{"DateDescending", 2, true, kMixed, {"c.zip", "b.zip", "B.zip", "a.zip"}},
        // Equal rows: ascending keeps them, descending exchanges them.
        SortCase{"EqualAscending",
                 2,
                 false,
                 {{"x.zip", "1", "2024-01-01"}, {"y.zip", "1", "2024-01-01"}},
                 {"x.zip", "y.zip"}},
        SortCase{"EqualDescending",
                 2,
                 true,
                 {{"x.zip", "1", "2024-01-01"}, {"y.zip", "1", "2024-01-01"}},
                 {"y.zip", "x.zip"}},
        // An empty first row means no archives: nothing moves.
        SortCase{"EmptyList", 0, true, {{"", "", ""}, {"a.zip", "1", ""}}, {"", "a.zip"}}),
    [](const auto& info) { return std::string(info.param.label); });

// Name, size and date all rise together, so every field must give the same order, both ways.
TEST(SortArchiveRowsOrder, EveryPermutationEndsSorted) {
  std::vector<ArchiveFileRow> rows = {{"e.zip", "5", "2024-05-01"},
                                      {"d.zip", "4", "2024-04-01"},
                                      {"c.zip", "3", "2024-03-01"},
                                      {"b.zip", "2", "2024-02-01"},
                                      {"a.zip", "1", "2024-01-01"}};
  // Starts from the lowest arrangement by name, because next_permutation visits every one of the
  // 5! = 120 arrangements only when it begins there.
  std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.name < b.name; });
  do {
    for (int field = 0; field <= 2; ++field) {
      auto asc = rows;
      core::SortArchiveRows(asc, static_cast<core::ArchiveSortField>(field), false);
      EXPECT_EQ(Names(asc),
                (std::vector<std::string>{"a.zip", "b.zip", "c.zip", "d.zip", "e.zip"}));
      auto desc = rows;
      core::SortArchiveRows(desc, static_cast<core::ArchiveSortField>(field), true);
      EXPECT_EQ(Names(desc),
                (std::vector<std::string>{"e.zip", "d.zip", "c.zip", "b.zip", "a.zip"}));
    }
  } while (std::next_permutation(rows.begin(), rows.end(),
                                 [](auto& a, auto& b) { return a.name < b.name; }));
}

// The four entries are added out of order. The rows come back as a/x.dat, a/y.dat, B.txt, dir/,
// which is not byte order (B sorts before a) and matches full paths compared without regard to
// case. Sizes round down, 1536 bytes to 1 and 2048 to 2, yet the empty B.txt and the folder entry
// still show 1. A folder entry has an empty name and its whole path as folder part.
TEST(ListArchiveEntries, RowsInNameOrderWithKilobytesAtLeastOne) {
  TempDir dir;
  // 09:30:00 has even seconds, so it survives the DOS form unchanged and reads back as the date
  // string below.
  const std::uint32_t dos = base::DateTimeToDos(*base::DateTime::FromParts(2024, 6, 1, 9, 30, 0));
  testsupport::TestArchive a;
  a.Add({"dir/", "", false, "", "", dos})
      .Add({"a/y.dat", std::string(2048, 'y'), true, "", "", dos})
      .Add({"B.txt", "", false, "", "", dos})
      .Add({"a/x.dat", std::string(1536, 'x'), false, "", "", dos});
  WriteFile(dir / "t.zip", a.Finish());

  zip::TZipReader reader;
  auto rows = core::ListArchiveEntries(reader, dir / "t.zip");
  const std::string date = "2024-06-01 09:30:00";
  // Each row holds, in order, the name, kilobytes, folder part with its trailing slash, date text
  // and full entry path.
  EXPECT_EQ(rows, (std::vector<ArchiveEntryRow>{{"x.dat", "1", "a/", date, "a/x.dat"},
                                                {"y.dat", "2", "a/", date, "a/y.dat"},
                                                {"B.txt", "1", "", date, "B.txt"},
                                                {"", "1", "dir/", date, "dir/"}}));
}

// A missing or unreadable end record means no archive and an empty list, while an archive whose
// headers cannot be read throws.
TEST(ListArchiveEntries, EmptyArchiveAndNonArchiveListNothingDamagedThrows) {
  TempDir dir;
  WriteFile(dir / "empty.zip", testsupport::TestArchive().Finish());
  WriteFile(dir / "text.zip", "just some text, no end record");
  testsupport::TestArchive a;
  a.Add({"f.txt", "data"});
  std::string damaged = a.Finish();
  // Neither the central header nor the local header can be read any more.
  damaged[a.CentralOffset()] = 'X';
  damaged[0] = 'X';
  WriteFile(dir / "damaged.zip", damaged);

  zip::TZipReader reader;
  EXPECT_TRUE(core::ListArchiveEntries(reader, dir / "empty.zip").empty());
  EXPECT_TRUE(core::ListArchiveEntries(reader, dir / "text.zip").empty());
  // Both the central header and the first local header were overwritten above, so no copy of the
  // entry is left to read.
  EXPECT_ANY_THROW(core::ListArchiveEntries(reader, dir / "damaged.zip"));
}

// Each archive holds a different single entry, so opening the other file, for example by matching
// the path without regard to case, would show the wrong name.
TEST(ListArchiveEntries, NamesDifferingInCaseAreDifferentArchives) {
  TempDir dir;
  testsupport::TestArchive upper, lower;
  upper.Add({"upper.txt", "u"});
  lower.Add({"lower.txt", "l"});
  WriteFile(dir / "A.zip", upper.Finish());
  WriteFile(dir / "a.zip", lower.Finish());
  zip::TZipReader reader;
  EXPECT_EQ(core::ListArchiveEntries(reader, dir / "A.zip").at(0).name, "upper.txt");
  EXPECT_EQ(core::ListArchiveEntries(reader, dir / "a.zip").at(0).name, "lower.txt");
}

// Covers a copy to a new name, a replacement of an existing file, and three failures that must
// leave both source and target untouched.
TEST(CopyArchiveFile, CopiesOrReplacesKeepingTheDateAndNeverDestroysTheTarget) {
  TempDir dir;
  WriteFile(dir / "src/a.zip", "archive bytes");
  SetMTime(dir / "src/a.zip", 2023, 7, 8, 10, 0, 0);
  std::filesystem::create_directory(dir / "dst");

  ASSERT_TRUE(core::CopyArchiveFile(dir / "src/a.zip", dir / "dst/a.zip"));
  EXPECT_EQ(testsupport::ReadFile(dir / "dst/a.zip"), "archive bytes");
  // The write times must match exactly, in file-clock units, not just to the second.
  EXPECT_EQ(std::filesystem::last_write_time(dir / "dst/a.zip"),
            std::filesystem::last_write_time(dir / "src/a.zip"));

  WriteFile(dir / "dst/b.zip", "old target");
  ASSERT_TRUE(core::CopyArchiveFile(dir / "src/a.zip", dir / "dst/b.zip"));
  EXPECT_EQ(testsupport::ReadFile(dir / "dst/b.zip"), "archive bytes");

  // Failures leave everything as it was and no temporary file behind.
  WriteFile(dir / "dst/c.zip", "keep me");
  EXPECT_FALSE(core::CopyArchiveFile(dir / "src/missing.zip", dir / "dst/c.zip"));
  // Copying a file onto itself fails, and the source keeps its bytes, as checked below.
  EXPECT_FALSE(core::CopyArchiveFile(dir / "src/a.zip", dir / "src/a.zip"));
  EXPECT_FALSE(core::CopyArchiveFile(dir / "src/a.zip", dir / "nowhere/a.zip"));
  EXPECT_EQ(testsupport::ReadFile(dir / "dst/c.zip"), "keep me");
  EXPECT_EQ(testsupport::ReadFile(dir / "src/a.zip"), "archive bytes");
  // dst holds a.zip, b.zip and c.zip, so exactly three regular files shows that no temporary file
  // was left beside them.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir / "dst")) files += e.is_regular_file();
  EXPECT_EQ(files, 3);
}

// The count goes into a fixed caption as a plain decimal, with "files" even for zero.
TEST(TotalFilesCaption, Counts) {
  EXPECT_EQ(core::TotalFilesCaption(0), "(Total 0 files)");
  EXPECT_EQ(core::TotalFilesCaption(12), "(Total 12 files)");
}

// expected is nullopt when no default folder is offered. Only the first entry of backups matters,
// as the test name says.
struct RestoreFolderCase {
  const char* label;
  std::vector<std::string> backups;
  bool storePaths;
  base::PathStyle style;
  std::optional<std::string> expected;
};

class DefaultRestoreFolder : public ::testing::TestWithParam<RestoreFolderCase> {};

TEST_P(DefaultRestoreFolder, FromFirstBackupEntry) {
  const auto& c = GetParam();
  EXPECT_EQ(core::DefaultRestoreFolder(c.backups, c.storePaths, c.style), c.expected);
}

// The POSIX cases run with the Native style; no separate POSIX style is used.
constexpr auto kWin = base::PathStyle::Windows;
constexpr auto kPosix = base::PathStyle::Native;

// With stored paths, the default is the root of the first entry: "/", "C:\\", or the server and
// share of a UNC path, or the server with a trailing separator when no share folder follows.
// Without stored paths it is the entry's folder, with its separator and the leading blank trimmed.
// A relative entry, a bare file name, "C:x.txt" and an empty list give nullopt.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultRestoreFolder,
    ::testing::Values(
        RestoreFolderCase{"NoEntries", {}, true, kPosix, std::nullopt},
        RestoreFolderCase{"PosixFullPaths", {"/home/u/data/*.txt", "/x/y"}, true, kPosix, "/"},
        RestoreFolderCase{"PosixNoPaths", {"/home/u/data/f.txt"}, false, kPosix, "/home/u/data/"},
        RestoreFolderCase{"PosixNoFolderPart", {"f.txt"}, false, kPosix, std::nullopt},
        RestoreFolderCase{"PosixRelative", {"data/f.txt"}, true, kPosix, std::nullopt},
        RestoreFolderCase{"DriveFullPaths", {"C:\\Data\\file.txt"}, true, kWin, "C:\\"},
        RestoreFolderCase{"DriveNoPaths", {" C:\\Data\\file.txt"}, false, kWin, "C:\\Data\\"},
        RestoreFolderCase{"ShortFolderKept", {"C:x.txt"}, true, kWin, std::nullopt},
        RestoreFolderCase{
            "Share", {"\\\\server\\share\\dir\\x.doc"}, true, kWin, "\\\\server\\share"},
        RestoreFolderCase{"ShareRootOnly", {"\\\\server\\x.doc"}, true, kWin, "\\\\server\\"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
