// The preferences dialog: General (start at login, log limit) and Backup (padding, question,
// existing archive) tabs.
#include "dialogs/PreferencesDialog.h"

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

// The label's parent owns it; the text is read as UTF-8.
QLabel* Label(const char* text, QWidget* parent) {
  return new QLabel(QString::fromUtf8(text), parent);
}

// Returns the widget it was given, so creating and naming fit in one expression.
template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

}  // namespace

// result_ starts as the held settings, so every field the dialog does not show passes through
// Apply unchanged.
PreferencesDialog::PreferencesDialog(const core::GlobalSettings& held,
                                     const core::DataFolder& folder, std::string executable,
                                     QWidget* parent)
    : QDialog(parent), result_(held), folder_(folder), executable_(std::move(executable)) {
  setObjectName(QStringLiteral("TFormPreferences"));
  setWindowTitle(QStringLiteral("Preferences"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);

  // The pages are built before BuildButtonRow because that method puts tabs_ into the dialog's
  // layout.
  tabs_ = Named(new QTabWidget(this), "PageControl1");
  tabs_->addTab(BuildGeneralPage(), QStringLiteral("General"));
  tabs_->addTab(BuildBackupPage(), QStringLiteral("Backup"));
  BuildButtonRow();
  // The connection is made before ShowHeldValues, so showing the held value also updates the
  // enabled state when the box changes.
  connect(startAtLogin_, &QCheckBox::toggled, this, &PreferencesDialog::OnStartAtLoginToggled);
  ShowHeldValues(held);
}

QWidget* PreferencesDialog::BuildGeneralPage() {
  auto* page = new QWidget;
  auto* runGroup = new QGroupBox(QStringLiteral("Run"), page);
  startAtLogin_ = Named(
      new QCheckBox(QStringLiteral("Run  VIR Ovaruz when windows starts"), runGroup), "cbRun");
  startMinimized_ = Named(new QCheckBox(QStringLiteral("Run Minimized"), runGroup), "cbMini");
  auto* runLayout = new QVBoxLayout(runGroup);
  runLayout->addWidget(startAtLogin_);
  runLayout->addWidget(startMinimized_);

  auto* logGroup = new QGroupBox(QStringLiteral("Log"), page);
  logLimit_ = Named(new QSpinBox(logGroup), "LogSpinEdit");
  // The spin box clamps typed values to the range the core accepts for the log limit.
  logLimit_->setRange(core::kMinLogCount, core::kMaxLogCount);
  auto* logRow = new QHBoxLayout;
  logRow->addWidget(Label("When the log items exceed", logGroup));
  logRow->addWidget(logLimit_);
  logRow->addWidget(Label(",the log", logGroup));
  logRow->addStretch();
  auto* logLayout = new QVBoxLayout(logGroup);
  logLayout->addLayout(logRow);
  logLayout->addWidget(Label("will be cleared except for the last 5 items.", logGroup));

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(runGroup);
  layout->addWidget(logGroup);
  layout->addStretch();
  return page;
}

QWidget* PreferencesDialog::BuildBackupPage() {
  auto* page = new QWidget;
  padNumbers_ =
      Named(new QCheckBox(QStringLiteral("If filename suffix is number,when number width"), page),
            "cbWidth");
  numberWidth_ = Named(new QSpinBox(page), "SpinEdit1");
  // Any width from 2 to 30 can be chosen.
  numberWidth_->setRange(2, 30);
  auto* widthRow = new QHBoxLayout;
  widthRow->addSpacing(20);
  widthRow->addWidget(Label("is less than", page));
  widthRow->addWidget(numberWidth_);
  widthRow->addWidget(Label(", append 0 before number", page));
  widthRow->addStretch();
  promptBeforeBackup_ = Named(
      new QCheckBox(QStringLiteral("Prompt before start backup a project"), page), "cbprompt");
  verifyNewProjects_ = Named(
      new QCheckBox(QStringLiteral("New projects verify the archive after each backup"), page),
      "cbVerify");
  // Both radio buttons share this group box as parent, so checking one unchecks the other.
  auto* existsGroup = new QGroupBox(QStringLiteral("When  backup, if  filename exists:"), page);
  overwriteExisting_ =
      Named(new QRadioButton(QStringLiteral("Overwrite"), existsGroup), "rbOverwrite");
  skipExisting_ = Named(new QRadioButton(QStringLiteral("Skip"), existsGroup), "rbSkip");
  auto* existsLayout = new QHBoxLayout(existsGroup);
  existsLayout->addWidget(overwriteExisting_);
  existsLayout->addWidget(skipExisting_);
  existsLayout->addStretch();

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(padNumbers_);
  layout->addLayout(widthRow);
  layout->addSpacing(8);
  layout->addWidget(promptBeforeBackup_);
  layout->addWidget(verifyNewProjects_);
  layout->addSpacing(8);
  layout->addWidget(existsGroup);
  layout->addStretch();
  return page;
}

void PreferencesDialog::BuildButtonRow() {
  auto* help = Named(new QPushButton(QStringLiteral("H&elp"), this), "btnHelp");
  // Help and Apply are not auto-default, so Enter presses Close, which rejects and stores nothing.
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
  // SetFixedSize keeps the dialog at its layout's size hint, matching the fixed-size window hint.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(help, &QPushButton::clicked, this, [] { ShowHelp(601); });
  connect(apply, &QPushButton::clicked, this, &PreferencesDialog::Apply);
  // Close rejects, so RunPreferences leaves the settings untouched and returns false.
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void PreferencesDialog::ShowHeldValues(const core::GlobalSettings& held) {
  // Start at login shows whether the entry really starts this program; Is Minimized comes from
  // the file; the rest from the main window's held values.
  tabs_->setCurrentIndex(0);
  startAtLogin_->setChecked(core::IsAutoStartEnabled(executable_));
  startMinimized_->setChecked(core::IniFile(folder_.ProjectIni())
                                  .ReadBool(core::kCommonSection, core::kKeyIsMinimized, false));
  // Called directly because setChecked emits toggled only on a change: an entry that is off leaves
  // the box unchecked, no signal fires, and Run Minimized would otherwise stay enabled.
  OnStartAtLoginToggled();
  promptBeforeBackup_->setChecked(held.promptBeforeBackup);
  verifyNewProjects_->setChecked(held.verifyNewProjects);
  padNumbers_->setChecked(held.padNumber);
  numberWidth_->setValue(held.numberWidth);
  // Both buttons are set so that exactly one is checked, whatever the held value.
  overwriteExisting_->setChecked(held.overwriteArchives);
  skipExisting_->setChecked(!held.overwriteArchives);
  logLimit_->setValue(held.logCount);
}

void PreferencesDialog::OnStartAtLoginToggled() {
  startMinimized_->setEnabled(startAtLogin_->isChecked());
}

void PreferencesDialog::Apply() {
  // A number still being typed is taken as the box shows it once it loses the focus.
  logLimit_->interpretText();
  numberWidth_->interpretText();

  // The copy keeps the fields this dialog does not edit as they were held.
  core::GlobalSettings s = result_;
  s.autoRun = startAtLogin_->isChecked();
  s.startMinimized = startMinimized_->isChecked();
  s.promptBeforeBackup = promptBeforeBackup_->isChecked();
  s.verifyNewProjects = verifyNewProjects_->isChecked();
  s.padNumber = padNumbers_->isChecked();
  s.numberWidth = numberWidth_->value();
  s.overwriteArchives = overwriteExisting_->isChecked();
  s.logCount = logLimit_->value();

  // The autostart entry is written before saving, so a failure can still change what gets saved.
  if (s.autoRun) {
    try {
      core::EnableAutoStart(executable_);
    } catch (const core::EAutoStartError& e) {
      ShowMessage(e.what(), zip::MsgKind::Error);
      // After a failed write the saved Auto Run and Is Minimized are read back from project.ini
      // (false when absent), so what is saved matches what was stored before.
      const core::IniDocument stored = core::IniFile(folder_.ProjectIni()).Load();
      s.autoRun = stored.ReadBool(core::kCommonSection, core::kKeyAutoRun, false);
      s.startMinimized = stored.ReadBool(core::kCommonSection, core::kKeyIsMinimized, false);
    }
  } else {
    // Removing fails silently: the keys still say the program does not start at login.
    core::DisableAutoStart();
  }
  // A failed save is only reported: result_ is still updated and the dialog still closes with OK.
  try {
    core::SavePreferences(folder_, s);
  } catch (const core::EIniFileException& e) {
    // The main window still takes the values and stores them at exit.
    ShowMessage(e.what(), zip::MsgKind::Error);
  }
  result_ = s;
  accept();
}

// The dialog uses the current data folder and this program's own path, the path the autostart
// entry is checked against.
bool RunPreferences(QWidget* parent, core::GlobalSettings& settings,
                    const std::function<void(int)>& onLogCount) {
  PreferencesDialog dialog(settings, core::DataFolder::Current(),
                           S(QCoreApplication::applicationFilePath()), parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  settings = dialog.Result();
  // onLogCount is called after every Apply, even when the limit did not change.
  if (onLogCount) onLogCount(settings.logCount);
  return true;
}

}  // namespace gui
