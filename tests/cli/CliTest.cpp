// ovaruz-cli as a user runs it: help, version, usage errors, error lines for unreadable archives,
// damaged archives, unsupported methods and volumes of sets as test and extract report them, and
// what create stores, names as left out, and refuses to write.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "TestSupport.h"

using testsupport::ReadFile;
using testsupport::RunCli;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

struct SplitResult {
  int status;
  std::string out;  // stdout
  std::string err;  // stderr
};

// Runs ovaruz-cli with stdout and stderr apart.
SplitResult RunCliSplit(const std::string& args) {
  TempDir tmp;
  const std::string errFile = tmp / "stderr";
  auto r =
      RunCommand("{ " + ShellQuote(OVARUZ_CLI) + " " + args + " 2>" + ShellQuote(errFile) + "; }");
  return {r.status, r.output, ReadFile(errFile)};
}

// The entry names of an archive as Info-ZIP's unzip lists them, folders left out.
std::set<std::string> EntryNames(const std::string& archive) {
  auto r = RunCommand("unzip -Z1 " + ShellQuote(archive));
  std::set<std::string> names;
  std::string line;
  for (char c : r.output) {
    if (c != '\n') {
      line += c;
    } else {
      if (!line.empty() && line.back() != '/' && line != "Empty zipfile.") names.insert(line);
      line.clear();
    }
  }
  return names;
}

// text with each key ("$T" unless told) replaced by folder.
std::string Expand(std::string text, const std::string& folder, const std::string& key = "$T") {
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at))
    text.replace(at, key.size(), folder), at += folder.size();
  return text;
}

// The arguments expanded and quoted for the shell, each after a blank.
std::string Args(const std::vector<std::string>& args, const std::string& folder) {
  std::string line;
  for (const std::string& a : args) line += " " + ShellQuote(Expand(a, folder));
  return line;
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// tree/a.txt, tree/sub/b.txt, other/a.txt, odd/a.txt and the named pipe odd/pipe.
void MakeSources(const TempDir& t) {
  WriteFile(t / "tree/a.txt", "alpha\n");
  WriteFile(t / "tree/sub/b.txt", "beta\n");
  WriteFile(t / "other/a.txt", "another alpha\n");
  WriteFile(t / "odd/a.txt", "odd alpha\n");
  ASSERT_EQ(::mkfifo((t / "odd/pipe").c_str(), 0644), 0);
}

}  // namespace

TEST(Cli, HelpVersionAndUsageErrors) {
  auto help = RunCli("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("extract ARCHIVE DEST"), std::string::npos);
  auto version = RunCli("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output.rfind("ovaruz-cli ", 0), 0u);
  for (const char* args : {"", "frobnicate", "list", "list a.zip --sort sideways", "extract a.zip",
                           "extract a.zip d --overwrite sometimes", "test --bogus x", "create",
                           "create a.zip --level 12 x"}) {
    auto r = RunCli(args);
    EXPECT_EQ(r.status, 2) << args << "\n" << r.output;
  }
  for (const char* status : {"\n  0 ", "\n  1 ", "\n  2 ", "\n  3 ", "\n  4 ", "\n  130 "})
    EXPECT_NE(help.output.find(status), std::string::npos) << "exit status" << status;
}

TEST(Cli, UnreadableArchivesGiveOneErrorLine) {
  testsupport::TempDir tmp;
  testsupport::WriteFile(tmp / "text.zip", "this is not an archive at all");
  testsupport::WriteFile(tmp / "short.zip", "PK\x05\x06");  // too short for an end record
  struct Case {
    std::string path;
    const char* text;
  };
  const Case cases[] = {
      {tmp / "missing.zip", "Cannot open file"},
      {tmp / "text.zip", "Not a valid zip file!"},
      {tmp / "short.zip", "Not a valid zip file!"},
  };
  for (const auto& c : cases) {
    for (const char* cmd : {"list", "test"}) {
      auto r = RunCli(std::string(cmd) + " " + ShellQuote(c.path));
      EXPECT_EQ(r.status, 1) << r.output;
      EXPECT_NE(r.output.find(c.text), std::string::npos) << r.output;
      EXPECT_NE(r.output.find(c.path), std::string::npos) << r.output;
      EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    }
  }
}

// The log command reads a log.txt written by hand in the program's format from the data folder
// that --home names, newest entry first.
TEST(Cli, LogListsTheActivityLogNewestFirst) {
  testsupport::TempDir home;
  testsupport::WriteFile(
      home / "log.txt",
      "[Common]\r\nLog Total=2\r\n"
      "[Log1]\r\nDate=2026-01-02 03:04:05\r\nOperate=Backup\r\nStatus=Succeeds\r\n"
      "Project=Docs\r\nInformation=first\r\n"
      "[Log2]\r\nDate=2026-01-03\r\nOperate=Restore\r\nStatus=Fails\r\n"
      "Project=\r\nInformation=second\r\n");
  auto r = RunCli("--home " + ShellQuote(home.Path().string()) + " log");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output,
            "2026-01-03\tRestore\tFails\t\tsecond\n"
            "2026-01-02 03:04:05\tBackup\tSucceeds\tDocs\tfirst\n");
}

// The projects command reads a project.ini written by hand in the program's format: one row per
// project in project-box order (sorted without regard to case) with its naming, its schedule as
// the Backup tab shows it and runs it, and its next run (for a scheduler started now) or why
// there is none.
TEST(Cli, ProjectsListNamingScheduleAndNextRun) {
  testsupport::TempDir home;
  const std::string records =
      "[docs]\nFilename prefix=docs-\nSuffix=2\nValue=7\nIncrease Value=1\n"
      "Save Path=/backup/\nBackupMode=0\nStartTime_or_Increase=09:00:00\n\n"
      "[Photos]\nFilename prefix=photos\nSuffix=0\nSave Path=/backup/pics/\n"
      "BackupMode=2\nStartTime_or_Increase=monday\n\n"
      "[Quick]\nFilename prefix=q\nSuffix=0\nSave Path=/q/\nBackupMode=1\n"
      "StartTime_or_Increase=1\n\n"
      "[Idle]\nFilename prefix=i\nSuffix=0\nSave Path=/i/\nBackupMode=3\n\n"
      "[Odd]\nFilename prefix=o\nSuffix=0\nSave Path=/o/\nBackupMode=2\n"
      "StartTime_or_Increase=Someday\n";
  const std::string list =
      "[Common]\nProject Count=5\nCount0=Photos\nCount1=docs\nCount2=Quick\nCount3=Idle\n"
      "Count4=Odd\n";
  testsupport::WriteFile(home / "project.ini", list + "\n" + records);
  auto r = RunCli("--home " + ShellQuote(home.Path().string()) + " projects");
  EXPECT_EQ(r.status, 0) << r.output;
  const std::string when = "(due now|\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)";
  EXPECT_TRUE(std::regex_match(
      r.output, std::regex("docs\tNumber\t/backup/docs-8.zip\tDaily once at 09:00:00\t(due now|"
                           "\\d{4}-\\d\\d-\\d\\d 09:00:00)\n"
                           "Idle\tNone\t/i/i.zip\tNone\tno schedule\n"
                           "Odd\tNone\t/o/o.zip\tWeekly every on\tno day chosen\n"
                           "Photos\tNone\t/backup/pics/photos.zip\tWeekly every on Monday\t" +
                           when +
                           "\n"
                           "Quick\tNone\t/q/q.zip\tDaily every 2 minutes\t" +
                           when + "\n")))
      << r.output;

  testsupport::WriteFile(home / "project.ini", list + "Enable schedule=0\n\n" + records);
  r = RunCli("--home " + ShellQuote(home.Path().string()) + " projects");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output,
            "docs\tNumber\t/backup/docs-8.zip\tDaily once at 09:00:00\tscheduling off\n"
            "Idle\tNone\t/i/i.zip\tNone\tno schedule\n"
            "Odd\tNone\t/o/o.zip\tWeekly every on\tno day chosen\n"
            "Photos\tNone\t/backup/pics/photos.zip\tWeekly every on Monday\tscheduling off\n"
            "Quick\tNone\t/q/q.zip\tDaily every 2 minutes\tscheduling off\n");
}

// A data file that is not INI text stops every command over the data folder with one line that
// names it (status 1), and is left byte for byte as it was; the same files empty are fine.
TEST(Cli, GarbageDataFilesStopTheCommandAndStayAsTheyAre) {
  static const char kPngStart[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe";
  const std::string garbage(kPngStart, sizeof kPngStart - 1);
  for (const char* file : {"project.ini", "log.txt", "StoreNumber.txt"}) {
    testsupport::TempDir home;
    testsupport::WriteFile(home / "project.ini",
                           "[Common]\nProject Count=1\nCount0=Docs\n[Docs]\nFilename prefix=d\n"
                           "Save Path=" +
                               (home / "out/") +
                               "\nBackup Directory Count=1\n"
                               "Backup0=" +
                               (home / "src/*.*") + "\nWhether password Project=0\n");
    testsupport::WriteFile(home / "src/a.txt", "a\n");
    const std::string path = home / file;
    testsupport::WriteFile(path, garbage);
    for (const char* command : {"projects", "log", "backup Docs", "verify Docs", "find Docs '*'"}) {
      SCOPED_TRACE(std::string(file) + ": " + command);
      auto r = RunCliSplit("--home " + ShellQuote(home.Path().string()) + " " + command);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "ovaruz-cli: Cannot read " + path +
                           ": not a text file of sections (a NUL byte at offset 8); it is left as "
                           "it is\n");
    }
    EXPECT_EQ(ReadFile(path), garbage);
    EXPECT_FALSE(std::filesystem::exists(home / "out"));
    testsupport::WriteFile(path, "");
    const std::string again = std::string(file) == "project.ini" ? " projects" : " backup Docs";
    EXPECT_EQ(RunCliSplit("--home " + ShellQuote(home.Path().string()) + again).status, 0) << file;
  }
}

// A folder named without a trailing separator stands for its files, with those of its subfolders
// only under --recurse; a bare name is taken in the --relative folder.
TEST(CliCreate, AFolderItemStoresItsFiles) {
  REQUIRE_TOOL("unzip");
  TempDir t;
  ASSERT_NO_FATAL_FAILURE(MakeSources(t));
  struct Case {
    std::vector<std::string> args;
    std::set<std::string> entries;
  };
  const Case cases[] = {
      {{"$T/tree"}, {"a.txt"}},
      {{"--recurse", "$T/tree"}, {"a.txt", "b.txt"}},
      {{"--relative", "$T/tree", "$T/tree"}, {"a.txt"}},
      {{"--recurse", "--relative", "$T/tree", "$T/tree"}, {"a.txt", "sub/b.txt"}},
      {{"--recurse", "--relative", "$T", "tree"}, {"tree/a.txt", "tree/sub/b.txt"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string archive = t / ("folder" + std::to_string(n++) + ".zip");
    const std::string line = "create " + ShellQuote(archive) + Args(c.args, t.Path().string());
    auto r = RunCliSplit(line);
    EXPECT_EQ(r.status, 0) << line << "\n" << r.out << r.err;
    EXPECT_EQ(r.err, "") << line;
    EXPECT_EQ(EntryNames(archive), c.entries) << line;
  }
}

// Files found or listed but not stored are named on stderr and give exit status 4; the archive is
// made with the rest and every peer can read it.
TEST(CliCreate, WhatIsLeftOutIsNamedWithStatus4) {
  REQUIRE_TOOL("unzip");
  TempDir t;
  ASSERT_NO_FATAL_FAILURE(MakeSources(t));
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> errLines;  // each the start of a line of stderr
  };
  const Case cases[] = {
      {"everything stored", {"$T/tree/a.txt"}, 0, {}},
      {"a listed file is missing",
       {"$T/tree/a.txt", "$T/gone.txt"},
       4,
       {"source not found: $T/gone.txt\n"}},
      {"a named pipe matched", {"$T/odd/*"}, 4, {"skipped: $T/odd/pipe ("}},
      {"two files give one name",
       {"$T/tree/a.txt", "$T/other/a.txt"},
       4,
       {"skipped: $T/other/a.txt ("}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string archive = t / ("left" + std::to_string(n++) + ".zip");
    auto r = RunCliSplit("create " + ShellQuote(archive) + Args(c.args, t.Path().string()));
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE(r.out.find("wrote 1 entry to " + archive), std::string::npos) << r.out;
    for (const std::string& line : c.errLines) {
      const std::string text = Expand(line, t.Path().string());
      EXPECT_NE(r.err.find(text), std::string::npos) << text << "\n" << r.err;
    }
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'),
              static_cast<std::ptrdiff_t>(c.errLines.size()))
        << r.err;
    EXPECT_EQ(EntryNames(archive), (std::set<std::string>{"a.txt"}));
    EXPECT_EQ(RunCommand("unzip -tq " + ShellQuote(archive)).status, 0);
  }
}

// With no listed file present and no pattern matching a file there is nothing to do: exit status
// 1, and no archive is written, nor an existing one touched. Each case runs for a new archive (in
// the empty folder "new") and for an existing one ("$A": the archive's folder).
TEST(CliCreate, NothingToStoreWritesNoArchive) {
  TempDir t;
  ASSERT_NO_FATAL_FAILURE(MakeSources(t));
  std::filesystem::create_directories(t / "new");
  const std::string kept = t / "kept/kept.zip";
  WriteFile(t / "kept/stored.txt", "stored\n");
  ASSERT_EQ(RunCli("create " + ShellQuote(kept) + " " + ShellQuote(t / "kept/stored.txt")).status,
            0);
  const std::string keptBytes = ReadFile(kept);
  std::filesystem::remove(t / "kept/stored.txt");

  const std::vector<std::vector<std::string>> cases = {
      {"$T/gone.txt"}, {"$T/tree/*.none"}, {"$T/nowhere/*"}, {"$T/gone.txt", "$T/tree/*.none"},
      {"$T/tree/"},  // a folder entry has no name without --paths
      {"$A/*"},      // nothing, or only the archive itself
  };
  for (const auto& items : cases) {
    for (const std::string& archive : {t / "new/new.zip", kept}) {
      const std::string archiveFolder = std::filesystem::path(archive).parent_path().string();
      std::vector<std::string> expanded;
      for (const std::string& item : items) expanded.push_back(Expand(item, archiveFolder, "$A"));
      const std::string line = "create " + ShellQuote(archive) + Args(expanded, t.Path().string());
      auto r = RunCliSplit(line);
      EXPECT_EQ(r.status, 1) << line << "\n" << r.out << r.err;
      EXPECT_NE(r.err.find("nothing to do: no file matched"), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "") << line;
    }
    EXPECT_EQ(FolderNames(t / "new"), std::vector<std::string>{});
    EXPECT_EQ(FolderNames(t / "kept"), std::vector<std::string>{"kept.zip"});
    EXPECT_EQ(ReadFile(kept), keptBytes);
  }
}

// test, extract and list give back what is whole in a damaged archive, name the damage on stderr
// and end with status 1; an entry that cannot be decoded is named with why. The extract summary
// counts only what was written. An intact archive says nothing on stderr and ends with 0.
TEST(CliRead, DamageAndFailedEntriesAreNamed) {
  TempDir t;
  WriteFile(t / "tree/a.txt", "alpha\n");
  WriteFile(t / "tree/sub/b.txt", "beta\n");
  ASSERT_EQ(RunCli("create " + ShellQuote(t / "intact.zip") + " --recurse --relative " +
                   ShellQuote(t.Path().string()) + " tree")
                .status,
            0);
  const std::string data = std::string(OVARUZ_TEST_DATA) + "/";
  const std::string truncated =
      "archive damaged: central directory missing, 2 entries recovered from local headers; last "
      "entry cut short: c.bin\n";
  struct Case {
    std::string args;
    int status;
    std::vector<std::string> out;  // lines stdout holds
    std::string err;
  };
  const Case cases[] = {
      {"test $T/intact.zip", 0, {"tested 2 entries, 0 errors"}, ""},
      {"extract $T/intact.zip $T/o1", 0, {"extracted 2 of 2 entries (0 skipped, 0 errors)"}, ""},
      {"extract $T/intact.zip $T/o1",
       0,
       {"skipped: $T/o1/tree/a.txt (exists, not overwritten)",
        "extracted 0 of 2 entries (2 skipped, 0 errors)"},
       ""},
      {"test $Dtruncated-last-entry.zip", 1, {"tested 2 entries, 0 errors"}, truncated},
      {"extract $Dtruncated-last-entry.zip $T/o2",
       1,
       {"extracted 2 of 2 entries (0 skipped, 0 errors)"},
       truncated},
      {"list $Dtruncated-last-entry.zip",
       1,
       {"(directory rebuilt from the local headers)"},
       truncated},
      {"test $Deocd-count-low.zip",
       1,
       {"tested 3 entries, 0 errors"},
       "archive damaged: end record counts 2 entries, central directory holds 3\n"},
      {"extract $Dsize-mismatch.zip $T/o3",
       1,
       {"failed: short.txt (size differs: declared 108 bytes, decoded 88)",
        "failed: long.txt (size differs: declared 88 bytes, decoded more)",
        "extracted 1 of 3 entries (0 skipped, 2 errors)"},
       ""},
      {"test $Daes-entry.zip --password letmein", 0, {"tested 2 entries, 0 errors"}, ""},
      {"extract $Daes-entry.zip $T/o4 --password letmein",
       0,
       {"extracted 2 of 2 entries (0 skipped, 0 errors)"},
       ""},
  };
  for (const Case& c : cases) {
    const std::string args = Expand(Expand(c.args, data, "$D"), t.Path().string());
    auto r = RunCliSplit(args);
    EXPECT_EQ(r.status, c.status) << args << "\n" << r.out << r.err;
    for (const std::string& line : c.out)
      EXPECT_NE(r.out.find(Expand(line, t.Path().string()) + "\n"), std::string::npos)
          << args << ": no line " << line << "\n"
          << r.out;
    EXPECT_EQ(r.err, c.err) << args;
    EXPECT_EQ(r.out.find("wrong password"), std::string::npos) << args;
  }
  EXPECT_EQ(ReadFile(t / "o2/a.txt").size(), 88u);
}

// Deflate64 from a peer's archive is named, by test and by extract, with the other entries
// extracted.
TEST(CliRead, AnUnsupportedMethodIsNamed) {
  REQUIRE_FIXTURES(dir);
  TempDir t;
  const std::string archive = ShellQuote(dir + "/commons-compress/COMPRESS-380-dd.zip");
  auto test = RunCliSplit("test " + archive);
  EXPECT_EQ(test.status, 1);
  EXPECT_NE(test.out.find("META-INF/MANIFEST.MF: unsupported method: 9 (Deflate64)\n"),
            std::string::npos)
      << test.out;
  auto extract = RunCliSplit("extract " + archive + " " + ShellQuote(t / "out"));
  EXPECT_EQ(extract.status, 1);
  EXPECT_NE(extract.out.find("failed: META-INF/MANIFEST.MF (unsupported method: 9 (Deflate64))\n"
                             "extracted 4 of 5 entries (0 skipped, 1 error)\n"),
            std::string::npos)
      << extract.out;
  EXPECT_EQ(extract.err, "");
}

// A set made by "zip -s" is listed, tested and extracted through name.zip. One volume given
// alone, or a set with a volume missing, ends with one error line naming the missing file and
// no clean result (what does not touch a missing middle volume is still read).
TEST(CliRead, SplitSetsAndMissingVolumes) {
  REQUIRE_TOOL("zip");
  TempDir t;
  std::string noise(150000, '\0');
  std::uint32_t x = 7;
  for (char& c : noise) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  WriteFile(t / "src/noise.bin", noise);
  WriteFile(t / "src/note.txt", "a note\n");
  auto made = RunCommand("cd " + ShellQuote(t / "src") +
                         " && zip -q -s 64k ../split.zip noise.bin note.txt");
  ASSERT_EQ(made.status, 0) << made.output;
  const std::string set = ShellQuote(t / "split.zip");
  EXPECT_EQ(RunCliSplit("list " + set).status, 0);
  auto test = RunCliSplit("test " + set);
  EXPECT_EQ(test.status, 0) << test.out << test.err;
  EXPECT_EQ(test.out, "tested 2 entries, 0 errors\n");
  auto extract = RunCliSplit("extract " + set + " " + ShellQuote(t / "out"));
  EXPECT_EQ(extract.status, 0) << extract.out << extract.err;
  EXPECT_TRUE(ReadFile(t / "out/noise.bin") == noise);
  EXPECT_EQ(ReadFile(t / "out/note.txt"), "a note\n");

  // A lone first volume of a split set, a lone first block of a numbered one (the start of an
  // archive), and the set without its middle volume.
  WriteFile(t / "lone/split.z01", ReadFile(t / "split.z01"));
  WriteFile(t / "lone/half.001", ReadFile(t / "split.z01").substr(0, 30000));
  std::filesystem::rename(t / "split.z02", t / "elsewhere");
  const struct {
    std::string archive, missing;
  } cases[] = {
      {t / "lone/split.z01", t / "lone/split.zip"},
      {t / "lone/half.001", t / "lone/half.002"},
      {t / "split.zip", t / "split.z02"},
  };
  for (const auto& c : cases) {
    for (const char* command : {"test", "extract"}) {
      std::string line = std::string(command) + " " + ShellQuote(c.archive);
      if (std::string(command) == "extract") line += " " + ShellQuote(t / "partial");
      auto r = RunCliSplit(line);
      EXPECT_EQ(r.status, 1) << line;
      EXPECT_NE(r.err.find("missing volume: " + c.missing), std::string::npos) << line << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << line << r.err;
      EXPECT_EQ(r.err.find("Not a valid zip file!"), std::string::npos) << line;
      EXPECT_EQ(r.out.find(" 0 errors"), std::string::npos) << line << r.out;
    }
  }
}

// A file cut to nothing is a damaged archive to list, test and extract: exit status 1 and one
// line saying so, never a clean empty archive.
TEST(CliRead, AnArchiveCutToNothingIsDamaged) {
  TempDir t;
  WriteFile(t / "empty.zip", "");
  for (const std::string command : {"list", "test", "extract"}) {
    std::string line = command + " " + ShellQuote(t / "empty.zip");
    if (command == "extract") line += " " + ShellQuote(t / "out");
    auto r = RunCliSplit(line);
    EXPECT_EQ(r.status, 1) << line;
    EXPECT_EQ(r.err, "archive damaged: empty file (0 bytes), no end record\n") << line;
  }
}

// A local header that disagrees with its central header (here the names) is named by test, for
// a folder entry too, as unzip -t names it.
TEST(CliRead, TestNamesALocalHeaderThatDisagrees) {
  auto r =
      RunCliSplit("test " + ShellQuote(std::string(OVARUZ_TEST_DATA) + "/local-name-differs.zip"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "d/: local header differs from the central directory: name \"D/\"\n"
            "f.txt: local header differs from the central directory: name \"F.txt\"\n"
            "tested 3 entries, 2 errors\n");
}

// DEST with "." and ".." components, relative or absolute, is the folder it names.
TEST(CliRead, ExtractToADestinationWithDots) {
  TempDir t;
  WriteFile(t / "src/sub/a.txt", "a\n");
  ASSERT_EQ(RunCli("create " + ShellQuote(t / "a.zip") + " --recurse --paths --relative " +
                   ShellQuote(t / "src") + " " + ShellQuote(t / "src"))
                .status,
            0);
  std::filesystem::create_directories(t / "w/x");
  const struct {
    std::string dest, lands;
  } cases[] = {
      {"../out", t / "out"},
      {"./x/../x", t / "w/x"},
      {"\"$PWD\"/../xx", t / "xx"},
  };
  for (const auto& c : cases) {
    auto r = RunCommand("cd " + ShellQuote(t / "w") + " && " + ShellQuote(OVARUZ_CLI) +
                        " extract ../a.zip " + c.dest);
    EXPECT_EQ(r.status, 0) << c.dest << "\n" << r.output;
    EXPECT_EQ(r.output, "extracted 1 of 1 entry (0 skipped, 0 errors)\n") << c.dest;
    EXPECT_EQ(ReadFile(c.lands + "/sub/a.txt"), "a\n") << c.dest;
  }
}

// Without a middle block of a set, the entries that touch it fail and those wholly on the
// other blocks are extracted; the missing block is named once.
TEST(CliRead, AMissingMiddleBlockLosesOnlyItsEntries) {
  TempDir t;
  auto noise = [](std::size_t n, std::uint32_t x) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
    return s;
  };
  WriteFile(t / "src/big1.bin", noise(100000, 1));
  WriteFile(t / "src/big2.bin", noise(90000, 2));
  WriteFile(t / "src/m.bin", noise(50000, 3));
  WriteFile(t / "src/z.txt", "small\n");
  const std::string src = ShellQuote(t / "src");
  std::filesystem::create_directories(t / "set");
  auto made =
      RunCli("create " + ShellQuote(t / "set/v.zip") + " --level 0 --blocks 64K --relative " + src +
             " " + src + "/big1.bin " + src + "/big2.bin " + src + "/m.bin " + src + "/z.txt");
  ASSERT_EQ(made.status, 0) << made.output;
  ASSERT_TRUE(std::filesystem::exists(t / "set/v.004"));
  std::filesystem::rename(t / "set/v.002", t / "gone");
  for (const char* from : {"v.004", "v.001"}) {
    const std::string out = t / ("out-" + std::string(from));
    auto r = RunCliSplit("extract " + ShellQuote(t / ("set/" + std::string(from))) + " " +
                         ShellQuote(out));
    EXPECT_EQ(r.status, 1) << from;
    EXPECT_EQ(r.out,
              "failed: big1.bin (lies on a missing volume)\n"
              "failed: big2.bin (lies on a missing volume)\n"
              "extracted 2 of 4 entries (0 skipped, 2 errors)\n")
        << from;
    EXPECT_EQ(r.err, "archive damaged: missing volume: " + (t / "set/v.002") + "\n") << from;
    EXPECT_TRUE(ReadFile(out + "/m.bin") == noise(50000, 3)) << from;
    EXPECT_EQ(ReadFile(out + "/z.txt"), "small\n") << from;
    EXPECT_FALSE(std::filesystem::exists(out + "/big1.bin")) << from;
  }
  auto test = RunCliSplit("test " + ShellQuote(t / "set/v.004"));
  EXPECT_EQ(test.status, 1);
  EXPECT_EQ(test.out,
            "big1.bin: lies on a missing volume\n"
            "big2.bin: lies on a missing volume\n"
            "tested 4 entries, 2 errors\n");
}

// list --tsv writes backslash, tab, newline and carriage return in names as \\, \t, \n and \r,
// one line per entry. test counts the entries extract counts (folder entries too), and says
// "1 entry" for one.
TEST(CliRead, TsvEscapesNamesAndTestCountsAsExtract) {
  TempDir t;
  WriteFile(t / "src/tab\there.txt", "1");
  WriteFile(t / "src/new\nline.txt", "2");
  WriteFile(t / "src/cr\rname.txt", "3");
  WriteFile(t / "src/back\\slash.txt", "4");
  WriteFile(t / "src/sub/in.txt", "5");
  const std::string src = ShellQuote(t / "src");
  ASSERT_EQ(RunCli("create " + ShellQuote(t / "a.zip") + " --relative " + src + " " + src +
                   "/'*' " + src + "/sub/")
                .status,
            0);
  auto list = RunCliSplit("list --tsv " + ShellQuote(t / "a.zip"));
  ASSERT_EQ(list.status, 0) << list.err;
  std::set<std::string> names;
  std::istringstream lines(list.out);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 6) << line;
    names.insert(line.substr(0, line.find('\t')));
  }
  EXPECT_EQ(names, (std::set<std::string>{"sub/", "tab\\there.txt", "new\\nline.txt",
                                          "cr\\rname.txt", "back\\\\slash.txt"}));
  EXPECT_EQ(RunCliSplit("test " + ShellQuote(t / "a.zip")).out, "tested 5 entries, 0 errors\n");
  EXPECT_EQ(RunCliSplit("extract " + ShellQuote(t / "a.zip") + " " + ShellQuote(t / "out")).out,
            "extracted 5 of 5 entries (0 skipped, 0 errors)\n");
  ASSERT_EQ(RunCli("create " + ShellQuote(t / "one.zip") + " " + src + "/sub/in.txt").status, 0);
  EXPECT_EQ(RunCliSplit("test " + ShellQuote(t / "one.zip")).out, "tested 1 entry, 0 errors\n");
}

// With --symlinks every link, listed or found, is stored as a link (a listed link to a folder
// too) and never followed, a broken one included; without it a link to a file is stored as the
// file, a broken link is named as left out, and a link to a folder stands for the folder.
TEST(CliCreate, SymlinksAreStoredAsLinksWhenAsked) {
  REQUIRE_TOOL("unzip");
  TempDir t;
  ASSERT_NO_FATAL_FAILURE(MakeSources(t));
  WriteFile(t / "links/file.txt", "file\n");
  std::filesystem::create_symlink("file.txt", t / "links/rel.lnk");
  std::filesystem::create_directory_symlink("../tree", t / "links/dir.lnk");
  std::filesystem::create_symlink("missing", t / "links/broken.lnk");
  std::filesystem::create_directories(t / "onlybroken");
  std::filesystem::create_symlink("missing", t / "onlybroken/broken.lnk");
  std::filesystem::create_symlink("links/file.txt", t / "listed.lnk");
  EXPECT_NE(RunCli("--help").output.find("--symlinks"), std::string::npos);

  // Entry name -> first letter of its Unix mode as zipinfo shows it ('-' file, 'l' link).
  auto types = [](const std::string& archive) {
    std::map<std::string, char> result;
    std::istringstream in(RunCommand("unzip -Z " + ShellQuote(archive)).output);
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && (line[0] == '-' || line[0] == 'l' || line[0] == 'd'))
        result[line.substr(line.rfind(' ') + 1)] = line[0];
    return result;
  };
  struct Case {
    std::vector<std::string> args;
    int status;
    std::map<std::string, char> entries;
    std::string err;  // the start of stderr
  };
  const Case cases[] = {
      {{"$T/links/*"}, 4, {{"file.txt", '-'}, {"rel.lnk", '-'}}, "skipped: $T/links/broken.lnk ("},
      {{"--symlinks", "$T/links/*"},
       0,
       {{"file.txt", '-'}, {"rel.lnk", 'l'}, {"dir.lnk", 'l'}, {"broken.lnk", 'l'}},
       ""},
      {{"--symlinks", "$T/listed.lnk"}, 0, {{"listed.lnk", 'l'}}, ""},
      {{"--symlinks", "$T/links/dir.lnk"}, 0, {{"dir.lnk", 'l'}}, ""},
      {{"$T/links/dir.lnk"}, 0, {{"a.txt", '-'}}, ""},
      {{"--symlinks", "$T/onlybroken"}, 0, {{"broken.lnk", 'l'}}, ""},
      {{"$T/onlybroken"}, 1, {}, "ovaruz-cli: nothing to do: no file matched"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string archive = t / ("links" + std::to_string(n++) + ".zip");
    const std::string line = "create " + ShellQuote(archive) + Args(c.args, t.Path().string());
    SCOPED_TRACE(line);
    auto r = RunCliSplit(line);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(r.err.rfind(Expand(c.err, t.Path().string()), 0), 0u) << r.err;
    if (c.status == 1) {
      EXPECT_FALSE(std::filesystem::exists(archive));
      continue;
    }
    EXPECT_EQ(types(archive), c.entries);
    EXPECT_EQ(RunCommand("unzip -tq " + ShellQuote(archive)).status, 0);
  }
}

// create --encryption: AES-256 by default with a password, the other key lengths and the
// traditional cipher when asked, none without a password; list --tsv names each entry's
// encryption in its last column. The option without a password, or an unknown name, is a usage
// error that writes nothing. No output carries the password.
TEST(CliCreate, EncryptionOptionAndListColumn) {
  TempDir t;
  WriteFile(t / "src/a.txt", "some text that is long enough\n");
  WriteFile(t / "src/b.bin", std::string(5000, 'b'));
  const std::string src = ShellQuote((t.Path() / "src").string());
  const struct {
    std::string options;
    const char* column;  // list --tsv's encrypted column, every entry alike
  } cases[] = {
      {"--password s3cr3t-pw", "aes256"},
      {"--password s3cr3t-pw --encryption aes128", "aes128"},
      {"--password s3cr3t-pw --encryption aes192", "aes192"},
      {"--password s3cr3t-pw --encryption zipcrypto", "zipcrypto"},
      {"--password-file " + ShellQuote(t / "pw") + " --encryption=aes256", "aes256"},
      {"", "none"},
  };
  WriteFile(t / "pw", "s3cr3t-pw\n");
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string arc = t / ("a" + std::to_string(n++) + ".zip");
    auto made = RunCli("create " + ShellQuote(arc) + " --relative " + src + " " + c.options + " " +
                       src + "/'*'");
    ASSERT_EQ(made.status, 0) << made.output;
    auto list = RunCliSplit("list --tsv " + ShellQuote(arc));
    ASSERT_EQ(list.status, 0) << list.out << list.err;
    std::istringstream lines(list.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "name\tsize\tpacked\tmethod\tcrc32\tmodified\tencrypted");
    int rows = 0;
    for (; std::getline(lines, line); ++rows)
      EXPECT_EQ(line.substr(line.rfind('\t') + 1), c.column) << line;
    EXPECT_EQ(rows, 2);
    const std::string pw = *c.column == 'n' ? "" : " --password s3cr3t-pw";
    auto test = RunCliSplit("test " + ShellQuote(arc) + pw);
    EXPECT_EQ(test.status, 0) << test.out << test.err;
    for (const std::string& text : {made.output, list.out, test.out, test.err})
      EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
  }
  for (const char* bad : {"--encryption aes256", "--password pw --encryption aes512",
                          "--password pw --encryption none"}) {
    auto r = RunCliSplit("create " + ShellQuote(t / "bad.zip") + " " + bad + " " + src + "/'*'");
    EXPECT_EQ(r.status, 2) << bad << "\n" << r.err;
    EXPECT_FALSE(std::filesystem::exists(t / "bad.zip")) << bad;
  }
}

// Passwords are used byte for byte: blanks at either end are kept, a password file gives its
// first line without the line break. An empty password (an empty option, a file holding only a
// line break or nothing) would mean no encryption at all: a usage error for every command that
// takes one, and nothing is written.
TEST(CliPassword, KeptAsGivenAndNeverEmpty) {
  TempDir t;
  WriteFile(t / "a.txt", "some text that is long enough\n");
  WriteFile(t / "blanks.pw", "  pw  \n");
  WriteFile(t / "crlf.pw", "pw\r\nsecond line\n");
  WriteFile(t / "newline.pw", "\n");
  WriteFile(t / "empty.pw", "");
  const std::string a = ShellQuote(t / "a.txt");
  const struct {
    std::string options;
    std::string peerPassword;  // what unzip must be given
  } kept[] = {
      {"--password ' pass word '", " pass word "},
      {"--password-file " + ShellQuote(t / "blanks.pw"), "  pw  "},
      {"--password-file " + ShellQuote(t / "crlf.pw"), "pw"},
  };
  int n = 0;
  for (const auto& c : kept) {
    SCOPED_TRACE(c.options);
    const std::string arc = ShellQuote(t / ("k" + std::to_string(n++) + ".zip"));
    ASSERT_EQ(RunCli("create " + arc + " --encryption zipcrypto " + c.options + " " + a).status, 0);
    EXPECT_EQ(RunCommand("unzip -tq -P " + ShellQuote(c.peerPassword) + " " + arc).status, 0);
    EXPECT_EQ(RunCliSplit("test " + arc + " " + c.options).status, 0);
    EXPECT_EQ(RunCliSplit("test " + arc + " --password " + ShellQuote(c.peerPassword + "x")).status,
              1);
  }

  const std::string made = ShellQuote(t / "k0.zip");
  const std::string out = ShellQuote(t / "out");
  for (const std::string& empty : {std::string("--password ''"), std::string("--password="),
                                   "--password-file " + ShellQuote(t / "newline.pw"),
                                   "--password-file " + ShellQuote(t / "empty.pw")}) {
    for (const std::string& command :
         {"create " + ShellQuote(t / "e.zip") + " " + a, "test " + made,
          "extract " + made + " " + out,
          "--home " + ShellQuote(t / "home") + " restore " + made + " " + out}) {
      SCOPED_TRACE(command + " " + empty);
      const SplitResult r = RunCliSplit(command + " " + empty);
      EXPECT_EQ(r.status, 2);
      EXPECT_NE(r.err.find("password"), std::string::npos) << r.err;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(t / "e.zip"));
  EXPECT_FALSE(std::filesystem::exists(t / "out"));
}
