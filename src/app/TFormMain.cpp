// The main window: construction, start-up and exit, project handling and the backup command.
#include "app/TFormMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QShowEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/TBackupTab.h"
#include "app/TLogGrid.h"
#include "core/IniFile.h"
#include "core/ProjectCommands.h"
#include "dialogs/GuiText.h"
#include "dialogs/Help.h"
#include "dialogs/TFormPreferences.h"
#include "dialogs/TFormProjectName.h"
#include "dialogs/TFormRename.h"
#include "restore/TRestoreTab.h"
#include "zip/Paths.h"
#include "zip/Prompts.h"
#include "zip/Text.h"

// The program's icons live in a static library; their registration must be pulled in by name.
static void InitResources() { Q_INIT_RESOURCE(ovaruz); }

namespace gui {

namespace {

const char kCaption[] = "Tessaly VIR Ovaruz  V1.12";
const char kWebsite[] = "https://example.org/tessaly-vir-ovaruz";
// Help topic numbers passed to ShowHelp. The F1 handler picks one by the page in front, in tab
// order: Backup, Restore, then anything else.
constexpr int kHelpMainWindow = 1;
constexpr int kHelpBackupTab = 41;
constexpr int kHelpRestoreTab = 6;

// Adds an auto-raised tool button to bar. The icon comes from the desktop theme under themeIcon
// when the theme has it, otherwise from the bundled :/icons/<icon>.svg.
QToolButton* ToolButton(QToolBar* bar, const char* name, const char* hint, const char* icon,
                        const char* themeIcon) {
  auto* b = new QToolButton(bar);
  b->setObjectName(name);
  b->setToolTip(hint);
  b->setIcon(QIcon::fromTheme(themeIcon, QIcon(QString(":/icons/%1.svg").arg(icon))));
  b->setIconSize(QSize(22, 22));
  b->setAutoRaise(true);
  bar->addWidget(b);
  return b;
}

}  // namespace

TFormMain::TFormMain(const core::DataFolder& folder, std::function<zip::DateTime()> clock,
                     QWidget* parent)
    : QMainWindow(parent), folder_(folder), clock_(std::move(clock)) {
  // Registers the bundled icons before the toolbar, the tabs and the tray load any :/icons
  // resource.
  InitResources();
  setObjectName("TFormMain");
  setWindowTitle(kCaption);
  // The flags give a minimise button and a close button but no maximise button. Together with
  // setFixedSize at the end, they keep the window at one size.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  BuildToolBar();

  auto* central = new QWidget(this);
  auto* v = new QVBoxLayout(central);
  v->setContentsMargins(4, 2, 4, 4);
  PageControl1 = new QTabWidget(central);
  PageControl1->setObjectName("PageControl1");
  // The tab holds settings_ by reference, so when LoadGlobalSettings replaces settings_ later, the
  // tab sees the new values. The clock lambda goes through Now, so the tab and the window use the
  // same clock.
  backupTab_ = new TBackupTab(settings_, [this] { return Now(); }, PageControl1);
  backupTab_->onSelectDirectory = [this] { SpSelectDirectoryClick(); };
  restoreTab_ = new TRestoreTab(*this, PageControl1);
  restoreTab_->onRestoreRequested = [this] { SpRestoreClick(); };
  logGrid_ = new TLogGrid(PageControl1);
  logGrid_->onClearAll = [this] { Clearalllog1Click(); };
  auto* logPage = new QWidget(PageControl1);
  logPage->setObjectName("TabSheet1");
  auto* logLayout = new QVBoxLayout(logPage);
  logLayout->addWidget(logGrid_);
  PageControl1->addTab(backupTab_, "Backup ");
  PageControl1->addTab(restoreTab_, "Restore");
  PageControl1->addTab(logPage, "Log");
  // Only switching to the Restore tab (index 1) refreshes it. The help topics and SpStartClick
  // rely on the same tab order.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
    if (index == 1) Guarded([this] { restoreTab_->PageControl1Change(); });
  });
  ProgressBar1 = new QProgressBar(central);
  ProgressBar1->setObjectName("ProgressBar1");
  // The bar uses a percent scale; the run's progress hook writes its 0..100 value straight into
  // it.
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setMaximumHeight(14);
  v->addWidget(PageControl1);
  v->addWidget(ProgressBar1);
  setCentralWidget(central);

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  // The timer fires every 30 s once started. Exceptions from Timer1Timer are reported through
  // prompts_ instead of escaping the event loop.
  Timer1->setInterval(30000);
  connect(Timer1, &QTimer::timeout, this, [this] { Guarded([this] { Timer1Timer(); }); });
  BuildMenus();
  BuildTray();

  // FormCreate: settings, the log grid's size, the log, the start-minimised state.
  Guarded([this] { LoadGlobalSettings(); });
  // The log size comes from the settings just loaded, so this line must come after
  // LoadGlobalSettings and before LoadLog.
  logGrid_->SetLogCount(settings_.logCount);
  Guarded([this] { LoadLog(); });
  // Sets the browse-mode states before the window is first shown.
  ApplyControlStates();
  adjustSize();
  // The window is fixed at the layout's size hint or 779x543, whichever is larger in each
  // direction.
  setFixedSize(sizeHint().expandedTo(QSize(779, 543)));
}

TFormMain::~TFormMain() = default;

void TFormMain::BuildToolBar() {
  auto* bar = new QToolBar(this);
  bar->setObjectName("ToolBar");
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setContextMenuPolicy(Qt::PreventContextMenu);
  auto* label = new QLabel("Project:", bar);
  label->setContentsMargins(4, 0, 4, 0);
  bar->addWidget(label);
  comboProject = new QComboBox(bar);
  comboProject->setObjectName("comboProject");
  comboProject->setMinimumWidth(200);
  comboProject->setIconSize(QSize(16, 16));
  bar->addWidget(comboProject);
  // loadingBox_ is set while FillProjectBox rebuilds the items. This stops clearing and refilling
  // from loading a project for each intermediate index.
  connect(comboProject, &QComboBox::currentIndexChanged, this, [this] {
    if (!loadingBox_) Guarded([this] { comboProjectChange(); });
  });
  SpNew = ToolButton(bar, "SpNew", "Add Project", "new", "document-new");
  SpEdit = ToolButton(bar, "SpEdit", "Edit Project", "edit", "document-edit");
  SpSave = ToolButton(bar, "SpSave", "Save Project", "save", "document-save");
  SpCancel = ToolButton(bar, "SpCancel", "Cancel ", "cancel", "dialog-cancel");
  bar->addSeparator();
  SpRename = ToolButton(bar, "SpRename", "Rename Project", "rename", "edit-rename");
  spCopy = ToolButton(bar, "spCopy", "Copy Project", "copy", "edit-copy");
  SpDelete = ToolButton(bar, "SpDelete", "Delete Project", "delete", "edit-delete");
  bar->addSeparator();
  SpMenu = ToolButton(bar, "SpMenu", "Menu", "menu", "open-menu");
  spEnable = ToolButton(bar, "spEnable", "Enable Scheduling", "forauto", "");
  // The checked state of this button is the schedule switch that FormClose saves into
  // settings_.enableSchedule.
  spEnable->setCheckable(true);
  spEnable->setChecked(true);
  bar->addSeparator();
  SpStart = ToolButton(bar, "SpStart", "Create Backup", "start", "");
  SpRestore = ToolButton(bar, "SpRestore", "Restore File", "restore", "");
  auto* spacer = new QWidget(bar);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  bar->addWidget(spacer);
  SpExit = ToolButton(bar, "SpExit", "Exit", "exit", "application-exit");
  addToolBar(Qt::TopToolBarArea, bar);

  // Handlers that can throw run through Guarded. SpEdit, spEnable, SpStart and SpExit are called
  // directly, and SpRestoreClick guards its own work.
  connect(SpNew, &QToolButton::clicked, this, [this] { Guarded([this] { SpNewClick(); }); });
  connect(SpEdit, &QToolButton::clicked, this, [this] { SpEditClick(); });
  connect(SpSave, &QToolButton::clicked, this, [this] { Guarded([this] { SpSaveClick(); }); });
  connect(SpCancel, &QToolButton::clicked, this, [this] { Guarded([this] { SpCancelClick(); }); });
  connect(SpRename, &QToolButton::clicked, this, [this] { Guarded([this] { SpRenameClick(); }); });
  connect(spCopy, &QToolButton::clicked, this, [this] { Guarded([this] { spCopyClick(); }); });
  connect(SpDelete, &QToolButton::clicked, this, [this] { Guarded([this] { SpDeleteClick(); }); });
  connect(spEnable, &QToolButton::clicked, this, [this] { spEnableClick(); });
  connect(SpStart, &QToolButton::clicked, this, [this] { SpStartClick(); });
  connect(SpRestore, &QToolButton::clicked, this, [this] { SpRestoreClick(); });
  connect(SpExit, &QToolButton::clicked, this, [this] { SpExitClick(); });
}

void TFormMain::BuildMenus() {
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  menuPreferences = PopupMenu1->addAction("Preferences...");
  menuPreferences->setObjectName("menuPreferences");
  PopupMenu1->addSeparator();
  QAction* website = PopupMenu1->addAction("Visits Website...");
  website->setObjectName("Help1");
  QAction* help = PopupMenu1->addAction("Help...");
  help->setObjectName("Help2");
  // F1 has application scope, so it opens help while the menu is closed. Adding the action to the
  // window makes the shortcut active.
  help->setShortcut(QKeySequence(Qt::Key_F1));
  help->setShortcutContext(Qt::ApplicationShortcut);
  addAction(help);
  QAction* about = PopupMenu1->addAction("About...");
  about->setObjectName("About1");
  SpMenu->setMenu(PopupMenu1);
  SpMenu->setPopupMode(QToolButton::InstantPopup);
  connect(menuPreferences, &QAction::triggered, this, [this] {
    Guarded([this] {
      // RunPreferences may change the log size, so the callback resizes the grid and reloads the
      // log. The archive name is recomposed afterwards because the settings feed into it.
      RunPreferences(this, settings_, [this](int logCount) {
        logGrid_->SetLogCount(logCount);
        LoadLog();
      });
      backupTab_->ComposeArchiveName();
    });
  });
  connect(website, &QAction::triggered, this,
          [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kWebsite))); });
  // The topic of the page in front: the Backup tab, the Restore tab, else the window.
  connect(help, &QAction::triggered, this, [this] {
    const int page = PageControl1->currentIndex();
    ShowHelp(page == 0 ? kHelpBackupTab : page == 1 ? kHelpRestoreTab : kHelpMainWindow);
  });
  connect(about, &QAction::triggered, this, [this] { ShowAbout(); });
}

void TFormMain::ShowAbout() {
  // The dialog is modal and lives on the stack: exec returns when Close is pressed, and the dialog
  // is destroyed at the end of the call.
  QDialog box(this);
  box.setObjectName("AboutBox");
  box.setWindowTitle("About  Tessaly VIR Ovaruz");
  auto* v = new QVBoxLayout(&box);
  auto* icon = new QLabel(&box);
  icon->setPixmap(QIcon(":/icons/ovaruz.svg").pixmap(48, 48));
  auto* row = new QHBoxLayout;
  row->addWidget(icon);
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
  // Fixed at its natural size, so the text decides the box's dimensions.
  box.setFixedSize(box.sizeHint());
  box.exec();
}

// Uses the injected clock if one was given, otherwise the system time. A caller can pass a clock
// to set the date used in names and runs.
zip::DateTime TFormMain::Now() const { return clock_ ? clock_() : zip::DateTime::Now(); }

// Runs fn and shows any std::exception as an error through prompts_. Exceptions of other types
// pass through.
void TFormMain::Guarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    prompts_.ReportError(e.what());
  }
}

std::string TFormMain::ProjectBoxText() const { return S(comboProject->currentText()); }

// Refreshes tab_ from the inputs on each call, so the returned reference holds the form as it is
// now. The reference stays valid as long as the window does, but its contents change on the next
// call.
const core::ProjectForm& TFormMain::BackupTab() const {
  backupTab_->ReadInto(tab_);
  return tab_;
}

// Builds the callbacks a run uses to drive this window: turn the controls on or off, move the
// progress bar, keep the event loop turning and read the clock. Because processEvents lets timer,
// tray and clicks through during a run, busy_ and runStarting_ guard every start.
core::RunHooks TFormMain::RunHooks() {
  core::RunHooks hooks;
  hooks.enableRunControls = [this](bool enabled) { EnableRunControls(enabled); };
  hooks.progress = [this](int percent) { ProgressBar1->setValue(percent); };
  hooks.processMessages = [] { QCoreApplication::processEvents(); };
  hooks.clock = [this] { return Now(); };
  return hooks;
}

// ---------------------------------------------------------------- start-up and exit

void TFormMain::FillProjectBox(const std::string& current) {
  // The ini is read once and supplies the schedule icons for all projects.
  const core::IniDocument ini = core::IniFile(folder_.ProjectIni()).Load();
  loadingBox_ = true;
  comboProject->clear();
  const QIcon clock(":/icons/clock.svg");
  // Projects are listed in settings_.projects order, and scheduled ones carry the clock icon.
  for (const std::string& name : settings_.projects)
    comboProject->addItem(core::IsProjectScheduled(ini, name) ? clock : QIcon(), Q(name));
  // The match is case-insensitive. A name that is not in the list gives -1 and leaves no project
  // selected.
  comboProject->setCurrentIndex(comboProject->findText(Q(current), Qt::MatchFixedString));
  loadingBox_ = false;
}

void TFormMain::LoadGlobalSettings() {
  PageControl1->setCurrentIndex(0);
  settings_ = core::LoadGlobalSettings(folder_, settings_);
  startMinimized_ = settings_.StartMinimized();
  FillProjectBox(settings_.currentProject);
  RebuildBackupMenu();
  spEnable->setChecked(settings_.enableSchedule);
  ShowSchedulingState();
  RefreshSchedule();
  // Called directly because FillProjectBox kept the combo's change signal from loading the
  // project.
  comboProjectChange();
}

void TFormMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only shows the program asks for centre the window. A spontaneous show from the window system,
  // such as restoring from minimised, keeps the current position.
  if (!event->spontaneous()) FormShow();
}

void TFormMain::FormShow() {
  // Centres the frame on its screen, 14 px above the middle. Example: a 1920x1080 screen at 0,0
  // and a 779x543 frame give x = (1920-779)/2 = 570 and y = (1080-543)/2 - 14 = 268 - 14 = 254.
  const QRect screen = this->screen()->geometry();
  move(screen.x() + (screen.width() - frameGeometry().width()) / 2,
       screen.y() + (screen.height() - frameGeometry().height()) / 2 - 14);
}

void TFormMain::FormClose() {
  // The timer stops first so no scheduled run starts while the window closes. With no projects,
  // nothing is saved.
  Timer1->stop();
  if (comboProject->count() == 0) return;
  settings_.currentProject = ProjectBoxText();
  settings_.enableSchedule = spEnable->isChecked();
  core::SaveGlobalSettings(folder_, settings_);
}

void TFormMain::SpExitClick() { close(); }

void TFormMain::closeEvent(QCloseEvent* event) {
  // The close is refused while a run is busy. On Yes, closeAfterRun_ makes EnableRunControls close
  // the window when the run ends.
  if (busy_) {
    // The run must end first: leaving now would abandon a half-written archive.
    if (zip::ShowMessageBox("A backup or restore is running. Exit when it has finished?",
                            S(windowTitle()), zip::MsgKind::Confirmation,
                            zip::MsgButtons::YesNo) == zip::MsgResult::Yes)
      closeAfterRun_ = true;
    event->ignore();
    return;
  }
  // Settings are saved before the tray icon is hidden and the application quits. A failed save is
  // reported but does not stop the exit.
  Guarded([this] { FormClose(); });
  if (RxTrayIcon1) RxTrayIcon1->hide();
  event->accept();
  QApplication::quit();
}

// ---------------------------------------------------------------- projects

void TFormMain::comboProjectChange() {
  // An empty or blank selection loads nothing and leaves the form as it is.
  if (zip::Trim(ProjectBoxText()).empty()) return;
  core::ProjectForm model;
  // The model starts from the inputs, so anything LoadProject does not set keeps its current
  // value. tab_ keeps a copy of what was loaded.
  backupTab_->ReadInto(model);
  core::LoadProject(folder_, ProjectBoxText(), settings_, Now(), model);
  tab_ = model;
  backupTab_->Show(model);
  PageControl1->setCurrentIndex(0);
}

void TFormMain::ApplyControlStates() {
  // Browse means neither editing nor running. Project switching and the run buttons need browse
  // mode, while Save and Cancel need edit mode. Copy and Exit only need no run to be active, and
  // the whole tab area is locked during a run.
  const bool browse = !editMode_ && !busy_;
  for (QWidget* w : {static_cast<QWidget*>(comboProject), static_cast<QWidget*>(SpNew),
                     static_cast<QWidget*>(SpEdit), static_cast<QWidget*>(SpRename),
                     static_cast<QWidget*>(SpDelete), static_cast<QWidget*>(SpStart),
                     static_cast<QWidget*>(SpRestore)})
    w->setEnabled(browse);
  menuPreferences->setEnabled(browse);
  SpSave->setEnabled(editMode_ && !busy_);
  SpCancel->setEnabled(editMode_ && !busy_);
  spCopy->setEnabled(!busy_);
  SpExit->setEnabled(!busy_);
  PageControl1->setEnabled(!busy_);
  backupTab_->SetGroupsEnabled(editMode_);
  // Every action of the backup menu is blocked during a run.
  for (QAction* item : menuBackup->actions()) item->setEnabled(!busy_);
}

void TFormMain::SetBrowseMode(bool browse) {
  editMode_ = !browse;
  ApplyControlStates();
  // FocusFirstSource only acts when the groups are enabled, that is, on entering edit mode.
  backupTab_->FocusFirstSource();
}

void TFormMain::SpEditClick() {
  // Needs a named project. Switches to the Backup tab because the edit applies there.
  if (comboProject->count() == 0 || zip::Trim(ProjectBoxText()).empty()) return;
  PageControl1->setCurrentIndex(0);
  SetBrowseMode(false);
}

void TFormMain::SpCancelClick() {
  // Leaving edit mode and reloading the project discards the unsaved edits.
  SetBrowseMode(true);
  comboProjectChange();
}

void TFormMain::SpSaveClick() {
  backupTab_->ReadInto(tab_);
  // On failure the message is shown and the form stays in edit mode with the user's inputs.
  if (auto message = core::SaveProject(folder_, ProjectBoxText(), tab_)) {
    prompts_.ShowError(*message);
    return;
  }
  backupTab_->Show(tab_);
  SetBrowseMode(true);
  RefreshSchedule();
}

void TFormMain::SpNewClick() {
  PageControl1->setCurrentIndex(0);
  // A cancelled wizard changes nothing. Otherwise everything is reloaded so the new project
  // appears in the box, the menu and the schedule.
  if (!RunProjectWizard(this, folder_, settings_)) return;
  LoadGlobalSettings();
}

// Asks for a name and checks it against the project list, returning it only when it is free. A
// taken name shows an error, and the same project's own name counts as no change; both return
// nothing.
std::optional<std::string> TFormMain::AskFreeProjectName(const QString& caption,
                                                         const std::string& current,
                                                         const std::string& proposed) {
  auto name = AskProjectName(this, caption, proposed);
  if (!name) return std::nullopt;
  switch (core::CheckNewProjectName(settings_.projects, current, *name)) {
    case core::NewNameCheck::Taken:
      zip::ShowMessageBox(core::kProjectNameExists, S(windowTitle()), zip::MsgKind::Error,
                          zip::MsgButtons::OK);
      return std::nullopt;
    case core::NewNameCheck::SameProject:
      return std::nullopt;
    case core::NewNameCheck::Free:
      break;
  }
  return name;
}

// Shared ending of rename and copy: select the new name, rebuild the backup menu, show tab_,
// return to browse mode and refresh the schedule.
void TFormMain::ShowSavedProject(const std::string& name) {
  FillProjectBox(name);
  RebuildBackupMenu();
  backupTab_->Show(tab_);
  SetBrowseMode(true);
  RefreshSchedule();
}

void TFormMain::SpRenameClick() {
  const std::string current = zip::Trim(ProjectBoxText());
  if (current.empty()) return;
  auto name = AskFreeProjectName(kRenameCaption, current, current);
  if (!name) return;
  backupTab_->ReadInto(tab_);
  // RenameProject is given the name as the project list holds it, not the typed box text.
  const std::string listed = *core::FindProject(settings_.projects, current);
  if (auto message = core::RenameProject(folder_, settings_.projects, listed, *name, tab_)) {
    prompts_.ShowError(*message);
    return;
  }
  ShowSavedProject(*name);
}

void TFormMain::spCopyClick() {
  const std::string current = zip::Trim(ProjectBoxText());
  if (current.empty()) return;
  // Proposes "Copy of " plus the current name, e.g. "Copy of Daily".
  auto name = AskFreeProjectName(kCopyCaption, current, "Copy of " + current);
  if (!name) return;
  backupTab_->ReadInto(tab_);
  if (auto message = core::CopyProject(folder_, settings_.projects, *name, tab_)) {
    prompts_.ShowError(*message);
    return;
  }
  ShowSavedProject(*name);
}

void TFormMain::SpDeleteClick() {
  if (comboProject->count() == 0) return;
  const std::string current = zip::Trim(ProjectBoxText());
  if (zip::ShowMessageBox("Do you want to delete '" + current + "' project?", S(windowTitle()),
                          zip::MsgKind::Warning, zip::MsgButtons::YesNo) != zip::MsgResult::Yes)
    return;
  // Checked after the question: box text that matches no item has index -1, and then nothing is
  // deleted.
  if (comboProject->currentIndex() < 0) return;
  core::DeleteProject(folder_, settings_.projects, S(comboProject->currentText()));
  // After a deletion the first remaining project is selected, or none when the list is empty. The
  // form is then either cleared or loaded from that project.
  FillProjectBox(settings_.projects.empty() ? std::string() : settings_.projects.front());
  RebuildBackupMenu();
  if (settings_.projects.empty()) {
    backupTab_->ClearProject();
  } else {
    comboProjectChange();
  }
  RefreshSchedule();
}

void TFormMain::SpSelectDirectoryClick() {
  zip::FileDialogRequest request;
  request.kind = zip::FileDialogRequest::Kind::Folder;
  request.title = "Please select directory";
  auto folder = zip::AskForPath(request);
  // A cancelled dialog or an empty project box leaves the save path unchanged.
  if (!folder || zip::Trim(ProjectBoxText()).empty()) return;
  backupTab_->SetCurrentSavePath(*folder);
  backupTab_->ComposeArchiveName();
}

// ---------------------------------------------------------------- runs

void TFormMain::EnableRunControls(bool enabled) {
  // busy_ is the inverse of enabled. The wait cursor is pushed only on entering busy and popped
  // only on leaving it, so repeated calls with the same value keep Qt's override-cursor stack
  // balanced.
  const bool wasBusy = busy_;
  busy_ = !enabled;
  ApplyControlStates();
  if (busy_ && !wasBusy) QApplication::setOverrideCursor(Qt::WaitCursor);
  if (!busy_ && wasBusy) QApplication::restoreOverrideCursor();
  // An exit asked for during the run happens now that it has ended.
  if (!busy_ && closeAfterRun_) QTimer::singleShot(0, this, [this] { close(); });
}

core::BackupOutcome TFormMain::SpStartClick() {
  // Refuses to start while a run is busy or starting, or when there are no projects, and reports
  // NotStarted to the caller.
  if (busy_ || runStarting_ || comboProject->count() == 0) return core::BackupOutcome::NotStarted;
  // From the first question to the last message no other run may start: the timer and the tray
  // keep working while those boxes are open.
  runStarting_ = true;
  struct Reset {
    bool& flag;
    // Clears runStarting_ on every way out of this function, exceptions included.
    ~Reset() { flag = false; }
  } reset{runStarting_};
  const int page = PageControl1->currentIndex();
  const std::string project = ProjectBoxText();
  backupTab_->ReadInto(tab_);
  // RunBackup works on a copy. Its changes reach tab_ and the inputs only if the box still shows
  // the same project; otherwise the project now selected is loaded.
  core::ProjectForm run = tab_;
  const core::BackupResult result =
      core::RunBackup(folder_, project, settings_, run, prompts_, RunHooks());
  if (ProjectBoxText() == project) {
    tab_ = run;
    backupTab_->Show(tab_);
  } else {
    comboProjectChange();
  }
  // The run writes to the log, so the log is reloaded. Then the page that was in front before the
  // run comes back, and the Restore tab is refreshed if it was that page.
  Guarded([this] { LoadLog(); });
  PageControl1->setCurrentIndex(page);
  if (page == 1) Guarded([this] { restoreTab_->Refresh(); });
  return result.outcome;
}

void TFormMain::SpRestoreClick() {
  // Follows the same rules as SpStartClick. Guarded catches std::exception, so the flag is cleared
  // after every failure of that kind.
  if (busy_ || runStarting_) return;
  // Like a backup: no scheduled or tray run starts between the question and the last message.
  runStarting_ = true;
  Guarded([this] { restoreTab_->SpRestoreClick(); });
  runStarting_ = false;
}

// ---------------------------------------------------------------- log

void TFormMain::LoadLog() { logGrid_->ShowLog(core::LoadLog(folder_, settings_.logCount)); }

// Errors while clearing are reported. The log is reloaded either way, so the grid shows what is on
// disk.
void TFormMain::Clearalllog1Click() {
  Guarded([this] { core::ClearLog(folder_); });
  LoadLog();
}

}  // namespace gui
