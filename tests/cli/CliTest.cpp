// ovaruz-cli as a user runs it: help, version, usage errors, error lines for unreadable archives,
// and what create stores, names as left out, and refuses to write.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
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
  auto r = RunCommand("{ " + ShellQuote(OVARUZ_CLI) + " " + args + " 2>" + ShellQuote(errFile) +
                      "; }");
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
  struct Case {
    std::string path;
    const char* text;
  };
  const Case cases[] = {
      {tmp / "missing.zip", "Cannot open file"},
      {tmp / "text.zip", "Not a valid zip file!"},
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
// project in project-box order (sorted without regard to case) with its naming and schedule.
TEST(Cli, ProjectsListNamingAndSchedule) {
  testsupport::TempDir home;
  testsupport::WriteFile(home / "project.ini",
                         "[Common]\nProject Count=2\nCount0=Photos\nCount1=docs\n\n"
                         "[docs]\nFilename prefix=docs-\nSuffix=2\nValue=7\nIncrease Value=1\n"
                         "Save Path=/backup/\nBackupMode=0\nStartTime_or_Increase=09:00:00\n\n"
                         "[Photos]\nFilename prefix=photos\nSuffix=0\nSave Path=/backup/pics/\n"
                         "BackupMode=2\nStartTime_or_Increase=Monday\n");
  auto r = RunCli("--home " + ShellQuote(home.Path().string()) + " projects");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output,
            "docs\tNumber\t/backup/docs-8.zip\tDaily once at 09:00:00\n"
            "Photos\tNone\t/backup/pics/photos.zip\tWeekly every on Monday\n");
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
      {"$T/gone.txt"},
      {"$T/tree/*.none"},
      {"$T/nowhere/*"},
      {"$T/gone.txt", "$T/tree/*.none"},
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
