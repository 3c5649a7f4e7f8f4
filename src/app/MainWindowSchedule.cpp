// The main window's schedule timer, scheduling switch and tray icon with its menu and the
// notifications of unattended runs.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include "app/MainWindow.h"
#include "core/IniFile.h"
#include "core/ProjectStatus.h"
#include "dialogs/GuiText.h"
#include "dialogs/Help.h"
#include "dialogs/Icons.h"
#include "dialogs/MessageBox.h"

namespace gui {

namespace {
constexpr int kHelpMainWindow = 1;
const char kTrayTip[] = "Tessaly VIR Ovaruz. Right-click to backup";
// Projects the tray's tooltip names one by one; the rest are counted.
constexpr std::size_t kTrayTipProjects = 10;
}  // namespace

void MainWindow::BuildTray() {
  trayMenu_ = new QMenu(this);
  trayMenu_->setObjectName("PopupMenu2");
  QAction* open = trayMenu_->addAction("Open main window");
  open->setObjectName("OpenMainWindow1");
  trayMenu_->addSeparator();
  schedulingItem_ = trayMenu_->addAction("Disabled all scheduling");
  schedulingItem_->setObjectName("menuEnDis");
  backupMenu_ = trayMenu_->addMenu("Backup Project");
  backupMenu_->setObjectName("menuBackup");
  trayMenu_->addSeparator();
  QAction* help = trayMenu_->addAction("Help...              F1");
  help->setObjectName("Help3");
  QAction* exit = trayMenu_->addAction("E&xit");
  exit->setObjectName("Exit1");
  connect(open, &QAction::triggered, this, [this] { BringToFront(); });
  connect(schedulingItem_, &QAction::triggered, this, [this] { ToggleScheduling(); });
  connect(help, &QAction::triggered, this, [] { ShowHelp(kHelpMainWindow); });
  connect(exit, &QAction::triggered, this, [this] { Exit(); });

  trayIcon_ = new QSystemTrayIcon(this);
  trayIcon_->setObjectName("RxTrayIcon1");
  trayIcon_->setToolTip(kTrayTip);
  trayIcon_->setContextMenu(trayMenu_);
  trayIcon_->setIcon(IconFor(Icon::SchedulingOn));
  connect(trayIcon_, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) BringToFront();
          });
  if (QSystemTrayIcon::isSystemTrayAvailable()) trayIcon_->show();
  postNotice = [this](const core::RunNotice& notice) {
    if (!trayIcon_->isVisible()) return;
    trayIcon_->showMessage(Q(notice.title), Q(notice.text),
                           notice.problem ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information,
                           10000);
  };
}

void MainWindow::RefreshSchedule() {
  scheduleTimer_->stop();
  const core::IniDocument ini = core::IniFile(folder_.ProjectIni()).Load();
  const QIcon clock = IconFor(Icon::Scheduled);
  const QList<QAction*> items = backupMenu_->actions();
  for (int i = 0; i < items.size() && i < projectBox_->count(); ++i) {
    const bool scheduled = core::IsProjectScheduled(ini, S(projectBox_->itemText(i)));
    items[i]->setIcon(scheduled ? clock : QIcon());
    projectBox_->setItemIcon(i, scheduled ? clock : QIcon());
  }
  // Unchanged schedules keep their due times: a project that ran today must not run again
  // because another one was saved. An empty table is kept too, so that a project scheduled
  // again later starts afresh rather than from a stale entry.
  scheduleTable_ = core::RebuildScheduleTable(scheduleTable_, settings_.projects, ini, Now());
  ShowRunStatuses();
  if (scheduleTable_.empty() || readOnly_) return;
  scheduleTimer_->start();
}

void MainWindow::ShowRunStatuses() {
  if (readOnly_) return;
  core::IniDocument ini;
  try {
    ini = core::IniFile(folder_.ProjectIni()).Load();
  } catch (const std::exception&) {
    return;  // a display only: the command that reads or writes the file next reports it
  }
  const std::vector<core::ProjectRunStatus> statuses = core::ProjectRunStatuses(
      settings_.projects, ini, scheduleTable_, log_, schedulingSwitch_->isChecked(), Now());
  const std::string current = ProjectBoxText();
  std::string line;
  for (const core::ProjectRunStatus& status : statuses)
    if (status.project == current) line = core::ProjectStatusLine(status);
  projectStatus_->setText(Q(line));
  projectStatus_->setToolTip(Q(line));
  std::string tip = kTrayTip;
  if (!statuses.empty()) tip += "\n" + core::ProjectStatusLines(statuses, kTrayTipProjects);
  trayIcon_->setToolTip(Q(tip));
}

void MainWindow::OnScheduleTick() {
  core::TickGate gate;
  gate.schedulingEnabled = schedulingSwitch_->isChecked();
  gate.editMode = editMode_;
  gate.runBusy = busy_ || runStarting_ || closeAfterRun_;
  core::RunScheduleTick(
      scheduleTable_, gate, [this] { return Now(); }, settings_.projects,
      settings_.promptBeforeBackup,
      [this](const std::string& project) {
        MakeProjectCurrent(project);
        return StartBackup(true) != core::BackupOutcome::Invalid;
      });
  // Due times have moved on, or only come closer.
  ShowRunStatuses();
}

void MainWindow::OnSchedulingSwitched() {
  if (!schedulingSwitch_->isChecked() &&
      gui::ShowMessageBox("Do you want to disable all scheduling?", S(windowTitle()),
                          zip::MsgKind::Warning, zip::MsgButtons::YesNo) != zip::MsgResult::Yes)
    schedulingSwitch_->setChecked(true);
  ShowSchedulingState();
}

void MainWindow::ToggleScheduling() {
  schedulingSwitch_->setChecked(!schedulingSwitch_->isChecked());
  OnSchedulingSwitched();
}

void MainWindow::ShowSchedulingState() {
  const bool on = schedulingSwitch_->isChecked();
  const QString text = on ? "Enabled Scheduling" : "Disabled Scheduling";
  schedulingSwitch_->setToolTip(text);
  schedulingItem_->setText(text);
  const QIcon icon = IconFor(on ? Icon::SchedulingOn : Icon::SchedulingOff);
  schedulingSwitch_->setIcon(icon);
  QApplication::setWindowIcon(icon);
  setWindowIcon(icon);
  trayIcon_->setIcon(icon);
  ShowRunStatuses();
}

void MainWindow::RebuildBackupMenu() {
  backupMenu_->clear();
  for (int i = 0; i < projectBox_->count(); ++i) {
    const std::string name = S(projectBox_->itemText(i));
    QAction* item = backupMenu_->addAction(Q(name));
    connect(item, &QAction::triggered, this,
            [this, name] { Guarded([this, name] { BackupFromTray(name); }); });
  }
  ApplyControlStates();
}

void MainWindow::MakeProjectCurrent(const std::string& project) {
  // Loaded from the file even when it is current already: another program may have moved its
  // running number on.
  loadingBox_ = true;
  projectBox_->setCurrentIndex(projectBox_->findText(Q(project), Qt::MatchFixedString));
  loadingBox_ = false;
  LoadCurrentProject();
}

void MainWindow::BackupFromTray(const std::string& project) {
  if (busy_ || runStarting_) return;
  if (editMode_) {
    // Loading the chosen project would throw the unsaved edits away.
    gui::ShowMessageBox("Please save or cancel the project being edited first.", S(windowTitle()),
                        zip::MsgKind::Information, zip::MsgButtons::OK);
    return;
  }
  MakeProjectCurrent(project);
  StartBackup(true);
}

void MainWindow::BringToFront() {
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !(windowState() & Qt::WindowMinimized)) return;
  if (startMinimized_) {
    startMinimized_ = false;
    return;
  }
  // Without a tray the taskbar button is the only way back, so it stays.
  if (QSystemTrayIcon::isSystemTrayAvailable() && trayIcon_->isVisible())
    QTimer::singleShot(0, this, [this] { hide(); });
}

}  // namespace gui
