// The main window's schedule timer, scheduling switch and tray icon with its menu.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include "app/TFormMain.h"
#include "core/IniFile.h"
#include "dialogs/GuiText.h"
#include "dialogs/Help.h"
#include "zip/Prompts.h"

namespace gui {

namespace {
constexpr int kHelpMainWindow = 1;
}

// The tray menu gets its Backup Project submenu filled later by RebuildBackupMenu; the icon is
// shown only where a system tray exists, so code that checks isVisible can tell whether hiding the
// window leaves a way back.
void TFormMain::BuildTray() {
  PopupMenu2 = new QMenu(this);
  PopupMenu2->setObjectName("PopupMenu2");
  QAction* open = PopupMenu2->addAction("Open main window");
  open->setObjectName("OpenMainWindow1");
  PopupMenu2->addSeparator();
  menuEnDis = PopupMenu2->addAction("Disabled all scheduling");
  menuEnDis->setObjectName("menuEnDis");
  menuBackup = PopupMenu2->addMenu("Backup Project");
  menuBackup->setObjectName("menuBackup");
  PopupMenu2->addSeparator();
  QAction* help = PopupMenu2->addAction("Help...              F1");
  help->setObjectName("Help3");
  QAction* exit = PopupMenu2->addAction("E&xit");
  exit->setObjectName("Exit1");
  connect(open, &QAction::triggered, this, [this] { OpenMainWindow1Click(); });
  connect(menuEnDis, &QAction::triggered, this, [this] { menuEnDisClick(); });
  connect(help, &QAction::triggered, this, [] { ShowHelp(kHelpMainWindow); });
  connect(exit, &QAction::triggered, this, [this] { SpExitClick(); });

  RxTrayIcon1 = new QSystemTrayIcon(this);
  RxTrayIcon1->setObjectName("RxTrayIcon1");
  RxTrayIcon1->setToolTip("Tessaly VIR Ovaruz. Right-click to backup");
  RxTrayIcon1->setContextMenu(PopupMenu2);
  RxTrayIcon1->setIcon(QIcon(":/icons/forauto.svg"));
  connect(RxTrayIcon1, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            // Only a plain click opens the window; the context click is served by the menu set
            // above.
            if (reason == QSystemTrayIcon::Trigger) OpenMainWindow1Click();
          });
  if (QSystemTrayIcon::isSystemTrayAvailable()) RxTrayIcon1->show();
}

void TFormMain::RefreshSchedule() {
  // The timer is stopped before the table is rebuilt, so no tick can run against a half-updated
  // table.
  Timer1->stop();
  const core::IniDocument ini = core::IniFile(folder_.ProjectIni()).Load();
  const QIcon clock(":/icons/clock.svg");
  const QList<QAction*> items = menuBackup->actions();
  // Menu items and box items are paired by index, which relies on RebuildBackupMenu having built
  // the menu from the box in the same order; the loop stops at the shorter list.
  for (int i = 0; i < items.size() && i < comboProject->count(); ++i) {
    const bool scheduled = core::IsProjectScheduled(ini, S(comboProject->itemText(i)));
    items[i]->setIcon(scheduled ? clock : QIcon());
    comboProject->setItemIcon(i, scheduled ? clock : QIcon());
  }
  // Unchanged schedules keep their due times: a project that ran today must not run again
  // because another one was saved. An empty table is kept too, so that a project scheduled
  // again later starts afresh rather than from a stale entry.
  table_ = core::RebuildScheduleTable(table_, settings_.projects, ini, Now());
  // With no scheduled project the timer stays stopped until the next refresh.
  if (table_.empty()) return;
  Timer1->start();
}

void TFormMain::Timer1Timer() {
  core::TickGate gate;
  gate.schedulingEnabled = spEnable->isChecked();
  gate.editMode = editMode_;
  // A pending close after a run counts as busy too, so a tick never starts a backup the window is
  // about to close behind.
  gate.runBusy = busy_ || runStarting_ || closeAfterRun_;
  core::RunScheduleTick(table_, gate, [this] { return Now(); }, settings_.projects,
                        settings_.promptBeforeBackup, [this](const std::string& project) {
                          // The scheduled project is loaded into the box first, because
                          // SpStartClick backs up whatever project is current; only an Invalid
                          // outcome reports failure to the tick.
                          MakeProjectCurrent(project);
                          return SpStartClick() != core::BackupOutcome::Invalid;
                        });
}

void TFormMain::spEnableClick() {
  // Only switching off asks for confirmation; any answer but Yes puts the check back, while
  // switching on happens without a question.
  if (!spEnable->isChecked() &&
      zip::ShowMessageBox("Do you want to disable all scheduling?", S(windowTitle()),
                          zip::MsgKind::Warning, zip::MsgButtons::YesNo) != zip::MsgResult::Yes)
    spEnable->setChecked(true);
  ShowSchedulingState();
}

void TFormMain::menuEnDisClick() {
  // The tray entry flips the button first, so spEnableClick sees the same state as after a click
  // on the button itself.
  spEnable->setChecked(!spEnable->isChecked());
  spEnableClick();
}

void TFormMain::ShowSchedulingState() {
  const bool on = spEnable->isChecked();
  const QString text = on ? "Enabled Scheduling" : "Disabled Scheduling";
  spEnable->setToolTip(text);
  menuEnDis->setText(text);
  const QIcon icon(on ? ":/icons/forauto.svg" : ":/icons/fornormal.svg");
  spEnable->setIcon(icon);
  // The application, the window and the tray all take the button's icon, so each shows whether
  // scheduling is on.
  QApplication::setWindowIcon(icon);
  setWindowIcon(icon);
  RxTrayIcon1->setIcon(icon);
}

void TFormMain::RebuildBackupMenu() {
  // Old actions are removed before the box's names are added again, so the menu never holds
  // duplicates.
  menuBackup->clear();
  for (int i = 0; i < comboProject->count(); ++i) {
    const std::string name = S(comboProject->itemText(i));
    QAction* item = menuBackup->addAction(Q(name));
    // The name is captured by value, so each item keeps backing up its own project after the box
    // changes, and any error the backup throws is shown rather than escaping the menu.
    connect(item, &QAction::triggered, this,
            [this, name] { Guarded([this, name] { BackupMenuItemClick(name); }); });
  }
  ApplyControlStates();
}

void TFormMain::MakeProjectCurrent(const std::string& project) {
  // Loaded from the file even when it is current already: another program may have moved its
  // running number on.
  loadingBox_ = true;
  // MatchFixedString finds the name regardless of case; a name not found gives index -1, which
  // leaves no item selected.
  comboProject->setCurrentIndex(comboProject->findText(Q(project), Qt::MatchFixedString));
  loadingBox_ = false;
  // The load is called directly because setCurrentIndex reports no change when the project is
  // current already.
  comboProjectChange();
}

void TFormMain::BackupMenuItemClick(const std::string& project) {
  // Menu clicks during a run or while a run is starting are ignored.
  if (busy_ || runStarting_) return;
  if (editMode_) {
    // Loading the chosen project would throw the unsaved edits away.
    zip::ShowMessageBox("Please save or cancel the project being edited first.",
                        S(windowTitle()), zip::MsgKind::Information, zip::MsgButtons::OK);
    return;
  }
  MakeProjectCurrent(project);
  SpStartClick();
}

void TFormMain::OpenMainWindow1Click() {
  // Only the minimized flag is cleared, so a maximized window comes back maximized.
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

void TFormMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !(windowState() & Qt::WindowMinimized))
    return;
  // The first minimize after a minimized start is left alone, so the window stays on the taskbar;
  // later minimizes hide it.
  if (startMinimized_) {
    startMinimized_ = false;
    return;
  }
  // Without a tray the taskbar button is the only way back, so it stays.
  if (QSystemTrayIcon::isSystemTrayAvailable() && RxTrayIcon1->isVisible())
    QTimer::singleShot(0, this, [this] { hide(); });
}

}  // namespace gui
