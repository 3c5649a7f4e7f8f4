// The add-project wizard without its widgets: the inputs with a fresh wizard's defaults, the check
// each step runs when Next leaves it, the archive-name preview with the note on a suffix that
// repeats the archive name, and the record and project-list keys that Finish writes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "core/ArchiveName.h"
#include "core/DataFolder.h"
#include "core/GlobalSettings.h"
#include "core/ProjectRecord.h"

namespace core {

inline constexpr int kWizardSteps = 6;

// Everything the wizard's pages hold. Steps 2 to 5 use the Backup tab's model (the same keys with
// the same encodings); its schedule fields are filled from step 6 at Finish.
struct WizardModel {
  std::string projectName;  // step 1: the name as typed
  ProjectForm form;         // steps 2 to 5
  std::string saveFolder;   // the folder of the preview, chosen with "Select directory to save"
  // Step 6.
  ScheduleMode scheduleMode = ScheduleMode::None;
  base::DateTime dailyTime;  // its time of day is the daily time
  NumberBox everyMinutes{2, 1000, 20};
  std::string weekDay;  // the chosen day name; empty while none is chosen
};

// A fresh wizard: no name, empty lists, subfolders on, newer-files filter off at
// 1980-01-01 00:00:00, Number suffix with next number and step 1, no password, no comment, full
// paths on, level 6, keep 50, no schedule (daily time 12:00:00, every 20 minutes, no day), the
// home folder as save folder. The preview is not composed yet.
WizardModel NewWizardModel();

// "Add project wizard - Step N of 6".
std::string WizardStepCaption(int step);

// The help context of a step: 301 to 306.
inline int WizardHelpContext(int step) {
  return 300 + step;
}

// The check run when Next leaves step (1 to 6), against the listed projects. Returns the message
// that keeps the page, or nothing. Step 1 checks the name (given, ProjectNameProblem, not
// listed), step 2 the sources, step 4 the prefix (given, PrefixProblem) and a filename that is
// not blank (DestinationProblem), step 5 the password when protection is on (the confirmation
// matches byte for byte, PasswordProblem). Passing step 1 fills an empty (after trimming) prefix
// with the name as typed.
std::optional<std::string> CheckWizardStep(int step, WizardModel& model,
                                           const std::vector<std::string>& projects);

// The archive-name preview: the trimmed save folder with a trailing separator (nothing when
// empty), the trimmed prefix, the suffix (now for Date, the next number padded as the settings
// say for Number) and ".zip".
std::string ComposeWizardFileName(const WizardModel& model, const GlobalSettings& settings,
                                  const base::DateTime& now);

// Shown by the wizard and the Backup tab while the suffix is "None" and Preferences keeps
// existing archives: every run names the same archive, so each run after the first stops.
inline constexpr const char* kSameArchiveEveryRunNote =
    "Each backup after the first will stop because the archive exists. Turn on overwriting in "
    "Preferences or choose a date or number suffix.";

// The note to show beside the suffix choice: kSameArchiveEveryRunNote when the suffix is None
// and overwriting is off in settings; nothing otherwise.
std::optional<std::string> SuffixNote(ArchiveSuffix suffix, const GlobalSettings& settings);

// The project name Finish uses: the step 1 text, trimmed.
std::string WizardProjectName(const WizardModel& model);

// The record Finish writes. Save Path is the folder part of the trimmed preview, or the save
// folder when the preview is blank, a leading "~" expanded to the home folder. The password is
// stored as typed, scrambled with the project's key, only when the box is checked and it is not
// empty; the comment only when its box is checked and it is not blank.
ProjectRecord WizardRecord(const WizardModel& model);

// Finish: in one replacement of project.ini, replaces any section of the new name by the
// wizard's record, with Verify after backup as Common's Verify new projects says (on when
// missing), then writes Last Project and the project list (projects plus the new name, sorted)
// to Common. Returns the name. Throws EIniFileException when project.ini cannot be
// written (nothing is changed then) and std::invalid_argument when the name is empty.
std::string FinishWizard(const DataFolder& folder, const WizardModel& model,
                         const std::vector<std::string>& projects);

}  // namespace core
