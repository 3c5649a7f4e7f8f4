// The preferences dialog: General (start at login, log limit) and Backup (padding, question,
// existing archive) tabs.
#include "dialogs/TFormPreferences.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/AutoStart.h"
#include "core/IniFile.h"
#include "dialogs/GuiText.h"
#include "dialogs/Help.h"
#include "dialogs/QtPrompts.h"

namespace gui {

namespace {

// Reads the text as UTF-8 and parents the label to the given widget.
QLabel* Label(const char* text, QWidget* parent) {
  return new QLabel(QString::fromUtf8(text), parent);
}

// Sets the Qt object name and returns the same widget, so a widget can be created, named and
// stored in one expression and later found by name with findChild.
template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

}  // namespace

// result_ starts as a copy of held. Settings that this form does not show are therefore carried
// unchanged into the applied result.
TFormPreferences::TFormPreferences(const core::GlobalSettings& held, const core::DataFolder& folder,
                                   std::string executable, QWidget* parent)
    : QDialog(parent), result_(held), folder_(folder), executable_(std::move(executable)) {
  setObjectName(QStringLiteral("TFormPreferences"));
  setWindowTitle(QStringLiteral("Preferences"));
  // Together with SetFixedSize on the layout, these flags keep the window at its content size with
  // only a title and a close button.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);

  tabs_ = Named(new QTabWidget(this), "PageControl1");

  // General: the Run and Log groups.
  auto* general = new QWidget;
  auto* runGroup = new QGroupBox(QStringLiteral("Run"), general);
  cbRun_ = Named(new QCheckBox(QStringLiteral("Run  VIR Ovaruz when windows starts"), runGroup),
                 "cbRun");
  cbMini_ = Named(new QCheckBox(QStringLiteral("Run Minimized"), runGroup), "cbMini");
  auto* runLayout = new QVBoxLayout(runGroup);
  runLayout->addWidget(cbRun_);
  runLayout->addWidget(cbMini_);

  auto* logGroup = new QGroupBox(QStringLiteral("Log"), general);
  logSpinEdit_ = Named(new QSpinBox(logGroup), "LogSpinEdit");
  // The allowed log count comes from the core limits, so the box cannot hold a value outside them.
  logSpinEdit_->setRange(core::kMinLogCount, core::kMaxLogCount);
  auto* logRow = new QHBoxLayout;
  logRow->addWidget(Label("When the log items exceed", logGroup));
  logRow->addWidget(logSpinEdit_);
  logRow->addWidget(Label(",the log", logGroup));
  logRow->addStretch();
  auto* logLayout = new QVBoxLayout(logGroup);
  logLayout->addLayout(logRow);
  logLayout->addWidget(Label("will be cleared except for the last 5 items.", logGroup));

  auto* generalLayout = new QVBoxLayout(general);
  generalLayout->addWidget(runGroup);
  generalLayout->addWidget(logGroup);
  generalLayout->addStretch();
  tabs_->addTab(general, QStringLiteral("General"));

  // Backup: number padding, the question before a backup, an existing archive.
  auto* backup = new QWidget;
  cbWidth_ =
      Named(new QCheckBox(QStringLiteral("If filename suffix is number,when number width"), backup),
            "cbWidth");
  spinEdit1_ = Named(new QSpinBox(backup), "SpinEdit1");
  // The padded number width is limited to 2 through 30.
  spinEdit1_->setRange(2, 30);
  auto* widthRow = new QHBoxLayout;
  widthRow->addSpacing(20);
  widthRow->addWidget(Label("is less than", backup));
  widthRow->addWidget(spinEdit1_);
  widthRow->addWidget(Label(", append 0 before number", backup));
  widthRow->addStretch();
  cbprompt_ = Named(new QCheckBox(QStringLiteral("Prompt before start backup a project"), backup),
                    "cbprompt");
  cbVerify_ = Named(
      new QCheckBox(QStringLiteral("New projects verify the archive after each backup"), backup),
      "cbVerify");
  auto* existsGroup = new QGroupBox(QStringLiteral("When  backup, if  filename exists:"), backup);
  rbOverwrite_ = Named(new QRadioButton(QStringLiteral("Overwrite"), existsGroup), "rbOverwrite");
  rbSkip_ = Named(new QRadioButton(QStringLiteral("Skip"), existsGroup), "rbSkip");
  auto* existsLayout = new QHBoxLayout(existsGroup);
  existsLayout->addWidget(rbOverwrite_);
  existsLayout->addWidget(rbSkip_);
  existsLayout->addStretch();

  auto* backupLayout = new QVBoxLayout(backup);
  backupLayout->addWidget(cbWidth_);
  backupLayout->addLayout(widthRow);
  backupLayout->addSpacing(8);
  backupLayout->addWidget(cbprompt_);
  backupLayout->addWidget(cbVerify_);
  backupLayout->addSpacing(8);
  backupLayout->addWidget(existsGroup);
  backupLayout->addStretch();
  tabs_->addTab(backup, QStringLiteral("Backup"));

  auto* help = Named(new QPushButton(QStringLiteral("H&elp"), this), "btnHelp");
  // Help and Apply are not auto-default, so Enter presses Close, the only default button.
  help->setAutoDefault(false);
  auto* apply = Named(new QPushButton(QStringLiteral("&Apply"), this), "btnApply");
  apply->setAutoDefault(false);
  auto* close = Named(new QPushButton(QStringLiteral("Clo&se"), this), "btnClose");
  close->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(help);
  buttons->addStretch();
  buttons->addWidget(apply);
  buttons->addWidget(close);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(cbRun_, &QCheckBox::toggled, this, &TFormPreferences::cbRunClick);
  // Opens help context 601.
  connect(help, &QPushButton::clicked, this, [] { ShowHelp(601); });
  connect(apply, &QPushButton::clicked, this, &TFormPreferences::btnApplyClick);
  // Close rejects. Only Apply accepts, so closing without Apply leaves the caller's settings
  // untouched.
  connect(close, &QPushButton::clicked, this, &QDialog::reject);

  // Start at login shows whether the entry really starts this program; Is Minimized comes from
  // the file; the rest from the main window's held values.
  tabs_->setCurrentIndex(0);
  // The start-at-login box reflects whether an autostart entry for this executable is actually
  // enabled, not the held autoRun value.
  cbRun_->setChecked(core::IsAutoStartEnabled(executable_));
  cbMini_->setChecked(
      core::IniFile(folder_.ProjectIni()).ReadBool(core::kCommonSection, "Is Minimized", false));
  // Called directly because setChecked emits toggled only when the state changes. When the box
  // stays unchecked, no signal fires and cbMini_ would otherwise stay enabled.
  cbRunClick();
  cbprompt_->setChecked(held.promptBeforeBackup);
  cbVerify_->setChecked(held.verifyNewProjects);
  cbWidth_->setChecked(held.isAppend0);
  spinEdit1_->setValue(held.width);
  rbOverwrite_->setChecked(held.isOverWrite);
  // Both radio buttons are set explicitly so that exactly one of them matches held.isOverWrite.
  rbSkip_->setChecked(!held.isOverWrite);
  logSpinEdit_->setValue(held.logCount);
}

// Run Minimized can be changed only while start-at-login is checked.
void TFormPreferences::cbRunClick() {
  cbMini_->setEnabled(cbRun_->isChecked());
}

void TFormPreferences::btnApplyClick() {
  // A number still being typed is taken as the box shows it once it loses the focus.
  logSpinEdit_->interpretText();
  spinEdit1_->interpretText();

  // Starts from result_ so that fields not on this form keep their held values.
  core::GlobalSettings s = result_;
  s.autoRun = cbRun_->isChecked();
  s.isMinimized = cbMini_->isChecked();
  s.promptBeforeBackup = cbprompt_->isChecked();
  s.verifyNewProjects = cbVerify_->isChecked();
  s.isAppend0 = cbWidth_->isChecked();
  s.width = spinEdit1_->value();
  s.isOverWrite = rbOverwrite_->isChecked();
  s.logCount = logSpinEdit_->value();

  // If enabling autostart throws, the error is shown. autoRun and isMinimized are then reloaded
  // from the project ini, so the saved preferences do not claim a start at login that was not set
  // up.
  if (s.autoRun) {
    try {
      core::EnableAutoStart(executable_);
    } catch (const core::EAutoStartError& e) {
      ShowMessage(e.what(), zip::MsgKind::Error);
      const core::IniDocument stored = core::IniFile(folder_.ProjectIni()).Load();
      s.autoRun = stored.ReadBool(core::kCommonSection, "Auto Run", false);
      s.isMinimized = stored.ReadBool(core::kCommonSection, "Is Minimized", false);
    }
  } else {
    // Removing fails silently: the keys still say the program does not start at login.
    core::DisableAutoStart();
  }
  try {
    core::SavePreferences(folder_, s);
  } catch (const core::EIniFileException& e) {
    // The main window still takes the values and stores them at exit.
    ShowMessage(e.what(), zip::MsgKind::Error);
  }
  // result_ is updated before accept, so Result() returns the applied values even when saving to
  // disk failed.
  result_ = s;
  accept();
}

// Returns false when the dialog is closed without Apply. Otherwise it copies the applied settings
// into settings and, if a callback was given, passes it the new log count.
bool RunPreferences(QWidget* parent, core::GlobalSettings& settings,
                    const std::function<void(int)>& onLogCount) {
  TFormPreferences form(settings, core::DataFolder::Current(),
                        S(QCoreApplication::applicationFilePath()), parent);
  if (form.exec() != QDialog::Accepted) return false;
  settings = form.Result();
  if (onLogCount) onLogCount(settings.logCount);
  return true;
}

}  // namespace gui
