// Tests of project records: password scrambling, the defaults of an empty record, reading a
// hand-written record, save and load round trips with the keys a save leaves alone, the checks
// before saving, and the number boxes' rules.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/ArchiveName.h"
#include "core/DateText.h"
#include "core/IniFile.h"
#include "core/ProjectRecord.h"

namespace core {
namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
using Names = std::vector<std::string>;

using testsupport::At;

// The fixed time that unreadable dates fall back to and that date suffixes print as
// 03-05_14h30m15s.
const base::DateTime kNow = At(2024, 3, 5, 14, 30, 15);

// ---- scrambling ----

TEST(ScramblePasswordTest, KnownValues) {
  // 'a' ^ 'D' = 37, 'b' ^ 'o' = 13.
  EXPECT_EQ(ScramblePassword("ab", "Docs4", true), "#37#13");
  // Decoding turns each #number back into a byte and XORs it with the key character at the same
  // position.
  EXPECT_EQ(ScramblePassword("#37#13", "Docs4", false), "ab");
  // A character equal to its key character gives code 0 and still comes back.
  EXPECT_EQ(ScramblePassword("D", "Docs4", true), "#0");
  // Code 0 is written as #0 rather than dropped, so a byte equal to its key byte is not lost.
  EXPECT_EQ(ScramblePassword("#0", "Docs4", false), "D");
  // Any non-digit ends a number; an open number at the end counts; codes wrap at 256.
  EXPECT_EQ(ScramblePassword("#97##98x99", "", false), "abc");
  // 353 wraps to 353 - 256 = 97, which is 'a', and a NUL key character leaves it unchanged; the
  // empty key in the line above also leaves the codes as they are.
  EXPECT_EQ(ScramblePassword("#353", std::string(1, '\0'), false), "a");
  // A stored value not in "#" form is XORed as it stands: ' ' ^ 'A' = 'a'.
  EXPECT_EQ(ScramblePassword(" ", "A", false), "a");
  // An empty password scrambles to an empty string, with no '#'.
  EXPECT_EQ(ScramblePassword("", "Docs4", true), "");
}

// Scrambling then unscrambling must give back the exact bytes for any length, including passwords
// longer than the key, where the key repeats.
TEST(ScramblePasswordTest, RoundTripsAnyLength) {
  const std::string key = PasswordKey("Docs");
  ASSERT_EQ(key, "Docs4");
  const std::string cases[] = {
      "x",
      "secret",
      "a password much longer than the five-character key, repeating it",
      "p\xC3\xA4ssw\xC3\xB6rd \xE2\x82\xAC",  // UTF-8 bytes above 127
      std::string("\x01\x7F\x80\xFF", 4),
  };
  for (const std::string& pw : cases) {
    const std::string stored = ScramblePassword(pw, key, true);
    // Every non-empty password is stored in the "#" form, so decoding never takes the plain XOR
    // path used for text without '#'.
    ASSERT_EQ(stored.front(), '#');
    EXPECT_EQ(ScramblePassword(stored, key, false), pw) << pw;
  }
}

// The key is the trimmed project name followed by its length in characters, not in bytes.
TEST(ScramblePasswordTest, KeyIsTrimmedNameAndCharacterCount) {
  EXPECT_EQ(PasswordKey("  Docs \t"), "Docs4");
  EXPECT_EQ(PasswordKey("\xC3\x9C"
                        "ber"),
            "\xC3\x9C"
            "ber4");  // four characters, five bytes
  // Fourteen characters, so the count 14 follows the name's own digits.
  EXPECT_EQ(PasswordKey("Backup of 2024"), "Backup of 202414");
}

// ---- reading ----

TEST(ProjectRecordTest, RecordWithoutKeysShowsDefaults) {
  // Empty has a section with no keys; Other sets a prefix, a date suffix and numbers, so loading
  // it first tests that nothing of it carries over.
  TempDir dir;
  WriteFile(dir / "project.ini",
            "[Common]\nProject Count=2\nCount0=Empty\nCount1=Other\n"
            "[Empty]\n"
            "[Other]\nFilename prefix=Other\nSuffix=1\nValue=40\nIncrease Value=5\n");
  const DataFolder folder(dir.Path().string());

  // Every missing key takes its default, and a missing date takes the given current time.
  const ProjectRecord r = ReadProjectRecord(IniFile(folder.ProjectIni()).Load(), "Empty", kNow);
  EXPECT_EQ(r.prefix, "");
  EXPECT_EQ(r.suffix, ArchiveSuffix::Number);
  EXPECT_EQ(r.numberStep, 1);
  EXPECT_EQ(r.lastNumber, 1);
  EXPECT_EQ(r.savePath, DefaultSavePath());
  EXPECT_TRUE(r.sources.empty());
  EXPECT_TRUE(r.exclusions.empty());
  EXPECT_TRUE(r.includeSubfolders);
  EXPECT_TRUE(r.usePassword);
  EXPECT_EQ(r.password, "");
  EXPECT_TRUE(r.storePaths);
  EXPECT_TRUE(r.storeComment);
  EXPECT_EQ(r.comment, "");
  EXPECT_EQ(r.scheduleMode, ScheduleMode::None);
  EXPECT_EQ(r.scheduleParameter, "");
  EXPECT_EQ(r.compressionLevel, 6);
  EXPECT_EQ(r.archivesToKeep, 50);
  EXPECT_FALSE(r.onlyNewerFiles);
  EXPECT_FALSE(r.useLastBackupTime);
  EXPECT_EQ(r.newerThan, kNow);
  // A record with no Encryption key reads as the traditional cipher.
  EXPECT_EQ(r.encryption, ArchiveEncryption::Traditional);  // stored projects keep their cipher

  // Shown after another project, nothing of that project remains.
  ProjectForm form;
  GlobalSettings settings;
  ASSERT_TRUE(LoadProject(folder, "Other", settings, kNow, form));
  ASSERT_TRUE(LoadProject(folder, "Empty", settings, kNow, form));
  EXPECT_EQ(form.suffix, ArchiveSuffix::Number);
  // The next number shown is the stored last number plus the step: 1 + 1 = 2.
  EXPECT_EQ(form.nextNumber.value, 2);
  EXPECT_EQ(form.numberStep.value, 1);
  EXPECT_EQ(form.currentSavePath, DefaultSavePath());
  // With an empty prefix the archive name is just the default folder followed by the number.
  EXPECT_EQ(form.archivePath, DefaultSavePath() + "2.zip");
  EXPECT_TRUE(form.sources.empty());
  EXPECT_TRUE(form.includeSubfolders);
  EXPECT_TRUE(form.usePassword);
  EXPECT_EQ(form.password, "");
  EXPECT_EQ(form.passwordAgain, "");
  EXPECT_TRUE(form.storePaths);
  EXPECT_TRUE(form.storeComment);
  EXPECT_EQ(form.comment, "");
  EXPECT_EQ(form.scheduleMode, ScheduleMode::None);
  EXPECT_EQ(form.compressionLevel.value, 6);
  EXPECT_EQ(form.archivesToKeep.value, 50);
  EXPECT_FALSE(form.onlyNewerFiles);
  // The form's date, rebuilt into a record, is still the current time from loading.
  EXPECT_EQ(RecordFromForm(form, "Empty").newerThan, kNow);
  const FormEnablement e = ComputeEnablement(form);
  EXPECT_TRUE(e.numberBoxes);
  EXPECT_TRUE(e.password && e.passwordAgain && e.comment);
  // Only-newer is off, so its two dependent fields stay disabled.
  EXPECT_FALSE(e.useLastBackupTime || e.newerThan);

  // A blank name loads nothing and returns false.
  EXPECT_FALSE(LoadProject(folder, "  ", settings, kNow, form));  // no current project
}

// The file uses CRLF line ends, a lower-case Common heading and a section name with blanks, all of
// which must still be read.
TEST(ProjectRecordTest, ReadsHandWrittenRecord) {
  TempDir dir;
  WriteFile(dir / "project.ini",
            "[common]\r\nProject Count=1\r\nCount0=Docs\r\n"
            "[ Docs ]\r\n"
            "Filename prefix=  Docs \r\nSuffix=1\r\nIncrease Value=3\r\nValue=10\r\n"
            "Save Path=/srv/bak/\r\n"
            "Backup Directory Count=3\r\nBackup0=/home/a/*.txt\r\nBackup1=\r\n"
            "Backup2=/home/b.doc\r\nBackup3=/stale\r\n"
            "No Backup Directory Count=1\r\nNoBackup0=*.tmp\r\n"
            "Whether include Subdirectory=0\r\nWhether password Project=1\r\n"
            "Password=#37#13\r\nWhether store path in Zip=0\r\n"
            "Whether store comment in Zip=0\r\nComment=nightly\r\n"
            "BackupMode=1\r\nStartTime_or_Increase=30\r\nPackLevel=9\r\n"
            "Store Number=7\r\nisUseNew=1\r\nisUseToday=1\r\nNewDateTime=2023-11-02 08:05:09\r\n");
  ProjectForm form;
  // A date set before loading, which the stored date must replace.
  form.newerThan = At(2000, 1, 1, 11, 22, 33);
  GlobalSettings settings;
  ASSERT_TRUE(LoadProject(DataFolder(dir.Path().string()), "Docs", settings, kNow, form));

  // The stored prefix has blanks around it; the form shows it trimmed.
  EXPECT_EQ(form.prefix, "Docs");
  EXPECT_EQ(form.suffix, ArchiveSuffix::Date);
  EXPECT_FALSE(ComputeEnablement(form).numberBoxes);
  EXPECT_EQ(form.numberStep.value, 3);
  // 10 + 3 = 13, even though the date suffix disables the number boxes.
  EXPECT_EQ(form.nextNumber.value, 13);
  // A date suffix prints the current time into the name, not the number.
  EXPECT_EQ(form.archivePath, "/srv/bak/Docs03-05_14h30m15s.zip");
  // The count is 3, so Backup3 is ignored, and the empty Backup1 is dropped.
  EXPECT_EQ(form.sources, (Names{"/home/a/*.txt", "/home/b.doc"}));
  EXPECT_EQ(form.exclusions, (Names{"*.tmp"}));
  EXPECT_FALSE(form.includeSubfolders);
  // #37#13 under the key Docs4 decodes to "ab", and the confirmation field is filled with the same
  // value.
  EXPECT_EQ(form.password, "ab");
  EXPECT_EQ(form.passwordAgain, "ab");
  EXPECT_FALSE(form.storePaths);
  EXPECT_FALSE(form.storeComment);
  EXPECT_EQ(form.comment, "nightly");  // shown whatever the option
  // BackupMode 1 reads as a schedule every so many minutes, with 30 as its parameter.
  EXPECT_EQ(form.scheduleMode, ScheduleMode::EveryMinutes);
  EXPECT_EQ(form.scheduleParameter, "30");
  EXPECT_EQ(form.compressionLevel.value, 9);
  EXPECT_EQ(form.archivesToKeep.value, 7);
  EXPECT_TRUE(form.onlyNewerFiles);
  EXPECT_TRUE(form.useLastBackupTime);
  EXPECT_EQ(form.newerThan, At(2023, 11, 2, 8, 5, 9));
  // With the last backup time in use, the fixed date box is disabled; with storing the comment
  // off, the comment box is disabled.
  const FormEnablement e = ComputeEnablement(form);
  EXPECT_TRUE(e.useLastBackupTime);
  EXPECT_FALSE(e.newerThan);
  EXPECT_FALSE(e.comment);
}

// Every key holds a value that is out of range or unreadable; reading must give usable values
// instead of failing.
TEST(ProjectRecordTest, DamagedValuesReadSafely) {
  const IniDocument doc = IniDocument::Parse(
      "[P]\nSuffix=7\nValue=2147483647\nIncrease Value=abc\nBackupMode=9\nPackLevel=-4\n"
      "Store Number=999999\nNewDateTime=yesterday\nBackup Directory Count=2000000000\n"
      "Encryption=5\n"
      "Backup0=/a\n");
  const ProjectRecord r = ReadProjectRecord(doc, "P", kNow);
  EXPECT_EQ(r.numberStep, 1);
  EXPECT_EQ(r.newerThan, kNow);  // unparsable: the current date and time
  // Only Backup0 exists, so the very large count yields just that one source.
  EXPECT_EQ(r.sources, (Names{"/a"}));

  ProjectForm form;
  form.suffix = ArchiveSuffix::None;
  // Showing clamps each number to its box: the largest int as the last number shows as 1000, a
  // level of -4 as 0, and 999999 archives to keep as 50000.
  ShowProjectRecord(r, "P", GlobalSettings(), kNow, form);
  EXPECT_EQ(form.suffix, ArchiveSuffix::None);  // an unknown Suffix leaves the choice shown
  EXPECT_EQ(form.nextNumber.value, 1000);
  // BackupMode 9 is unknown and shows no schedule.
  EXPECT_EQ(form.scheduleMode, ScheduleMode::None);
  EXPECT_EQ(form.encryption, ArchiveEncryption::Traditional);  // Encryption=5 shows the default
  EXPECT_EQ(form.compressionLevel.value, 0);
  EXPECT_EQ(form.archivesToKeep.value, 50000);
  EXPECT_EQ(RecordFromForm(form, "P").newerThan, kNow);
}

// ---- number boxes ----

TEST(NumberBoxTest, ClampsAndReadsBadTextAsMinimum) {
  struct Case {
    const char* text;
    int expected;
  };
  const Case cases[] = {{"42", 42},
                        {" 7 ", 7},
                        {"+5", 5},
                        {"0", 1},
                        {"-3", 1},
                        {"5000", 1000},
                        {"abc", 1},
                        {"", 1},
                        {"12x", 1},
                        {"99999999999999999999999", 1000},
                        {"-99999999999999999999", 1}};
  for (const Case& c : cases) {
    // A fresh box for each case, so no earlier value affects the result.
    NumberBox box{1, 1000, 500};
    box.SetText(c.text);
    EXPECT_EQ(box.value, c.expected) << c.text;
  }
  NumberBox box{2, 50000, 50};
  // Set takes a 64-bit value, so a number past INT_MAX is clamped to the maximum rather than
  // wrapping.
  box.Set(static_cast<std::int64_t>(INT_MAX) + 10);
  EXPECT_EQ(box.value, 50000);
  box.Set(INT_MIN);
  EXPECT_EQ(box.value, 2);
}

// ---- checks ----

ProjectForm ValidTab() {
  // A form that passes every check; each validation case changes only what it tests.
  ProjectForm form;
  form.archivePath = "/bak/Docs3.zip";
  form.prefix = "Docs";
  form.password = "pw";
  form.passwordAgain = "pw";
  form.sources = {"/home/a"};
  return form;
}

// The checks run in a fixed order and return only the first failure; several cases also break
// later checks to show that the earlier message wins.
TEST(ValidateProjectTest, FirstFailingCheckInOrder) {
  struct Case {
    const char* label;
    void (*change)(ProjectForm&);
    const char* message;  // nullptr: passes
  };
  const Case cases[] = {
      {"valid", [](ProjectForm&) {}, nullptr},
      {"blank file name before everything",
       [](ProjectForm& t) {
         // A file name of blanks counts as empty, and that check comes before the prefix and
         // source checks.
         t.archivePath = " \t";
         t.prefix = "";
         t.sources.clear();
       },
       "Please enter the backup filename"},
      {"blank prefix",
       [](ProjectForm& t) {
         t.prefix = "  ";
         t.sources.clear();
       },
       "Please enter the prefix of backup filename"},
      {"confirmation differs in case",
       [](ProjectForm& t) {
         // The confirmation is compared case-sensitively.
         t.passwordAgain = "PW";
         t.sources.clear();
       },
       "Confirm password is not matching"},
      {"confirmation differs only in blanks", [](ProjectForm& t) { t.passwordAgain = " pw "; },
       "Confirm password is not matching"},
      {"no sources", [](ProjectForm& t) { t.sources.clear(); }, "Please select files to backup"},
      // The rules come after the inputs, the destination first.
      {"relative file name",
       [](ProjectForm& t) {
         // The path rule fails before the prefix rule, even though the prefix also breaks its own
         // rule.
         t.archivePath = "relative.zip";
         t.prefix = "a/b";
       },
       "The backup filename must be a full path, beginning with \"/\" or \"~/\": "
       "'relative.zip'"},
      {"relative folder", [](ProjectForm& t) { t.archivePath = "bak/Docs3.zip"; },
       "The backup filename must be a full path, beginning with \"/\" or \"~/\": "
       "'bak/Docs3.zip'"},
      {"home folder", [](ProjectForm& t) { t.archivePath = " ~/bak/Docs3.zip"; }, nullptr},
      {"other user's home is not expanded", [](ProjectForm& t) { t.archivePath = "~x/D.zip"; },
       "The backup filename must be a full path, beginning with \"/\" or \"~/\": '~x/D.zip'"},
      {"prefix with a slash", [](ProjectForm& t) { t.prefix = "a/b"; },
       "The prefix of backup filename must not contain \"/\"."},
      {"prefix dot-dot", [](ProjectForm& t) { t.prefix = " .. "; },
       "The prefix of backup filename must not be \".\" or \"..\"."},
      {"prefix with NUL", [](ProjectForm& t) { t.prefix = std::string("a\0b", 3); },
       "The prefix of backup filename must not contain a NUL character."},
      {"password with a leading blank",
       [](ProjectForm& t) { t.password = t.passwordAgain = " pw"; },
       "The password must not begin or end with a blank."},
      {"password with a trailing tab",
       [](ProjectForm& t) { t.password = t.passwordAgain = "pw\t"; },
       "The password must not begin or end with a blank."},
      {"blanks inside a password", [](ProjectForm& t) { t.password = t.passwordAgain = "p w"; },
       nullptr},
      {"empty password with protection", [](ProjectForm& t) { t.password = t.passwordAgain = ""; },
       "Please enter a password, or turn off password protection."},
      {"empty password without protection",
       [](ProjectForm& t) {
         t.usePassword = false;
         t.password = t.passwordAgain = "";
       },
       nullptr},
      {"mismatch ignored without protection",
       [](ProjectForm& t) {
         t.usePassword = false;
         t.passwordAgain = "other";
       },
       nullptr},
  };
  // A null message means the form must pass with no message at all.
  for (const Case& c : cases) {
    ProjectForm form = ValidTab();
    c.change(form);
    const auto result = ValidateProject(form);
    if (c.message == nullptr) {
      EXPECT_FALSE(result.has_value()) << c.label;
    } else {
      EXPECT_EQ(result.value_or("(passed)"), c.message) << c.label;
    }
  }
}

// ---- saving ----

TEST(SaveProjectTest, FailedCheckWritesNothing) {
  // Sources are missing, so saving must stop before writing the file or changing the form.
  TempDir dir;
  const DataFolder folder(dir.Path().string());
  ProjectForm form = ValidTab();
  form.sources.clear();
  form.archivePath = "/elsewhere/x.zip";
  EXPECT_EQ(SaveProject(folder, "Docs", form).value_or(""), "Please select files to backup");
  EXPECT_FALSE(std::filesystem::exists(folder.ProjectIni()));
  EXPECT_EQ(form.currentSavePath, "");
  EXPECT_EQ(form.password, "pw");
  // A blank project name is a caller error and throws, rather than returning a message.
  EXPECT_THROW(SaveProject(folder, " ", form), std::invalid_argument);
}

TEST(SaveProjectTest, RefusesANameThatIsNoFileName) {
  TempDir dir;
  const DataFolder folder(dir.Path().string());
  // A slash, a dot or a trimmed dot-dot cannot name a section safely; each is refused and no file
  // is created.
  for (const char* name : {"a/b", ".", " .. "}) {
    ProjectForm form = ValidTab();
    EXPECT_TRUE(SaveProject(folder, name, form).has_value()) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(folder.ProjectIni()));
}

TEST(SaveProjectTest, PasswordKeptAsTypedAndHomeFolderExpanded) {
  TempDir dir;
  const DataFolder folder(dir.Path().string());
  ProjectForm form = ValidTab();
  // The ~/ at the front is replaced by the home folder when the save path is derived.
  form.archivePath = "~/bak/Docs3.zip";
  form.password = form.passwordAgain = "hunter 2";
  ASSERT_FALSE(SaveProject(folder, "Docs", form).has_value());
  EXPECT_EQ(form.currentSavePath, HomeFolder() + "bak/");
  ProjectForm loaded;
  ASSERT_TRUE(LoadProject(folder, "Docs", GlobalSettings(), kNow, loaded));
  // Blanks inside a password are kept as typed.
  EXPECT_EQ(loaded.password, "hunter 2");
  EXPECT_EQ(loaded.currentSavePath, HomeFolder() + "bak/");

  // A password stored with blanks at its ends (only a hand edit makes one) reads trimmed, as
  // every stored password was saved before such blanks were refused.
  IniFile(folder.ProjectIni()).Edit([](IniDocument& doc) {
    // Writes a scrambled password with blanks at both ends straight into the file, bypassing the
    // save checks.
    doc.WriteString("Docs", kKeyPassword, ScramblePassword(" old ", PasswordKey("Docs"), true));
  });
  ASSERT_TRUE(LoadProject(folder, "Docs", GlobalSettings(), kNow, loaded));
  EXPECT_EQ(loaded.password, "old");
}

// Checks the exact file text: the keys in a fixed order, a trimmed prefix and save path, and the
// stored number.
TEST(SaveProjectTest, WritesKeysInOrderAndLoadsBack) {
  TempDir dir;
  const DataFolder folder(dir.Path().string());
  ProjectForm form = ValidTab();
  form.prefix = "  Docs ";
  form.archivePath = " /srv/bak/Docs7.zip ";
  form.nextNumber.Set(7);
  form.numberStep.Set(2);
  form.sources = {"/home/a/*.txt", "/home/b.doc"};
  form.exclusions = {"*.tmp"};
  form.password = form.passwordAgain = "ab";
  form.comment = "  nightly ";
  form.scheduleMode = ScheduleMode::DailyAt;
  form.scheduleParameter = "09:00:00";
  form.compressionLevel.Set(9);
  form.archivesToKeep.Set(5);
  form.onlyNewerFiles = true;
  form.newerThan = At(2024, 1, 2, 0, 0, 0);  // midnight still writes its time

  // The project name has blanks around it; the section is written as Docs, so the password key is
  // Docs4, which gives #37#13 for "ab".
  ASSERT_FALSE(SaveProject(folder, " Docs ", form).has_value());
  EXPECT_EQ(form.currentSavePath, "/srv/bak/");
  EXPECT_EQ(form.password, "ab");
  // Value=5 is the next number 7 minus the step 2; there is no Common section, because saving a
  // project does not write the project list.
  EXPECT_EQ(ReadFile(folder.ProjectIni()),
            "[Docs]\n"
            "Filename prefix=Docs\nSuffix=2\nIncrease Value=2\nValue=5\nSave Path=/srv/bak/\n"
            "Backup Directory Count=2\nBackup0=/home/a/*.txt\nBackup1=/home/b.doc\n"
            "No Backup Directory Count=1\nNoBackup0=*.tmp\n"
            "Whether include Subdirectory=1\nWhether password Project=1\nPassword=#37#13\n"
            "Whether store path in Zip=1\nWhether store comment in Zip=1\nComment=  nightly \n"
            "BackupMode=0\nStartTime_or_Increase=09:00:00\nPackLevel=9\nStore Number=5\n"
            "isUseNew=1\nisUseToday=0\nNewDateTime=2024-01-02 00:00:00\n");

  ProjectForm loaded;
  ASSERT_TRUE(LoadProject(folder, "Docs", GlobalSettings(), kNow, loaded));
  EXPECT_EQ(loaded.nextNumber.value, 7);
  EXPECT_EQ(loaded.numberStep.value, 2);
  EXPECT_EQ(loaded.archivePath, "/srv/bak/Docs7.zip");
  EXPECT_EQ(loaded.sources, form.sources);
  EXPECT_EQ(loaded.exclusions, form.exclusions);
  EXPECT_EQ(loaded.password, "ab");
  // The comment is written with its blanks but shown trimmed.
  EXPECT_EQ(loaded.comment, "nightly");  // stored as typed, read trimmed
  EXPECT_EQ(loaded.scheduleMode, ScheduleMode::DailyAt);
  EXPECT_EQ(loaded.scheduleParameter, "09:00:00");
  EXPECT_EQ(loaded.compressionLevel.value, 9);
  EXPECT_EQ(loaded.archivesToKeep.value, 5);
  EXPECT_TRUE(loaded.onlyNewerFiles);
  // The stored midnight date reads back as the same day.
  EXPECT_EQ(RecordFromForm(loaded, "Docs").newerThan, At(2024, 1, 2));
}

// Keys whose option is turned off are not written again, so their old values remain in the file.
TEST(SaveProjectTest, KeysNotRewrittenKeepTheirValues) {
  TempDir dir;
  const DataFolder folder(dir.Path().string());
  const GlobalSettings settings;
  ProjectForm form = ValidTab();
  form.password = form.passwordAgain = "secret";
  form.comment = "weekly set";
  form.scheduleMode = ScheduleMode::EveryMinutes;
  form.scheduleParameter = "30";
  form.sources = {"/a", "/b", "/c", "/d", "/e"};
  ASSERT_FALSE(SaveProject(folder, "Docs", form).has_value());
  // The stored, scrambled form of "secret", compared after the later saves.
  const std::string storedPassword = IniFile(folder.ProjectIni()).ReadString("Docs", kKeyPassword);

  // Protection and comment off, schedule None, a shorter source list.
  form.usePassword = false;
  form.storeComment = false;
  form.scheduleMode = ScheduleMode::None;
  form.scheduleParameter = "";
  form.sources = {"/a", "/b"};
  ASSERT_FALSE(SaveProject(folder, "Docs", form).has_value());
  // After saving with protection and the comment off, the form's fields are cleared, while the
  // file keeps the old values.
  EXPECT_EQ(form.password, "");
  EXPECT_EQ(form.passwordAgain, "");
  EXPECT_EQ(form.comment, "");
  const IniDocument doc = IniFile(folder.ProjectIni()).Load();
  EXPECT_EQ(doc.ReadString("Docs", kKeyPassword), storedPassword);
  EXPECT_EQ(doc.ReadString("Docs", kKeyComment), "weekly set");
  EXPECT_EQ(doc.ReadString("Docs", kKeyStartTimeOrIncrease), "30");
  EXPECT_EQ(doc.ReadInteger("Docs", kKeyBackupMode, -1), 3);
  // Backup4 from the longer list stays in the file, but the count of 2 hides it from loading.
  EXPECT_EQ(doc.ReadString("Docs", "Backup4"), "/e");
  EXPECT_EQ(doc.ReadInteger("Docs", kKeyBackupCount, -1), 2);

  // Protection on again with empty fields is refused (its archives would have no password);
  // the stored password stays. With a password, the old comment comes back at the next load.
  form.usePassword = true;
  form.storeComment = true;
  // Protection back on with empty fields fails the empty password check, before anything is
  // written.
  EXPECT_EQ(SaveProject(folder, "Docs", form).value_or(""),
            "Please enter a password, or turn off password protection.");
  EXPECT_EQ(IniFile(folder.ProjectIni()).ReadString("Docs", kKeyPassword), storedPassword);
  form.password = form.passwordAgain = "secret";
  ASSERT_FALSE(SaveProject(folder, "Docs", form).has_value());
  ProjectForm loaded;
  ASSERT_TRUE(LoadProject(folder, "Docs", settings, kNow, loaded));
  EXPECT_EQ(loaded.password, "secret");
  // The comment kept in the file shows again once storing it is back on.
  EXPECT_EQ(loaded.comment, "weekly set");
  EXPECT_EQ(loaded.sources, (Names{"/a", "/b"}));
}

// Dated uses a date suffix and stores its own number and step, which loading another project first
// must not change.
TEST(SaveProjectTest, DateSuffixProjectKeepsItsOwnNumber) {
  TempDir dir;
  WriteFile(dir / "project.ini",
            "[Numbered]\nSuffix=2\nValue=40\nIncrease Value=5\n"
            "[Dated]\nFilename prefix=D\nSuffix=1\nValue=3\nIncrease Value=1\n"
            "Backup Directory Count=1\nBackup0=/x\nWhether password Project=0\n");
  const DataFolder folder(dir.Path().string());
  ProjectForm form;
  ASSERT_TRUE(LoadProject(folder, "Numbered", GlobalSettings(), kNow, form));
  ASSERT_TRUE(LoadProject(folder, "Dated", GlobalSettings(), kNow, form));
  // Shown as 3 + 1 = 4; the 40 and 5 from Numbered do not carry over.
  EXPECT_EQ(form.nextNumber.value, 4);
  EXPECT_EQ(form.numberStep.value, 1);
  ASSERT_FALSE(SaveProject(folder, "Dated", form).has_value());
  const IniDocument doc = IniFile(folder.ProjectIni()).Load();
  // Saving writes back the shown number minus the step, 4 - 1 = 3, so the stored value is
  // unchanged.
  EXPECT_EQ(doc.ReadInteger("Dated", kKeyValue, -1), 3);
  EXPECT_EQ(doc.ReadInteger("Dated", kKeyIncreaseValue, -1), 1);
  EXPECT_EQ(doc.ReadInteger("Dated", kKeySuffix, -1), 1);
}

TEST(SaveProjectTest, PasswordFollowsTheProjectName) {
  TempDir dir;
  const DataFolder folder(dir.Path().string());
  ProjectForm form = ValidTab();
  form.password = form.passwordAgain = "a long password past the key";
  ASSERT_FALSE(SaveProject(folder, "Docs", form).has_value());
  ASSERT_FALSE(SaveProject(folder, "Renamed", form).has_value());
  const IniDocument doc = IniFile(folder.ProjectIni()).Load();
  // The key depends on the project name, so the same password is stored differently under each
  // name.
  EXPECT_NE(doc.ReadString("Docs", kKeyPassword), doc.ReadString("Renamed", kKeyPassword));
  ProjectForm loaded;
  // The name is trimmed before the section and key are found, so the password decodes correctly.
  ASSERT_TRUE(LoadProject(folder, " Renamed ", GlobalSettings(), kNow, loaded));
  EXPECT_EQ(loaded.password, "a long password past the key");
}

}  // namespace
}  // namespace core
