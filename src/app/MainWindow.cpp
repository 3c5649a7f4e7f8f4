// The main window: construction, start-up and exit, project handling and the backup command.
#include "app/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include "app/BackupTab.h"
#include "app/LogView.h"
#include "app/RunStatus.h"
#include "base/Paths.h"
#include "base/Text.h"
#include "core/IniFile.h"
#include "core/MainWindowState.h"
#include "core/ProjectCommands.h"
#include "dialogs/AddProjectWizard.h"
#include "dialogs/GuiText.h"
#include "dialogs/GuiThread.h"
#include "dialogs/Help.h"
#include "dialogs/Icons.h"
#include "dialogs/MessageBox.h"
#include "dialogs/PreferencesDialog.h"
#include "dialogs/ProjectNameDialog.h"
#include "dialogs/WidgetStyle.h"
#include "restore/RestoreTab.h"

namespace gui {

namespace {

const char kCaption[] = "Tessaly VIR Ovaruz  V1.12";
const char kWebsite[] = "https://example.org/tessaly-vir-ovaruz";
// Help topic numbers for ShowHelp; F1 picks one by the page in front.
constexpr int kHelpMainWindow = 1;
constexpr int kHelpBackupTab = 41;
constexpr int kHelpRestoreTab = 6;

// Adds an auto-raised button with a 22-pixel icon to the bar, which becomes its parent. Buttons
// made only here are wired through clicked, so ApplyControlStates enables them one by one.
QToolButton* ToolButton(QToolBar* bar, const char* name, const char* hint, Icon icon) {
  auto* b = new QToolButton(bar);
  b->setObjectName(name);
  b->setToolTip(hint);
  b->setIcon(IconFor(icon));
  b->setIconSize(QSize(22, 22));
  b->setAutoRaise(true);
  bar->addWidget(b);
  return b;
}

// "Create Backup (Ctrl+B)": a command's hint with its first key as the desktop writes it.
QString WithKeys(const QString& hint, const QList<QKeySequence>& keys) {
  // keyBindings can return no keys on a desktop with no binding for a standard key; the tooltip
  // then has no parentheses.
  if (keys.isEmpty()) return hint;
  // Only the first key is named: a tab with Ctrl+1 and Alt+1 gets "Backup (Ctrl+1)".
  return hint + QStringLiteral(" (") + keys.front().toString(QKeySequence::NativeText) +
         QLatin1Char(')');
}

// A command of the window reached by keys, named name (its tooltip ends with the first key).
// Window-wide: the keys work on every tab; a disabled command never fires, also during a run.
QAction* NewCommand(QWidget* window, const char* name, const QString& text,
                    const QList<QKeySequence>& keys) {
  auto* action = new QAction(text, window);
  action->setObjectName(name);
  action->setShortcuts(keys);
  // A modal dialog is a window of its own, so these keys do not fire while one is open.
  action->setShortcutContext(Qt::WindowShortcut);
  action->setToolTip(WithKeys(text, keys));
  // Added to the window because the action sits on no visible widget; without it the shortcut
  // would not be active.
  window->addAction(action);
  return action;
}

// A tool bar button that shows command: its icon, tooltip and enabled state.
QToolButton* CommandButton(QToolBar* bar, const char* name, QAction* command, Icon icon) {
  // The icon goes on the action, because the default action sets the button's icon and tooltip and
  // replaces the empty hint passed below.
  command->setIcon(IconFor(icon));
  QToolButton* button = ToolButton(bar, name, "", icon);
  // From here on the button follows the action: disabling the command greys the button, and a
  // click triggers the action.
  button->setDefaultAction(command);
  return button;
}

}  // namespace

// Construction order matters: the tool bar makes the commands and the menu button that BuildMenus
// uses, BuildCentralWidget makes the status label and log view that LoadDataFiles writes to, and
// ApplyControlStates touches the Preferences item, so it runs after BuildMenus.
MainWindow::MainWindow(const core::DataFolder& folder, std::function<base::DateTime()> clock,
                       QWidget* parent)
    : QMainWindow(parent), folder_(folder), clock_(std::move(clock)) {
  // Comes before any IconFor call, since the tool bar and About box ask for icons.
  InitIcons();
  setObjectName("TFormMain");
  setWindowTitle(kCaption);
  BuildToolBar();
  BuildCentralWidget();

  scheduleTimer_ = new QTimer(this);
  scheduleTimer_->setObjectName("Timer1");
  // The schedule is checked every 30 000 ms, that is twice a minute; each tick runs under Guarded,
  // so an exception becomes an error report rather than leaving the event loop.
  scheduleTimer_->setInterval(30000);
  connect(scheduleTimer_, &QTimer::timeout, this,
          [this] { Guarded([this] { OnScheduleTick(); }); });
  BuildMenus();
  BuildTray();
  LoadDataFiles();
  ApplyControlStates();
  // Size and place are chosen when the window is first shown, on the screens there are then.
}

void MainWindow::BuildCentralWidget() {
  auto* central = new QWidget(this);
  auto* v = new QVBoxLayout(central);
  v->setContentsMargins(4, 2, 4, 4);
  // Must come before the status label, which is a child of tabs_.
  BuildTabs(central);
  ShowFocusFrames(this);
  // The status line sits beside the tabs, where it takes no height from the window.
  projectStatus_ = new QLabel(tabs_);
  projectStatus_->setObjectName("ProjectStatus");
  projectStatus_->setContentsMargins(8, 0, 4, 0);
  // The label is the tab bar's corner widget, so it shares the row with the tab titles.
  tabs_->setCornerWidget(projectStatus_, Qt::TopRightCorner);
  runStatus_ = new RunStatus(central);
  prompts_.Watch(runStatus_);
  v->addWidget(tabs_);
  v->addWidget(runStatus_);
  setCentralWidget(central);
}

void MainWindow::BuildTabs(QWidget* central) {
  tabs_ = new QTabWidget(central);
  tabs_->setObjectName("PageControl1");
  // The tab keeps a reference to settings_, so it sees the values that LoadGlobalSettings and
  // Preferences put there later. Its clock goes through Now, so an injected clock reaches it too.
  backupTab_ = new BackupTab(
      settings_, [this] { return Now(); }, tabs_);
  backupTab_->onChooseSaveFolder = [this] { ChooseSaveFolder(); };
  backupTab_->onCreateFirstProject = [this] { Guarded([this] { AddProject(); }); };
  restoreTab_ = new RestoreTab(*this, tabs_);
  restoreTab_->onRestoreRequested = [this] { StartRestore(); };
  logView_ = new LogView(tabs_);
  logView_->onClearAll = [this] { ClearLog(); };
  auto* logPage = new QWidget(tabs_);
  logPage->setObjectName("TabSheet1");
  auto* logLayout = new QVBoxLayout(logPage);
  logLayout->addWidget(logView_);
  tabs_->addTab(backupTab_, "Backup ");
  tabs_->addTab(restoreTab_, "Restore");
  tabs_->addTab(logPage, "Log");
  // Ctrl+1 to Ctrl+3 bring a tab to the front, and so do Alt+1 to Alt+3.
  for (int page = 0; page < tabs_->count(); ++page) {
    // Digit key codes are consecutive, so page 0 gets Key_1, page 1 gets Key_2 and so on.
    const auto digit = static_cast<Qt::Key>(Qt::Key_1 + page);
    const QList<QKeySequence> keys{QKeySequence(Qt::CTRL | digit), QKeySequence(Qt::ALT | digit)};
    const QByteArray name = "ActionTab" + QByteArray::number(page + 1);
    // Page 0 gives "ActionTab1" with the text "Backup"; the trailing space of the tab title is
    // trimmed off.
    QAction* show = NewCommand(this, name.constData(), tabs_->tabText(page).trimmed(), keys);
    tabs_->setTabToolTip(page, show->toolTip());
    connect(show, &QAction::triggered, this, [this, page] { tabs_->setCurrentIndex(page); });
    // Kept so ApplyControlStates can disable these with the tabs during a run.
    tabCommands_.push_back(show);
  }
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    // Index 1 is the Restore tab: each time it comes to the front, it lists the current project's
    // archives again.
    if (index == 1) Guarded([this] { restoreTab_->ShowProjectArchives(); });
  });
}

void MainWindow::LoadDataFiles() {
  // A data file that cannot be read or is not INI text is reported once, and the window stays
  // read-only: it loads nothing more, runs nothing and writes nothing, so the file stays as it is.
  try {
    core::CheckDataFiles(folder_);
  } catch (const std::exception& e) {
    readOnly_ = true;
    // The corner label may cut the message short, so the tooltip carries the full text.
    projectStatus_->setText(Q(std::string("Read-only: ") + e.what()));
    projectStatus_->setToolTip(projectStatus_->text());
    prompts_.ReportError(e.what());
  }
  // Settings (with the start-minimised state), the log view's rows, the log.
  if (!readOnly_) {
    // Each step is guarded on its own, so a failed settings load still lets the log load. The row
    // count is set before LoadLog, because ShowLog fills only as many rows as the view already
    // has.
    Guarded([this] { LoadGlobalSettings(); });
    logView_->SetLogCount(settings_.logCount);
    Guarded([this] { LoadLog(); });
  }
}

MainWindow::~MainWindow() = default;

void MainWindow::BuildToolBar() {
  auto* bar = new QToolBar(this);
  bar->setObjectName("ToolBar");
  bar->setMovable(false);
  bar->setFloatable(false);
  // Without this, the bar's right-click menu would let the user hide the bar.
  bar->setContextMenuPolicy(Qt::PreventContextMenu);
  auto* label = new QLabel("Project:", bar);
  label->setContentsMargins(4, 0, 4, 0);
  bar->addWidget(label);
  projectBox_ = new QComboBox(bar);
  projectBox_->setObjectName("comboProject");
  projectBox_->setMinimumWidth(200);
  projectBox_->setIconSize(QSize(16, 16));
  bar->addWidget(projectBox_);
  // FillProjectBox clears and refills the box, and each step fires this signal; loadingBox_ keeps
  // those steps from loading projects.
  connect(projectBox_, &QComboBox::currentIndexChanged, this, [this] {
    if (!loadingBox_) Guarded([this] { LoadCurrentProject(); });
  });
  // Must come before the CommandButton calls below, which need the actions.
  BuildCommands();
  addButton_ = CommandButton(bar, "SpNew", newCommand_, Icon::Add);
  editButton_ = CommandButton(bar, "SpEdit", editCommand_, Icon::Edit);
  saveButton_ = CommandButton(bar, "SpSave", saveCommand_, Icon::Save);
  // Cancel has no command and no keys; only the button reaches it.
  cancelButton_ = ToolButton(bar, "SpCancel", "Cancel ", Icon::CancelEdit);
  bar->addSeparator();
  renameButton_ = ToolButton(bar, "SpRename", "Rename Project", Icon::Rename);
  copyButton_ = ToolButton(bar, "spCopy", "Copy Project", Icon::Copy);
  deleteButton_ = ToolButton(bar, "SpDelete", "Delete Project", Icon::Delete);
  bar->addSeparator();
  menuButton_ = ToolButton(bar, "SpMenu", "Menu", Icon::Menu);
  schedulingSwitch_ = ToolButton(bar, "spEnable", "Enable Scheduling", Icon::SchedulingOn);
  schedulingSwitch_->setCheckable(true);
  // This is only the starting state; LoadGlobalSettings sets it from the stored settings.
  schedulingSwitch_->setChecked(true);
  bar->addSeparator();
  backupButton_ = CommandButton(bar, "SpStart", backupCommand_, Icon::Backup);
  restoreButton_ = CommandButton(bar, "SpRestore", restoreCommand_, Icon::Restore);
  // The expanding spacer pushes Exit to the right end of the bar.
  auto* spacer = new QWidget(bar);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  bar->addWidget(spacer);
  exitButton_ = ToolButton(bar, "SpExit", "Exit", Icon::Exit);
  addToolBar(Qt::TopToolBarArea, bar);
  ConnectToolBar();
}

void MainWindow::BuildCommands() {
  // The commands the keyboard reaches: the desktop's usual keys where there is one.
  newCommand_ =
      NewCommand(this, "ActionNew", "Add Project", QKeySequence::keyBindings(QKeySequence::New));
  editCommand_ =
      NewCommand(this, "ActionEdit", "Edit Project", {QKeySequence(Qt::CTRL | Qt::Key_E)});
  saveCommand_ =
      NewCommand(this, "ActionSave", "Save Project", QKeySequence::keyBindings(QKeySequence::Save));
  backupCommand_ =
      NewCommand(this, "ActionBackup", "Create Backup", {QKeySequence(Qt::CTRL | Qt::Key_B)});
  restoreCommand_ =
      NewCommand(this, "ActionRestore", "Restore File", {QKeySequence(Qt::CTRL | Qt::Key_R)});
  findCommand_ = NewCommand(this, "ActionFind", "Find in backups...",
                            QKeySequence::keyBindings(QKeySequence::Find));
  // F5 alone: some desktops also give refresh Ctrl+R, which is the restore here.
  refreshCommand_ = NewCommand(this, "ActionRefresh", "Refresh", {QKeySequence(Qt::Key_F5)});
}

void MainWindow::ConnectToolBar() {
  // Commands that read or write project data run under Guarded, so a failure shows as an error
  // message.
  connect(newCommand_, &QAction::triggered, this, [this] { Guarded([this] { AddProject(); }); });
  connect(editCommand_, &QAction::triggered, this, [this] { EditProject(); });
  connect(saveCommand_, &QAction::triggered, this, [this] { Guarded([this] { SaveProject(); }); });
  connect(cancelButton_, &QToolButton::clicked, this,
          [this] { Guarded([this] { CancelEdit(); }); });
  connect(renameButton_, &QToolButton::clicked, this,
          [this] { Guarded([this] { RenameProject(); }); });
  connect(copyButton_, &QToolButton::clicked, this, [this] { Guarded([this] { CopyProject(); }); });
  connect(deleteButton_, &QToolButton::clicked, this,
          [this] { Guarded([this] { DeleteProject(); }); });
  // clicked fires only on a user press, not on setChecked, so loading the settings does not run
  // OnSchedulingSwitched.
  connect(schedulingSwitch_, &QToolButton::clicked, this, [this] { OnSchedulingSwitched(); });
  connect(backupCommand_, &QAction::triggered, this, [this] { StartBackup(); });
  connect(restoreCommand_, &QAction::triggered, this, [this] { StartRestore(); });
  connect(findCommand_, &QAction::triggered, this,
          [this] { Guarded([this] { FindInBackups(); }); });
  connect(refreshCommand_, &QAction::triggered, this,
          [this] { Guarded([this] { RefreshPage(); }); });
  connect(exitButton_, &QToolButton::clicked, this, [this] { Exit(); });
}

void MainWindow::BuildMenus() {
  mainMenu_ = new QMenu(this);
  mainMenu_->setObjectName("PopupMenu1");
  // The menu shares the tool bar's actions, so the items are enabled and disabled together with
  // the buttons.
  mainMenu_->addActions({backupCommand_, restoreCommand_, findCommand_, refreshCommand_});
  mainMenu_->addSeparator();
  preferencesItem_ = mainMenu_->addAction("Preferences...");
  preferencesItem_->setObjectName("menuPreferences");
  mainMenu_->addSeparator();
  QAction* website = mainMenu_->addAction("Visits Website...");
  website->setObjectName("Help1");
  QAction* help = mainMenu_->addAction("Help...");
  help->setObjectName("Help2");
  help->setShortcut(QKeySequence(Qt::Key_F1));
  // F1 is application-wide, unlike the window commands, so it also works while another window of
  // the program is active; the window holds the action because the menu is usually closed.
  help->setShortcutContext(Qt::ApplicationShortcut);
  addAction(help);
  QAction* about = mainMenu_->addAction("About...");
  about->setObjectName("About1");
  menuButton_->setMenu(mainMenu_);
  // Pressing the button opens the menu at once; there is no separate arrow.
  menuButton_->setPopupMode(QToolButton::InstantPopup);
  connect(preferencesItem_, &QAction::triggered, this, [this] {
    Guarded([this] {
      // The callback makes the view's row count follow a new log limit, then refills the rows from
      // the file.
      RunPreferences(this, settings_, [this](int logCount) {
        logView_->SetLogCount(logCount);
        LoadLog();
      });
      // The settings hold the padding of the running number, so the file name and the suffix note
      // are worked out again after the dialog.
      backupTab_->ComposeArchiveName();
      backupTab_->ShowSuffixNote();
    });
  });
  connect(website, &QAction::triggered, this,
          [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kWebsite))); });
  // The topic of the page in front: the Backup tab, the Restore tab, else the window.
  connect(help, &QAction::triggered, this, [this] {
    const int page = tabs_->currentIndex();
    // The Log tab, index 2, falls through to the window's topic.
    ShowHelp(page == 0 ? kHelpBackupTab : page == 1 ? kHelpRestoreTab : kHelpMainWindow);
  });
  connect(about, &QAction::triggered, this, [this] { ShowAbout(); });
}

void MainWindow::ShowAbout() {
  // The dialog lives on the stack and its child widgets are parented to it, so everything is freed
  // when exec returns.
  QDialog box(this);
  box.setObjectName("AboutBox");
  box.setWindowTitle("About  Tessaly VIR Ovaruz");
  auto* v = new QVBoxLayout(&box);
  auto* icon = new QLabel(&box);
  icon->setPixmap(IconFor(Icon::Program).pixmap(48, 48));
  auto* row = new QHBoxLayout;
  row->addWidget(icon);
  // The version macro is joined to the adjoining string literals at compile time.
  auto* text = new QLabel("Tessaly VIR Ovaruz V" OVARUZ_VERSION
                          "\n\nBackup projects into standard ZIP archives,\n"
                          "by hand, from the tray or on a schedule.",
                          &box);
  row->addWidget(text);
  v->addLayout(row);
  auto* buttons = new QDialogButtonBox(&box);
  QPushButton* close = buttons->addButton("Cl&ose", QDialogButtonBox::AcceptRole);
  close->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  v->addWidget(buttons);
  // The dialog is fixed at its natural size, so it cannot be resized.
  box.setFixedSize(box.sizeHint());
  box.exec();
}

base::DateTime MainWindow::Now() const {
  // An injected clock takes precedence over the system time wherever the window asks for now.
  return clock_ ? clock_() : base::DateTime::Now();
}

void MainWindow::Guarded(const std::function<void()>& fn) {
  try {
    // Only std::exception is caught: its what() text is reported, and the handler ends there.
    fn();
  } catch (const std::exception& e) {
    prompts_.ReportError(e.what());
  }
}

std::string MainWindow::ProjectBoxText() const {
  return S(projectBox_->currentText());
}

const core::ProjectForm& MainWindow::CurrentProjectForm() const {
  // Reads the inputs into form_ on each call, so callers get the unsaved edits too; this changes
  // form_ even though the method is const.
  backupTab_->ReadInto(form_);
  return form_;
}

core::RunHooks MainWindow::RunHooks() {
  // Hooks for the GUI thread; the run's worker gets them through WorkerHooks. Cancel reaches the
  // worker through the status area's stop flag, which the library polls.
  core::RunHooks hooks;
  hooks.enableRunControls = [this](bool enabled) { EnableRunControls(enabled); };
  hooks.progress = [this](int percent) { runStatus_->SetPercent(percent); };
  hooks.runProgress = [this](const core::RunProgress& progress) { runStatus_->Show(progress); };
  // This hook holds the address of the status area's stop flag; the worker polls it to learn of
  // Cancel.
  hooks.cancelRequested = [stop = &runStatus_->Stop()] { return stop->Requested(); };
  hooks.workDone = [this] { runStatus_->WorkDone(); };
  hooks.clock = [this] { return Now(); };
  return hooks;
}

// ---------------------------------------------------------------- start-up and exit

void MainWindow::FillProjectBox(const std::string& current) {
  // The project INI is read once here, not once per project, to decide which projects are
  // scheduled.
  const core::IniDocument ini = core::IniFile(folder_.ProjectIni()).Load();
  loadingBox_ = true;
  projectBox_->clear();
  const QIcon clock = IconFor(Icon::Scheduled);
  for (const std::string& name : settings_.projects)
    projectBox_->addItem(core::IsProjectScheduled(ini, name) ? clock : QIcon(), Q(name));
  // MatchFixedString compares without case. If the name is missing, for example an empty string,
  // findText returns -1 and the box shows no current project.
  projectBox_->setCurrentIndex(projectBox_->findText(Q(current), Qt::MatchFixedString));
  loadingBox_ = false;
}

void MainWindow::LoadGlobalSettings() {
  // The Backup tab comes to the front before the project is loaded into it.
  tabs_->setCurrentIndex(0);
  // The current settings_ are passed in as the base that the stored values are read over.
  settings_ = core::LoadGlobalSettings(folder_, settings_);
  startMinimized_ = settings_.StartMinimized();
  FillProjectBox(settings_.currentProject);
  RebuildBackupMenu();
  // setChecked emits no clicked, so the switch is set without running OnSchedulingSwitched;
  // ShowSchedulingState shows the state instead.
  schedulingSwitch_->setChecked(settings_.enableSchedule);
  ShowSchedulingState();
  RefreshSchedule();
  LoadCurrentProject();
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Placed once: shown again from the tray, the window stays where the user left it.
  if (!event->spontaneous() && !placed_) PlaceOnScreen();
}

void MainWindow::PlaceOnScreen() {
  core::PlacementRequest request;
  request.stored = settings_.windowGeometry;
  const QList<QScreen*> screens = QGuiApplication::screens();
  for (const QScreen* s : screens) {
    const QRect area = s->availableGeometry();
    request.screens.push_back({area.x(), area.y(), area.width(), area.height()});
  }
  request.defaultScreen =
      static_cast<std::size_t>(std::max<qsizetype>(0, screens.indexOf(screen())));
  request.natural = {sizeHint().width(), sizeHint().height()};
  // Before the window manager has framed the window its frame is unknown: allow for a tall title
  // bar and a border, so that the title bar stays on the screen.
  const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  request.frame =
      frame.isNull() ? core::FrameMargins{8, 40, 8, 8}
                     : core::FrameMargins{frame.left(), frame.top(), frame.right(), frame.bottom()};
  const core::Placement place = core::PlaceMainWindow(request);
  setMinimumSize(place.minimum.width, place.minimum.height);
  setGeometry(place.geometry.left, place.geometry.top, place.geometry.width, place.geometry.height);
  // Maximised after setGeometry, so un-maximising returns to the placed geometry.
  if (settings_.windowMaximized) setWindowState(windowState() | Qt::WindowMaximized);
  placed_ = true;
}

void MainWindow::SaveOnExit() {
  // Stopped first, so no scheduled run starts while the settings are written.
  scheduleTimer_->stop();
  // A read-only window writes nothing, and with no project left the settings file is kept as it
  // is.
  if (readOnly_ || projectBox_->count() == 0) return;
  // A window that was never placed keeps the stored geometry rather than writing a size it never
  // showed.
  if (placed_) {
    // The size the window has when neither maximised nor minimised.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    settings_.windowGeometry =
        core::WindowRect{normal.x(), normal.y(), normal.width(), normal.height()};
    settings_.windowMaximized = isMaximized();
  }
  settings_.currentProject = ProjectBoxText();
  settings_.enableSchedule = schedulingSwitch_->isChecked();
  core::SaveGlobalSettings(folder_, settings_);
}

void MainWindow::Exit() {
  // Goes through close, so closeEvent's check for a running job applies to the Exit button too.
  close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (busy_) {
    // The run must end first: leaving now would abandon a half-written archive.
    if (gui::ShowMessageBox("A backup or restore is running. Exit when it has finished?",
                            S(windowTitle()), zip::MsgKind::Confirmation,
                            zip::MsgButtons::YesNo) == zip::MsgResult::Yes)
      closeAfterRun_ = true;
    // The window stays open either way. After a Yes, closeAfterRun_ makes EnableRunControls close
    // it when the run ends.
    event->ignore();
    return;
  }
  Guarded([this] { SaveOnExit(); });
  if (trayIcon_) trayIcon_->hide();
  event->accept();
  // Ends the event loop once the window has accepted its close.
  QApplication::quit();
}

// ---------------------------------------------------------------- projects

void MainWindow::LoadCurrentProject() {
  // A blank name, such as an empty box, loads nothing and leaves the tab as it is.
  if (base::Trim(ProjectBoxText()).empty()) return;
  core::ProjectForm model;
  // The model starts from what the tab shows, and then LoadProject fills it in place from the
  // stored project.
  backupTab_->ReadInto(model);
  core::LoadProject(folder_, ProjectBoxText(), settings_, Now(), model);
  // form_ and the tab change only after LoadProject returns; if it throws, both keep the previous
  // project.
  form_ = model;
  backupTab_->Show(model);
  tabs_->setCurrentIndex(0);
  ShowRunStatuses();
}

void MainWindow::ApplyControlStates() {
  // All the enabling rules come from core, from four facts: is there a project, edit mode, busy,
  // read-only. This method only maps the answer onto the controls.
  const core::ControlStates c =
      core::DecideControlStates({projectBox_->count() > 0, editMode_, busy_, readOnly_});
  projectBox_->setEnabled(c.projectBox);
  newCommand_->setEnabled(c.addProject);
  editCommand_->setEnabled(c.editProject);
  saveCommand_->setEnabled(c.saveProject);
  cancelButton_->setEnabled(c.cancelEdit);
  renameButton_->setEnabled(c.renameProject);
  copyButton_->setEnabled(c.copyProject);
  deleteButton_->setEnabled(c.deleteProject);
  preferencesItem_->setEnabled(c.preferences);
  backupCommand_->setEnabled(c.startBackup);
  restoreCommand_->setEnabled(c.startRestore);
  exitButton_->setEnabled(c.exit);
  tabs_->setEnabled(c.tabs);
  // The commands that show another page or read the archives again wait for the run like the tabs.
  for (QAction* page : tabCommands_) page->setEnabled(c.tabs);
  findCommand_->setEnabled(c.tabs);
  refreshCommand_->setEnabled(c.tabs);
  backupTab_->SetGroupsEnabled(c.projectGroups);
  backupTab_->ShowFirstStart(c.firstStart);
  // The tray's backup submenu and each of its items follow the same rule, so no tray backup starts
  // during a run.
  backupMenu_->menuAction()->setEnabled(c.trayBackups);
  for (QAction* item : backupMenu_->actions()) item->setEnabled(c.trayBackups);
}

void MainWindow::SetBrowseMode(bool browse) {
  editMode_ = !browse;
  ApplyControlStates();
  backupTab_->FocusFirstSource();
}

void MainWindow::EditProject() {
  // A no-op when there is no project or the box shows a blank name.
  if (projectBox_->count() == 0 || base::Trim(ProjectBoxText()).empty()) return;
  tabs_->setCurrentIndex(0);
  SetBrowseMode(false);
}

void MainWindow::CancelEdit() {
  // Back to browse mode first; reloading from the file then drops the unsaved inputs.
  SetBrowseMode(true);
  LoadCurrentProject();
}

void MainWindow::SaveProject() {
  backupTab_->ReadInto(form_);
  if (auto message = core::SaveProject(folder_, ProjectBoxText(), form_)) {
    // After an error the window stays in edit mode, so the user can correct the inputs and save
    // again.
    prompts_.ShowError(*message);
    return;
  }
  backupTab_->Show(form_);
  SetBrowseMode(true);
  RefreshSchedule();
}

void MainWindow::AddProject() {
  tabs_->setCurrentIndex(0);
  // If the wizard is cancelled nothing is reloaded. Otherwise everything is reloaded from the
  // settings: the project list, the box, the tray menu and the schedule.
  if (!RunProjectWizard(this, folder_, settings_)) return;
  LoadGlobalSettings();
}

std::optional<std::string> MainWindow::AskFreeProjectName(const QString& caption,
                                                          const std::string& current,
                                                          const std::string& proposed) {
  auto name = AskProjectName(this, caption, proposed);
  if (!name) return std::nullopt;
  // Only Free returns the name. Taken shows an error first; SameProject ends the command with no
  // message.
  switch (core::CheckNewProjectName(settings_.projects, current, *name)) {
    case core::NewNameCheck::Taken:
      gui::ShowMessageBox(core::kProjectNameExists, S(windowTitle()), zip::MsgKind::Error,
                          zip::MsgButtons::OK);
      return std::nullopt;
    case core::NewNameCheck::SameProject:
      return std::nullopt;
    case core::NewNameCheck::Free:
      break;
  }
  return name;
}

void MainWindow::ShowSavedProject(const std::string& name) {
  // The refilled box selects the new name; the tray menu is rebuilt for the changed list.
  FillProjectBox(name);
  RebuildBackupMenu();
  backupTab_->Show(form_);
  SetBrowseMode(true);
  RefreshSchedule();
}

void MainWindow::RenameProject() {
  const std::string current = base::Trim(ProjectBoxText());
  if (current.empty()) return;
  auto name = AskFreeProjectName(kRenameCaption, current, current);
  if (!name) return;
  // The inputs are read first, so the rename carries what the tab shows.
  backupTab_->ReadInto(form_);
  // The project list's own entry for the trimmed box text is what is handed to the core.
  const std::string listed = *core::FindProject(settings_.projects, current);
  if (auto message = core::RenameProject(folder_, settings_.projects, listed, *name, form_)) {
    prompts_.ShowError(*message);
    return;
  }
  ShowSavedProject(*name);
}

void MainWindow::CopyProject() {
  const std::string current = base::Trim(ProjectBoxText());
  if (current.empty()) return;
  // Proposes "Copy of" and the name: copying "Home" offers "Copy of Home".
  auto name = AskFreeProjectName(kCopyCaption, current, "Copy of " + current);
  if (!name) return;
  backupTab_->ReadInto(form_);
  if (auto message = core::CopyProject(folder_, settings_.projects, *name, form_)) {
    prompts_.ShowError(*message);
    return;
  }
  ShowSavedProject(*name);
}

void MainWindow::DeleteProject() {
  if (projectBox_->count() == 0) return;
  const std::string current = base::Trim(ProjectBoxText());
  if (gui::ShowMessageBox("Do you want to delete '" + current + "' project?", S(windowTitle()),
                          zip::MsgKind::Warning,
                          zip::MsgButtons::YesNoDefaultNo) != zip::MsgResult::Yes)
    return;
  if (projectBox_->currentIndex() < 0) return;
  core::DeleteProject(folder_, settings_.projects, S(projectBox_->currentText()));
  // Selects the first project that is left, or none when the list is empty.
  FillProjectBox(settings_.projects.empty() ? std::string() : settings_.projects.front());
  RebuildBackupMenu();
  if (settings_.projects.empty()) {
    // With no project left, the prefix, file name and lists are cleared, not loaded.
    backupTab_->ClearProject();
  } else {
    LoadCurrentProject();
  }
  RefreshSchedule();
}

void MainWindow::ChooseSaveFolder() {
  zip::FileDialogRequest request;
  request.kind = zip::FileDialogRequest::Kind::Folder;
  request.title = "Please select directory";
  auto folder = gui::AskForPath(request);
  // A cancelled dialog, or no project, changes nothing.
  if (!folder || base::Trim(ProjectBoxText()).empty()) return;
  backupTab_->SetCurrentSavePath(*folder);
  // The file name is composed again at once from the new folder; the folder is stored only when
  // the project is saved.
  backupTab_->ComposeArchiveName();
}

// ---------------------------------------------------------------- runs

void MainWindow::EnableRunControls(bool enabled) {
  const bool wasBusy = busy_;
  // enabled is false when a run starts and true when it ends.
  busy_ = !enabled;
  ApplyControlStates();
  // Busy, yet the Cancel button can be pressed.
  if (busy_ && !wasBusy) QApplication::setOverrideCursor(Qt::BusyCursor);
  if (busy_ != wasBusy) runStatus_->SetRunning(busy_);
  if (!busy_ && wasBusy) QApplication::restoreOverrideCursor();
  // An exit asked for during the run happens now that it has ended.
  if (!busy_ && closeAfterRun_) QTimer::singleShot(0, this, [this] { close(); });
}

core::BackupOutcome MainWindow::StartBackup(bool unattended) {
  // NotStarted means nothing was attempted: the window is read-only, a run is active or starting,
  // or there is no project.
  if (readOnly_ || busy_ || runStarting_ || projectBox_->count() == 0)
    return core::BackupOutcome::NotStarted;
  // A data folder that cannot take the run's writes (full, read-only) stops the run before it
  // makes an archive whose log entry and number would be lost.
  try {
    core::CheckDataFolderWritable(folder_);
  } catch (const std::exception& e) {
    prompts_.ReportError(e.what());
    return core::BackupOutcome::Failed;
  }
  // From the first question to the last message no other run may start: the timer and the tray
  // keep working while those boxes are open.
  runStarting_ = true;
  // The destructor clears runStarting_ on every way out of this method, thrown exceptions
  // included.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{runStarting_};
  // Remembered because LoadCurrentProject brings the Backup tab to the front; the page is shown
  // again at the end.
  const int page = tabs_->currentIndex();
  const std::string project = ProjectBoxText();
  backupTab_->ReadInto(form_);
  // The worker gets its own copy, so the tab's inputs are never shared with the running job.
  core::ProjectForm run = form_;
  // The run works on a worker; the window goes on handling its events meanwhile.
  core::BackupResult result;
  WorkerPrompts prompts(prompts_);
  const core::RunHooks hooks = WorkerHooks(RunHooks());
  RunOffGuiThread(
      [&] { result = core::RunBackup(folder_, project, settings_, run, prompts, hooks); });
  // The end of a cancelled run has been reported.
  runStatus_->ForgetCancel();
  if (unattended)
    if (const std::optional<core::RunNotice> notice = core::BackupNotice(project, result))
      if (postNotice) postNotice(*notice);
  // If the box still shows the run's project, form_ takes the run's copy; otherwise the project
  // now in the box is loaded.
  if (ProjectBoxText() == project) {
    form_ = run;
    backupTab_->Show(form_);
  } else {
    LoadCurrentProject();
  }
  // The log is read again, so the run's entry shows in the Log tab.
  Guarded([this] { LoadLog(); });
  tabs_->setCurrentIndex(page);
  // On the Restore tab, refreshing lists the archive the run has just made.
  if (page == 1) Guarded([this] { restoreTab_->Refresh(); });
  return result.outcome;
}

void MainWindow::StartRestore() {
  if (readOnly_ || busy_ || runStarting_) return;
  // The archive to restore is the one the Restore tab shows selected: entering it lists the
  // project's archives with the newest selected, and the confirmation names it.
  tabs_->setCurrentIndex(1);
  // Like a backup: no scheduled or tray run starts between the question and the last message.
  runStarting_ = true;
  // Guarded keeps an exception from skipping the reset of runStarting_ below.
  Guarded([this] { restoreTab_->RestoreSelectedArchive(); });
  runStatus_->ForgetCancel();
  runStarting_ = false;
}

void MainWindow::FindInBackups() {
  // Bringing the Restore tab forward lists the archives before the search starts.
  tabs_->setCurrentIndex(1);
  restoreTab_->FindInBackups();
}

void MainWindow::RefreshPage() {
  switch (tabs_->currentIndex()) {
    case 0:
      // The stored project, unless it is being edited.
      if (!editMode_) LoadCurrentProject();
      break;
    case 1:
      restoreTab_->Refresh();
      break;
    default:
      LoadLog();
      break;
  }
}

// ---------------------------------------------------------------- log

void MainWindow::LoadLog() {
  // Reads at most settings_.logCount entries, the same limit the view has rows for.
  log_ = core::LoadLog(folder_, settings_.logCount);
  logView_->ShowLog(log_);
  ShowRunStatuses();
}

void MainWindow::ClearLog() {
  if (readOnly_) return;
  // The log is reloaded even if clearing failed, so the view shows what the file holds.
  Guarded([this] { core::ClearLog(folder_); });
  LoadLog();
}

}  // namespace gui
