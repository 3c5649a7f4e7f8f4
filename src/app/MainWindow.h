// MainWindow: the main window: tool bar with the project box and the commands, the Backup,
// Restore and Log tabs, the runs' status area, the schedule timer and the tray icon. Its handlers
// are thin: the decisions are the core's.
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/RunStatus.h"
#include "core/ActivityLog.h"
#include "core/BackupRun.h"
#include "core/DataFolder.h"
#include "core/GlobalSettings.h"
#include "core/ProjectRecord.h"
#include "core/Schedule.h"
#include "dialogs/QtPrompts.h"
#include "restore/RestoreTabHost.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;
class QToolButton;

namespace gui {

class BackupTab;
class LogView;
class RestoreTab;

class MainWindow : public QMainWindow, public RestoreTabHost {
  Q_OBJECT
 public:
  // folder: the data folder; clock: the current local time (tests inject one).
  explicit MainWindow(const core::DataFolder& folder, std::function<base::DateTime()> clock = {},
                      QWidget* parent = nullptr);
  ~MainWindow() override;

  // --- Start-up and exit ---
  // Reads the global settings, fills the project box and the tray menu, refreshes the schedules
  // and loads the current project.
  void LoadGlobalSettings();
  // Sizes and places the window on the screens there are: where it was at the last exit when that
  // is on a screen now, else centred; never larger than the screen, title bar on it.
  void PlaceOnScreen();
  // Writes the held settings, the project list and the window's place (nothing when there is no
  // project).
  void SaveOnExit();
  void Exit();

  // --- Projects and the Backup tab ---
  // Loads the project named in the project box into the Backup tab.
  void LoadCurrentProject();
  void SetBrowseMode(bool browse);
  void EditProject();
  // Leaves edit mode and shows the stored project again.
  void CancelEdit();
  void SaveProject();
  // Runs the add-project wizard.
  void AddProject();
  void RenameProject();
  void CopyProject();
  void DeleteProject();
  // Asks for the folder the project's archives go to.
  void ChooseSaveFolder();
  // The backup command; returns how it ended. unattended: a run of the schedule timer or the tray,
  // whose outcome is also posted through postNotice.
  core::BackupOutcome StartBackup(bool unattended = false);
  // The restore command, under the same guard as a backup: brings the Restore tab to the front
  // and restores the archive it has selected (the newest when the tab was just entered).
  void StartRestore();
  // "Find in backups...": brings the Restore tab to the front and searches its folder.
  void FindInBackups();
  // Reads what the page in front shows again: the stored project (not while it is edited), the
  // Restore tab's archives, or the log.
  void RefreshPage();
  void EnableRunControls(bool enabled);
  bool Busy() const { return busy_; }
  bool EditMode() const { return editMode_; }
  // True when a data file was found unfit at start-up: nothing runs, is saved or is logged.
  bool ReadOnly() const { return readOnly_; }

  // --- Log ---
  void LoadLog();
  void ClearLog();

  // --- Schedule, switch and tray ---
  // Marks the scheduled projects and rebuilds the schedule table; the timer runs while it holds
  // an entry.
  void RefreshSchedule();
  // The schedule timer's tick: runs the projects that are due.
  void OnScheduleTick();
  // The scheduling switch was pressed: turning it off asks first.
  void OnSchedulingSwitched();
  // The tray item: flips the switch as if it had been pressed.
  void ToggleScheduling();
  void ShowSchedulingState();
  // The tray's "Backup Project" menu: one item per listed project.
  void RebuildBackupMenu();
  // The current project's last and next run in the status line, every project's in the tray's
  // tooltip.
  void ShowRunStatuses();
  // A project chosen in the tray: loads it and backs it up (not while a run or an edit is on).
  void BackupFromTray(const std::string& project);
  // Makes the listed project current and loads it.
  void MakeProjectCurrent(const std::string& project);
  // Shows the window again from the tray or a second start.
  void BringToFront();
  const core::ScheduleTable& ScheduleTable() const { return scheduleTable_; }
  QMenu* TrayMenu() const { return trayMenu_; }
  // Posts the desktop notification of an unattended run; set to the tray icon's balloon at
  // construction (tests put a recorder in its place).
  std::function<void(const core::RunNotice&)> postNotice;
  bool StartMinimized() const { return startMinimized_; }

  // --- What the Restore tab needs ---
  core::DataFolder Folder() const override { return folder_; }
  core::GlobalSettings& Settings() override { return settings_; }
  std::string ProjectBoxText() const override;
  const core::ProjectForm& CurrentProjectForm() const override;
  core::RunHooks RunHooks() override;
  core::RunPrompts& Prompts() override { return prompts_; }
  void RestoreLogged() override { LoadLog(); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Places the window when it is first shown.
  void showEvent(QShowEvent* event) override;

 private:
  // The steps of building the window, in order: the tool bar, the tabs with the status lines
  // beside and below them, the menus, the tray; then the data files are checked and loaded.
  void BuildToolBar();
  // The commands that keys, tool bar buttons and menus share.
  void BuildCommands();
  // The handlers of the commands and the tool bar's own buttons.
  void ConnectToolBar();
  void BuildCentralWidget();
  void BuildTabs(QWidget* central);
  void BuildMenus();
  void BuildTray();
  // Checks the data files (a bad one leaves the window read-only) and loads the settings and
  // the log.
  void LoadDataFiles();
  void FillProjectBox(const std::string& current);
  // After a rename or copy: the box with name current, the tray menu, browse mode, schedules.
  void ShowSavedProject(const std::string& name);
  // Asks for a project name in the name dialog; the trimmed name when no other project has it
  // ("Project Name exists,Rename fail!" when one does), nothing otherwise.
  std::optional<std::string> AskFreeProjectName(const QString& caption, const std::string& current,
                                                const std::string& proposed);
  // Enables the commands as the state allows (a project, edit mode, a run) and shows the call to
  // create a first project while there is none.
  void ApplyControlStates();
  // Runs fn and shows an error it throws as the default error report does.
  void Guarded(const std::function<void()>& fn);
  base::DateTime Now() const;
  void ShowAbout();

  core::DataFolder folder_;
  std::function<base::DateTime()> clock_;
  core::GlobalSettings settings_;
  mutable core::ProjectForm form_;  // the Backup tab's inputs as last read or shown
  core::ScheduleTable scheduleTable_;
  RunStatusPrompts prompts_;
  bool editMode_ = false;
  bool busy_ = false;
  bool closeAfterRun_ = false;
  bool runStarting_ = false;  // a backup is between its question and its last message
  bool startMinimized_ = false;
  bool loadingBox_ = false;
  bool placed_ = false;  // sized and placed on a screen (at the first show)
  bool readOnly_ = false;
  core::ActivityLog log_;  // as last shown in the Log tab

  QComboBox* projectBox_;
  QToolButton *addButton_, *editButton_, *saveButton_, *cancelButton_, *renameButton_, *copyButton_,
      *deleteButton_, *menuButton_, *backupButton_, *restoreButton_, *exitButton_;
  QToolButton* schedulingSwitch_;  // checked while scheduling is enabled
  // The commands the keyboard reaches (the tool bar's buttons show the first five).
  QAction *newCommand_, *editCommand_, *saveCommand_, *backupCommand_, *restoreCommand_,
      *findCommand_, *refreshCommand_;
  std::vector<QAction*> tabCommands_;  // bring the first, second or third tab to the front
  // The tool bar's menu: the run commands, preferences, website, help, about.
  QMenu* mainMenu_;
  QAction* preferencesItem_;
  QTabWidget* tabs_;
  BackupTab* backupTab_;
  RestoreTab* restoreTab_;
  LogView* logView_;
  QLabel* projectStatus_;  // the status line: the current project's last and next run
  RunStatus* runStatus_;   // the progress bar, and during a run its details and Cancel
  QTimer* scheduleTimer_;
  QSystemTrayIcon* trayIcon_;
  QMenu* trayMenu_;
  QAction* schedulingItem_;  // the tray's item that enables or disables scheduling
  QMenu* backupMenu_;        // the tray's "Backup Project" menu
};

}  // namespace gui
