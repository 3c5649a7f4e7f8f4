// The backup and restore runs with recorded prompts and an injected clock: what they ask, show
// and log, the busy state around the work, and what they advance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "base/FileUtils.h"
#include "base/Paths.h"
#include "base/Stream.h"
#include "core/ActivityLog.h"
#include "core/BackupRun.h"
#include "core/DateText.h"
#include "core/IniFile.h"
#include "core/ProjectRunLock.h"
#include "core/RestoreRun.h"
#include "core/RetentionRing.h"
#include "support/FaultyFiles.h"
#include "zip/TZipReader.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// The names of what a folder holds: after a failed or cancelled run, only the previous archive.
std::vector<std::string> FileNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename());
  return names;
}

base::DateTime At(int h, int m, int s) {
  return *base::DateTime::FromParts(2026, 3, 14, h, m, s);
}

// Records every prompt; questions get the answer set in `answer`.
struct RecordingPrompts : core::RunPrompts {
  bool answer = true;
  std::vector<std::string> seen;
  bool AskYesNo(const std::string& text, core::QuestionKind) override {
    seen.push_back("ask:" + text);
    return answer;
  }
  void ShowInformation(const std::string& text) override { seen.push_back("info:" + text); }
  void ShowError(const std::string& text) override { seen.push_back("error:" + text); }
  void ShowTimedMessage(const std::string& text, core::MessageKind kind, int seconds) override {
    seen.push_back("timed" + std::to_string(static_cast<int>(kind)) + "/" +
                   std::to_string(seconds) + ":" + text);
  }
};

struct Fixture {
  TempDir dir;
  core::DataFolder folder{dir / "home"};
  core::GlobalSettings settings;
  core::ProjectForm form;
  RecordingPrompts prompts;
  std::vector<std::string> busy;
  base::DateTime now = At(9, 0, 0);
  core::RunHooks hooks;

  Fixture() {
    std::filesystem::create_directories(dir / "src");
    WriteFile(dir / "src/a.txt", "some text to keep\n");
    form.prefix = "p";
    form.currentSavePath = dir / "out/";
    std::filesystem::create_directories(dir / "out");
    form.sources = {dir / "src/*.*"};
    form.usePassword = false;
    core::ComposeArchivePath(form, settings, now);
    hooks.clock = [this] {
      now = now.AddSeconds(1);
      return now;
    };
    hooks.enableRunControls = [this](bool on) { busy.push_back(on ? "idle" : "busy"); };
    hooks.progress = [this](int p) {
      if (p == 0) busy.push_back("progress0");
    };
  }
  core::BackupResult Backup() {
    return core::RunBackup(folder, "Proj", settings, form, prompts, hooks);
  }
};

}  // namespace

// The question comes first and No stops everything; Yes runs with the busy state around the
// writer, and the Date suffix names the archive after the run's start, not the older field.
TEST(BackupRun, ConfirmationBusyStateAndDateName) {
  Fixture f;
  f.settings.promptBeforeBackup = true;
  f.form.suffix = core::ArchiveSuffix::Date;
  f.prompts.answer = false;
  EXPECT_EQ(f.Backup().outcome, core::BackupOutcome::NotStarted);
  EXPECT_EQ(f.prompts.seen,
            std::vector<std::string>{"ask:Do you want to backup the project 'Proj'?"});
  EXPECT_TRUE(f.busy.empty());
  EXPECT_FALSE(std::filesystem::exists(f.folder.LogFile()));

  f.prompts.answer = true;
  f.now = At(10, 15, 29);
  const core::BackupResult r = f.Backup();
  ASSERT_EQ(r.outcome, core::BackupOutcome::Succeeded) << r.message;
  EXPECT_EQ(r.archivePath, f.dir / "out/p03-14_10h15m30s.zip");
  EXPECT_EQ(f.busy, (std::vector<std::string>{"busy", "idle", "progress0"}));
  ASSERT_EQ(f.prompts.seen.size(), 3u);
  EXPECT_EQ(f.prompts.seen[2],
            "timed2/4:Backup Files Succeeds!\rProject Name: 'Proj'\rFile Name:    '" +
                (f.dir / "out/p03-14_10h15m30s.zip") + "'\rFile Size:    '0Kb'");
}

// With "Use last backup date" the threshold and NewDateTime take the moment the run started; the
// number box advances by its step and stops at 1000, so the next run meets its own archive.
TEST(BackupRun, AdvancesNumberAndLastBackupTime) {
  Fixture f;
  f.form.useLastBackupTime = true;
  f.form.numberStep.Set(7);
  f.form.nextNumber.Set(995);
  core::ComposeArchivePath(f.form, f.settings, f.now);
  ASSERT_EQ(f.Backup().outcome, core::BackupOutcome::Succeeded);
  const core::IniDocument ini = core::IniFile(f.folder.ProjectIni()).Load();
  EXPECT_EQ(ini.ReadString("Proj", "Value"), "995");
  EXPECT_EQ(ini.ReadString("Proj", "NewDateTime"),
            "2026-03-14 " + core::FormatTime(f.form.newerThan));
  EXPECT_EQ(f.form.newerThan, At(9, 0, 1)) << "the first moment the run read the clock";
  EXPECT_EQ(f.form.nextNumber.value, 1000);
  EXPECT_EQ(f.form.archivePath, f.dir / "out/p1000.zip");
  ASSERT_EQ(f.Backup().outcome, core::BackupOutcome::Succeeded);
  EXPECT_EQ(f.form.archivePath, f.dir / "out/p1000.zip");
  EXPECT_EQ(f.Backup().outcome, core::BackupOutcome::Interrupted);
  EXPECT_EQ(f.prompts.seen.back(),
            "timed0/4:" + (f.dir / "out/p1000.zip") + " exists,backup will be interrupted!");
}

// Overwriting on: the old archive is replaced by a new one made from scratch.
TEST(BackupRun, OverwriteReplacesTheOldArchive) {
  Fixture f;
  f.settings.overwriteArchives = true;
  WriteFile(f.form.archivePath, "not an archive, it must go");
  const std::string path = f.form.archivePath;
  ASSERT_EQ(f.Backup().outcome, core::BackupOutcome::Succeeded);
  EXPECT_EQ(ReadFile(path).substr(0, 2), "PK");
}

// What a failed run leaves: the old archive byte for byte, no temporary file, a "Fails" entry
// with the reason, and neither the running number nor the ring moved on.
TEST(BackupRun, AFailedRunLeavesTheOldArchiveRingAndNumber) {
  struct Case {
    const char* what;
    bool fullDisk;
    bool sourcesGone;
    const char* reason;
  } cases[] = {
      {"full disk", true, false, "No space left on device"},
      {"every source missing", false, true, "No source of the project was found:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.settings.overwriteArchives = true;
    WriteFile(f.dir / "src/big.bin", std::string(300000, 'x'));
    const std::string path = f.form.archivePath;
    WriteFile(path, "the previous backup");
    if (c.sourcesGone) f.form.sources = {f.dir / "gone/*.*", f.dir / "gone.txt"};
    if (c.fullDisk) testsupport::fault::FailWritesUnder(f.dir / "out", 100, ENOSPC);
    const core::BackupResult r = f.Backup();
    testsupport::fault::Disarm();
    EXPECT_EQ(r.outcome, core::BackupOutcome::Failed);
    EXPECT_NE(r.message.find(c.reason), std::string::npos) << r.message;
    if (c.fullDisk) {
      // The writer's error names the archive it stopped.
      ASSERT_FALSE(f.prompts.seen.empty());
      EXPECT_TRUE(f.prompts.seen.back().ends_with(" (" + path + ")")) << f.prompts.seen.back();
    }
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(ReadFile(path), "the previous backup");
    EXPECT_EQ(FileNames(f.dir / "out"), std::vector<std::string>{base::ExtractFileName(path)});
    const core::ActivityLog log = core::LoadLog(f.folder, 100);
    ASSERT_EQ(log.rows.size(), 1u);
    EXPECT_EQ(log.rows[0].status, "Fails");
    EXPECT_NE(log.rows[0].information.find(c.reason), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(f.folder.StoreNumberFile()));
    EXPECT_EQ(core::IniFile(f.folder.ProjectIni()).Load().ReadString("Proj", "Value"), "");
  }
}

// A cancel, in the middle of a file streamed in blocks or among many small files read ahead,
// stops the run at once and leaves everything as it was: the old archive byte for byte, no
// temporary file, no ring, number or last-backup time moved on. It is no failure: the log says
// "Interrupt", the error report says why it stopped.
TEST(BackupRun, ACancelledRunIsInterruptedAndLeavesEverythingAsItWas) {
  struct Case {
    const char* what;
    int smallFiles;
    bool largeFile;
    int cancelAtPump;  // the walk pumps once per file found, the writing once per block or file
  } cases[] = {
      {"in the middle of one large file", 0, true, 40},
      {"among many small files", 300, false, 450},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.settings.overwriteArchives = true;
    f.form.useLastBackupTime = true;
    // Letters of a small alphabet: deflate halves them, so the blocks keep coming.
    std::string large(c.largeFile ? 12 << 20 : 0, 'a');
    for (std::size_t i = 0, x = 1; i < large.size(); ++i, x = x * 1103515245 + 12345)
      large[i] = static_cast<char>('a' + (x >> 16) % 16);
    if (c.largeFile) WriteFile(f.dir / "src/large.txt", large);
    for (int i = 0; i < c.smallFiles; ++i)
      WriteFile(f.dir / ("src/s" + std::to_string(i) + ".txt"), std::string(1000 + i, 's'));
    const std::string path = f.form.archivePath;
    WriteFile(path, "the previous backup");
    const core::ProjectForm before = f.form;
    int pumps = 0;
    std::int64_t writtenAtCancel = -1;
    f.hooks.processMessages = [&] {
      if (++pumps != c.cancelAtPump) return;
      for (const auto& e : std::filesystem::directory_iterator(f.dir / "out"))
        if (base::IsWriterTempName(e.path().filename().string()))
          writtenAtCancel = static_cast<std::int64_t>(std::filesystem::file_size(e.path()));
    };
    f.hooks.cancelRequested = [&] { return pumps >= c.cancelAtPump; };

    const core::BackupResult r = f.Backup();
    EXPECT_EQ(r.outcome, core::BackupOutcome::Interrupted);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.message, "User canceled Zip operation");
    // The temporary archive is made once every file was found: the cancel came while it was
    // being written, in the large file's case after some of its blocks.
    EXPECT_GE(writtenAtCancel, c.largeFile ? 1 : 0);
    EXPECT_EQ(pumps, c.cancelAtPump) << "stopped at the first look after the cancel";
    EXPECT_EQ(f.prompts.seen, std::vector<std::string>{"error:User canceled Zip operation"});
    ASSERT_FALSE(f.busy.empty());
    EXPECT_EQ(f.busy.front(), "busy");
    EXPECT_EQ(std::count(f.busy.begin(), f.busy.end(), "idle"), 1) << "the busy state ends";
    EXPECT_EQ(ReadFile(path), "the previous backup");
    EXPECT_EQ(FileNames(f.dir / "out"), std::vector<std::string>{base::ExtractFileName(path)});
    const core::ActivityLog log = core::LoadLog(f.folder, 100);
    ASSERT_EQ(log.rows.size(), 1u);
    EXPECT_EQ(log.rows[0].status, "Interrupt");
    EXPECT_EQ(log.rows[0].information, path + "  User canceled Zip operation");
    EXPECT_FALSE(std::filesystem::exists(f.folder.StoreNumberFile()));
    EXPECT_FALSE(std::filesystem::exists(f.folder.ProjectIni()));
    EXPECT_EQ(f.form.nextNumber.value, before.nextNumber.value);
    EXPECT_EQ(f.form.newerThan, before.newerThan);
    EXPECT_EQ(f.form.archivePath, path);
  }
}

// Sources: a missing one is named and the run goes on; the project's own archives in a
// destination inside the source are left out, other archives there are not.
TEST(BackupRun, MissingSourcesAreNamedAndOwnArchivesNeverPacked) {
  Fixture f;
  f.form.currentSavePath = f.dir / "src/out/";
  f.form.includeSubfolders = true;
  f.form.storePaths = false;
  f.form.sources = {f.dir / "src/*.*", f.dir / "nowhere/*.txt"};
  core::ComposeArchivePath(f.form, f.settings, f.now);
  WriteFile(f.dir / "src/out/p7.zip", "an older backup of this project");
  WriteFile(f.dir / "src/out/other.zip", "someone else's archive");
  const core::BackupResult r = f.Backup();
  ASSERT_EQ(r.outcome, core::BackupOutcome::Succeeded) << r.message;
  EXPECT_EQ(r.missingSources, std::vector<std::string>{f.dir / "nowhere/*.txt"});
  EXPECT_NE(f.prompts.seen.back().find("\rsource not found: " + f.dir / "nowhere/*.txt"),
            std::string::npos);
  const core::ActivityLog log = core::LoadLog(f.folder, 100);
  EXPECT_NE(log.rows.at(0).information.find("(source not found: " + f.dir / "nowhere/*.txt" + ")"),
            std::string::npos);
  zip::TZipReader reader;
  reader.SetZipName(r.archivePath);
  reader.LoadZipDirectory();
  std::vector<std::string> entries;
  for (int i = 0; i < reader.EntryCount(); ++i) entries.push_back(reader.Entry(i).FileName());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"a.txt", "other.zip"}));
}

// One run per project at a time; the destination folder is made, and when it cannot be, the run
// stops with one message naming it.
TEST(BackupRun, OneRunPerProjectAndTheDestinationIsMade) {
  Fixture f;
  {
    auto held = core::ProjectRunLock::TryAcquire(f.folder, "Proj");
    ASSERT_TRUE(held);
    const core::BackupResult r = f.Backup();
    EXPECT_EQ(r.outcome, core::BackupOutcome::Interrupted);
    EXPECT_EQ(f.prompts.seen.back(), "timed0/4:The project 'Proj' is already being backed up.");
    EXPECT_EQ(core::LoadLog(f.folder, 100).rows.at(0).status, "Interrupt");
  }
  f.form.currentSavePath = f.dir / "new/deeper/";
  core::ComposeArchivePath(f.form, f.settings, f.now);
  EXPECT_EQ(f.Backup().outcome, core::BackupOutcome::Succeeded);
  EXPECT_TRUE(base::FileExists(f.dir / "new/deeper/p2.zip"));

  WriteFile(f.dir / "blocker", "a file where a folder should be");
  f.form.currentSavePath = f.dir / "blocker/sub/";
  core::ComposeArchivePath(f.form, f.settings, f.now);
  f.prompts.seen.clear();
  const core::BackupResult r = f.Backup();
  EXPECT_EQ(r.outcome, core::BackupOutcome::Failed);
  ASSERT_EQ(f.prompts.seen.size(), 1u);
  EXPECT_EQ(f.prompts.seen[0],
            "error:Cannot create the folder '" + f.dir / "blocker/sub" + "': Not a directory");
  EXPECT_EQ(core::LoadLog(f.folder, 100).rows.at(0).status, "Fails");
}

// A number whose archive the ring holds (left by a run killed before its number was stored) is
// passed over: the run takes the next one and the kept archive stays as it was.
TEST(BackupRun, ANumberTheRingHoldsIsPassedOver) {
  for (const bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite ? "overwriting" : "keeping");
    Fixture f;
    f.settings.overwriteArchives = overwrite;
    f.form.nextNumber.Set(2);
    core::ComposeArchivePath(f.form, f.settings, f.now);
    WriteFile(f.dir / "out/p2.zip", "kept archive");
    WriteFile(f.folder.StoreNumberFile(), "[Proj]\nMax=3\nHead=1\nN1=" + f.dir / "out/p2.zip\n");
    const core::BackupResult r = f.Backup();
    ASSERT_EQ(r.outcome, core::BackupOutcome::Succeeded) << r.message;
    EXPECT_EQ(r.archivePath, f.dir / "out/p3.zip");
    EXPECT_EQ(ReadFile(f.dir / "out/p2.zip"), "kept archive");
    EXPECT_EQ(core::IniFile(f.folder.ProjectIni()).Load().ReadString("Proj", "Value"), "3");
    EXPECT_EQ(f.form.archivePath, f.dir / "out/p4.zip");
  }
}

// A file that takes the archive's name at the last moment (overwriting off) is kept and the run
// is interrupted; its number was stored already, so the form and the next run move on to the
// next one instead of meeting the same name again.
TEST(BackupRun, ANameTakenAtTheLastMomentMovesTheNumberOn) {
  Fixture f;
  const std::string path = f.form.archivePath;
  f.hooks.completionStep = [&](const char* step) {
    if (std::string(step) == "name") WriteFile(path, "someone else's file");
  };
  EXPECT_EQ(f.Backup().outcome, core::BackupOutcome::Interrupted);
  EXPECT_EQ(ReadFile(path), "someone else's file");
  ASSERT_EQ(path, f.dir / "out/p2.zip");
  EXPECT_EQ(core::IniFile(f.folder.ProjectIni()).Load().ReadString("Proj", "Value"), "2");
  EXPECT_EQ(f.form.archivePath, f.dir / "out/p3.zip");
  f.hooks.completionStep = nullptr;
  const core::BackupResult r = f.Backup();
  EXPECT_EQ(r.outcome, core::BackupOutcome::Succeeded) << r.message;
  EXPECT_EQ(r.archivePath, f.dir / "out/p3.zip");
}

// A run killed before any step of its completion, then two more runs, as newly started programs
// make them from the stored project: no archive is written over or deleted while the ring keeps
// it, the ring holds three distinct archives of three runs, and the killed run's archive, once
// it had its name, is still there.
TEST(BackupRun, AKillAtAnyCompletionStepNeverCostsAKeptArchive) {
  for (const bool overwrite : {false, true}) {
    for (const std::string step : {"number", "name", "log", "ring", "time"}) {
      SCOPED_TRACE(step + (overwrite ? " overwriting" : ""));
      Fixture f;
      f.settings.overwriteArchives = overwrite;
      f.form.archivesToKeep.Set(3);
      f.form.useLastBackupTime = true;
      f.form.compressionLevel.Set(0);  // the run's marker stays readable in the archive
      ASSERT_FALSE(core::SaveProject(f.folder, "Proj", f.form));
      auto run = [&f](int n) {
        WriteFile(f.dir / "src/marker.txt", "<run " + std::to_string(n) + ">");
        core::LoadProject(f.folder, "Proj", f.settings, f.now, f.form);
        return f.Backup().outcome;
      };
      for (int n = 1; n <= 3; ++n) ASSERT_EQ(run(n), core::BackupOutcome::Succeeded);
      EXPECT_EXIT(
          {
            f.hooks.completionStep = [&step](const char* at) {
              if (at == step) std::_Exit(0);
            };
            run(4);
            std::_Exit(1);
          },
          ::testing::ExitedWithCode(0), "");
      EXPECT_EQ(run(5), core::BackupOutcome::Succeeded);
      EXPECT_EQ(run(6), core::BackupOutcome::Succeeded);

      // The run whose marker each archive holds, by path.
      std::map<std::string, std::string> runOf;
      for (const auto& e : std::filesystem::directory_iterator(f.dir / "out")) {
        const std::string bytes = ReadFile(e.path());
        const std::size_t at = bytes.find("<run ");
        if (at != std::string::npos)
          runOf[e.path()] = bytes.substr(at, bytes.find('>', at) - at + 1);
      }
      const std::vector<std::string> ring =
          core::RingPaths(core::IniFile(f.folder.StoreNumberFile()).Load(), "Proj");
      std::vector<std::string> kept;
      for (const std::string& path : ring) kept.push_back(runOf[path]);
      const std::string third = step == "time" ? "<run 4>" : "<run 3>";
      EXPECT_EQ(kept, (std::vector<std::string>{"<run 6>", "<run 5>", third}));
      const bool named = step == "log" || step == "ring" || step == "time";
      EXPECT_EQ(std::count_if(runOf.begin(), runOf.end(),
                              [](const auto& e) { return e.second == "<run 4>"; }),
                named ? 1 : 0)
          << "the killed run's archive, once named, is neither lost nor written over";
    }
  }
}

// A log that cannot be written is reported, and the ring and the running number still move on.
TEST(BackupRun, AnUnwritableLogStopsNeitherRingNorNumber) {
  Fixture f;
  f.form.archivesToKeep.Set(2);
  std::filesystem::create_directories(f.folder.LogFile());  // a folder where the log should be
  const core::BackupResult r = f.Backup();
  EXPECT_EQ(r.outcome, core::BackupOutcome::Succeeded);
  EXPECT_NE(std::find_if(f.prompts.seen.begin(), f.prompts.seen.end(),
                         [](const std::string& s) { return s.starts_with("error:"); }),
            f.prompts.seen.end());
  EXPECT_EQ(core::IniFile(f.folder.ProjectIni()).Load().ReadString("Proj", "Value"), "2");
  EXPECT_TRUE(std::filesystem::exists(f.folder.StoreNumberFile()));
}

// The restore asks with the padded confirmation; "Never" into a folder where every file exists
// writes nothing and still succeeds; an empty password keeps the one of the previous restore. The
// message says where the files went and how many were restored and skipped.
TEST(RestoreRun, ConfirmationNeverModeAndRememberedPassword) {
  Fixture f;
  f.form.storePaths = false;
  f.form.usePassword = true;
  f.form.password = f.form.passwordAgain = "pw";
  ASSERT_EQ(f.Backup().outcome, core::BackupOutcome::Succeeded);
  const std::string archive = f.form.archivePath.substr(0, f.form.archivePath.size() - 5) + "2.zip";
  ASSERT_TRUE(std::filesystem::exists(archive)) << archive;

  core::RestoreOptions options;
  options.extractTo = f.dir / "dest";
  options.overwriteMode = zip::TUZOverwriteMode::Prompt;
  options.useOriginalFolder = false;
  EXPECT_EQ(core::RestoreConfirmationText("p2.zip", options),
            "Do you want to restore the file 'p2.zip'?\r"
            "Extract to:          '" +
                (f.dir / "dest") +
                "'\r"
                "Use original folder: 'No'\r"
                "Overwrite Mode:      'Prompt Before  Overwrite'");

  zip::TZipReader reader;
  core::RestoreOptions blank = options;
  blank.extractTo = "  ";
  EXPECT_EQ(core::RunRestore(f.folder, 50, "Proj", archive, blank, true, reader, f.prompts, f.hooks)
                .outcome,
            core::RestoreOutcome::NotStarted);
  EXPECT_EQ(f.prompts.seen.back(), "info:Please select the folder to extract to!");
  f.prompts.seen.clear();
  f.prompts.answer = false;
  EXPECT_EQ(
      core::RunRestore(f.folder, 50, "Proj", archive, options, true, reader, f.prompts, f.hooks)
          .outcome,
      core::RestoreOutcome::NotStarted);
  EXPECT_FALSE(std::filesystem::exists(f.dir / "dest"));

  options.password = "pw";
  options.overwriteMode = zip::TUZOverwriteMode::Never;
  auto first =
      core::RunRestore(f.folder, 50, "Proj", archive, options, false, reader, f.prompts, f.hooks);
  EXPECT_EQ(first.outcome, core::RestoreOutcome::Succeeded);
  EXPECT_EQ(ReadFile(f.dir / "dest/a.txt"), "some text to keep\n");

  WriteFile(f.dir / "dest/a.txt", "mine");
  options.password = "";
  auto second =
      core::RunRestore(f.folder, 50, "Proj", archive, options, false, reader, f.prompts, f.hooks);
  EXPECT_EQ(second.outcome, core::RestoreOutcome::Succeeded);
  EXPECT_EQ(second.extracted, 0);
  EXPECT_EQ(second.skipped, 1);
  EXPECT_EQ(f.prompts.seen.back(),
            "timed2/4:Restore Files Succeeds!\rProject Name: 'Proj'\r"
            "Filename:     '" +
                archive + "'\rRestored to:  '" + (f.dir / "dest") +
                "'\rEntries:      0 restored, 1 skipped, 0 failed");
  EXPECT_EQ(ReadFile(f.dir / "dest/a.txt"), "mine");
  options.overwriteMode = zip::TUZOverwriteMode::Always;
  auto third =
      core::RunRestore(f.folder, 50, "Proj", archive, options, false, reader, f.prompts, f.hooks);
  EXPECT_EQ(third.outcome, core::RestoreOutcome::Succeeded) << "the remembered password works";
  EXPECT_EQ(ReadFile(f.dir / "dest/a.txt"), "some text to keep\n");
  EXPECT_EQ(f.prompts.seen.back(),
            "timed2/4:Restore Files Succeeds!\rProject Name: 'Proj'\r"
            "Filename:     '" +
                archive + "'\rRestored to:  '" + (f.dir / "dest") +
                "'\rEntries:      1 restored, 0 skipped, 0 failed");
  const core::ActivityLog log = core::LoadLog(f.folder, 50);
  ASSERT_EQ(log.rows.size(), 4u);
  EXPECT_EQ(log.rows[0].information, archive + "  0Kb");
}

// A project that breaks a rule (a stored one: the forms refuse to save it) fails before anything
// is written, with one message that says why, and a "Fails" row with that reason.
TEST(BackupRun, AProjectBreakingARuleFailsAndSaysWhy) {
  struct Case {
    const char* what;
    const char* project;
    void (*change)(core::ProjectForm&);
    const char* reason;
  } cases[] = {
      {"relative destination", "Proj",
       [](core::ProjectForm& form) { form.archivePath = "ovaruz-relative-test/p2.zip"; },
       "The backup filename must be a full path, beginning with \"/\" or \"~/\": "
       "'ovaruz-relative-test/p2.zip'"},
      {"prefix with a slash", "Proj", [](core::ProjectForm& form) { form.prefix = "a/b"; },
       "The prefix of backup filename must not contain \"/\"."},
      {"name with a slash", "a/b", [](core::ProjectForm&) {},
       "The project name must not contain \"/\"."},
      {"protection without a password", "Proj",
       [](core::ProjectForm& form) { form.usePassword = true; },
       "Please enter a password, or turn off password protection."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    c.change(f.form);
    const core::BackupResult r =
        core::RunBackup(f.folder, c.project, f.settings, f.form, f.prompts, f.hooks);
    EXPECT_EQ(r.outcome, core::BackupOutcome::Failed);
    EXPECT_EQ(r.message, c.reason);
    EXPECT_EQ(f.prompts.seen, std::vector<std::string>{std::string("error:") + c.reason});
    EXPECT_TRUE(FileNames(f.dir / "out").empty());
    EXPECT_FALSE(std::filesystem::exists("ovaruz-relative-test"));
    const core::ActivityLog log = core::LoadLog(f.folder, 100);
    ASSERT_EQ(log.rows.size(), 1u);
    EXPECT_EQ(log.rows[0].status, "Fails");
    EXPECT_TRUE(log.rows[0].information.ends_with("  " + std::string(c.reason)))
        << log.rows[0].information;
  }
}

// A failed restore says why in its log row; a destination that cannot be made fails once, naming
// the folder and the system's reason, without a line per entry. A password with a blank inside
// is used as typed.
TEST(RestoreRun, AFailedRestoreSaysWhyOnce) {
  Fixture f;
  WriteFile(f.dir / "src/b.txt", "more\n");
  f.form.usePassword = true;
  f.form.password = f.form.passwordAgain = "pass word";
  f.form.encryption = core::ArchiveEncryption::Aes256;  // a wrong password is always told
  ASSERT_EQ(f.Backup().outcome, core::BackupOutcome::Succeeded);
  const std::string archive = f.dir / "out/p2.zip";
  WriteFile(f.dir / "blocker", "a file where a folder should be");

  struct Case {
    const char* what;
    std::string extractTo;
    std::string password;
    std::string reason;
    int failedEntries;
  } cases[] = {
      {"folder under a file", f.dir / "blocker/sub", "pass word",
       "Cannot create the folder '" + f.dir / "blocker/sub" + "': Not a directory", 0},
      {"blanks around the password", f.dir / "dest", " pass word ", "The password is incorrect", 1},
      {"the password as typed", f.dir / "dest", "pass word", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f.prompts.seen.clear();
    core::RestoreOptions options;
    options.extractTo = c.extractTo;
    options.password = c.password;
    options.useOriginalFolder = false;
    zip::TZipReader reader;
    const core::RestoreResult r =
        core::RunRestore(f.folder, 50, "Proj", archive, options, false, reader, f.prompts, f.hooks);
    EXPECT_EQ(r.failedEntries, c.failedEntries);
    const core::LogEntry row = core::LoadLog(f.folder, 50).rows.at(0);
    if (c.reason.empty()) {
      EXPECT_EQ(r.outcome, core::RestoreOutcome::Succeeded);
      EXPECT_EQ(ReadFile(f.dir / "dest/b.txt"), "more\n");
      EXPECT_EQ(row.information, archive + "  0Kb");
      continue;
    }
    EXPECT_EQ(r.outcome, core::RestoreOutcome::Failed);
    EXPECT_TRUE(r.problems.empty());
    EXPECT_EQ(row.status, "Fails");
    EXPECT_EQ(row.information, archive + "  0Kb  " + c.reason);
    // The reason is told once: in the error report, or as the wrong password's message.
    const auto errors = std::count_if(f.prompts.seen.begin(), f.prompts.seen.end(),
                                      [](const std::string& s) { return s.starts_with("error:"); });
    EXPECT_EQ(errors, 1);
    EXPECT_NE(std::find(f.prompts.seen.begin(), f.prompts.seen.end(), "error:" + c.reason),
              f.prompts.seen.end());
  }
}

// Notifications name the archive by its full path, as the completion message does.
TEST(BackupRun, NoticesNameTheArchiveByItsFullPath) {
  core::BackupResult r;
  r.outcome = core::BackupOutcome::Succeeded;
  r.archivePath = "/srv/bak/p2.zip";
  r.sizeKb = 3;
  EXPECT_EQ(core::BackupNotice("Docs", r).value().text, "/srv/bak/p2.zip  3Kb");
  r.outcome = core::BackupOutcome::Failed;
  r.message = "No space left on device";
  EXPECT_EQ(core::BackupNotice("Docs", r).value().text, "/srv/bak/p2.zip\nNo space left on device");
}
