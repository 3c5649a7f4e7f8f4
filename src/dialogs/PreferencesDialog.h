// PreferencesDialog: the program-wide settings (start at login, start minimised, log limit,
// number padding, the question before a backup, whether new projects verify their archives, what
// to do when the archive exists). Apply stores them all at once; Close changes nothing.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "core/DataFolder.h"
#include "core/GlobalSettings.h"

class QCheckBox;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace gui {

class PreferencesDialog : public QDialog {
  Q_OBJECT
 public:
  // Fills the dialog: start at login from the autostart entry of executable, Is Minimized from
  // the folder's project.ini, the other six from the settings the main window holds.
  PreferencesDialog(const core::GlobalSettings& held, const core::DataFolder& folder,
                    std::string executable, QWidget* parent = nullptr);

  // Enables "Run Minimized" exactly while "Run ... when windows starts" is checked.
  void OnStartAtLoginToggled();
  // Writes (or removes) the autostart entry and stores all eight settings, then closes with OK.
  // When the entry cannot be written, says so and keeps the stored Auto Run and Is Minimized;
  // the others are still stored and taken.
  void Apply();

  // The held settings with the dialog's values (meaningful after Apply).
  const core::GlobalSettings& Result() const { return result_; }

 private:
  // The steps of building the dialog: its two pages, the buttons, then the values shown.
  QWidget* BuildGeneralPage();  // the Run and Log groups
  // Number padding, the question before a backup, what to do when the archive exists.
  QWidget* BuildBackupPage();
  void BuildButtonRow();
  void ShowHeldValues(const core::GlobalSettings& held);

  core::GlobalSettings result_;
  core::DataFolder folder_;
  std::string executable_;
  QTabWidget* tabs_;
  QCheckBox* startAtLogin_;
  QCheckBox* startMinimized_;
  QSpinBox* logLimit_;
  QCheckBox* padNumbers_;  // pad the running number with zeros to numberWidth_ digits
  QSpinBox* numberWidth_;
  QCheckBox* promptBeforeBackup_;
  QCheckBox* verifyNewProjects_;     // the verify option of projects the wizard makes
  QRadioButton* overwriteExisting_;  // what a backup does when its archive exists
  QRadioButton* skipExisting_;
};

// Runs Preferences over the settings the main window holds. After Apply, settings takes the
// dialog's values, onLogCount (if set) gets the new log limit, and the result is true; after
// Close, nothing changes and the result is false.
bool RunPreferences(QWidget* parent, core::GlobalSettings& settings,
                    const std::function<void(int logCount)>& onLogCount);

}  // namespace gui
