// The add-project wizard's logic: defaults, step checks, preview and what Finish writes.
#include "core/ProjectWizard.h"

#include <stdexcept>

#include "base/Paths.h"
#include "base/Text.h"
#include "core/ArchiveName.h"
#include "core/DateText.h"
#include "core/IniFile.h"
#include "core/ProjectRules.h"
#include "core/Schedule.h"

namespace core {

namespace {

// Used only for the fixed defaults of NewWizardModel, whose parts form valid times, so the
// optional from FromParts is taken without a check.
base::DateTime At(int year, int month, int day, int hour, int minute, int second) {
  return *base::DateTime::FromParts(year, month, day, hour, minute, second);
}

// The schedule parameter of step 6 as StartTime_or_Increase holds it.
std::string ScheduleValue(const WizardModel& m) {
  // Each mode gives its own field as text: DailyAt gives the formatted daily time, EveryMinutes
  // the bare count (20 gives "20"), and Weekly the day name, empty while none is chosen. None and
  // any other mode give an empty string.
  switch (m.scheduleMode) {
    case ScheduleMode::DailyAt:
      return FormatTime(m.dailyTime);
    case ScheduleMode::EveryMinutes:
      return std::to_string(m.everyMinutes.value);
    case ScheduleMode::Weekly:
      return m.weekDay;
    default:
      return {};
  }
}

}  // namespace

// NumberBox values read as range then value: compression {0, 9, 6} allows 0 to 9 and starts at 6.
// The form's schedule mode set here is replaced by the model's step 6 fields in WizardRecord.
WizardModel NewWizardModel() {
  WizardModel m;
  ProjectForm& t = m.form;
  t.suffix = ArchiveSuffix::Number;
  t.nextNumber = NumberBox{1, 1000, 1};
  t.numberStep = NumberBox{1, 1000, 1};
  t.includeSubfolders = true;
  t.usePassword = false;
  t.encryption = ArchiveEncryption::Aes256;
  t.storePaths = true;
  t.storeComment = false;
  t.compressionLevel = NumberBox{0, 9, 6};
  t.archivesToKeep = NumberBox{2, 50000, 50};
  t.onlyNewerFiles = false;
  t.useLastBackupTime = false;
  t.newerThan = At(1980, 1, 1, 0, 0, 0);
  t.scheduleMode = ScheduleMode::None;
  m.saveFolder = DefaultSavePath();
  // Only its time of day, 12:00:00, is the daily default; ScheduleValue formats it with
  // FormatTime.
  m.dailyTime = At(1980, 1, 1, 12, 0, 0);
  return m;
}

std::string WizardStepCaption(int step) {
  return "Add project wizard - Step " + std::to_string(step) + " of " +
         std::to_string(kWizardSteps);
}

// Steps 3 and 6, and any number outside 1 to 6, always pass. The model is not const because
// passing step 1 may fill the prefix.
std::optional<std::string> CheckWizardStep(int step, WizardModel& m,
                                           const std::vector<std::string>& projects) {
  switch (step) {
    case 1: {
      const std::string name = base::Trim(m.projectName);
      if (name.empty()) return "Please input a new project name!";
      if (auto problem = ProjectNameProblem(name)) return problem;
      // A listed name collides when it equals the new one under SameText after both are trimmed.
      for (const std::string& listed : projects) {
        if (base::SameText(base::Trim(listed), name))
          return "Project '" + name + "' exists,please input another name!";
      }
      // The prefix is filled from the untrimmed text, so " Docs " becomes the prefix " Docs "; a
      // prefix already typed is kept.
      if (base::Trim(m.form.prefix).empty()) m.form.prefix = m.projectName;
      return std::nullopt;
    }
    case 2:
      if (m.form.sources.empty()) return "Please select files to backup";
      return std::nullopt;
    case 4:
      // The first message wins: a blank prefix, then PrefixProblem, then the destination for a
      // filename that is not blank.
      if (base::Trim(m.form.prefix).empty()) return "Please enter the prefix of backup filename";
      if (auto problem = PrefixProblem(m.form.prefix)) return problem;
      // A blank filename leaves the save folder to the record.
      if (!base::Trim(m.form.archivePath).empty()) return DestinationProblem(m.form.archivePath);
      return std::nullopt;
    case 5:
      if (!m.form.usePassword) return std::nullopt;
      // A mismatch is reported before PasswordProblem sees the password, so "abc" against "abd"
      // gives the confirmation message whatever "abc" is.
      if (m.form.password != m.form.passwordAgain) return "Confirm password is not matching";
      return PasswordProblem(m.form.password);
    default:
      return std::nullopt;
  }
}

std::string ComposeWizardFileName(const WizardModel& m, const GlobalSettings& settings,
                                  const base::DateTime& now) {
  ArchiveNaming naming;
  naming.saveFolder = m.saveFolder;
  naming.prefix = m.form.prefix;
  naming.suffix = m.form.suffix;
  naming.number = m.form.nextNumber.value;
  naming.padNumber = settings.padNumber;
  naming.width = settings.numberWidth;
  return ComposeArchiveName(naming, now);
}

std::optional<std::string> SuffixNote(ArchiveSuffix suffix, const GlobalSettings& settings) {
  // Date or Number, or overwriting turned on, gives no note.
  if (suffix != ArchiveSuffix::None || settings.overwriteArchives) return std::nullopt;
  return kSameArchiveEveryRunNote;
}

std::string WizardProjectName(const WizardModel& m) {
  return base::Trim(m.projectName);
}

ProjectRecord WizardRecord(const WizardModel& m) {
  // The copy leaves the model unchanged; step 6's mode and its text replace the copy's schedule
  // fields before RecordFromForm builds the record under the trimmed name.
  ProjectForm form = m.form;
  form.scheduleMode = m.scheduleMode;
  form.scheduleParameter = ScheduleValue(m);
  ProjectRecord r = RecordFromForm(form, WizardProjectName(m));
  // An empty Save Path falls back to the trimmed save folder with a trailing separator (" /data/bk
  // " gives "/data/bk/"), or to DefaultSavePath when that folder is blank.
  if (r.savePath.empty()) {
    const std::string folder = base::Trim(m.saveFolder);
    r.savePath = folder.empty() ? DefaultSavePath() : base::IncludeTrailingPathDelimiter(folder);
  }
  return r;
}

std::string FinishWizard(const DataFolder& folder, const WizardModel& m,
                         const std::vector<std::string>& projects) {
  const std::string name = WizardProjectName(m);
  if (name.empty()) throw std::invalid_argument("FinishWizard: empty project name");
  ProjectRecord record = WizardRecord(m);
  // The new name is added and the list sorted before the edit, so three listed projects give a
  // count of 4.
  std::vector<std::string> list = projects;
  list.push_back(name);
  SortProjectNames(list);
  IniFile(folder.ProjectIni()).Edit([&](IniDocument& doc) {
    // New projects read each archive back unless Preferences says otherwise.
    record.verifyAfterBackup = doc.ReadBool(kCommonSection, kKeyVerifyNewProjects, true);
    // Erasing first keeps no key of an earlier section with this name beside the new record.
    doc.EraseSection(ProjectSection(name));
    WriteProjectRecord(doc, name, record);
    doc.WriteString(kCommonSection, kKeyLastProject, name);
    doc.WriteInteger(kCommonSection, kKeyProjectCount, static_cast<int>(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i)
      doc.WriteString(kCommonSection, kKeyProjectWord + std::to_string(i), list[i]);
  });
  return name;
}

}  // namespace core
