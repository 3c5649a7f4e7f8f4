// BackupTab: the Backup tab of the main window: the four group boxes (Source, Destination,
// Options, Schedule) bound to the core's model of the tab, with the option handlers' enabling
// rules and the archive name composed as inputs change; while there is no project, a call to
// create the first one in their place.
#pragma once

#include <QWidget>
#include <functional>

#include "base/DateTime.h"
#include "core/GlobalSettings.h"
#include "core/ProjectRecord.h"
#include "core/ScheduleInputs.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSlider;
class QSpinBox;
class QStackedLayout;
class QTimeEdit;
class QToolButton;

namespace gui {

class BackupTab : public QWidget {
  Q_OBJECT
 public:
  // settings: the main window's held settings (padding of the running number); clock: now.
  BackupTab(const core::GlobalSettings& settings, std::function<base::DateTime()> clock,
            QWidget* parent = nullptr);

  // Shows the model in the inputs and applies the enabling rules.
  void Show(const core::ProjectForm& model);
  // Reads the inputs into the model (the current save path is the tab's own).
  void ReadInto(core::ProjectForm& model) const;
  // Enables (edit mode) or disables (browse mode) the four group boxes.
  void SetGroupsEnabled(bool enabled);
  // Gives the source list the focus and selects its first entry, when it has one.
  void FocusFirstSource();
  // Composes the file-name field from the inputs.
  void ComposeArchiveName();
  // Shows the note under the suffix while the suffix and the held settings make every run after
  // the first stop; hides it otherwise (also after Preferences changed).
  void ShowSuffixNote();
  // Clears prefix, file name and both lists (no project left).
  void ClearProject();
  // Shows the call to create a first project (true) or the project's groups (false).
  void ShowFirstStart(bool show);
  bool ShowsFirstStart() const;

  // Called when the folder button is pressed (the main window asks for the folder).
  std::function<void()> onChooseSaveFolder;
  // Called by "Create your first backup project".
  std::function<void()> onCreateFirstProject;

  void SetCurrentSavePath(const std::string& path) { currentSavePath_ = path; }
  const std::string& CurrentSavePath() const { return currentSavePath_; }

 private:
  QWidget* BuildSource();
  QWidget* BuildDestination();
  QWidget* BuildOptions();
  QWidget* BuildSchedule();
  QWidget* BuildFirstStart();
  QWidget* ListButtons(QListWidget* list, const char* names[6]);
  void ApplyEnabling();
  // What the schedule inputs show now.
  core::ScheduleInputs CurrentScheduleInputs() const;
  QRadioButton* SuffixButton(core::ArchiveSuffix suffix) const;
  // A suffix button was checked: the number boxes' state and the file name follow.
  void OnSuffixChanged();
  // A schedule button was checked: Weekly with no day chosen takes the first day.
  void OnScheduleModeChanged();

  const core::GlobalSettings& settings_;
  std::function<base::DateTime()> clock_;
  std::string currentSavePath_;
  bool showing_ = false;

  QStackedLayout* pages_;
  QWidget* projectView_;  // the four group boxes
  QWidget* firstStart_;   // the call to create a first project
  // The four group boxes.
  QGroupBox *sourceGroup_, *destinationGroup_, *optionsGroup_, *scheduleGroup_;
  // Source.
  QListWidget *sources_, *exclusions_;
  QCheckBox* includeSubfolders_;
  QCheckBox *onlyNewerFiles_, *useLastBackupTime_;
  QDateEdit* newerThanDate_;  // the newer-files threshold: its date and its time of day
  QTimeEdit* newerThanTime_;
  // Destination.
  QLineEdit* prefix_;
  QRadioButton *noSuffix_, *dateSuffix_, *numberSuffix_;
  QSpinBox *nextNumber_, *numberStep_;
  QLabel* numberStepLabel_;
  QLabel* suffixNote_;      // why every run after the first would stop, when it would
  QLineEdit* archivePath_;  // the next archive's path
  QToolButton* chooseFolderButton_;
  // Options.
  QCheckBox* usePassword_;
  QComboBox* encryption_;  // how the password protects the archive
  QLineEdit *password_, *passwordAgain_;
  QCheckBox* storePaths_;
  QCheckBox* storeComment_;
  QLineEdit* comment_;
  QSlider* compressionLevel_;
  QSpinBox* archivesToKeep_;
  QCheckBox* verifyAfterBackup_;  // read the archive back after each backup
  // Schedule.
  QRadioButton *noScheduleMode_, *dailyAtMode_, *everyMinutesMode_, *weeklyMode_;
  QTimeEdit* dailyTime_;
  QSpinBox* everyMinutes_;
  QLabel* minutesLabel_;
  QComboBox* weekDay_;
};

}  // namespace gui
