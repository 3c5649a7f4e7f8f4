// verify, find, backup --verify and selective and as-of restores through ovaruz-cli, over a
// password-protected project whose three archives the tests make by backing up a source folder
// as it changes, each archive dated by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/IniFile.h"
#include "core/ProjectRecord.h"

using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

namespace fs = std::filesystem;

// The project "Docs": src/ with subfolders, stored (level 0) and encrypted, into out/. Three
// backups: docs1 (2024-01-01 10:00) with a.txt "alpha 1" and sub/b.txt; docs2 (2024-02-01 10:00)
// with a.txt "alpha 2", sub/b.txt and c.txt; docs3 (2024-03-01 10:00) with a.txt "alpha 3" and
// c.txt, sub/b.txt deleted.
class History {
 public:
  History() {
    WriteProject();
    Version("alpha 1", "2023-01-01 08:00:00");
    WriteFile(Source("sub/b.txt"), "beta 1");
    Backup("2024-01-01 10:00:00");
    Version("alpha 2", "2023-02-01 08:00:00");
    WriteFile(Source("c.txt"), "gamma 2");
    Backup("2024-02-01 10:00:00");
    Version("alpha 3", "2023-03-01 08:00:00");
    fs::remove(Source("sub/b.txt"));
    Backup("2024-03-01 10:00:00");
  }

  std::string Source(const std::string& name) const { return dir_ / ("src/" + name); }
  // The path an archive stores for a source file: its full path without the leading "/".
  std::string Stored(const std::string& name) const { return Source(name).substr(1); }
  std::string Archive(int n) const { return dir_ / ("out/docs" + std::to_string(n) + ".zip"); }
  std::string Path(const std::string& name) const { return dir_ / name; }
  // Where a restore below dest puts a source file.
  std::string Restored(const std::string& dest, const std::string& name) const {
    return Path(dest + "/" + Stored(name));
  }

  // The project's section, replacing project.ini.
  void WriteProject() const {
    WriteFile(dir_ / "home/project.ini",
              "[Common]\nProject Count=1\nCount0=Docs\n\n[Docs]\nFilename prefix=docs\n"
              "Suffix=2\nValue=" +
                  std::to_string(value_) + "\nSave Path=" + (dir_ / "out/") +
                  "\nBackup Directory Count=1\nBackup0=" + Source("*.*") +
                  "\nPackLevel=0\nWhether password Project=1\nPassword=" +
                  core::ScramblePassword("pass word", core::PasswordKey("Docs"), true) + "\n");
  }
  // ovaruz-cli with the data folder; stdout in out, stderr in err.
  int Cli(const std::string& args, std::string& out, std::string& err) const {
    const auto r = RunCommand(
        "{ " + ShellQuote(OVARUZ_CLI) + " --home " + ShellQuote(dir_ / "home") + " " + args + " >" +
        ShellQuote(dir_ / "stdout") + " 2>" + ShellQuote(dir_ / "stderr") + "; }");
    out = ReadFile(dir_ / "stdout");
    err = ReadFile(dir_ / "stderr");
    return r.status;
  }
  static void Touch(const std::string& path, const std::string& when) {
    ASSERT_EQ(RunCommand("touch -d " + ShellQuote(when) + " " + ShellQuote(path)).status, 0);
  }
  std::string Log() const {
    std::string out, err;
    Cli("log", out, err);
    return out;
  }

 private:
  void Version(const std::string& text, const std::string& when) {
    WriteFile(Source("a.txt"), text);
    Touch(Source("a.txt"), when);
  }
  void Backup(const std::string& when) {
    std::string out, err;
    ASSERT_EQ(Cli("backup Docs", out, err), 0) << out << err;
    ++value_;
    Touch(Archive(value_), when);
  }

  TempDir dir_;
  int value_ = 0;
};

// Flips the lowest bit of the data byte at skip of the entry stored as name (past the 12 bytes
// of an encrypted entry's header: a changed header reads as a wrong password), keeping the
// file's date. The first place the name occurs is its local header, 30 bytes after its start.
void FlipDataByte(const std::string& archive, const std::string& name, std::size_t skip) {
  const std::string bytes = ReadFile(archive);
  const std::size_t at = bytes.find(name);
  ASSERT_NE(at, std::string::npos);
  ASSERT_GE(at, 30u);
  const auto u8 = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const std::size_t header = at - 30;
  const std::size_t data = at + (u8(header + 26) | u8(header + 27) << 8) +
                           (u8(header + 28) | u8(header + 29) << 8) + skip;
  const auto stamp = fs::last_write_time(archive);
  std::fstream file(archive, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(data));
  file.put(static_cast<char>(bytes[data] ^ 1));
  file.close();
  fs::last_write_time(archive, stamp);
}

// The parts of text between the separators, a last empty part included.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == separator) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

// The lines of text, each without its "\n".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines = Split(text, '\n');
  lines.pop_back();
  return lines;
}

}  // namespace

// verify reads every archive back with the project's password, newest first: all good is exit
// status 0; an archive with a damaged entry names that entry (as unzip -t finds it damaged too),
// and one the ring names that is gone is "missing", each with exit status 1.
TEST(CliHistory, VerifyNamesBadAndMissingArchives) {
  History h;
  std::string out, err;
  ASSERT_EQ(h.Cli("verify docs", out, err), 0) << out << err;
  EXPECT_EQ(Lines(out), (std::vector<std::string>{
                            h.Archive(3) + "\t2024-03-01 10:00:00\t4\tok",
                            h.Archive(2) + "\t2024-02-01 10:00:00\t5\tok",
                            h.Archive(1) + "\t2024-01-01 10:00:00\t4\tok",
                        }))
      << out;

  FlipDataByte(h.Archive(2), h.Stored("a.txt"), 12);
  fs::remove(h.Archive(1));
  EXPECT_EQ(h.Cli("verify Docs", out, err), 1);
  const std::vector<std::string> lines = Lines(out);
  ASSERT_EQ(lines.size(), 3u) << out;
  EXPECT_EQ(lines[0], h.Archive(3) + "\t2024-03-01 10:00:00\t4\tok");
  EXPECT_TRUE(lines[1].starts_with(h.Archive(2) + "\t2024-02-01 10:00:00\t5\t" + h.Stored("a.txt") +
                                   ": CRC error"))
      << lines[1];
  EXPECT_EQ(lines[2], h.Archive(1) + "\t\t\tmissing");
  if (testsupport::HaveTool("unzip")) {
    EXPECT_NE(RunCommand("unzip -t -P 'pass word' " + ShellQuote(h.Archive(2))).status, 0);
  }

  EXPECT_EQ(h.Cli("verify Nobody", out, err), 1);
  EXPECT_NE(err.find("no project named 'Nobody'"), std::string::npos) << err;
  EXPECT_EQ(h.Cli("verify", out, err), 2);
}

// An archive whose local header names an entry otherwise than its directory, or one cut to
// nothing, never verifies clean.
TEST(CliHistory, VerifyFindsADisagreeingLocalHeaderAndAnArchiveCutToNothing) {
  History h;
  // a.txt's local header (the first place its name occurs) names it A.txt.
  std::string bytes = ReadFile(h.Archive(2));
  const std::string stored = h.Stored("a.txt");
  const std::size_t at = bytes.find(stored);
  ASSERT_NE(at, std::string::npos);
  bytes[at + stored.size() - 5] = 'A';
  const auto stamp = fs::last_write_time(h.Archive(2));
  WriteFile(h.Archive(2), bytes);
  fs::last_write_time(h.Archive(2), stamp);
  WriteFile(h.Archive(1), "");
  History::Touch(h.Archive(1), "2024-01-01 10:00:00");

  std::string out, err;
  EXPECT_EQ(h.Cli("verify Docs", out, err), 1);
  const std::vector<std::string> lines = Lines(out);
  ASSERT_EQ(lines.size(), 3u) << out;
  EXPECT_EQ(lines[0], h.Archive(3) + "\t2024-03-01 10:00:00\t4\tok");
  EXPECT_EQ(lines[1], h.Archive(2) + "\t2024-02-01 10:00:00\t5\t" + stored +
                          ": local header differs from the central directory: name \"" +
                          h.Stored("A.txt") + "\"");
  EXPECT_EQ(lines[2], h.Archive(1) +
                          "\t2024-01-01 10:00:00\t0\tdamaged: empty file (0 bytes), no end record");
}

// find lists every matching entry of every archive, newest archive first, tab-separated; "*"
// spans folders, letters match either case and a leading "/" may be given. Nothing found is exit
// status 1; a missing archive is named and the others are still searched.
TEST(CliHistory, FindAcrossArchives) {
  History h;
  std::string out, err;
  ASSERT_EQ(h.Cli("find Docs '*/A.TXT'", out, err), 0) << err;
  EXPECT_EQ(
      Lines(out),
      (std::vector<std::string>{
          h.Archive(3) + "\t2024-03-01 10:00:00\t" + h.Stored("a.txt") + "\t7\t2023-03-01 08:00:00",
          h.Archive(2) + "\t2024-02-01 10:00:00\t" + h.Stored("a.txt") + "\t7\t2023-02-01 08:00:00",
          h.Archive(1) + "\t2024-01-01 10:00:00\t" + h.Stored("a.txt") + "\t7\t2023-01-01 08:00:00",
      }));
  EXPECT_EQ(err, "");

  fs::remove(h.Archive(2));
  ASSERT_EQ(h.Cli("find Docs " + ShellQuote(h.Source("sub/*")) + " '*/c.txt'", out, err), 0);
  std::vector<std::string> found;  // archive and stored path of each line
  for (const std::string& line : Lines(out)) {
    const std::vector<std::string> fields = Split(line, '\t');
    ASSERT_EQ(fields.size(), 5u) << line;
    found.push_back(fields[0] + " " + fields[2]);
  }
  EXPECT_EQ(found, (std::vector<std::string>{
                       h.Archive(3) + " " + h.Stored("sub/"),
                       h.Archive(3) + " " + h.Stored("c.txt"),
                       h.Archive(1) + " " + h.Stored("sub/"),
                       h.Archive(1) + " " + h.Stored("sub/b.txt"),
                   }))
      << out;
  EXPECT_NE(err.find(h.Archive(2) + ": missing"), std::string::npos) << err;

  EXPECT_EQ(h.Cli("find Docs 'src/a.txt' nothing", out, err), 1);
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("nothing in the 3 archives of 'Docs' matches"), std::string::npos) << err;
  EXPECT_EQ(h.Cli("find Docs", out, err), 2);
}

// A restore of chosen entries writes only those; a pattern that matches nothing stops it before
// anything is written or logged.
TEST(CliHistory, SelectiveRestore) {
  History h;
  std::string out, err;
  const std::string archive = ShellQuote(h.Archive(2));
  EXPECT_EQ(h.Cli("restore " + archive + " " + ShellQuote(h.Path("one")) +
                      " --project Docs --password 'pass word' '*/c.txt' '*/SUB/*'",
                  out, err),
            0)
      << out << err;
  EXPECT_EQ(ReadFile(h.Restored("one", "c.txt")), "gamma 2");
  EXPECT_EQ(ReadFile(h.Restored("one", "sub/b.txt")), "beta 1");
  EXPECT_FALSE(fs::exists(h.Restored("one", "a.txt")));
  EXPECT_NE(h.Log().find("\tRestore\tSucceeds\tDocs\t" + h.Archive(2)), std::string::npos);

  const std::string log = h.Log();
  EXPECT_EQ(h.Cli("restore " + archive + " " + ShellQuote(h.Path("two")) +
                      " --password 'pass word' '*/c.txt' '*/d.txt' 'x*'",
                  out, err),
            1);
  EXPECT_NE(err.find("No entry of 'docs2.zip' matches '*/d.txt', 'x*'"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(h.Path("two")));
  EXPECT_EQ(h.Log(), log);
}

// As of a moment, the project (which stores every file) is the newest archive dated at or before
// it (one dated exactly then included), with the project's password: a file deleted before that
// backup does not come back, and a pattern that matches nothing of that tree stops the restore.
TEST(CliHistory, AsOfRestore) {
  History h;
  std::string out, err;
  ASSERT_EQ(h.Cli("restore --project docs --as-of '2024-02-15 00:00' " + ShellQuote(h.Path("feb")) +
                      " '*'",
                  out, err),
            0)
      << out << err;
  EXPECT_NE(out.find("from " + h.Archive(2) + " (2024-02-01 10:00:00): "), std::string::npos)
      << out;
  EXPECT_EQ(ReadFile(h.Restored("feb", "a.txt")), "alpha 2");
  EXPECT_EQ(ReadFile(h.Restored("feb", "sub/b.txt")), "beta 1");
  EXPECT_EQ(ReadFile(h.Restored("feb", "c.txt")), "gamma 2");

  EXPECT_EQ(h.Cli("restore --project Docs --as-of '2024-03-01 10:00' " + ShellQuote(h.Path("mar")) +
                      " " + ShellQuote("/" + h.Stored("a.txt")) + " '*/b.txt'",
                  out, err),
            1);
  EXPECT_NE(err.find("at or before 2024-03-01 10:00:00 matches '*/b.txt'"), std::string::npos)
      << err;
  EXPECT_FALSE(fs::exists(h.Path("mar")));
  ASSERT_EQ(h.Cli("restore --project Docs --as-of '2024-03-01 10:00' " + ShellQuote(h.Path("mar")) +
                      " '*'",
                  out, err),
            0)
      << out << err;
  EXPECT_EQ(ReadFile(h.Restored("mar", "a.txt")), "alpha 3");
  EXPECT_EQ(ReadFile(h.Restored("mar", "c.txt")), "gamma 2");
  EXPECT_FALSE(fs::exists(h.Restored("mar", "sub/b.txt")));
  const std::string log = h.Log();
  EXPECT_NE(log.find("\tRestore\tSucceeds\tDocs\t" + h.Archive(3)), std::string::npos) << log;
  EXPECT_NE(log.find("\tRestore\tSucceeds\tDocs\t" + h.Archive(2)), std::string::npos) << log;

  EXPECT_EQ(h.Cli("restore --project Docs --as-of 2024-01-15 " + ShellQuote(h.Path("jan")) +
                      " '*/a.txt' '*/c.txt'",
                  out, err),
            1);
  EXPECT_NE(err.find("at or before 2024-01-15 00:00:00 matches '*/c.txt'"), std::string::npos)
      << err;
  EXPECT_FALSE(fs::exists(h.Path("jan")));

  const char* usage[] = {
      "restore --as-of '2024-02-15 00:00' dest '*'",             // no project
      "restore --project Docs --as-of 'last week' dest '*'",     // not a date
      "restore --project Docs --as-of '2024-02-15 00:00' dest",  // no pattern
  };
  for (const char* args : usage) EXPECT_EQ(h.Cli(args, out, err), 2) << args << "\n" << err;
}

// backup --verify, and the project's key, read the archive back: the completion message and the
// log say "verified"; a project without the key runs as before.
TEST(CliHistory, BackupVerifies) {
  History h;
  std::string out, err;
  ASSERT_EQ(h.Cli("backup Docs", out, err), 0) << err;
  EXPECT_EQ(out.find("verified"), std::string::npos) << out;
  ASSERT_EQ(h.Cli("backup Docs --verify", out, err), 0) << err;
  EXPECT_NE(out.find("File Name:    '/"), std::string::npos) << out;
  EXPECT_NE(out.find("/docs5.zip'\nFile Size:    '"), std::string::npos) << out;
  EXPECT_NE(out.find("Kb' (verified)\n"), std::string::npos) << out;
  core::IniFile(h.Path("home/project.ini")).WriteBool("Docs", core::kKeyVerify, true);
  ASSERT_EQ(h.Cli("backup Docs", out, err), 0) << err;
  EXPECT_NE(out.find("Kb' (verified)\n"), std::string::npos) << out;
  const std::vector<std::string> log = Lines(h.Log());
  ASSERT_GE(log.size(), 3u);
  EXPECT_TRUE(log[0].ends_with("Kb (verified)")) << log[0];
  EXPECT_TRUE(log[1].ends_with("Kb (verified)")) << log[1];
  EXPECT_FALSE(log[2].ends_with("(verified)")) << log[2];
}
