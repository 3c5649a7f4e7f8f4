// Backups, restores and the scheduler through ovaruz-cli, end to end: a data folder whose
// project.ini is written by hand in the program's format, real source folders, and the archives,
// log, ring and project records the runs leave behind; runs interrupted by SIGINT and SIGTERM.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "TestSupport.h"
#include "base/FileUtils.h"
#include "core/ProjectRecord.h"

extern char** environ;

using testsupport::ReadFile;
using testsupport::RunCli;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

namespace fs = std::filesystem;

// A data folder, a source folder with two files dated 2020 and an archive folder.
class Workspace {
 public:
  Workspace() {
    fs::create_directories(dir_ / "home");
    fs::create_directories(dir_ / "src/sub");
    fs::create_directories(dir_ / "out");
    WriteFile(Source("a.txt"), "alpha alpha alpha\n");
    WriteFile(Source("sub/b.txt"), "beta\n");
    Touch(Source("a.txt"), "2020-01-01 10:00:00");
    Touch(Source("sub/b.txt"), "2020-01-01 10:00:00");
  }
  std::string Home() const { return dir_ / "home"; }
  std::string Out() const { return dir_ / "out/"; }
  std::string Source(const std::string& name) const { return dir_ / ("src/" + name); }
  std::string Path(const std::string& name) const { return dir_ / name; }
  std::string Ini() const { return ReadFile(dir_ / "home/project.ini"); }

  // project.ini with the Common section listing names (then the lines of common) and the given
  // project sections; replaced in one step, as a running scheduler may read it at any moment.
  void WriteProjects(const std::vector<std::string>& names, const std::string& sections,
                     const std::string& common = "") {
    std::string text = "[Common]\nProject Count=" + std::to_string(names.size()) + "\n";
    for (std::size_t i = 0; i < names.size(); ++i)
      text += "Count" + std::to_string(i) + "=" + names[i] + "\n";
    WriteFile(dir_ / "home/project.ini.new", text + common + "\n" + sections);
    fs::rename(dir_ / "home/project.ini.new", dir_ / "home/project.ini");
  }
  // A project section backing up the source folder with its subfolders into Out().
  std::string Section(const std::string& name, const std::string& extra) const {
    return "[" + name + "]\nFilename prefix=" + name + "\nSave Path=" + Out() +
           "\nBackup Directory Count=1\nBackup0=" + Source("*.*") +
           "\nWhether password Project=0\n" + extra + "\n";
  }
  testsupport::CommandResult Cli(const std::string& args) const {
    return RunCli("--home " + ShellQuote(Home()) + " " + args);
  }
  // Like Cli, with stderr alone in err.
  testsupport::CommandResult Cli(const std::string& args, std::string& err) const {
    const std::string errFile = dir_ / "stderr";
    auto r = RunCommand("{ " + ShellQuote(OVARUZ_CLI) + " --home " + ShellQuote(Home()) + " " +
                        args + " 2>" + ShellQuote(errFile) + "; }");
    err = ReadFile(errFile);
    return r;
  }
  std::vector<std::string> OutFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.Path() / "out"))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The entry names of an archive, as Info-ZIP's unzip lists them.
  static std::set<std::string> Entries(const std::string& archive) {
    auto r = RunCommand("unzip -Z1 " + ShellQuote(archive));
    std::set<std::string> names;
    if (r.output == "Empty zipfile.\n") return names;
    std::string line;
    for (char c : r.output) {
      if (c != '\n') {
        line += c;
        continue;
      }
      if (!line.empty() && line.back() != '/') names.insert(fs::path(line).filename().string());
      line.clear();
    }
    return names;
  }
  static void Touch(const std::string& path, const std::string& when) {
    ASSERT_EQ(RunCommand("touch -d " + ShellQuote(when) + " " + ShellQuote(path)).status, 0);
  }

 private:
  TempDir dir_;
};

// ovaruz-cli started in the background, stdout and stderr into one file, with SIGINT and SIGTERM
// at their default action whatever the test runner ignores. Killed at the end if still running.
class Background {
 public:
  Background(const std::vector<std::string>& args, const std::string& outputFile) {
    std::vector<std::string> all = {OVARUZ_CLI};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    if (posix_spawn(&pid_, OVARUZ_CLI, &actions, &attr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  ~Background() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  void Signal(int signal) const { ::kill(pid_, signal); }
  // Waits for the end; the status as a shell shows it (128 + N when signal N ended it).
  int Wait() {
    int status = 0;
    if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  }

 private:
  pid_t pid_ = -1;
};

// Polls condition every 20 ms for up to seconds; true once it held.
bool WaitFor(const std::function<bool()>& condition, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  const struct timespec step { 0, 20 * 1000 * 1000 };
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    nanosleep(&step, nullptr);
  }
  return true;
}

// True when the folder holds a writer's temporary archive.
bool HasWriterTemp(const std::string& folder) {
  for (const auto& e : fs::directory_iterator(folder))
    if (base::IsWriterTempName(e.path().filename().string())) return true;
  return false;
}

// About 270 MB of base64 text made from random bytes: it compresses, but slowly, so deflating it
// takes seconds, time enough to interrupt the run (random bytes themselves would be stored at
// once).
void WriteLargeSlowFile(const std::string& path) {
  ASSERT_EQ(RunCommand("head -c 200M /dev/urandom | base64 -w 100 > " + ShellQuote(path)).status,
            0);
}

}  // namespace

// One project of each suffix from a hand-written project.ini: the numbered archive carries
// Value + step and the record then names it; the plain name is refused a second time with
// "Interrupt" and exit status 3; the dated name carries the run's moment; missing keys read as
// their defaults (subfolders, full paths, level 6, no password).
TEST(CliRun, NumberedDatedAndPlainArchives) {
  REQUIRE_TOOL("unzip");
  Workspace w;
  w.WriteProjects({"Numbered", "Dated", "Plain"},
                  w.Section("Numbered", "Suffix=2\nValue=5\nIncrease Value=2") +
                      w.Section("Dated", "Suffix=1") + w.Section("Plain", "Suffix=0"));

  auto numbered = w.Cli("backup numbered");
  ASSERT_EQ(numbered.status, 0) << numbered.output;
  EXPECT_NE(numbered.output.find("Backup Files Succeeds!\nProject Name: 'Numbered'\n"
                                 "File Name:    '" +
                                 w.Out() + "Numbered7.zip'\nFile Size:    '0Kb'\n"),
            std::string::npos)
      << numbered.output;
  EXPECT_NE(w.Ini().find("Value=7"), std::string::npos) << w.Ini();
  EXPECT_EQ(Workspace::Entries(w.Out() + "Numbered7.zip"),
            (std::set<std::string>{"a.txt", "b.txt"}));
  auto listing = RunCommand("unzip -Z1 " + ShellQuote(w.Out() + "Numbered7.zip"));
  EXPECT_NE(listing.output.find(w.Source("sub/b.txt").substr(1)), std::string::npos)
      << "full paths are stored by default\n"
      << listing.output;

  ASSERT_EQ(w.Cli("backup Plain").status, 0);
  auto again = w.Cli("backup Plain");
  EXPECT_EQ(again.status, 3) << again.output;
  EXPECT_NE(again.output.find(w.Out() + "Plain.zip exists,backup will be interrupted!"),
            std::string::npos)
      << again.output;

  auto dated = w.Cli("backup Dated");
  ASSERT_EQ(dated.status, 0) << dated.output;
  const auto files = w.OutFiles();
  ASSERT_EQ(files.size(), 3u);
  EXPECT_TRUE(std::regex_match(files[0], std::regex(R"(Dated\d\d-\d\d_\d\dh\d\dm\d\ds\.zip)")))
      << files[0];
  EXPECT_EQ(files[1], "Numbered7.zip");
  EXPECT_EQ(files[2], "Plain.zip");

  auto log = w.Cli("log");
  EXPECT_NE(log.output.find("\tBackup\tInterrupt\tPlain\t'" + w.Out() +
                            "Plain.zip' exists,backup interripted\n"),
            std::string::npos)
      << log.output;
  EXPECT_EQ(std::count(log.output.begin(), log.output.end(), '\n'), 4) << log.output;
}

// A keep count of 3 over six numbered backups leaves exactly the newest three archives.
TEST(CliRun, KeepCountLeavesTheNewestArchives) {
  Workspace w;
  w.WriteProjects({"Ring"}, w.Section("Ring", "Suffix=2\nValue=0\nStore Number=3"));
  for (int i = 0; i < 6; ++i) ASSERT_EQ(w.Cli("backup Ring").status, 0);
  EXPECT_EQ(w.OutFiles(), (std::vector<std::string>{"Ring4.zip", "Ring5.zip", "Ring6.zip"}));
  EXPECT_NE(w.Ini().find("Value=6"), std::string::npos);
}

// "Only files newer than" with a fixed threshold takes only the files changed after it; with
// "Use last backup date" the threshold moves to the end of each run, so an unchanged source gives
// an archive without files, and a file changed afterwards is taken by the next run. Each archive
// also holds the list of paths its run found (.ovaruz/tree.txt).
TEST(CliRun, NewerFilesFilter) {
  REQUIRE_TOOL("unzip");
  Workspace w;
  Workspace::Touch(w.Source("sub/b.txt"), "2021-06-01 12:00:00");
  w.WriteProjects({"Fixed", "Moving"}, w.Section("Fixed",
                                                 "Suffix=2\nValue=0\nisUseNew=1\n"
                                                 "NewDateTime=2021-06-01 12:00:00") +
                                           w.Section("Moving",
                                                     "Suffix=2\nValue=0\nisUseNew=1\nisUseToday=1\n"
                                                     "NewDateTime=2019-01-01 00:00:00"));
  ASSERT_EQ(w.Cli("backup Fixed").status, 0);
  EXPECT_EQ(Workspace::Entries(w.Out() + "Fixed1.zip"),
            (std::set<std::string>{"b.txt", "tree.txt"}))
      << "a file changed exactly at the threshold is taken, one changed earlier is not";

  ASSERT_EQ(w.Cli("backup Moving").status, 0);
  EXPECT_EQ(Workspace::Entries(w.Out() + "Moving1.zip"),
            (std::set<std::string>{"a.txt", "b.txt", "tree.txt"}));
  EXPECT_EQ(w.Ini().find("NewDateTime=2019-01-01"), std::string::npos) << w.Ini();
  auto empty = w.Cli("backup Moving");
  ASSERT_EQ(empty.status, 0) << empty.output;
  EXPECT_NE(empty.output.find("File Size:    '0Kb'"), std::string::npos) << empty.output;
  EXPECT_EQ(Workspace::Entries(w.Out() + "Moving2.zip"), std::set<std::string>{"tree.txt"});
  Workspace::Touch(w.Source("a.txt"), "now + 1 hour");
  ASSERT_EQ(w.Cli("backup Moving").status, 0);
  EXPECT_EQ(Workspace::Entries(w.Out() + "Moving3.zip"),
            (std::set<std::string>{"a.txt", "tree.txt"}));
}

// A password-protected backup (the password stored scrambled, as the program saves it) is
// encrypted so that unzip -P extracts it; restoring it with the right password is logged
// "Succeeds", with a wrong one "Fails" without touching the files already in place.
TEST(CliRun, PasswordBackupAndRestoreOutcomes) {
  REQUIRE_TOOL("unzip");
  Workspace w;
  const std::string stored =
      core::ScramblePassword("s3cret pass", core::PasswordKey("Vault"), true);
  w.WriteProjects({"Vault"}, "[Vault]\nFilename prefix=vault\nSuffix=0\nSave Path=" + w.Out() +
                                 "\nBackup Directory Count=1\nBackup0=" + w.Source("*.*") +
                                 "\nWhether store path in Zip=0\nWhether password Project=1\n"
                                 "Password=" +
                                 stored + "\n");
  auto backup = w.Cli("backup Vault");
  ASSERT_EQ(backup.status, 0) << backup.output;
  const std::string archive = w.Out() + "vault.zip";

  auto peer = RunCommand("unzip -P 's3cret pass' -o -d " + ShellQuote(w.Path("peer")) + " " +
                         ShellQuote(archive));
  ASSERT_EQ(peer.status, 0) << peer.output;
  EXPECT_EQ(ReadFile(w.Path("peer/a.txt")), "alpha alpha alpha\n");
  EXPECT_NE(
      RunCommand("unzip -P wrong -o -d " + ShellQuote(w.Path("nope")) + " " + ShellQuote(archive))
          .status,
      0);

  auto good = w.Cli("restore " + ShellQuote(archive) + " " + ShellQuote(w.Path("back")) +
                    " --project Vault --password 's3cret pass'");
  EXPECT_EQ(good.status, 0) << good.output;
  EXPECT_NE(good.output.find("Restore Files Succeeds!\nProject Name: 'Vault'\n"
                             "Filename:     '" +
                             archive + "'"),
            std::string::npos)
      << good.output;
  EXPECT_EQ(ReadFile(w.Path("back/b.txt")), "beta\n");

  WriteFile(w.Path("back/a.txt"), "kept");
  auto bad = w.Cli("restore " + ShellQuote(archive) + " " + ShellQuote(w.Path("back")) +
                   " --password wrong --overwrite always");
  EXPECT_EQ(bad.status, 1) << bad.output;
  EXPECT_NE(bad.output.find("The password is incorrect"), std::string::npos) << bad.output;
  EXPECT_NE(bad.output.find("Restore files fails!"), std::string::npos) << bad.output;
  EXPECT_EQ(ReadFile(w.Path("back/a.txt")), "kept");

  auto log = w.Cli("log");
  EXPECT_EQ(log.output.find("\tRestore\tFails\t\t" + archive + "  "), log.output.find('\t'))
      << "newest first\n"
      << log.output;
  EXPECT_NE(log.output.find("\tRestore\tSucceeds\tVault\t" + archive), std::string::npos)
      << log.output;
}

// Runs that do not make an archive: a failed check, a writer error (logged "Fails" with the
// error), an unknown project, and wrong usage.
TEST(CliRun, FailedBackups) {
  Workspace w;
  WriteFile(w.Path("blocker"), "a file where a folder should be");
  w.WriteProjects({"Empty", "Blocked"},
                  "[Empty]\nFilename prefix=e\nSave Path=" + w.Out() + "\n" +
                      "[Blocked]\nFilename prefix=b\nSuffix=0\nSave Path=" + w.Path("blocker") +
                      "/\nBackup Directory Count=1\nBackup0=" + w.Source("*.*") +
                      "\nWhether password Project=0\n");
  auto empty = w.Cli("backup Empty");
  EXPECT_EQ(empty.status, 1);
  EXPECT_NE(empty.output.find("Please select files to backup"), std::string::npos) << empty.output;
  auto blocked = w.Cli("backup Blocked");
  EXPECT_EQ(blocked.status, 1) << blocked.output;
  auto log = w.Cli("log");
  EXPECT_NE(log.output.find("\tBackup\tFails\tBlocked\t" + w.Path("blocker") + "/b.zip  "),
            std::string::npos)
      << log.output;
  EXPECT_EQ(std::count(log.output.begin(), log.output.end(), '\n'), 1) << log.output;
  EXPECT_EQ(w.Cli("backup Nobody").status, 1);
  EXPECT_EQ(w.Cli("backup").status, 2);
  EXPECT_EQ(w.Cli("restore only-one-arg").status, 2);
}

// A stored project that breaks a rule the forms enforce (a relative destination, a prefix or a
// name that is a path, protection without a password) fails its run: exit status 1, the reason
// on stderr and in a "Fails" row, and nothing written, neither below the current folder nor
// one folder deeper.
TEST(CliRun, StoredProjectsBreakingARuleFail) {
  Workspace w;
  const std::string relative = "ovaruz-cli-relative-test";
  const std::string source =
      "\nBackup Directory Count=1\nBackup0=" + w.Source("*.*") + "\nWhether password Project=";
  w.WriteProjects({"Relative", "Slashed", "a/b", "Unprotected"},
                  "[Relative]\nFilename prefix=r\nSave Path=" + relative + "/" + source + "0\n" +
                      "[Slashed]\nFilename prefix=x/y\nSave Path=" + w.Out() + source + "0\n" +
                      "[a/b]\nFilename prefix=ab\nSave Path=" + w.Out() + source + "0\n" +
                      "[Unprotected]\nFilename prefix=u\nSave Path=" + w.Out() + source + "1\n");
  const struct {
    const char* project;
    std::string reason;
  } cases[] = {
      {"Relative", "The backup filename must be a full path, beginning with \"/\" or \"~/\": '" +
                       relative + "/r2.zip'"},
      {"Slashed", "The prefix of backup filename must not contain \"/\"."},
      {"a/b", "The project name must not contain \"/\"."},
      {"Unprotected", "Please enter a password, or turn off password protection."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.project);
    std::string err;
    auto r = w.Cli("backup " + ShellQuote(c.project), err);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(err, "ovaruz-cli: " + c.reason + "\n");
    EXPECT_EQ(r.output, "");
    auto log = w.Cli("log");
    EXPECT_NE(log.output.find("\tBackup\tFails\t" + std::string(c.project) + "\t"),
              std::string::npos)
        << log.output;
    EXPECT_NE(log.output.find("  " + c.reason + "\n"), std::string::npos) << log.output;
  }
  EXPECT_TRUE(w.OutFiles().empty());
  EXPECT_FALSE(fs::exists(relative));
}

// A data file the run could not record its archive in (here a folder where the retention ring
// should be) stops the backup before an archive is made: status 1, the file named on stderr, and
// nothing on stdout that says it succeeded.
TEST(CliRun, NoSuccessOnStdoutWhenTheStatusSaysFailure) {
  Workspace w;
  w.WriteProjects({"Docs"}, w.Section("Docs", ""));
  fs::create_directories(w.Path("home/StoreNumber.txt"));  // a folder where the ring should be
  std::string err;
  auto r = w.Cli("backup Docs", err);
  EXPECT_EQ(r.status, 1) << r.output << err;
  EXPECT_EQ(r.output.find("Succeeds"), std::string::npos) << r.output;
  EXPECT_NE(err.find("StoreNumber.txt"), std::string::npos) << err;
  EXPECT_TRUE(w.OutFiles().empty());
}

// The scheduler runs a project that is due at its first tick, once, and ends cleanly on SIGTERM.
TEST(CliRun, SchedulerRunsDueProjectAndStopsOnSignal) {
  Workspace w;
  w.WriteProjects({"Nightly"}, w.Section("Nightly",
                                         "Suffix=2\nValue=0\nBackupMode=0\n"
                                         "StartTime_or_Increase=00:00:00"));
  const std::string log = w.Path("scheduler.out");
  auto r = RunCommand(ShellQuote(OVARUZ_CLI) + " --home " + ShellQuote(w.Home()) +
                      " scheduler --interval 1 > " + ShellQuote(log) +
                      " & pid=$!; for i in $(seq 150); do grep -q Succeeds " + ShellQuote(log) +
                      " && break; sleep 0.1; done; sleep 1.5; kill -TERM $pid; wait $pid");
  EXPECT_EQ(r.status, 0) << r.output;
  const std::string out = ReadFile(log);
  EXPECT_EQ(w.OutFiles(), (std::vector<std::string>{"Nightly1.zip"})) << out;
  EXPECT_NE(out.find("\tbackup\tNightly\tSucceeds\t" + w.Out() + "Nightly1.zip\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\tstopped\n"), std::string::npos) << out;
}

// Files the run found but could not store, and listed sources that are not there, are named on
// stderr; the archive is made with the rest (exit status 4). With no source there, the run fails
// (exit status 1) and makes no archive.
TEST(CliRun, BackupNamesWhatItLeftOut) {
  REQUIRE_TOOL("unzip");
  Workspace w;
  ASSERT_EQ(::mkfifo(w.Source("pipe").c_str(), 0644), 0);
  const std::string missing = w.Path("gone.txt");
  auto section = [&](const std::string& name, const std::string& source0,
                     const std::string& source1) {
    return "[" + name + "]\nFilename prefix=" + name + "\nSuffix=0\nSave Path=" + w.Out() +
           "\nBackup Directory Count=2\nBackup0=" + source0 + "\nBackup1=" + source1 +
           "\nWhether password Project=0\n";
  };
  w.WriteProjects({"Partly", "Nothing"}, section("Partly", w.Source("*.*"), missing) +
                                             section("Nothing", missing, w.Path("nowhere/*.*")));
  struct Case {
    const char* project;
    int status;
    std::vector<std::string> errLines;  // each the start of a line of stderr
    bool archive;
  };
  const Case cases[] = {
      {"Partly",
       4,
       {"skipped: " + w.Source("pipe") + " (", "source not found: " + missing + "\n"},
       true},
      {"Nothing", 1, {"source not found: " + missing + "\n"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.project);
    std::string err;
    auto r = w.Cli(std::string("backup ") + c.project, err);
    EXPECT_EQ(r.status, c.status) << r.output << err;
    for (const std::string& line : c.errLines)
      EXPECT_NE(("\n" + err).find("\n" + line), std::string::npos) << line << "\n" << err;
    const std::string archive = w.Out() + c.project + ".zip";
    EXPECT_EQ(fs::exists(archive), c.archive);
    if (!c.archive) continue;
    EXPECT_EQ(RunCommand("unzip -tq " + ShellQuote(archive)).status, 0);
    EXPECT_EQ(Workspace::Entries(archive), (std::set<std::string>{"a.txt", "b.txt"}));
  }
}

// SIGINT or SIGTERM cancels a backup: the writer removes its temporary file, the run is logged
// "Interrupt", and the process ends as the signal ends it (status 130 or 143). While it runs,
// a second backup of the project is refused with exit status 3.
TEST(CliRun, BackupInterruptedBySignal) {
  Workspace w;
  ASSERT_NO_FATAL_FAILURE(WriteLargeSlowFile(w.Source("large.bin")));
  w.WriteProjects({"Large"}, w.Section("Large", "Suffix=0"));
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    Background run({"--home", w.Home(), "backup", "Large"}, w.Path("run.out"));
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(WaitFor([&] { return HasWriterTemp(w.Out()); }, 60)) << ReadFile(w.Path("run.out"));
    auto second = w.Cli("backup Large");
    EXPECT_EQ(second.status, 3) << second.output;
    EXPECT_NE(second.output.find("The project 'Large' is already being backed up."),
              std::string::npos)
        << second.output;
    run.Signal(signal);
    EXPECT_EQ(run.Wait(), 128 + signal) << ReadFile(w.Path("run.out"));
    EXPECT_EQ(w.OutFiles(), std::vector<std::string>{});
  }
  const std::string log = w.Cli("log").output;
  const std::regex cancelled(
      R"([^\n]*\tBackup\tInterrupt\tLarge\t[^\n]*User canceled Zip operation\n)");
  EXPECT_EQ(std::distance(std::sregex_iterator(log.begin(), log.end(), cancelled),
                          std::sregex_iterator()),
            2)
      << log;
  EXPECT_EQ(log.find("Succeeds"), std::string::npos) << log;
}

// A backup killed outright (SIGKILL) in the middle of a large file, overwriting on: the old
// archive stays byte for byte, and the next run that writes into the folder removes the
// temporary file the killed one left.
TEST(CliRun, KilledBackupLeavesTheOldArchiveAndTheNextRunCleansUp) {
  Workspace w;
  w.WriteProjects({"Kept"}, w.Section("Kept", "Suffix=0"), "IsOverWrite=1");
  ASSERT_EQ(w.Cli("backup Kept").status, 0);
  const std::string archive = w.Out() + "Kept.zip";
  const std::string before = ReadFile(archive);
  ASSERT_NO_FATAL_FAILURE(WriteLargeSlowFile(w.Source("large.bin")));
  {
    Background run({"--home", w.Home(), "backup", "Kept"}, w.Path("run.out"));
    ASSERT_TRUE(run.Started());
    // Killed once the temporary archive holds part of the large file.
    ASSERT_TRUE(WaitFor(
        [&] {
          for (const auto& e : fs::directory_iterator(w.Out()))
            if (base::IsWriterTempName(e.path().filename().string()) &&
                fs::file_size(e.path()) > (8u << 20))
              return true;
          return false;
        },
        60))
        << ReadFile(w.Path("run.out"));
    run.Signal(SIGKILL);
    EXPECT_EQ(run.Wait(), 128 + SIGKILL);
  }
  EXPECT_EQ(ReadFile(archive), before);
  EXPECT_TRUE(HasWriterTemp(w.Out()));

  fs::remove(w.Source("large.bin"));
  auto next = w.Cli("backup Kept");
  EXPECT_EQ(next.status, 0) << next.output;
  EXPECT_EQ(w.OutFiles(), std::vector<std::string>{"Kept.zip"});
  EXPECT_EQ(RunCommand("unzip -tq " + ShellQuote(archive)).status, 0);
}

// SIGINT or SIGTERM cancels create: neither a new archive nor a temporary file is left, an
// archive being updated stays as it was, and the status is 130 or 143.
TEST(CliRun, CreateInterruptedBySignal) {
  TempDir t;
  ASSERT_NO_FATAL_FAILURE(WriteLargeSlowFile(t / "large.bin"));
  WriteFile(t / "small.txt", "small\n");
  fs::create_directories(t / "out");
  const std::string archive = t / "out/a.zip";
  struct Case {
    int signal;
    bool existing;
  };
  for (const Case& c : {Case{SIGINT, false}, Case{SIGTERM, true}}) {
    SCOPED_TRACE(c.signal);
    fs::remove(archive);
    std::string before;
    if (c.existing) {
      ASSERT_EQ(RunCli("create " + ShellQuote(archive) + " " + ShellQuote(t / "small.txt")).status,
                0);
      before = ReadFile(archive);
    }
    Background run({"create", archive, t / "large.bin"}, t / "run.out");
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(WaitFor([&] { return HasWriterTemp(t / "out"); }, 60)) << ReadFile(t / "run.out");
    run.Signal(c.signal);
    EXPECT_EQ(run.Wait(), 128 + c.signal) << ReadFile(t / "run.out");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(t / "out"))
      left.push_back(e.path().filename().string());
    EXPECT_EQ(left, c.existing ? std::vector<std::string>{"a.zip"} : std::vector<std::string>{});
    EXPECT_TRUE(ReadFile(archive) == before) << "the archive changed";
  }
}

// The scheduler reads "Enable schedule" at every tick: while it is off a due project waits; once
// it is on, the project runs at the next tick.
TEST(CliRun, SchedulerHonoursEnableSchedule) {
  Workspace w;
  const std::string section = w.Section("Nightly",
                                        "Suffix=2\nValue=0\nBackupMode=0\n"
                                        "StartTime_or_Increase=00:00:00");
  w.WriteProjects({"Nightly"}, section, "Enable schedule=0\n");
  const std::string out = w.Path("scheduler.out");
  Background scheduler({"--home", w.Home(), "scheduler", "--interval", "1"}, out);
  ASSERT_TRUE(scheduler.Started());
  ASSERT_TRUE(WaitFor(
      [&] { return ReadFile(out).find("\tscheduling\tdisabled\n") != std::string::npos; }, 10))
      << ReadFile(out);
  EXPECT_FALSE(WaitFor([&] { return !w.OutFiles().empty(); }, 3.5)) << "ran while disabled";

  w.WriteProjects({"Nightly"}, section, "Enable schedule=1\n");
  EXPECT_TRUE(WaitFor([&] { return ReadFile(out).find("Succeeds") != std::string::npos; }, 15))
      << ReadFile(out);
  scheduler.Signal(SIGTERM);
  EXPECT_EQ(scheduler.Wait(), 0);
  const std::string text = ReadFile(out);
  EXPECT_NE(text.find("\tscheduling\tenabled\n"), std::string::npos) << text;
  EXPECT_EQ(w.OutFiles(), (std::vector<std::string>{"Nightly1.zip"})) << text;
}

// A backup stores folders (the searched one and empty ones too, with their modes) and links as
// links, so the tree comes back as it was; no link is followed, out of the sources or round in a
// loop, and none is left out. Under "Only files newer than" the folders are still stored, so
// every archive brings the whole tree back.
TEST(CliRun, BackupStoresFoldersAndLinks) {
  REQUIRE_TOOL("unzip");
  Workspace w;
  fs::create_directories(w.Source("empty"));
  ASSERT_EQ(::chmod(w.Source("empty").c_str(), 0700), 0);
  WriteFile(w.Path("outside/secret.txt"), "not a source\n");
  fs::create_symlink("a.txt", w.Source("to-file"));
  fs::create_directory_symlink(w.Path("outside"), w.Source("to-outside"));
  fs::create_symlink("missing", w.Source("broken"));
  fs::create_directory_symlink(".", w.Source("sub/loop"));
  w.WriteProjects({"Tree", "Newer"},
                  w.Section("Tree", "Suffix=0") +
                      w.Section("Newer", "Suffix=0\nisUseNew=1\nNewDateTime=2099-01-01 00:00:00"));
  // Stored name below the source folder ("" for the folder itself) -> the mode zipinfo shows.
  auto modes = [&](const std::string& archive) {
    std::map<std::string, std::string> result;
    const std::string prefix = w.Source("").substr(1);
    std::istringstream in(RunCommand("unzip -Z " + ShellQuote(archive)).output);
    for (std::string line; std::getline(in, line);) {
      const std::string name = line.substr(line.rfind(' ') + 1);
      if (name.rfind(prefix, 0) == 0) result[name.substr(prefix.size())] = line.substr(0, 10);
    }
    return result;
  };
  const std::map<std::string, std::string> folders = {
      {"", "drwxr-xr-x"}, {"sub/", "drwxr-xr-x"}, {"empty/", "drwx------"}};
  for (const char* folder : {"", "sub"}) ASSERT_EQ(::chmod(w.Source(folder).c_str(), 0755), 0);
  for (const char* file : {"a.txt", "sub/b.txt"})
    ASSERT_EQ(::chmod(w.Source(file).c_str(), 0644), 0);

  std::string err;
  auto tree = w.Cli("backup Tree", err);
  EXPECT_EQ(tree.status, 0) << tree.output << err;
  EXPECT_EQ(err.find("skipped"), std::string::npos) << err;
  auto all = folders;
  all.insert({{"a.txt", "-rw-r--r--"},
              {"sub/b.txt", "-rw-r--r--"},
              {"to-file", "lrwxrwxrwx"},
              {"to-outside", "lrwxrwxrwx"},
              {"broken", "lrwxrwxrwx"},
              {"sub/loop", "lrwxrwxrwx"}});
  EXPECT_EQ(modes(w.Out() + "Tree.zip"), all);
  EXPECT_EQ(RunCommand("unzip -tq " + ShellQuote(w.Out() + "Tree.zip")).status, 0);

  auto newer = w.Cli("backup Newer");
  EXPECT_EQ(newer.status, 0) << newer.output;
  EXPECT_EQ(modes(w.Out() + "Newer.zip"), folders);
}

// A password given on the command line does not stay visible to other users' process listings:
// while create runs, its /proc cmdline shows stars in place of the value, both option forms.
TEST(CliRun, ThePasswordIsHiddenFromProcessListings) {
  Workspace w;
  ASSERT_NO_FATAL_FAILURE(WriteLargeSlowFile(w.Source("large.bin")));
  for (const std::vector<std::string>& option :
       {std::vector<std::string>{"--password", "s3cret-pw"}, {"--password=s3cret-pw"}}) {
    std::vector<std::string> args = {"create", w.Path("p.zip")};
    args.insert(args.end(), option.begin(), option.end());
    args.push_back(w.Source("large.bin"));
    Background run(args, w.Path("run.out"));
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(WaitFor([&] { return HasWriterTemp(w.Path("")); }, 60))
        << ReadFile(w.Path("run.out"));
    std::string cmdline = ReadFile("/proc/" + std::to_string(run.Pid()) + "/cmdline");
    std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
    EXPECT_EQ(cmdline.find("s3cret-pw"), std::string::npos) << cmdline;
    EXPECT_NE(cmdline.find("*********"), std::string::npos) << cmdline;
    run.Signal(SIGTERM);
    run.Wait();
  }
}
