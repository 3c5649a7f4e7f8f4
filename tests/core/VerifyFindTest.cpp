// Reading archives back and looking into a project's kept archives: the backup run's verification
// before the retention ring, the verify option's keys, the project's archive list, finding stored
// paths by pattern, exact-name patterns, and restores of chosen entries and as of a moment.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "RecordingPrompts.h"
#include "TestSupport.h"
#include "base/FileUtils.h"
#include "base/MatchWildcard.h"
#include "core/ActivityLog.h"
#include "core/ArchiveFind.h"
#include "core/ArchiveVerify.h"
#include "core/BackupRun.h"
#include "core/DateText.h"
#include "core/IniFile.h"
#include "core/ProjectArchives.h"
#include "core/ProjectWizard.h"
#include "core/RestoreRun.h"
#include "core/RunTree.h"
#include "core/SelectiveRestore.h"
#include "zip/TZipReader.h"

using testsupport::At;
using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

namespace fs = std::filesystem;

using testsupport::RecordingPrompts;

void SetModified(const std::string& path, const base::DateTime& when) {
  struct utimbuf times {};
  times.actime = times.modtime = when.ToTimeT();
  ASSERT_EQ(::utime(path.c_str(), &times), 0) << path;
}

// Flips the lowest bit of the first data byte of the entry whose file name is name.
void FlipDataByte(const std::string& archive, const std::string& name) {
  zip::TZipReader reader;
  reader.SetZipName(archive);
  reader.LoadZipDirectory();
  std::int64_t offset = -1;
  for (int i = 0; i < reader.EntryCount(); ++i)
    if (reader.Entry(i).FileName() == name) offset = reader.Entry(i).LocalHeaderOffset;
  reader.ForgetArchive();
  ASSERT_GE(offset, 0) << name;
  std::fstream file(archive, std::ios::in | std::ios::out | std::ios::binary);
  unsigned char header[30];
  file.seekg(offset);
  file.read(reinterpret_cast<char*>(header), sizeof header);
  const int lengths = (header[26] | header[27] << 8) + (header[28] | header[29] << 8);
  const std::streamoff data = offset + 30 + lengths;
  char byte = 0;
  file.seekg(data);
  file.get(byte);
  file.seekp(data);
  file.put(static_cast<char>(byte ^ 1));
}

// The writer's temporary file in folder once it holds a whole archive (it ends with the end
// record), that is while it is read back; empty before.
std::string CompleteWriterTemp(const std::string& folder) {
  for (const auto& e : fs::directory_iterator(folder)) {
    if (!base::IsWriterTempName(e.path().filename().string())) continue;
    const std::string bytes = ReadFile(e.path().string());
    if (bytes.size() >= 22 && bytes.compare(bytes.size() - 22, 4, "PK\x05\x06") == 0)
      return e.path().string();
  }
  return {};
}

// A Python string literal of text, which holds no quote or backslash.
std::string PyText(const std::string& text) {
  EXPECT_EQ(text.find_first_of("'\\"), std::string::npos) << text;
  return "'" + text + "'";
}

// Writes an archive with Python's zipfile: each entry a name and its text; a name ending with
// "/" is a folder entry (mode 0755). Every entry is dated 2020-01-01 00:00:00.
void MakeArchive(const std::string& path,
                 const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string script =
      "import sys, zipfile\n"
      "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n";
  for (const auto& [name, text] : entries) {
    script += "  i = zipfile.ZipInfo(" + PyText(name) + ", (2020, 1, 1, 0, 0, 0))\n";
    script += name.back() == '/' ? "  i.external_attr = (0o40755 << 16) | 0x10\n"
                                 : "  i.external_attr = 0o100644 << 16\n";
    script += "  z.writestr(i, " + PyText(text) + ")\n";
  }
  const auto r = RunCommand("python3 -c " + ShellQuote(script) + " " + ShellQuote(path));
  ASSERT_EQ(r.status, 0) << r.output;
}

constexpr core::AsOfTree kListless = core::AsOfTree::RecordedList;

// What a folder holds, recursively: each file's path below it with its content, each folder's
// path with a trailing "/".
std::map<std::string, std::string> TreeOf(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(e.path(), root).string();
    if (e.is_directory())
      tree[relative + "/"] = "";
    else
      tree[relative] = ReadFile(e.path().string());
  }
  return tree;
}

std::vector<std::string> Paths(const std::vector<core::ProjectArchive>& archives) {
  std::vector<std::string> paths;
  for (const auto& a : archives) paths.push_back(a.path + (a.missing ? " (missing)" : ""));
  return paths;
}

// A project "Proj" backing up one small file into out/, stored (level 0) so that a flipped byte
// is a CRC error, keeping two archives, reading each one back.
struct VerifyFixture {
  TempDir dir;
  core::DataFolder folder{dir / "home"};
  core::GlobalSettings settings;
  core::ProjectForm form;
  RecordingPrompts prompts;
  core::RunHooks hooks;

  VerifyFixture() {
    WriteFile(dir / "src/a.txt", "the text to keep, byte for byte\n");
    form.prefix = "p";
    form.currentSavePath = dir / "out/";
    form.sources = {dir / "src/*.*"};
    form.usePassword = false;
    form.compressionLevel.Set(0);
    form.archivesToKeep.Set(2);
    form.verifyAfterBackup = true;
    core::ComposeArchivePath(form, settings, base::DateTime::Now());
    EXPECT_FALSE(core::SaveProject(folder, "Proj", form));
  }
  core::BackupResult Backup() {
    return core::RunBackup(folder, "Proj", settings, form, prompts, hooks);
  }
};

}  // namespace

// A good archive passes and says so; one whose entry is damaged between writing and reading back
// (while it still has its temporary name) fails the run naming that entry, is set aside as .bad
// (replacing an older one), never takes the archive's name, and costs no older archive: the
// ring, the running number and the file-name field stay as they were. The next run makes the
// archive again and the ring moves on.
TEST(BackupVerify, ADamagedArchiveFailsIsSetAsideAndKeepsTheRing) {
  VerifyFixture f;
  const core::BackupResult first = f.Backup();
  const core::BackupResult second = f.Backup();
  ASSERT_EQ(first.outcome, core::BackupOutcome::Succeeded) << first.message;
  ASSERT_EQ(second.outcome, core::BackupOutcome::Succeeded) << second.message;
  EXPECT_TRUE(second.verified);
  EXPECT_TRUE(f.prompts.seen.back().ends_with("Kb' (verified)")) << f.prompts.seen.back();
  EXPECT_TRUE(core::LoadLog(f.folder, 50).rows.at(0).information.ends_with("Kb (verified)"));
  const std::string value = core::IniFile(f.folder.ProjectIni()).ReadString("Proj", "Value");

  const std::string next = f.form.archivePath;
  WriteFile(next + ".bad", "an archive set aside before");
  bool flipped = false;
  const std::string out = base::FolderOrCurrent(next);
  f.hooks.processMessages = [&] {
    if (flipped) return;
    const std::string written = CompleteWriterTemp(out);
    if (written.empty()) return;
    flipped = true;
    FlipDataByte(written, "a.txt");
  };
  const core::BackupResult bad = f.Backup();
  ASSERT_TRUE(flipped);
  EXPECT_EQ(bad.outcome, core::BackupOutcome::Failed);
  EXPECT_FALSE(bad.verified);
  EXPECT_NE(
      bad.message.find("Verification failed: " + (f.dir / "src/a.txt").substr(1) + ": CRC error"),
      std::string::npos)
      << bad.message;
  EXPECT_EQ(bad.setAside, next + ".bad");
  EXPECT_FALSE(fs::exists(next));
  EXPECT_EQ(ReadFile(next + ".bad").substr(0, 2), "PK") << "the older .bad is replaced";
  EXPECT_TRUE(fs::exists(first.archivePath)) << "the ring did not run";
  EXPECT_TRUE(fs::exists(second.archivePath));
  const core::LogEntry failed = core::LoadLog(f.folder, 50).rows.at(0);
  EXPECT_EQ(failed.status, "Fails");
  EXPECT_NE(failed.information.find("a.txt: CRC error"), std::string::npos) << failed.information;
  EXPECT_EQ(core::IniFile(f.folder.ProjectIni()).ReadString("Proj", "Value"), value);
  EXPECT_EQ(f.form.archivePath, next);
  EXPECT_EQ(Paths(core::ListProjectArchives(f.folder, "Proj").archives),
            (std::vector<std::string>{second.archivePath, first.archivePath}));

  f.hooks.processMessages = nullptr;
  const core::BackupResult again = f.Backup();
  ASSERT_EQ(again.outcome, core::BackupOutcome::Succeeded) << again.message;
  EXPECT_EQ(again.archivePath, next);
  EXPECT_FALSE(fs::exists(first.archivePath));
  EXPECT_EQ(Paths(core::ListProjectArchives(f.folder, "Proj").archives),
            (std::vector<std::string>{next, second.archivePath}))
      << "a set-aside archive is never listed";
}

// With overwriting on and one archive name, a new archive that fails its read-back never replaces
// the archive of that name: the earlier backup stays byte for byte.
TEST(BackupVerify, AFailedReadBackNeverReplacesTheArchiveOfThatName) {
  VerifyFixture f;
  f.settings.overwriteArchives = true;
  f.form.suffix = core::ArchiveSuffix::None;
  core::ComposeArchivePath(f.form, f.settings, base::DateTime::Now());
  ASSERT_TRUE(f.form.archivePath.ends_with("/p.zip")) << f.form.archivePath;
  ASSERT_EQ(f.Backup().outcome, core::BackupOutcome::Succeeded);
  const std::string path = f.form.archivePath;
  const std::string before = ReadFile(path);
  WriteFile(f.dir / "src/a.txt", "a newer text that will be damaged\n");
  bool flipped = false;
  f.hooks.processMessages = [&] {
    const std::string written = CompleteWriterTemp(base::FolderOrCurrent(path));
    if (flipped || written.empty()) return;
    flipped = true;
    FlipDataByte(written, "a.txt");
  };
  const core::BackupResult bad = f.Backup();
  ASSERT_TRUE(flipped);
  EXPECT_EQ(bad.outcome, core::BackupOutcome::Failed);
  EXPECT_TRUE(ReadFile(path) == before) << "the earlier archive is kept";
  EXPECT_EQ(bad.setAside, path + ".bad");
  EXPECT_TRUE(fs::exists(path + ".bad"));
}

// Cancelling while the archive is read back interrupts the run before the archive takes its name:
// nothing is left, nothing enters the ring; CheckArchive on its own names the first bad entry and
// an unreadable file.
TEST(BackupVerify, CancelDuringReadBackAndCheckArchive) {
  VerifyFixture f;
  bool cancel = false;
  const std::string path = f.form.archivePath;
  const std::string out = base::FolderOrCurrent(path);
  f.hooks.cancelRequested = [&] { return cancel; };
  f.hooks.processMessages = [&] { cancel = cancel || !CompleteWriterTemp(out).empty(); };
  const core::BackupResult r = f.Backup();
  EXPECT_EQ(r.outcome, core::BackupOutcome::Interrupted);
  EXPECT_TRUE(r.cancelled);
  EXPECT_FALSE(base::FileExists(path));
  EXPECT_TRUE(CompleteWriterTemp(out).empty()) << "the temporary file is removed";
  EXPECT_FALSE(fs::exists(f.folder.StoreNumberFile()));

  f.hooks.processMessages = nullptr;
  cancel = false;
  ASSERT_EQ(f.Backup().outcome, core::BackupOutcome::Succeeded);

  EXPECT_EQ(core::CheckArchive(path, "").Summary(), "ok");
  FlipDataByte(path, "a.txt");
  const core::ArchiveCheck bad = core::CheckArchive(path, "");
  EXPECT_FALSE(bad.Ok());
  EXPECT_EQ(bad.Summary(), (f.dir / "src/a.txt").substr(1) + ": CRC error");
  WriteFile(f.dir / "junk.zip", "not an archive at all");
  const core::ArchiveCheck junk = core::CheckArchive(f.dir / "junk.zip", "");
  EXPECT_FALSE(junk.Ok());
  EXPECT_NE(junk.Summary(), "ok");
}

// The project key: missing reads off (stored projects run as before) and is written only once it
// was on; the wizard's projects take Preferences' default, on when missing.
TEST(VerifyOption, StoredProjectsOffNewProjectsOnPreferencesDecide) {
  TempDir dir;
  core::DataFolder folder(dir.Path().string());
  core::ProjectForm form;
  form.prefix = "p";
  form.archivePath = dir / "p1.zip";
  form.sources = {"/data/*.*"};
  form.usePassword = false;
  ASSERT_FALSE(core::SaveProject(folder, "Old", form));
  EXPECT_EQ(ReadFile(folder.ProjectIni()).find(core::kKeyVerify), std::string::npos);
  core::ProjectForm shown;
  shown.verifyAfterBackup = true;
  ASSERT_TRUE(core::LoadProject(folder, "Old", core::GlobalSettings(), At(2024, 1, 1), shown));
  EXPECT_FALSE(shown.verifyAfterBackup);
  form.verifyAfterBackup = true;
  ASSERT_FALSE(core::SaveProject(folder, "Old", form));
  EXPECT_NE(ReadFile(folder.ProjectIni()).find("Verify after backup=1\n"), std::string::npos);
  form.verifyAfterBackup = false;
  ASSERT_FALSE(core::SaveProject(folder, "Old", form));
  EXPECT_NE(ReadFile(folder.ProjectIni()).find("Verify after backup=0\n"), std::string::npos);

  auto wizardProject = [&](const std::string& name) {
    core::WizardModel m = core::NewWizardModel();
    m.projectName = name;
    m.form.prefix = name;
    m.form.sources = {"/data/a.txt"};
    core::FinishWizard(folder, m, core::LoadGlobalSettings(folder).projects);
    return core::ReadProjectRecord(core::IniFile(folder.ProjectIni()).Load(), name, At(2024, 1, 1));
  };
  EXPECT_TRUE(core::LoadGlobalSettings(folder).verifyNewProjects);
  EXPECT_TRUE(wizardProject("New").verifyAfterBackup);
  core::GlobalSettings settings = core::LoadGlobalSettings(folder);
  settings.verifyNewProjects = false;
  core::SavePreferences(folder, settings);
  EXPECT_FALSE(core::LoadGlobalSettings(folder).verifyNewProjects);
  EXPECT_FALSE(wizardProject("Newer").verifyAfterBackup);
}

// The project's archives: the ring's (a missing one listed last, placeholders and empty slots
// left out) and those of its naming in its folder, each file once, newest first; a set-aside or
// foreign archive is not one of them. The password is the project's, unscrambled.
TEST(ProjectArchives, RingAndFolderNewestFirst) {
  TempDir dir;
  core::DataFolder folder(dir / "home");
  const std::string out = dir / "out/";
  WriteFile(folder.ProjectIni(), "[Proj]\nFilename prefix=p\nSuffix=2\nSave Path=" + out +
                                     "\nWhether password Project=1\nPassword=" +
                                     core::ScramblePassword("pw", core::PasswordKey("Proj"), true) +
                                     "\n");
  WriteFile(folder.StoreNumberFile(), "[proj]\nMax=5\nHead=2\nN1=" + out + "p1.zip\nN2=" + out +
                                          "./p2.zip\nN3=" + dir / "gone/p0.zip" +
                                          "\nN4=NoFile4\nN5=\n");
  for (const char* name : {"p1.zip", "p2.zip", "p3.zip", "p3.zip.bad", "other.zip", "p4x.zip"})
    WriteFile(out + name, "an archive, or not");
  SetModified(out + "p1.zip", At(2024, 1, 3));
  SetModified(out + "p2.zip", At(2024, 1, 1));
  SetModified(out + "p3.zip", At(2024, 1, 2));

  const core::ProjectArchives found = core::ListProjectArchives(folder, "Proj");
  EXPECT_EQ(Paths(found.archives),
            (std::vector<std::string>{out + "p1.zip", out + "p3.zip", out + "./p2.zip",
                                      dir / "gone/p0.zip (missing)"}));
  EXPECT_EQ(core::FormatDateAndTime(found.archives.at(1).date), "2024-01-02 00:00:00");
  EXPECT_EQ(found.password, "pw");
  EXPECT_TRUE(found.problems.empty());
}

// Patterns over stored paths: "*" spans folders, letters match either case, a leading "/" may
// be given; folder entries are found too. Missing and unreadable archives are noted and passed.
TEST(ArchiveFind, PatternsAcrossArchives) {
  REQUIRE_TOOL("python3");
  TempDir dir;
  MakeArchive(
      dir / "new.zip",
      {{"home/u/docs/a.txt", "new a"}, {"home/u/docs/sub/", ""}, {"home/u/docs/sub/B.TXT", "bee"}});
  MakeArchive(dir / "old.zip", {{"home/u/docs/a.txt", "old"}, {"home/u/notes.md", "notes"}});
  WriteFile(dir / "junk.zip", "not an archive");
  const std::vector<core::ProjectArchive> archives = {
      {dir / "new.zip", At(2024, 2, 1), false},
      {dir / "gone.zip", {}, true},
      {dir / "junk.zip", At(2024, 1, 15), false},
      {dir / "old.zip", At(2024, 1, 1), false},
  };
  struct Case {
    std::vector<std::string> patterns;
    std::vector<std::string> found;  // archive file name, ":", stored path
  };
  const Case cases[] = {
      {{"*.txt"},
       {"new.zip:home/u/docs/a.txt", "new.zip:home/u/docs/sub/B.TXT", "old.zip:home/u/docs/a.txt"}},
      {{"/home/u/docs/*"},
       {"new.zip:home/u/docs/a.txt", "new.zip:home/u/docs/sub/", "new.zip:home/u/docs/sub/B.TXT",
        "old.zip:home/u/docs/a.txt"}},
      {{"HOME/U/<m-n>*", "*/b.txt"}, {"new.zip:home/u/docs/sub/B.TXT", "old.zip:home/u/notes.md"}},
      {{"docs/a.txt"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.patterns.front());
    const core::FindResult r = core::FindEntries(archives, c.patterns);
    std::vector<std::string> found;
    for (const core::FoundEntry& e : r.found)
      found.push_back(fs::path(e.archive).filename().string() + ":" + e.storedPath);
    EXPECT_EQ(found, c.found);
    ASSERT_EQ(r.notes.size(), 2u);
    EXPECT_EQ(r.notes[0].path, dir / "gone.zip");
    EXPECT_NE(r.notes[0].text.find("missing"), std::string::npos);
    EXPECT_EQ(r.notes[1].path, dir / "junk.zip");
  }
  const core::FindResult one = core::FindEntries(archives, {"*/sub/*"});
  ASSERT_EQ(one.found.size(), 2u);
  EXPECT_TRUE(one.found[0].folder);
  EXPECT_EQ(one.found[1].size, 3);
  EXPECT_EQ(core::FormatDateAndTime(one.found[1].modified), "2020-01-01 00:00:00");
  EXPECT_EQ(core::FormatDateAndTime(one.found[1].archiveDate), "2024-02-01 00:00:00");
}

// A name's exact pattern matches the name and not the names its wildcard characters would.
TEST(SelectiveRestore, ExactNamePatternsMatchOnlyTheirName) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"a*b.txt", {"aXb.txt", "ab.txt", "a/b.txt"}},
      {"what?.txt", {"whatX.txt", "what.txt"}},
      {"x<1-3>.txt", {"x2.txt", "x1-3.txt"}},
      {"<>and>", {"and"}},
      {"plain/name.txt", {"plain/name.txtx", "plain/nam.txt"}},
  };
  for (const auto& [name, others] : cases) {
    const std::string pattern = core::ExactNamePattern(name);
    EXPECT_TRUE(base::MatchWildcard(pattern, name)) << name << " / " << pattern;
    for (const std::string& other : others)
      EXPECT_FALSE(base::MatchWildcard(pattern, other)) << name << " / " << other;
  }
}

// A restore of chosen entries: a pattern that matches nothing stops it before anything is
// written or logged; otherwise only the matching entries are written, and it is logged.
TEST(SelectiveRestore, PatternsChooseEntriesAndMustMatch) {
  REQUIRE_TOOL("python3");
  TempDir dir;
  core::DataFolder folder(dir / "home");
  MakeArchive(dir / "a.zip", {{"d/x.txt", "x"}, {"d/y.txt", "y"}, {"e/z.md", "z"}});
  RecordingPrompts prompts;
  zip::TZipReader reader;
  core::RestoreOptions options;
  options.extractTo = dir / "dest";
  options.patterns = {"*.txt", "nothing*"};
  core::RestoreResult r = core::RunRestore(folder, 50, "P", dir / "a.zip", options, false, reader,
                                           prompts, core::RunHooks{});
  EXPECT_EQ(r.outcome, core::RestoreOutcome::NotStarted);
  EXPECT_EQ(r.unmatched, std::vector<std::string>{"nothing*"});
  EXPECT_EQ(prompts.seen, std::vector<std::string>{"error:No entry of 'a.zip' matches 'nothing*'"});
  EXPECT_FALSE(fs::exists(dir / "dest"));
  EXPECT_FALSE(fs::exists(folder.LogFile()));

  options.patterns = {"/D/Y*", "e/*"};
  r = core::RunRestore(folder, 50, "P", dir / "a.zip", options, false, reader, prompts,
                       core::RunHooks{});
  EXPECT_EQ(r.outcome, core::RestoreOutcome::Succeeded);
  EXPECT_EQ(r.extracted, 2);
  EXPECT_FALSE(fs::exists(dir / "dest/d/x.txt"));
  EXPECT_EQ(ReadFile(dir / "dest/d/y.txt"), "y");
  EXPECT_EQ(ReadFile(dir / "dest/e/z.md"), "z");
  EXPECT_EQ(core::LoadLog(folder, 50).rows.at(0).status, "Succeeds");
}

// Archives without a list of paths, of a project that stores only newer files: as of a moment,
// each path comes from the newest archive dated at or before it, also when an older archive
// holds a name that differs only in case from one taken from a newer archive; a folder entry's
// time is set after the files written into it; patterns that match nothing in time are named.
TEST(SelectiveRestore, AsOfTakesEachPathFromItsNewestArchiveInTime) {
  REQUIRE_TOOL("python3");
  TempDir dir;
  core::DataFolder folder(dir / "home");
  MakeArchive(
      dir / "old.zip",
      {{"d/", ""}, {"d/x.txt", "x old"}, {"d/a.txt", "lower old"}, {"d/A.txt", "upper old"}});
  MakeArchive(dir / "mid.zip", {{"d/x.txt", "x mid"}, {"d/A.txt", "upper mid"}});
  MakeArchive(dir / "new.zip", {{"d/x.txt", "x new"}, {"d/y.txt", "y new"}});
  const std::vector<core::ProjectArchive> archives = {
      {dir / "new.zip", At(2024, 3, 1), false},
      {dir / "mid.zip", At(2024, 2, 1), false},
      {dir / "old.zip", At(2024, 1, 1), false},
  };

  const core::AsOfPlan plan = core::PlanAsOfRestore(archives, {"d/*"}, At(2024, 2, 15), kListless);
  EXPECT_TRUE(plan.unmatched.empty());
  ASSERT_EQ(plan.sources.size(), 2u);
  EXPECT_EQ(plan.sources[0].archive, dir / "mid.zip");
  EXPECT_EQ(plan.sources[0].files, (std::vector<std::string>{"d/x.txt", "d/A.txt"}));
  EXPECT_FALSE(plan.sources[0].caseTwins);
  EXPECT_EQ(plan.sources[1].files, std::vector<std::string>{"d/a.txt"});
  EXPECT_EQ(plan.sources[1].folders, std::vector<std::string>{"d/"});
  EXPECT_TRUE(plan.sources[1].caseTwins);
  EXPECT_EQ(plan.Paths(), 4);

  RecordingPrompts prompts;
  zip::TZipReader reader;
  core::RestoreOptions options;
  options.extractTo = dir / "dest";
  options.overwriteMode = zip::TUZOverwriteMode::Always;
  const core::AsOfResult r =
      core::RunAsOfRestore(folder, 50, "P", plan, options, reader, prompts, core::RunHooks{});
  EXPECT_EQ(r.outcome, core::RestoreOutcome::Succeeded);
  EXPECT_EQ(ReadFile(dir / "dest/d/x.txt"), "x mid");
  EXPECT_EQ(ReadFile(dir / "dest/d/A.txt"), "upper mid");
  EXPECT_EQ(ReadFile(dir / "dest/d/a.txt"), "lower old");
  EXPECT_FALSE(fs::exists(dir / "dest/d/y.txt"));
  struct stat st {};
  ASSERT_EQ(::stat((dir / "dest/d").c_str(), &st), 0);
  EXPECT_EQ(core::FormatDateAndTime(base::DateTime::FromTimeT(st.st_mtime)), "2020-01-01 00:00:00");
  const core::ActivityLog log = core::LoadLog(folder, 50);
  ASSERT_EQ(log.rows.size(), 2u) << "one restore logged per archive";
  EXPECT_NE(log.rows[0].information.find("old.zip"), std::string::npos);
  EXPECT_NE(log.rows[1].information.find("mid.zip"), std::string::npos);

  EXPECT_EQ(core::PlanAsOfRestore(archives, {"d/*"}, At(2023, 12, 31), kListless).unmatched,
            std::vector<std::string>{"d/*"});
  const core::AsOfPlan later =
      core::PlanAsOfRestore(archives, {"/d/y.txt", "zzz"}, At(2024, 3, 1), kListless);
  EXPECT_EQ(later.unmatched, std::vector<std::string>{"zzz"});
  ASSERT_EQ(later.sources.size(), 1u);
  EXPECT_EQ(later.sources[0].files, std::vector<std::string>{"d/y.txt"});
}

// Five backups of a tree that changes between them (files changed, deleted, added back, a
// folder removed, one made), by a project that stores every file and by one that stores only
// files newer than its last backup: restored as of each backup, the tree is the one backed up
// then, byte for byte, nothing more and nothing less. The list of paths never comes back as a
// file, and the archives stay open to a peer.
TEST(SelectiveRestore, AsOfEachBackupGivesTheTreeOfThatBackup) {
  REQUIRE_TOOL("python3");
  struct Change {
    std::vector<std::pair<std::string, std::string>> write;
    std::vector<std::string> remove;
  };
  const std::vector<Change> changes = {
      {{{"a.txt", "a 1"}, {"b.txt", "b 1"}, {"sub/c.txt", "c 1"}, {"sub/deep/d.txt", "d 1"}}, {}},
      {{{"a.txt", "a 2"}, {"e.txt", "e 2"}}, {"b.txt"}},
      {{{"sub/c.txt", "c 3"}}, {"sub/deep"}},
      {{{"b.txt", "b 4, back"}, {"new/f.txt", "f 4"}}, {"e.txt"}},
      {{}, {"sub/c.txt"}},
  };
  for (const bool onlyNewer : {false, true}) {
    SCOPED_TRACE(onlyNewer ? "only newer files" : "every file");
    TempDir dir;
    const core::DataFolder folder(dir / "home");
    core::GlobalSettings settings;
    core::ProjectForm form;
    form.prefix = "p";
    form.currentSavePath = dir / "out/";
    form.sources = {dir / "src/*.*"};
    form.usePassword = false;
    form.onlyNewerFiles = form.useLastBackupTime = onlyNewer;
    form.newerThan = At(2000, 1, 1);
    form.archivesToKeep.Set(10);
    core::ComposeArchivePath(form, settings, At(2024, 1, 1));
    ASSERT_FALSE(core::SaveProject(folder, "Proj", form));
    RecordingPrompts prompts;
    core::RunHooks hooks;
    std::vector<base::DateTime> moments;
    std::vector<std::string> made;
    for (std::size_t k = 0; k < changes.size(); ++k) {
      const base::DateTime moment = At(2024, 1, static_cast<int>(k) + 1, 12);
      for (const auto& [name, text] : changes[k].write) {
        fs::create_directories(fs::path(dir / ("src/" + name)).parent_path());
        WriteFile(dir / ("src/" + name), text);
        SetModified(dir / ("src/" + name), moment.AddSeconds(-3600));
      }
      for (const std::string& name : changes[k].remove) fs::remove_all(dir / ("src/" + name));
      hooks.clock = [moment] { return moment; };
      const core::BackupResult r = core::RunBackup(folder, "Proj", settings, form, prompts, hooks);
      ASSERT_EQ(r.outcome, core::BackupOutcome::Succeeded) << r.message;
      SetModified(r.archivePath, moment);
      fs::copy(dir / "src", dir / ("then" + std::to_string(k)), fs::copy_options::recursive);
      moments.push_back(moment);
      made.push_back(r.archivePath);
    }
    const core::ProjectArchives archives = core::ListProjectArchives(folder, "Proj");
    ASSERT_EQ(archives.archives.size(), changes.size());
    EXPECT_EQ(archives.onlyNewerFiles, onlyNewer);
    const core::AsOfTree rule =
        onlyNewer ? core::AsOfTree::RecordedList : core::AsOfTree::WholeArchive;
    for (std::size_t k = 0; k < changes.size(); ++k) {
      SCOPED_TRACE("as of backup " + std::to_string(k + 1));
      const core::AsOfPlan plan = core::PlanAsOfRestore(archives.archives, {"*"}, moments[k], rule);
      EXPECT_TRUE(plan.unmatched.empty());
      EXPECT_TRUE(plan.unheld.empty());
      EXPECT_TRUE(plan.notes.empty());
      const std::string dest = dir / ("as-of" + std::to_string(k));
      core::RestoreOptions options;
      options.extractTo = dest;
      zip::TZipReader reader;
      const core::AsOfResult r =
          core::RunAsOfRestore(folder, 50, "Proj", plan, options, reader, prompts, hooks);
      EXPECT_EQ(r.outcome, core::RestoreOutcome::Succeeded);
      EXPECT_EQ(TreeOf(dest + "/" + (dir / "src").substr(1)),
                TreeOf(dir / ("then" + std::to_string(k))));
      EXPECT_FALSE(fs::exists(dest + "/.ovaruz"));
    }

    // The list is there exactly when the project stores only newer files; a peer reads the
    // archive; a whole restore leaves the list out, and counts it nowhere.
    const auto holdsList = core::ReadRunTree(made.back());
    EXPECT_EQ(holdsList.has_value(), onlyNewer);
    EXPECT_EQ(RunCommand("python3 -m zipfile -t " + ShellQuote(made.back())).status, 0);
    core::RestoreOptions whole;
    whole.extractTo = dir / "whole";
    zip::TZipReader reader;
    const core::RestoreResult all =
        core::RunRestore(folder, 50, "Proj", made.back(), whole, false, reader, prompts, hooks);
    EXPECT_EQ(all.outcome, core::RestoreOutcome::Succeeded);
    EXPECT_EQ(all.skipped, 0);
    EXPECT_FALSE(fs::exists(dir / "whole/.ovaruz"));

    if (onlyNewer) {
      // As of the second backup, two files were last stored by the first: with its archive
      // gone, they are named, not silently left out.
      fs::remove(made[0]);
      const core::AsOfPlan plan = core::PlanAsOfRestore(
          core::ListProjectArchives(folder, "Proj").archives, {"*"}, moments[1], rule);
      EXPECT_EQ(plan.unheld, (std::vector<std::string>{(dir / "src/sub/c.txt").substr(1),
                                                       (dir / "src/sub/deep/d.txt").substr(1)}));
      EXPECT_TRUE(plan.unmatched.empty());

      // An archive that records its list is read by it, also after "only newer files" was
      // turned off; a list that cannot be read leaves the tree unknown, and nothing planned.
      const auto pathsOf = [](const core::AsOfPlan& p) {
        std::set<std::string> paths;
        for (const core::AsOfSource& source : p.sources) {
          paths.insert(source.files.begin(), source.files.end());
          paths.insert(source.folders.begin(), source.folders.end());
        }
        return paths;
      };
      const auto listed = core::ListProjectArchives(folder, "Proj").archives;
      for (std::size_t k = 1; k < changes.size(); ++k)
        EXPECT_EQ(
            pathsOf(core::PlanAsOfRestore(listed, {"*"}, moments[k], core::AsOfTree::WholeArchive)),
            pathsOf(core::PlanAsOfRestore(listed, {"*"}, moments[k], rule)));
      std::string bytes = ReadFile(made.back());
      const std::size_t header = bytes.rfind(std::string("PK\x03\x04", 4));
      ASSERT_NE(header, std::string::npos);
      const std::size_t data = header + 30 + static_cast<unsigned char>(bytes[header + 26]) +
                               static_cast<unsigned char>(bytes[header + 28]);
      bytes[data + 1] = static_cast<char>(bytes[data + 1] ^ 0x55);
      WriteFile(made.back(), bytes);
      const core::AsOfPlan unknown = core::PlanAsOfRestore(listed, {"*"}, moments.back(), rule);
      EXPECT_NE(unknown.treeUnknown.find(made.back() + ": the list of paths cannot be read"),
                std::string::npos)
          << unknown.treeUnknown;
      EXPECT_TRUE(unknown.sources.empty());
    }
  }
}

// A project's Encryption decides how its password protects the archive: a stored project
// without the key keeps the traditional cipher and never gains the key on saving; AES-256 writes
// AES entries and the key. Both are read back with the project's password.
TEST(BackupEncryption, TheProjectsChoiceReachesTheArchiveAndReadsBack) {
  struct Case {
    core::ArchiveEncryption encryption;
    zip::EncryptionMethod expected;
    const char* storedKey;
  };
  for (const Case& c :
       {Case{core::ArchiveEncryption::Traditional, zip::EncryptionMethod::ZipCrypto, ""},
        Case{core::ArchiveEncryption::Aes256, zip::EncryptionMethod::Aes256, "1"}}) {
    SCOPED_TRACE(c.storedKey);
    VerifyFixture f;
    f.form.usePassword = true;
    f.form.password = f.form.passwordAgain = "long enough secret";
    f.form.encryption = c.encryption;
    ASSERT_FALSE(core::SaveProject(f.folder, "Proj", f.form));
    EXPECT_EQ(core::IniFile(f.folder.ProjectIni()).ReadString("Proj", core::kKeyEncryption),
              c.storedKey);

    const core::BackupResult r = f.Backup();
    ASSERT_EQ(r.outcome, core::BackupOutcome::Succeeded) << r.message;
    EXPECT_TRUE(r.verified);
    zip::TZipReader reader;
    reader.SetZipName(r.archivePath);
    reader.LoadZipDirectory();
    int files = 0;
    for (int i = 0; i < reader.EntryCount(); ++i) {
      if (reader.Entry(i).FileName() != "a.txt") continue;
      ++files;
      EXPECT_EQ(reader.Entry(i).Encryption(), c.expected);
    }
    EXPECT_EQ(files, 1);
    EXPECT_TRUE(core::CheckArchive(r.archivePath, "long enough secret", [] {}).Ok());
    EXPECT_FALSE(core::CheckArchive(r.archivePath, "wrong", [] {}).Ok());
  }
}
