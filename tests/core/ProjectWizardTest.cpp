// Tests of the add-project wizard's logic: the step checks and their messages, the preview for
// each suffix, the note on a suffix that stops every later run, and what Finish writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingPrompts.h"
#include "TestSupport.h"
#include "core/ArchiveName.h"
#include "core/BackupRun.h"
#include "core/IniFile.h"
#include "core/ProjectWizard.h"

namespace core {
namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
using Names = std::vector<std::string>;

using testsupport::At;

// A wizard that passes every check, named name.
WizardModel Filled(const std::string& name) {
  WizardModel m = NewWizardModel();
  m.projectName = name;
  // A blank prefix fails step 4, so the prefix copies the name, and one source satisfies step 2.
  m.form.prefix = name;
  m.form.sources = {"/data/a.txt"};
  return m;
}

// Each case changes a freshly filled model and checks one step, so the message belongs to that
// step's rule alone.
struct StepCase {
  const char* label;
  int step;
  void (*change)(WizardModel&);
  const char* message;  // nullptr: the step passes
};

// GoogleTest prints parameters through this overload, so a failing case shows its label rather
// than the struct's bytes.
void PrintTo(const StepCase& c, std::ostream* os) {
  *os << c.label;
}

class WizardStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(WizardStepTest, RefusesWithItsMessage) {
  const StepCase& c = GetParam();
  WizardModel m = Filled("New");
  c.change(m);
  // Existing names are matched after trimming and without regard to case, so " dAILY " is refused
  // and the message quotes the trimmed name as typed; "Dailyx" counts as a different name.
  const auto message = CheckWizardStep(c.step, m, Names{"Alpha", "Daily"});
  if (c.message == nullptr) {
    // The streamed text is evaluated only on failure, when message holds a value.
    EXPECT_FALSE(message) << *message;
  } else {
    // ASSERT stops the test before *message could read an empty optional.
    ASSERT_TRUE(message);
    EXPECT_EQ(*message, c.message);
  }
}

// The last argument names each instance after its label, so a failure reads as
// Steps/WizardStepTest.RefusesWithItsMessage/EmptyName.
INSTANTIATE_TEST_SUITE_P(
    Steps, WizardStepTest,
    ::testing::Values(
        StepCase{"EmptyName", 1, [](WizardModel& m) { m.projectName = ""; },
                 "Please input a new project name!"},
        StepCase{"BlankName", 1, [](WizardModel& m) { m.projectName = "  \t"; },
                 "Please input a new project name!"},
        StepCase{"ExistingOtherCaseAndBlanks", 1, [](WizardModel& m) { m.projectName = " dAILY "; },
                 "Project 'dAILY' exists,please input another name!"},
        StepCase{"NewName", 1, [](WizardModel& m) { m.projectName = "Dailyx"; }, nullptr},
        StepCase{"NoSources", 2, [](WizardModel& m) { m.form.sources.clear(); },
                 "Please select files to backup"},
        StepCase{"ExclusionsOptional", 3, [](WizardModel&) {}, nullptr},
        StepCase{"BlankPrefix", 4, [](WizardModel& m) { m.form.prefix = "  "; },
                 "Please enter the prefix of backup filename"},
        StepCase{"PasswordsDiffer", 5,
                 [](WizardModel& m) {
                   // Passwords are compared case-sensitively, so "secret" and "Secret" differ.
                   m.form.usePassword = true;
                   m.form.password = "secret";
                   m.form.passwordAgain = "Secret";
                 },
                 "Confirm password is not matching"},
        StepCase{"PasswordsDifferOnlyInBlanks", 5,
                 [](WizardModel& m) {
                   // Blanks are not trimmed before the comparison, so these two differ as well.
                   m.form.usePassword = true;
                   m.form.password = " secret";
                   m.form.passwordAgain = "secret  ";
                 },
                 "Confirm password is not matching"},
        StepCase{"PasswordEndsWithABlank", 5,
                 [](WizardModel& m) {
                   // Matching passwords still fail when they begin or end with a blank, and this
                   // has its own message.
                   m.form.usePassword = true;
                   m.form.password = m.form.passwordAgain = "secret ";
                 },
                 "The password must not begin or end with a blank."},
        StepCase{"EmptyPassword", 5, [](WizardModel& m) { m.form.usePassword = true; },
                 "Please enter a password, or turn off password protection."},
        StepCase{"NameWithSlash", 1, [](WizardModel& m) { m.projectName = "a/b"; },
                 "The project name must not contain \"/\"."},
        StepCase{"NameDotDot", 1, [](WizardModel& m) { m.projectName = " .."; },
                 "The project name must not be \".\" or \"..\"."},
        StepCase{"PrefixWithSlash", 4, [](WizardModel& m) { m.form.prefix = "x/"; },
                 "The prefix of backup filename must not contain \"/\"."},
        StepCase{"RelativeFilename", 4, [](WizardModel& m) { m.form.archivePath = "rel.zip"; },
                 "The backup filename must be a full path, beginning with \"/\" or \"~/\": "
                 "'rel.zip'"},
        StepCase{"HomeFilename", 4, [](WizardModel& m) { m.form.archivePath = "~/rel.zip"; },
                 nullptr},
        StepCase{"PasswordsDifferButUnchecked", 5,
                 [](WizardModel& m) {
                   // usePassword stays as NewWizardModel sets it, and with it off the two fields
                   // are not compared.
                   m.form.password = "a";
                   m.form.passwordAgain = "b";
                 },
                 nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

// CheckWizardStep changes the model: step 1 copies the name, blanks included, into an empty
// prefix.
TEST(WizardTest, StepOneFillsOnlyAnEmptyPrefixWithTheNameAsTyped) {
  WizardModel m = NewWizardModel();
  m.projectName = " Docs ";
  ASSERT_FALSE(CheckWizardStep(1, m, {}));
  EXPECT_EQ(m.form.prefix, " Docs ");

  // A prefix typed before going back to step 1 is kept.
  m.projectName = "Other";
  // A prefix that is not empty is left alone.
  m.form.prefix = "mine";
  ASSERT_FALSE(CheckWizardStep(1, m, {}));
  EXPECT_EQ(m.form.prefix, "mine");
}

// pad and width become GlobalSettings' padNumber and numberWidth, and next is the number the
// archive name would carry.
struct PreviewCase {
  const char* label;
  ArchiveSuffix suffix;
  bool pad;
  int width;
  int next;
  const char* name;  // after the folder
};

void PrintTo(const PreviewCase& c, std::ostream* os) {
  *os << c.label;
}

class WizardPreviewTest : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(WizardPreviewTest, ComposesFolderPrefixSuffix) {
  const PreviewCase& c = GetParam();
  WizardModel m = NewWizardModel();
  // Blanks around the folder and the prefix are dropped and a "/" joins them: "  /backups  " and "
  // Docs " with no suffix give "/backups/Docs.zip".
  m.saveFolder = "  /backups  ";
  m.form.prefix = " Docs ";
  m.form.suffix = c.suffix;
  m.form.nextNumber.Set(c.next);
  GlobalSettings settings;
  settings.padNumber = c.pad;
  settings.numberWidth = c.width;
  EXPECT_EQ(ComposeWizardFileName(m, settings, At(2024, 7, 4, 9, 5, 3)),
            std::string("/backups/") + c.name);
}

// The date suffix is month-day and time without the year (2024-07-04 09:05:03 gives
// "07-04_09h05m03s"); padding turns 7 at width 4 into "0007" but does not cut 123 down to width 2,
// and without padding the width is ignored.
INSTANTIATE_TEST_SUITE_P(
    Suffixes, WizardPreviewTest,
    ::testing::Values(
        PreviewCase{"None", ArchiveSuffix::None, false, 2, 1, "Docs.zip"},
        PreviewCase{"Date", ArchiveSuffix::Date, false, 2, 1, "Docs07-04_09h05m03s.zip"},
        PreviewCase{"Number", ArchiveSuffix::Number, false, 4, 7, "Docs7.zip"},
        PreviewCase{"NumberPadded", ArchiveSuffix::Number, true, 4, 7, "Docs0007.zip"},
        PreviewCase{"NumberWiderThanPad", ArchiveSuffix::Number, true, 2, 123, "Docs123.zip"}),
    [](const auto& info) { return std::string(info.param.label); });

// The note under the suffix appears exactly when a second backup of the project stops because its
// archive exists: two real runs for each suffix, with overwriting off and on.
TEST(WizardTest, SuffixNoteWhenEverySecondRunStops) {
  // Three suffixes times two overwrite settings give six pairs of runs, each pair in its own
  // temporary folder.
  for (const ArchiveSuffix suffix :
       {ArchiveSuffix::None, ArchiveSuffix::Date, ArchiveSuffix::Number}) {
    for (const bool overwrite : {false, true}) {
      // The trace names the suffix by its enum value so a failing pair can be told apart.
      SCOPED_TRACE(std::to_string(static_cast<int>(suffix)) + (overwrite ? " overwrite" : ""));
      TempDir dir;
      WriteFile(dir / "src/a.txt", "text\n");
      GlobalSettings settings;
      settings.overwriteArchives = overwrite;
      ProjectForm form = NewWizardModel().form;
      form.prefix = "p";
      form.suffix = suffix;
      form.currentSavePath = dir / "out/";
      form.sources = {dir / "src/*.*"};
      RunHooks hooks;
      base::DateTime now = At(2026, 3, 14, 9, 0, 0);
      // The lambda holds now by reference and moves it one second forward on every call, so no two
      // readings match.
      hooks.clock = [&now] { return now = now.AddSeconds(1); };
      ComposeArchivePath(form, settings, now);
      testsupport::RecordingPrompts prompts;
      const DataFolder folder(dir / "home");
      // The first run must succeed; if it does not, the last recorded prompt is printed.
      ASSERT_EQ(RunBackup(folder, "P", settings, form, prompts, hooks).outcome,
                BackupOutcome::Succeeded)
          << prompts.seen.back();
      // The second run writes to the same out folder, and only an Interrupted outcome counts as
      // stopping.
      const bool stops = RunBackup(folder, "P", settings, form, prompts, hooks).outcome ==
                         BackupOutcome::Interrupted;

      // The note exists exactly when the second run stopped, and when it exists it is this one
      // text; value_or lets an absent note pass the second check.
      const std::optional<std::string> note = SuffixNote(suffix, settings);
      EXPECT_EQ(note.has_value(), stops);
      EXPECT_EQ(note.value_or(kSameArchiveEveryRunNote), kSameArchiveEveryRunNote);
    }
  }
  // The note's full wording is fixed by this check.
  EXPECT_STREQ(kSameArchiveEveryRunNote,
               "Each backup after the first will stop because the archive exists. Turn on "
               "overwriting in Preferences or choose a date or number suffix.");
}

TEST(WizardTest, DefaultPreviewIsHomeFolderNameAndOne) {
  WizardModel m = NewWizardModel();
  m.projectName = "Docs";
  // Step 1 must run first, since it fills the empty prefix from the name that the preview then
  // uses.
  ASSERT_FALSE(CheckWizardStep(1, m, {}));
  EXPECT_EQ(ComposeWizardFileName(m, GlobalSettings(), At(2024, 1, 1)),
            DefaultSavePath() + "Docs1.zip");
}

TEST(WizardTest, FinishWithDefaultsWritesExactlyTheDocumentedKeys) {
  TempDir dir;
  DataFolder folder(dir.Path().string());
  // The list starts as beta, Alpha; after Finish it reads Alpha, beta, Docs, sorted without regard
  // to case, with the existing keys rewritten in place and the new Count2 added after Last
  // Project.
  WriteFile(folder.ProjectIni(),
            "[Common]\nProject Count=2\nCount0=beta\nCount1=Alpha\nLast Project=beta\n");
  // The blanks around "  Docs " are trimmed for the section, the return value, the list and the
  // stored prefix.
  WizardModel m = Filled("  Docs ");
  m.form.exclusions = {"/data/*.tmp"};
  // The archive path comes from the preview, so the written Save Path is its folder, the default
  // save path.
  m.form.archivePath = ComposeWizardFileName(m, GlobalSettings(), At(2024, 1, 1));

  EXPECT_EQ(FinishWizard(folder, m, Names{"Alpha", "beta"}), "Docs");

  const std::string home = DefaultSavePath();
  // Password and Comment are absent because neither box is checked; Value is 0 because it stores
  // the next number 1 minus the step 1.
  EXPECT_EQ(ReadFile(folder.ProjectIni()),
            "[Common]\n"
            "Project Count=3\n"
            "Count0=Alpha\n"
            "Count1=beta\n"
            "Last Project=Docs\n"
            "Count2=Docs\n"
            "\n"
            "[Docs]\n"
            "Filename prefix=Docs\n"
            "Suffix=2\n"
            "Increase Value=1\n"
            "Value=0\n"
            "Save Path=" +
                home +
                "\n"
                "Backup Directory Count=1\n"
                "Backup0=/data/a.txt\n"
                "No Backup Directory Count=1\n"
                "NoBackup0=/data/*.tmp\n"
                "Whether include Subdirectory=1\n"
                "Whether password Project=0\n"
                "Whether store path in Zip=1\n"
                "Whether store comment in Zip=0\n"
                "BackupMode=3\n"
                "PackLevel=6\n"
                "Store Number=50\n"
                "isUseNew=0\n"
                "isUseToday=0\n"
                "NewDateTime=1980-01-01 00:00:00\n"
                "Verify after backup=1\n"
                "Encryption=1\n");
}

TEST(WizardTest, PasswordAndCommentStoredOnlyWhenCheckedAndNotEmpty) {
  TempDir dir;
  DataFolder folder(dir.Path().string());
  const base::DateTime now = At(2024, 1, 1);

  // A typed password and comment are dropped while their boxes stay unchecked.
  WizardModel typedThenUnchecked = Filled("One");
  typedThenUnchecked.form.password = typedThenUnchecked.form.passwordAgain = "secret";
  typedThenUnchecked.form.comment = "a comment";
  FinishWizard(folder, typedThenUnchecked, {});

  WizardModel checked = Filled("Two");
  checked.form.usePassword = true;
  checked.form.password = checked.form.passwordAgain = "secret";
  checked.form.storeComment = true;
  // The comment keeps its blanks when it is stored.
  checked.form.comment = "  kept as typed ";
  FinishWizard(folder, checked, Names{"One"});

  WizardModel blank = Filled("Three");
  blank.form.usePassword = true;
  // Checked but empty: the flag is still written as true, yet no Password is stored, and a
  // blank-only comment counts as empty.
  blank.form.password = blank.form.passwordAgain = "";
  blank.form.storeComment = true;
  blank.form.comment = "   ";
  FinishWizard(folder, blank, Names{"One", "Two"});

  const IniDocument doc = IniFile(folder.ProjectIni()).Load();
  EXPECT_FALSE(doc.ReadBool("One", kKeyUsePassword, true));
  EXPECT_EQ(doc.ReadString("One", kKeyPassword, "none"), "none");
  EXPECT_EQ(doc.ReadString("One", kKeyComment, "none"), "none");

  const std::string stored = doc.ReadString("Two", kKeyPassword);
  // The stored text is "secret" scrambled under the key PasswordKey makes from the project's name.
  EXPECT_EQ(stored, ScramblePassword("secret", PasswordKey("Two"), true));
  EXPECT_EQ(ReadProjectRecord(doc, "Two", now).comment.empty(), false);
  EXPECT_NE(ReadFile(folder.ProjectIni()).find("Comment=  kept as typed \n"), std::string::npos);

  EXPECT_TRUE(doc.ReadBool("Three", kKeyUsePassword, false));
  EXPECT_EQ(doc.ReadString("Three", kKeyPassword, "none"), "none");
  EXPECT_EQ(doc.ReadString("Three", kKeyComment, "none"), "none");

  EXPECT_EQ(doc.ReadInteger(kCommonSection, "Project Count", 0), 3);
  // All three projects are listed in sorted order, whatever order they were added in.
  EXPECT_EQ(doc.ReadList(kCommonSection, "Count", 0, 3), (Names{"One", "Three", "Two"}));
}

TEST(WizardTest, FinishWritesEachScheduleModeAndTheNumberKeys) {
  struct Case {
    ScheduleMode mode;
    const char* value;
  };
  // Every case fills the time, the minutes and the weekday alike, so the mode alone picks which
  // one is written to StartTime_or_Increase.
  for (const Case& c :
       {Case{ScheduleMode::DailyAt, "07:30:00"}, Case{ScheduleMode::EveryMinutes, "45"},
        Case{ScheduleMode::Weekly, "Friday"}}) {
    TempDir dir;
    DataFolder folder(dir.Path().string());
    WizardModel m = Filled("Sched");
    m.scheduleMode = c.mode;
    // Only the time of day is written, as "07:30:00".
    m.dailyTime = At(1980, 1, 1, 7, 30, 0);
    m.everyMinutes.Set(45);
    m.weekDay = "Friday";
    // Value stores the next number minus the step, so 10 - 3 gives the 7 checked below.
    m.form.nextNumber.Set(10);
    m.form.numberStep.Set(3);
    m.form.compressionLevel.Set(9);
    FinishWizard(folder, m, {});
    const IniDocument doc = IniFile(folder.ProjectIni()).Load();
    // BackupMode stores the enum's integer value.
    EXPECT_EQ(doc.ReadInteger("Sched", kKeyBackupMode, -1), static_cast<int>(c.mode));
    EXPECT_EQ(doc.ReadString("Sched", kKeyStartTimeOrIncrease), c.value);
    EXPECT_EQ(doc.ReadInteger("Sched", kKeyValue, -1), 7);
    EXPECT_EQ(doc.ReadInteger("Sched", kKeyIncreaseValue, -1), 3);
    EXPECT_EQ(doc.ReadInteger("Sched", kKeyPackLevel, -1), 9);
  }
}

TEST(WizardTest, SavePathIsTheFolderOfTheEditedPreviewOrTheSaveFolder) {
  WizardModel m = Filled("P");
  m.saveFolder = "/chosen";
  // The edited preview is trimmed and cut after its last "/", which gives "/typed/elsewhere/".
  m.form.archivePath = "  /typed/elsewhere/name.zip ";
  EXPECT_EQ(WizardRecord(m).savePath, "/typed/elsewhere/");
  // A bare file name names no folder: the archives go to the save folder, not to whatever the
  // current directory happens to be.
  m.form.archivePath = "name.zip";
  // The save folder gains a trailing "/".
  EXPECT_EQ(WizardRecord(m).savePath, "/chosen/");
}

TEST(WizardTest, FinishReplacesALeftoverSectionOfTheSameName) {
  TempDir dir;
  DataFolder folder(dir.Path().string());
  WriteFile(folder.ProjectIni(), "[Docs]\nPassword=#1#2\nComment=old\nBackup5=/stale\n");
  // The section "Docs" matches "docs" without regard to case and is replaced whole, so the stale
  // Password and Backup5 keys disappear and the header takes the new spelling.
  FinishWizard(folder, Filled("docs"), {});
  const std::string text = ReadFile(folder.ProjectIni());
  EXPECT_EQ(text.find("Password="), std::string::npos);
  EXPECT_EQ(text.find("/stale"), std::string::npos);
  EXPECT_NE(text.find("[docs]\n"), std::string::npos);
}

TEST(WizardTest, StepCaption) {
  // The caption counts six steps, numbered from 1 to 6.
  EXPECT_EQ(WizardStepCaption(1), "Add project wizard - Step 1 of 6");
  EXPECT_EQ(WizardStepCaption(6), "Add project wizard - Step 6 of 6");
}

}  // namespace
}  // namespace core
