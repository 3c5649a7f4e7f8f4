// The Restore tab's choices without widgets: the restore folder kept per project, the question
// before the originals are overwritten, the entry filter, restoring exactly the selected entries,
// the find across a folder's archives, encryption marks and the delete question.
#include "core/RestoreChoices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "RecordingPrompts.h"
#include "TestSupport.h"
#include "base/DosDateTime.h"
#include "core/IniFile.h"
#include "core/ProjectCommands.h"
#include "core/ProjectRecord.h"
#include "zip/TZipWriter.h"
#include "zip/TestArchive.h"

namespace {

namespace fs = std::filesystem;
using testsupport::At;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Converts the DateTime through time_t to a system_clock point and then to the file clock with
// from_sys, so the archive's modification time is an exact whole second that the folder tests can
// order by and show.
void SetMTime(const std::string& path, const base::DateTime& at) {
  const auto t = std::chrono::system_clock::from_time_t(at.ToTimeT());
  fs::last_write_time(path, fs::file_time_type::clock::from_sys(t));
}

// An archive of the files under root (relative paths), encrypted as given when password is set.
void WriteArchive(const std::string& archive, const std::string& root,
                  const std::vector<std::string>& files, const std::string& password = "",
                  zip::EncryptionMethod encryption = zip::EncryptionMethod::ZipCrypto) {
  // A failed ASSERT_EQ here returns only from this helper, so the calling test goes on with
  // whatever archive was written.
  zip::TZipWriter w;
  w.SetZipName(archive);
  w.SetRootDir(root);
  w.SetRelativePaths(true);
  w.Password = password;
  w.Encryption = encryption;
  // The writer gets full paths made by joining root and each relative name. Callers pass a root
  // ending in "/" so that the join is a plain concatenation.
  for (const std::string& f : files) w.FilesList.push_back(root + f);
  ASSERT_EQ(w.Zip(), static_cast<int>(files.size()));
}

// A minimal project form that saves without a password and without a restore folder, so the stored
// record starts with no restore choice.
core::ProjectForm SavedForm() {
  core::ProjectForm form;
  form.archivePath = "/bak/Docs3.zip";
  form.prefix = "Docs";
  form.usePassword = false;
  form.sources = {"/home/a"};
  return form;
}

TEST(RestoreFolderChoice, KeptPerProjectOnlyInItsRecordAndSurvivesABackupTabSave) {
  TempDir dir;
  const core::DataFolder folder(dir.Path().string());
  core::ProjectForm form = SavedForm();
  ASSERT_FALSE(core::SaveProject(folder, "Docs", form).has_value());
  const std::string before = ReadFile(folder.ProjectIni());
  // A plain save must not write the restore-folder key at all, not even as an empty value.
  EXPECT_EQ(before.find(core::kKeyRestoreFolder), std::string::npos);

  // Nothing chosen: nothing stored; a project without a record gets none made.
  EXPECT_EQ(core::StoredRestoreFolder(folder, "Docs"), "");
  // StoreRestoreFolder returns true only when it writes. It returns false for a project with no
  // record and for a blank folder, and in both cases the file stays byte for byte as before.
  EXPECT_FALSE(core::StoreRestoreFolder(folder, "Gone", "/srv/"));
  EXPECT_FALSE(core::StoreRestoreFolder(folder, "Docs", "  "));
  EXPECT_EQ(ReadFile(folder.ProjectIni()), before);

  // The project is found regardless of case ("docs" finds "Docs"), and the blanks around the
  // folder are trimmed before it is stored.
  EXPECT_TRUE(core::StoreRestoreFolder(folder, "docs", " /srv/restore/ "));
  EXPECT_EQ(core::StoredRestoreFolder(folder, "Docs"), "/srv/restore/");
  const std::string chosen = ReadFile(folder.ProjectIni());
  // Storing the same folder again writes nothing and returns false, so the file text is unchanged.
  EXPECT_FALSE(core::StoreRestoreFolder(folder, "Docs", "/srv/restore/"));  // unchanged
  EXPECT_EQ(ReadFile(folder.ProjectIni()), chosen);

  // The Backup tab saves the form, which does not hold the choice: it stays.
  ASSERT_FALSE(core::SaveProject(folder, "Docs", form).has_value());
  EXPECT_EQ(ReadFile(folder.ProjectIni()), chosen);

  // A rename takes the choice along.
  std::vector<std::string> projects = {"Docs"};
  // RenameProject moves the restore folder to "Papers" and leaves nothing under "Docs".
  ASSERT_FALSE(core::RenameProject(folder, projects, "Docs", "Papers", form).has_value());
  EXPECT_EQ(core::StoredRestoreFolder(folder, "Papers"), "/srv/restore/");
  EXPECT_EQ(core::StoredRestoreFolder(folder, "Docs"), "");
}

// The question is asked only when all three hold: the mode is Always, original folders are used,
// and the folder resolves to "/". Resolving trims blanks, collapses "//", resolves "/tmp/.." and
// follows a link that points to the root. An empty folder never asks.
TEST(OverwritesOriginals, OnlyAlwaysWithOriginalFoldersIntoTheRoot) {
  TempDir dir;
  fs::create_symlink("/", dir / "root-link");
  const std::string link = dir / "root-link";
  struct Case {
    std::string folder;
    zip::TUZOverwriteMode mode;
    bool originalFolders;
    bool asks;
  };
  const auto always = zip::TUZOverwriteMode::Always;
  const Case cases[] = {
      {"/", always, true, true},
      {" // ", always, true, true},
      {"/tmp/..", always, true, true},
      {link, always, true, true},
      {link + "/", always, true, true},
      {"/", zip::TUZOverwriteMode::Never, true, false},
      {"/", zip::TUZOverwriteMode::ifNewer, true, false},
      {"/", always, false, false},
      {"/tmp/", always, true, false},
      {dir.Path().string(), always, true, false},
      {"", always, true, false},
  };
  for (const Case& c : cases) {
    core::RestoreOptions options;
    options.extractTo = c.folder;
    options.overwriteMode = c.mode;
    options.useOriginalFolder = c.originalFolders;
    EXPECT_EQ(core::OverwritesOriginals(options), c.asks) << "'" << c.folder << "'";
  }
}

// Matching ignores case ("*.TXT" takes a.txt, "report" takes Q3-Report). "a?b" fails on x/a/b
// because, without "/", only the last name "b" is compared. A folder entry's last name is its
// final folder ("notes").
TEST(EntryFilter, NamesPathsAndPlainText) {
  struct Case {
    const char* text;
    const char* path;
    bool matches;
  };
  const Case cases[] = {
      {"", "home/u/a.txt", true},
      {"  ", "home/u/a.txt", true},
      // A pattern without "/": the last name, in any folder.
      {"*.txt", "home/u/a.txt", true},
      {"*.TXT", "a.txt", true},
      {"*.txt", "home/u/a.txt.bak", false},
      {"note*.txt", "docs/notes/note1.txt", true},
      {"note*.txt", "docs/notes/report.txt", false},
      {"a?b", "x/a/b", false},
      {"a<1-3>.txt", "x/a2.txt", true},
      {"a<1-3>.txt", "x/a4.txt", false},
      {"note*", "docs/notes/", true},
      // With "/": the whole path, "*" spanning folders, the leading "/" optional.
      {"/home/u/*", "home/u/sub/x.txt", true},
      {"docs/*.txt", "docs/notes/n.txt", true},
      {"docs/*.txt", "old/docs/a.txt", false},
      // Plain text: contained anywhere, or at the start after a leading "/".
      {"report", "home/u/Q3-Report.doc", true},
      {"report", "home/u/notes.doc", false},
      {"u/a", "home/u/a.txt", true},
      {"/home", "home/u/a.txt", true},
      {"/home", "old/home/a.txt", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(core::EntryFilter(c.text).Matches(c.path), c.matches)
        << "'" << c.text << "' on " << c.path;
  // A pattern made only of blanks is treated as no filter, so every entry passes.
  EXPECT_TRUE(core::EntryFilter(" ").All());
}

// Names with "*" are matched literally, so "a*.txt" takes neither ab.txt nor its twin A*.TXT.
// Naming "sub/" makes only the folder, not sub/c.txt.
TEST(RestoreOnly, ExactlyTheSelectedEntriesOrTheFilterOrAcceptEntryAlone) {
  TempDir dir;
  // Names with wildcard characters, a twin in another case, and folder entries.
  testsupport::TestArchive a;
  a.Add({"a*.txt", "star"})
      .Add({"ab.txt", "plain"})
      .Add({"A*.TXT", "twin"})
      .Add({"sub/", ""})
      .Add({"sub/c.txt", "c"})
      .Add({"c.old/y.txt", "y"})
      .Add({"other/", ""});
  WriteFile(dir / "sel.zip", a.Finish());
  struct Case {
    const char* label;
    std::vector<std::string> paths;
    const char* filter;
    bool everyShownRow;
    std::size_t entries;
    std::vector<std::string> made;
    int skipped;
  };
  // In the last case the entry count is above kExactSelectionWork, so the whole archive is read
  // and only ab.txt is written. The other four files (a*.txt, A*.TXT, sub/c.txt, c.old/y.txt)
  // count as skipped, while the folder entries sub/ and other/ are still made. c.old does not
  // appear because it exists only as the parent of a file.
  const Case cases[] = {
      {"each path by name", {"a*.txt", "sub/", "a*.txt"}, "", false, 7, {"a*.txt", "sub"}, 1},
      {"every row the filter shows",
       {"a*.txt", "ab.txt", "A*.TXT", "sub/c.txt", "c.old/y.txt"},
       ".txt",
       true,
       7,
       {"A*.TXT", "a*.txt", "ab.txt", "c.old", "c.old/y.txt", "sub", "sub/c.txt"},
       0},
      // Its patterns would also take c.old/y.txt, so the paths are named.
      {"every row a filter of one name shows",
       {"sub/c.txt"},
       "c*.txt",
       true,
       7,
       {"sub", "sub/c.txt"},
       0},
      {"too many to name: the whole archive, files kept out",
       {"ab.txt"},
       "",
       false,
       core::kExactSelectionWork + 1,
       {"ab.txt", "other", "sub"},
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts from an empty output folder, so the listing of what was made belongs to
    // that case alone.
    fs::remove_all(dir / "out");
    core::RestoreOptions options;
    options.extractTo = dir / "out";
    core::RestoreOnly(options, c.paths, core::EntryFilter(c.filter), c.everyShownRow, c.entries);
    zip::TZipReader reader;
    testsupport::RecordingPrompts prompts;
    const core::RestoreResult result =
        core::ExtractForRestore(dir / "sel.zip", options, reader, prompts, core::RunHooks());
    EXPECT_EQ(result.outcome, core::RestoreOutcome::Succeeded);
    EXPECT_EQ(result.skipped, c.skipped);
    std::vector<std::string> made;
    for (const auto& e : fs::recursive_directory_iterator(dir / "out"))
      made.push_back(fs::relative(e.path(), dir / "out").string());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, c.made);
    // Restoring a selection must run without any question or message.
    EXPECT_TRUE(prompts.seen.empty());
  }
  EXPECT_EQ(ReadFile(dir / "out/ab.txt"), "plain");
}

TEST(SelectionConfirmation, NamesTheCountAndKeepsTheOptionLines) {
  core::RestoreOptions options;
  options.extractTo = "/tmp/r/";
  const std::string whole = core::RestoreConfirmationText("Docs3.zip", options);
  // The whole-archive confirmation's option lines start at its first "\r". The selection text must
  // keep them unchanged and replace only the first line.
  const std::string rest = whole.substr(whole.find('\r'));
  EXPECT_EQ(core::SelectionConfirmationText("Docs3.zip", 3, options),
            "Do you want to restore 3 selected entries of 'Docs3.zip'?" + rest);
  EXPECT_EQ(core::SelectionConfirmationText("Docs3.zip", 1, options),
            "Do you want to restore 1 selected entry of 'Docs3.zip'?" + rest);
}

// The fixture builds three real archives, one file that is not an archive, and a nested archive
// that the search must not reach. secret.zip is AES-encrypted but searched without a password. The
// modification times fix the order from newest to oldest: broken (April), new (March), secret
// (February), old (January).
class FolderFindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string src = dir_ / "src/";
    WriteFile(src + "docs/a.txt", "a");
    WriteFile(src + "docs/b.txt", std::string(5000, 'b'));
    WriteFile(src + "docs/c.doc", "c");
    fs::create_directories(dir_ / "zips");
    WriteArchive(dir_ / "zips/old.zip", src, {"docs/a.txt", "docs/b.txt"});
    WriteArchive(dir_ / "zips/new.zip", src, {"docs/a.txt", "docs/c.doc"});
    WriteArchive(dir_ / "zips/secret.zip", src, {"docs/b.txt"}, "pw",
                 zip::EncryptionMethod::Aes256);
    WriteFile(dir_ / "zips/broken.zip", "no archive at all");
    WriteFile(dir_ / "zips/sub/deeper.zip", "not searched");
    SetMTime(dir_ / "zips/old.zip", At(2024, 1, 1, 10));
    SetMTime(dir_ / "zips/secret.zip", At(2024, 2, 1, 10));
    SetMTime(dir_ / "zips/new.zip", At(2024, 3, 1, 10));
    SetMTime(dir_ / "zips/broken.zip", At(2024, 4, 1, 10));
  }
  std::string Zips() const { return dir_ / "zips"; }
  TempDir dir_;
};

TEST_F(FolderFindTest, NewestArchiveFirstEncryptedSearchedBrokenNamed) {
  std::vector<std::string> names;
  for (const core::ProjectArchive& a : core::FolderArchives(Zips()))
    names.push_back(fs::path(a.path).filename().string());
  // FolderArchives lists every top-level archive newest first, including the one that cannot be
  // read.
  EXPECT_EQ(names, (std::vector<std::string>{"broken.zip", "new.zip", "secret.zip", "old.zip"}));

  // *.txt leaves out c.doc. The rows run from the newest archive to the oldest, and each row's
  // date is taken from the archive file's modification time. broken.zip gives no row, only a note
  // that starts with its file name.
  const core::FolderFind found = core::FindInFolder(Zips(), "*.txt", 100);
  std::vector<std::string> rows;
  for (const core::FoundRow& r : found.rows)
    rows.push_back(r.archive + " " + r.date + " " + r.storedPath + " " + r.sizeKb);
  EXPECT_EQ(rows, (std::vector<std::string>{"new.zip 2024-03-01 10:00:00 docs/a.txt 1",
                                            "secret.zip 2024-02-01 10:00:00 docs/b.txt 4",
                                            "old.zip 2024-01-01 10:00:00 docs/a.txt 1",
                                            "old.zip 2024-01-01 10:00:00 docs/b.txt 4"}));
  EXPECT_EQ(found.rows[0].archivePath, Zips() + "/new.zip");
  EXPECT_EQ(found.matches, 4u);
  ASSERT_EQ(found.notes.size(), 1u);
  EXPECT_EQ(found.notes[0].rfind("broken.zip: ", 0), 0u) << found.notes[0];
}

TEST_F(FolderFindTest, RowsAreCutButEveryMatchCountedBlankFindsNothing) {
  // Plain text "docs" is contained in every stored path: new.zip holds 2, secret.zip 1 and old.zip
  // 2, giving 5 matches. Only 2 rows are kept, but matches still counts all 5.
  const core::FolderFind cut = core::FindInFolder(Zips(), "docs", 2);
  EXPECT_EQ(cut.rows.size(), 2u);
  EXPECT_EQ(cut.matches, 5u);
  // The last name decides, though "d*.txt" over the whole path would take docs/a.txt.
  EXPECT_EQ(core::FindInFolder(Zips(), "d*.txt", 100).matches, 0u);
  // A blank find returns no rows, unlike a blank EntryFilter, which passes every entry.
  EXPECT_TRUE(core::FindInFolder(Zips(), " ", 100).rows.empty());
  EXPECT_TRUE(core::FindInFolder(dir_ / "none", "*", 100).rows.empty());
}

// A caption names each encryption kind once. mixed.zip holds one AES-128 entry and one traditional
// entry. A file that is not an archive, or a missing file, gets no caption.
TEST(EncryptionMarks, NameEachKindOnceAndReadAnArchiveOnceWhileUnchanged) {
  TempDir dir;
  const std::string src = dir / "src/";
  WriteFile(src + "a.txt", std::string(100, 'a'));
  WriteFile(src + "b.txt", std::string(100, 'b'));
  WriteArchive(dir / "plain.zip", src, {"a.txt"});
  WriteArchive(dir / "zipcrypto.zip", src, {"a.txt"}, "pw");
  WriteArchive(dir / "aes.zip", src, {"a.txt", "b.txt"}, "pw", zip::EncryptionMethod::Aes256);
  WriteArchive(dir / "mixed.zip", src, {"a.txt"}, "pw", zip::EncryptionMethod::Aes128);
  WriteArchive(dir / "mixed.zip", src, {"b.txt"}, "pw");  // the update keeps a.txt as it was
  WriteFile(dir / "text.zip", "no archive");

  core::EncryptionMarks marks;
  const struct {
    const char* name;
    const char* caption;
  } cases[] = {{"plain.zip", ""},
               {"zipcrypto.zip", "Encrypted (traditional)"},
               {"aes.zip", "Encrypted (AES-256)"},
               {"mixed.zip", "Encrypted (AES-128, traditional)"},
               {"text.zip", ""},
               {"missing.zip", ""}};
  // The first call for each path reads the archive and caches the result.
  for (const auto& c : cases) EXPECT_EQ(marks.For(dir / c.name), c.caption) << c.name;

  // Same size and time: the mark is not read again; a new time reads it again.
  const std::string plain = ReadFile(dir / "plain.zip");
  // zipcrypto.zip is replaced by the plain archive, padded with zero bytes to the old size, and
  // its old time is put back. Size and time now match the cached ones, so the stale caption is
  // returned without reading the file.
  const auto stamp = fs::last_write_time(dir / "zipcrypto.zip");
  WriteFile(dir / "zipcrypto.zip",
            plain + std::string(fs::file_size(dir / "zipcrypto.zip") - plain.size(), '\0'));
  fs::last_write_time(dir / "zipcrypto.zip", stamp);
  EXPECT_EQ(marks.For(dir / "zipcrypto.zip"), "Encrypted (traditional)");
  // Moving the time 10 seconds later makes the cache read the file again, and it now finds the
  // plain archive with no caption.
  fs::last_write_time(dir / "zipcrypto.zip", stamp + std::chrono::seconds(10));
  EXPECT_EQ(marks.For(dir / "zipcrypto.zip"), "");
}

// One archive is named in the singular. Up to five are all listed by name. With seven, the first
// five are named and the rest are counted as "and 2 more".
TEST(DeleteArchivesQuestion, NamesTheArchivesAndCountsTheRest) {
  const std::vector<std::string> seven{"D1.zip", "D2.zip", "D3.zip", "D4.zip",
                                       "D5.zip", "D6.zip", "D7.zip"};
  EXPECT_EQ(core::DeleteArchivesQuestion({"Docs3.zip"}), "Delete archive Docs3.zip?");
  EXPECT_EQ(core::DeleteArchivesQuestion({"Docs3.zip", "Docs4.zip", "Docs5.zip"}),
            "Delete 3 archives: Docs3.zip, Docs4.zip, Docs5.zip?");
  EXPECT_EQ(core::DeleteArchivesQuestion({seven.begin(), seven.begin() + 5}),
            "Delete 5 archives: D1.zip, D2.zip, D3.zip, D4.zip, D5.zip?");
  EXPECT_EQ(core::DeleteArchivesQuestion(seven),
            "Delete 7 archives: D1.zip, D2.zip, D3.zip, D4.zip, D5.zip and 2 more?");
}

}  // namespace
