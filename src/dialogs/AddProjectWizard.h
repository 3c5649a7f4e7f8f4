// AddProjectWizard: the six-step add-project wizard. Nothing is written before Finish; Finish
// writes the new project's record and the project list, and Cancel discards everything.
#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "core/DataFolder.h"
#include "core/GlobalSettings.h"
#include "core/ProjectWizard.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;

namespace gui {

class AddProjectWizard : public QDialog {
  Q_OBJECT
 public:
  // settings: the main window's held settings (its project list for the name check and the new
  // list, the padding for the preview); folder: where Finish writes.
  AddProjectWizard(const core::GlobalSettings& settings, const core::DataFolder& folder,
                   QWidget* parent = nullptr);

  int Step() const;  // 1 to 6
  // The inputs as the wizard's model.
  core::WizardModel Model() const;
  // The name Finish wrote (empty before).
  const std::string& FinishedName() const { return finishedName_; }

  // Back: shows the step before (Finish turns into Next again).
  void GoToPreviousStep();
  // Next: runs the check of the step shown; on success shows the next step, or finishes on
  // step 6.
  void GoToNextStep();

 private:
  // The steps of building the window: one page each, in step order (also the Tab order), the
  // buttons below them, the handlers of the inputs, and the state of a fresh wizard.
  void BuildNamePage();
  void BuildSourcesPage();
  void BuildExclusionsPage();
  void BuildArchiveNamePage(const core::WizardModel& defaults);
  QGroupBox* BuildSuffixGroup(QWidget* page, const core::WizardModel& defaults);
  QGroupBox* BuildFileNameGroup(QWidget* page);
  void BuildOptionsPage(const core::WizardModel& defaults);
  QGridLayout* BuildPasswordRows(QWidget* page, const core::WizardModel& defaults);
  QHBoxLayout* BuildCompressionRow(QWidget* page, const core::WizardModel& defaults);
  void BuildSchedulePage(const core::WizardModel& defaults);
  void BuildButtonRow();
  void ConnectInputs();
  // The enabled states, step, caption and focus of a fresh wizard.
  void ShowFreshState();

  // The caption of the step shown.
  void ShowStepCaption();
  void ShowStepHelp();  // help of the step shown
  // Asks for the folder of the preview (only once a name is typed).
  void ChooseSaveFolder();
  // Rebuilds the archive-name preview from the inputs.
  void UpdatePreview();
  // The handlers that keep the inputs' enabled states (and the preview, the step 3 note or the
  // suffix note).
  void OnSuffixChanged();
  void OnScheduleModeChanged();
  void OnUsePasswordToggled();
  void OnStoreCommentToggled();
  void OnIncludeSubfoldersToggled();
  void OnOnlyNewerFilesToggled();
  void OnUseLastBackupTimeToggled();

  void ShowStep(int step);
  // Writes the record and the list; closes with OK unless the write failed.
  void Finish();

  core::GlobalSettings settings_;
  core::DataFolder folder_;
  std::string saveFolder_;
  std::string finishedName_;

  QStackedWidget* pages_;
  QPushButton* backButton_;
  QPushButton* nextButton_;
  // Step 1.
  QLineEdit* projectName_;
  // Step 2.
  QListWidget* sources_;
  QCheckBox* includeSubfolders_;
  QCheckBox* onlyNewerFiles_;
  QDateEdit* newerThanDate_;
  QTimeEdit* newerThanTime_;
  QCheckBox* useLastBackupTime_;
  // Step 3.
  QListWidget* exclusions_;
  QLabel* subfoldersNote_;
  // Step 4.
  QLineEdit* prefix_;
  QRadioButton* noSuffix_;
  QRadioButton* dateSuffix_;
  QRadioButton* numberSuffix_;
  QSpinBox* nextNumber_;
  QLabel* numberStepLabel_;
  QSpinBox* numberStep_;
  QLabel* suffixNote_;  // why every run after the first would stop, when it would
  QLineEdit* archivePath_;
  // Step 5.
  QCheckBox* usePassword_;
  QLabel* passwordLabel_;
  QLineEdit* password_;
  QLabel* passwordAgainLabel_;
  QLineEdit* passwordAgain_;
  QLabel* encryptionLabel_;
  QComboBox* encryption_;
  QCheckBox* storeComment_;
  QLineEdit* comment_;
  QCheckBox* storePaths_;
  QSlider* compressionLevel_;
  QSpinBox* archivesToKeep_;
  // Step 6.
  QRadioButton* noScheduleMode_;
  QRadioButton* dailyAtMode_;
  QRadioButton* everyMinutesMode_;
  QRadioButton* weeklyMode_;
  QTimeEdit* dailyTime_;
  QSpinBox* everyMinutes_;
  QLabel* minutesLabel_;
  QComboBox* weekDay_;
};

// Runs the wizard modally over the main window's held settings and the data folder. Returns the
// new project's name when Finish wrote it, nothing after Cancel. The caller then reloads the
// global settings, which makes the new project current.
std::optional<std::string> RunProjectWizard(QWidget* parent, const core::DataFolder& folder,
                                            const core::GlobalSettings& settings);

}  // namespace gui
