// The main window as a user lives in it, offscreen on a temporary data folder: a project written
// by hand is loaded at start; edit, cancel and save; a backup with its progress, busy state,
// message, log rows and advanced number; rename, copy and delete with their data files; the
// source-list buttons; the note on a suffix that stops every later run; the schedule timer's
// ticks; the status line and tray tooltip with each project's last and next run; the read-only
// state after a garbage data file.
#include <QtTest>

#include "DialogTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <deque>
#include <filesystem>
#include <fstream>

#include "app/MainWindow.h"
#include "core/IniFile.h"
#include "core/ProjectWizard.h"
#include "dialogs/AddProjectWizard.h"
#include "dialogs/MessageBox.h"
#include "dialogs/PreferencesDialog.h"
#include "dialogs/TimedMessageWindow.h"

namespace fs = std::filesystem;
using testsupport::Child;
using testsupport::ReadText;
using testsupport::WriteText;

class MainWindowTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::string root_;
  std::vector<std::string> boxes_;        // every message box text
  std::vector<zip::MsgButtons> buttons_;  // the buttons of each of them
  std::deque<bool> answers_;              // answers to yes/no boxes (empty: Yes)
  std::deque<std::string> paths_;         // answers to file and folder dialogs
  std::vector<std::string> timed_;        // every timed message
  base::DateTime now_ = *base::DateTime::FromParts(2026, 5, 4, 10, 0, 0);

  std::string Home() const { return root_ + "/home/"; }
  std::string Out() const { return root_ + "/out/"; }
  std::string Ini() const { return ReadText(Home() + "project.ini"); }

  // Two projects: Docs (numbered, keeps 2, sources in src/) and Photos (scheduled daily).
  void WriteProjects() {
    WriteText(root_ + "/src/a.txt", "alpha\n");
    WriteText(root_ + "/src/b.txt", "beta\n");
    fs::create_directories(Out());
    WriteText(Home() + "project.ini", testsupport::SampleProjectsIni(root_, Out()));
  }

  std::unique_ptr<gui::MainWindow> Start() {
    return std::make_unique<gui::MainWindow>(core::DataFolder(Home()), [this] { return now_; });
  }
  static QWidget* BackupPage(QWidget* w) { return Child<QWidget>(w, "Tabbackup"); }

 private slots:
  void init() {
    QVERIFY(dir_.isValid());
    root_ = dir_.path().toStdString() + "/case" + std::to_string(rand());
    boxes_.clear();
    buttons_.clear();
    answers_.clear();
    paths_.clear();
    timed_.clear();
    gui::SetMessageBoxHandler(
        [this](const std::string& text, const std::string&, zip::MsgKind, zip::MsgButtons b) {
          boxes_.push_back(text);
          buttons_.push_back(b);
          if (b != zip::MsgButtons::YesNo && b != zip::MsgButtons::YesNoCancel &&
              b != zip::MsgButtons::YesNoDefaultNo)
            return zip::MsgResult::OK;
          bool yes = true;
          if (!answers_.empty()) {
            yes = answers_.front();
            answers_.pop_front();
          }
          return yes ? zip::MsgResult::Yes : zip::MsgResult::No;
        });
    gui::SetFileDialogHandler([this](const zip::FileDialogRequest&) -> std::optional<std::string> {
      if (paths_.empty()) return std::nullopt;
      std::string p = paths_.front();
      paths_.pop_front();
      return p;
    });
    gui::SetTimedMessageHandler(
        [this](const std::string& text, core::MessageKind, int) { timed_.push_back(text); });
  }
  void cleanup() {
    gui::SetMessageBoxHandler({});
    gui::SetFileDialogHandler({});
    gui::SetTimedMessageHandler({});
  }

  // Start-up loads the last project; Edit, a changed prefix and Cancel bring the stored record
  // back; a save with an empty prefix, a filename without its folder or a password with a blank
  // at an end is refused with its reason and keeps edit mode; a good save writes it.
  void startEditCancelSave() {
    WriteProjects();
    auto w = Start();
    auto* box = Child<QComboBox>(w.get(), "comboProject");
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->currentText(), QString("Docs"));
    QCOMPARE(box->itemText(1), QString("Photos"));
    QVERIFY(!box->itemIcon(1).isNull());  // the schedule mark
    QWidget* tab = BackupPage(w.get());
    auto* archivePath = Child<QLineEdit>(tab, "EditFilename");
    auto* prefix = Child<QLineEdit>(tab, "EditPrefix");
    auto* sourceGroup = Child<QGroupBox>(tab, "GroupSource");
    QCOMPARE(archivePath->text(), QString::fromStdString(Out() + "docs-7.zip"));
    QVERIFY(!sourceGroup->isEnabled());

    w->EditProject();
    QVERIFY(w->EditMode());
    QVERIFY(sourceGroup->isEnabled());
    QVERIFY(!box->isEnabled());
    QCOMPARE(Child<QListWidget>(tab, "ListboxBackup")->currentRow(), 0);
    prefix->setText("other-");
    QCOMPARE(archivePath->text(), QString::fromStdString(Out() + "other-7.zip"));
    w->CancelEdit();
    QVERIFY(!w->EditMode());
    QCOMPARE(prefix->text(), QString("docs-"));
    QCOMPARE(archivePath->text(), QString::fromStdString(Out() + "docs-7.zip"));

    w->EditProject();
    prefix->setText("  ");
    w->SaveProject();
    QCOMPARE(boxes_.back(), std::string("Please enter the prefix of backup filename"));
    QVERIFY(w->EditMode());
    prefix->setText("docs2-");
    Child<QSpinBox>(tab, "spStore")->setValue(4);
    // A stored project without the Encryption key shows the traditional cipher; AES-256 is
    // chosen here and saved.
    auto* encryption = Child<QComboBox>(tab, "cbEncryption");
    QCOMPARE(encryption->currentText(), QString("Traditional (compatible with old tools)"));
    QVERIFY(!encryption->isEnabled());
    Child<QCheckBox>(tab, "CheckBoxPassword")->setChecked(true);
    QVERIFY(encryption->isEnabled());
    encryption->setCurrentIndex(1);
    const struct {
      const char* fileName;
      const char* password;
      const char* message;
    } refused[] = {
        {"docs2-7.zip", "pw",
         "The backup filename must be a full path, beginning with \"/\" or \"~/\": "
         "'docs2-7.zip'"},
        {nullptr, "pw ", "The password must not begin or end with a blank."},
    };
    const QString composed = archivePath->text();
    for (const auto& r : refused) {
      archivePath->setText(r.fileName ? QString(r.fileName) : composed);
      Child<QLineEdit>(tab, "EditPassword")->setText(r.password);
      Child<QLineEdit>(tab, "EditConfirmPassword")->setText(r.password);
      w->SaveProject();
      QCOMPARE(boxes_.back(), std::string(r.message));
      QVERIFY(w->EditMode());
    }
    archivePath->setText(composed);
    Child<QLineEdit>(tab, "EditPassword")->setText("pw");
    Child<QLineEdit>(tab, "EditConfirmPassword")->setText("pw");
    w->SaveProject();
    QVERIFY(!w->EditMode());
    const core::IniDocument ini = core::IniFile(Home() + "project.ini").Load();
    QCOMPARE(ini.ReadString("Docs", "Filename prefix"), std::string("docs2-"));
    QCOMPARE(ini.ReadInteger("Docs", "Store Number", 0), 4);
    QCOMPARE(ini.ReadInteger("Docs", "Encryption", -1), 1);
  }

  // A backup from the button: the busy state while it runs, the progress bar moving and back at
  // 0, the completion message, a black log row, the number advanced; a second run over an
  // existing archive (number set back) is interrupted with a red row.
  void backupRunAndLog() {
    WriteProjects();
    WriteText(root_ + "/src/big.bin", std::string(3 << 20, 'x'));
    auto w = Start();
    auto* bar = Child<QProgressBar>(w.get(), "ProgressBar1");
    auto* start = Child<QToolButton>(w.get(), "SpStart");
    int maxProgress = 0;
    bool sawBusy = false;
    connect(bar, &QProgressBar::valueChanged, this, [&](int v) {
      maxProgress = std::max(maxProgress, v);
      if (!start->isEnabled() && w->Busy()) sawBusy = true;
    });
    QCOMPARE(w->StartBackup(), core::BackupOutcome::Succeeded);
    QVERIFY(sawBusy);
    QCOMPARE(maxProgress, 100);
    QCOMPARE(bar->value(), 0);
    QVERIFY(start->isEnabled());
    QVERIFY(fs::exists(Out() + "docs-7.zip"));
    QCOMPARE(timed_.size(), std::size_t{1});
    QVERIFY(timed_[0].rfind("Backup Files Succeeds!\rProject Name: 'Docs'\r"
                            "File Name:    '" +
                                Out() + "docs-7.zip'\rFile Size:    '",
                            0) == 0);
    QWidget* tab = BackupPage(w.get());
    auto* nextNumber = Child<QSpinBox>(tab, "rxSpinvalue");
    QCOMPARE(nextNumber->value(), 8);
    QCOMPARE(Child<QLineEdit>(tab, "EditFilename")->text(),
             QString::fromStdString(Out() + "docs-8.zip"));
    auto* log = Child<QTableWidget>(w.get(), "LogGrid");
    QCOMPARE(log->item(0, 2)->text(), QString("Succeeds"));
    QCOMPARE(log->item(0, 0)->foreground().color(), QColor(Qt::black));

    // A name the ring does not hold but the folder does (put there by hand) stops the run.
    std::ofstream(Out() + "docs-9.zip") << "by hand";
    nextNumber->setValue(9);
    QCOMPARE(w->StartBackup(), core::BackupOutcome::Interrupted);
    QCOMPARE(log->item(0, 2)->text(), QString("Interrupt"));
    QCOMPARE(log->item(0, 4)->foreground().color(), QColor(255, 0, 0));
    QCOMPARE(log->item(1, 2)->text(), QString("Succeeds"));
  }

  // Rename keeps the ring and writes the list at once; copy proposes "Copy of " and adds a
  // record; delete asks, erases record and ring, and leaves the archives.
  void renameCopyDelete() {
    WriteProjects();
    auto w = Start();
    QCOMPARE(w->StartBackup(), core::BackupOutcome::Succeeded);
    QVERIFY(ReadText(Home() + "StoreNumber.txt").find("[Docs]") != std::string::npos);

    auto answerName = [](const QString& text) {
      QTimer::singleShot(0, [text] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        dlg->findChild<QLineEdit*>("EditProjName")->setText(text);
        dlg->accept();
      });
    };
    answerName("photos");
    w->RenameProject();
    QCOMPARE(boxes_.back(), std::string("Project Name exists,Rename fail!"));
    answerName("  Archive  ");
    w->RenameProject();
    auto* box = Child<QComboBox>(w.get(), "comboProject");
    QCOMPARE(box->currentText(), QString("Archive"));
    std::string ini = Ini();
    QVERIFY(ini.find("[Archive]") != std::string::npos);
    QVERIFY(ini.find("[Docs]") == std::string::npos);
    QVERIFY(ini.find("Count0=Archive") != std::string::npos);
    QVERIFY(ReadText(Home() + "StoreNumber.txt").find("[Archive]") != std::string::npos);
    QCOMPARE(w->TrayMenu()->findChild<QMenu*>("menuBackup")->actions().at(0)->text(),
             QString("Archive"));

    QTimer::singleShot(0, [] {
      auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      QVERIFY(dlg);
      QCOMPARE(dlg->findChild<QLineEdit*>("EditProjName")->text(), QString("Copy of Archive"));
      dlg->accept();
    });
    w->CopyProject();
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->currentText(), QString("Copy of Archive"));
    QVERIFY(Ini().find("[Copy of Archive]") != std::string::npos);

    answers_ = {false};
    w->DeleteProject();
    QCOMPARE(box->count(), 3);
    w->DeleteProject();
    QCOMPARE(boxes_.back(), std::string("Do you want to delete 'Copy of Archive' project?"));
    QCOMPARE(buttons_.back(), zip::MsgButtons::YesNoDefaultNo);
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->currentText(), QString("Archive"));
    QVERIFY(Ini().find("[Copy of Archive]") == std::string::npos);
    QVERIFY(fs::exists(Out() + "docs-7.zip"));
  }

  // The six buttons work on their own list: add by file name, by wildcard, move, delete one
  // (with the message when nothing is selected), delete all.
  void sourceListButtons() {
    WriteProjects();
    auto w = Start();
    w->EditProject();
    QWidget* tab = BackupPage(w.get());
    auto* sources = Child<QListWidget>(tab, "ListboxBackup");
    auto* exclusions = Child<QListWidget>(tab, "ListBoxNobackup");
    paths_ = {root_ + "/src/b.txt"};
    Child<QToolButton>(tab, "Button3")->click();  // exclusion list, by file name
    QCOMPARE(exclusions->count(), 1);
    QCOMPARE(sources->count(), 1);
    paths_ = {root_ + "/src/a.txt"};
    Child<QToolButton>(tab, "Button2")->click();
    QCOMPARE(sources->count(), 2);
    sources->setCurrentRow(1);
    Child<QToolButton>(tab, "SpeedButton3")->click();  // up
    QCOMPARE(sources->item(0)->text().toStdString(), root_ + "/src/a.txt");
    exclusions->setCurrentRow(-1);
    Child<QToolButton>(tab, "Button5")->click();
    QCOMPARE(boxes_.back(), std::string("Please select a item by clicking"));
    Child<QToolButton>(tab, "SpeedButton2")->click();  // delete all exclusions
    QCOMPARE(exclusions->count(), 0);
    QCOMPARE(sources->count(), 2);
    w->SaveProject();
    QVERIFY(Ini().find("Backup Directory Count=2") != std::string::npos);
  }

  // "Only files newer than" enables "Use last backup date"; that one, when checked, fixes both
  // pickers to the last backup's time.
  void newerFilesInputs_data() {
    QTest::addColumn<bool>("newer");
    QTest::addColumn<bool>("today");
    QTest::addColumn<bool>("todayEnabled");
    QTest::addColumn<bool>("pickersEnabled");
    QTest::newRow("off") << false << false << false << false;
    QTest::newRow("threshold") << true << false << true << true;
    QTest::newRow("last backup") << true << true << true << false;
    QTest::newRow("last backup, filter off") << false << true << false << false;
  }
  void newerFilesInputs() {
    QFETCH(bool, newer);
    QFETCH(bool, today);
    WriteProjects();
    auto w = Start();
    w->EditProject();
    QWidget* tab = BackupPage(w.get());
    auto* useLastBackupTime = Child<QCheckBox>(tab, "CheckBoxToday");
    Child<QCheckBox>(tab, "CheckBoxAddNewer")->setChecked(newer);
    useLastBackupTime->setChecked(today);
    QTEST(useLastBackupTime->isEnabled(), "todayEnabled");
    QTEST(Child<QDateEdit>(tab, "DateTimePickerToday")->isEnabled(), "pickersEnabled");
    QTEST(Child<QTimeEdit>(tab, "DateTimePickerTime")->isEnabled(), "pickersEnabled");
  }

  // A project whose archive name never changes ("None") says that every run after the first
  // stops while Preferences keeps existing archives; choosing a suffix or overwriting in
  // Preferences takes the note away.
  void suffixNoteFollowsSuffixAndPreferences() {
    WriteProjects();
    auto w = Start();
    QWidget* tab = BackupPage(w.get());
    auto* note = Child<QLabel>(tab, "LabelSuffixNote");
    QVERIFY(note->isHidden());  // Docs is numbered
    Child<QComboBox>(w.get(), "comboProject")->setCurrentText("Photos");
    QVERIFY(!note->isHidden());
    QCOMPARE(note->text(), QString(core::kSameArchiveEveryRunNote));

    w->EditProject();
    Child<QRadioButton>(tab, "RadioUseDate")->setChecked(true);
    QVERIFY(note->isHidden());
    Child<QRadioButton>(tab, "RadioUseNone")->setChecked(true);
    QVERIFY(!note->isHidden());
    w->CancelEdit();

    // Preferences writes into this data folder and the autostart entry under a temporary folder.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    core::SetDataFolderOverride(Home());
    testsupport::WhenModal<gui::PreferencesDialog>([](gui::PreferencesDialog* form) {
      Child<QRadioButton>(form, "rbOverwrite")->setChecked(true);
      Child<QPushButton>(form, "btnApply")->click();
    });
    w->findChild<QAction*>("menuPreferences")->trigger();
    core::SetDataFolderOverride("");
    QVERIFY(w->Settings().overwriteArchives);
    QVERIFY(note->isHidden());
  }

  // A run from the tray loads the project from the file first, even when it is current; while a
  // run waits at its question, another run asked for from the tray does not start.
  void trayRunsReloadAndWait() {
    WriteProjects();
    auto w = Start();
    WriteText(Home() + "project.ini", [&] {
      std::string ini = Ini();
      ini.replace(ini.find("Value=6"), 7, "Value=20");
      return ini;
    }());
    w->BackupFromTray("docs");
    QVERIFY(fs::exists(Out() + "docs-21.zip"));

    w->Settings().promptBeforeBackup = true;
    gui::SetMessageBoxHandler(
        [&](const std::string& text, const std::string&, zip::MsgKind, zip::MsgButtons) {
          boxes_.push_back(text);
          if (text.find("'Docs'") != std::string::npos) w->BackupFromTray("Photos");
          return zip::MsgResult::Yes;
        });
    QCOMPARE(w->StartBackup(), core::BackupOutcome::Succeeded);
    QVERIFY(fs::exists(Out() + "docs-22.zip"));
    QVERIFY(!fs::exists(Out() + "photos.zip"));
    QCOMPARE(Child<QComboBox>(w.get(), "comboProject")->currentText(), QString("Docs"));
    QCOMPARE(Child<QLineEdit>(BackupPage(w.get()), "EditPrefix")->text(), QString("docs-"));
  }

  // The timer's tick: a project due in the past runs, strictly later only; edit mode and the
  // switch turned off skip ticks without advancing; the prompt setting survives a scheduled run.
  void scheduleTicks() {
    WriteProjects();
    auto w = Start();
    QVERIFY(Child<QTimer>(w.get(), "Timer1")->isActive());
    QCOMPARE(w->ScheduleTable().size(), std::size_t{1});
    QCOMPARE(w->ScheduleTable()[0].due, *base::DateTime::FromParts(2026, 5, 4, 9, 0, 0));

    w->EditProject();
    w->OnScheduleTick();
    QVERIFY(!fs::exists(Out() + "photos.zip"));
    w->CancelEdit();

    answers_ = {true};  // yes, disable
    Child<QToolButton>(w.get(), "spEnable")->click();
    QCOMPARE(Child<QToolButton>(w.get(), "spEnable")->toolTip(), QString("Disabled Scheduling"));
    w->OnScheduleTick();
    QVERIFY(!fs::exists(Out() + "photos.zip"));
    Child<QToolButton>(w.get(), "spEnable")->click();
    QCOMPARE(Child<QToolButton>(w.get(), "spEnable")->toolTip(), QString("Enabled Scheduling"));

    w->Settings().promptBeforeBackup = true;
    w->OnScheduleTick();
    QVERIFY(fs::exists(Out() + "photos.zip"));
    QVERIFY(w->Settings().promptBeforeBackup);
    QCOMPARE(Child<QComboBox>(w.get(), "comboProject")->currentText(), QString("Photos"));
    QCOMPARE(w->ScheduleTable()[0].due, *base::DateTime::FromParts(2026, 5, 5, 9, 0, 0));
    w->OnScheduleTick();
    QCOMPARE(timed_.size(), std::size_t{1});
  }

  // The status line shows the current project's last run (from the log) and next run (from the
  // timer's table), the tray's tooltip every project's; a stored "every 1 minute" is shown and
  // run as the editor's 2 minutes.
  void statusLineAndTrayShowLastAndNextRun() {
    WriteProjects();
    std::string ini = Ini();
    ini.replace(ini.find("Project Count=2"), 15, "Project Count=3\nCount2=Quick");
    ini += "\n[Quick]\nFilename prefix=q\nSave Path=" + Out() +
           "\nBackupMode=1\nStartTime_or_Increase=1\n";
    WriteText(Home() + "project.ini", ini);
    now_ = *base::DateTime::FromParts(2026, 5, 4, 8, 0, 0);
    auto w = Start();
    auto* status = Child<QLabel>(w.get(), "ProjectStatus");
    auto* tray = w->findChild<QSystemTrayIcon*>("RxTrayIcon1");
    QVERIFY(tray);
    QCOMPARE(status->text(), QString("Last run: no run logged. Next run: no schedule."));
    QCOMPARE(w->StartBackup(), core::BackupOutcome::Succeeded);
    QCOMPARE(status->text(),
             QString("Last run: Backup Succeeds 2026-05-04 08:00:00. Next run: no schedule."));
    QCOMPARE(tray->toolTip(),
             QString("Tessaly VIR Ovaruz. Right-click to backup\n"
                     "Docs: last Backup Succeeds 2026-05-04 08:00:00, next no schedule\n"
                     "Photos: last no run logged, next 2026-05-04 09:00:00\n"
                     "Quick: last no run logged, next 2026-05-04 08:02:00"));

    w->MakeProjectCurrent("Quick");
    QCOMPARE(Child<QSpinBox>(BackupPage(w.get()), "SpinEditNumber")->value(), 2);
    QCOMPARE(w->ScheduleTable()[1].intervalSeconds, std::int64_t{120});
    QCOMPARE(status->text(), QString("Last run: no run logged. Next run: 2026-05-04 08:02:00."));

    answers_ = {true};  // yes, disable
    Child<QToolButton>(w.get(), "spEnable")->click();
    QCOMPARE(status->text(), QString("Last run: no run logged. Next run: scheduling off."));
  }

  // A data file that is not INI text is reported once at start; the window stays read-only (no
  // run, no save, no log entry, no timer) and the file and the others stay as they were.
  void garbageDataFileKeepsTheWindowReadOnly() {
    WriteProjects();
    const std::string garbage(
        "\x7f"
        "ELF\x02\x01\x01\0\0\0",
        10);
    WriteText(Home() + "log.txt", garbage);
    const std::string ini = Ini();
    auto w = Start();
    QCOMPARE(boxes_.size(), std::size_t{1});
    QVERIFY(boxes_[0].rfind("Cannot read " + Home() + "log.txt: not a text file of sections", 0) ==
            0);
    QVERIFY(w->ReadOnly());
    QVERIFY(Child<QLabel>(w.get(), "ProjectStatus")->text().startsWith("Read-only: Cannot read "));
    for (const char* name : {"SpNew", "SpEdit", "SpStart", "SpRestore", "SpDelete"})
      QVERIFY2(!Child<QToolButton>(w.get(), name)->isEnabled(), name);
    QVERIFY(!Child<QTimer>(w.get(), "Timer1")->isActive());
    QCOMPARE(w->StartBackup(), core::BackupOutcome::NotStarted);
    w->ClearLog();
    w->close();
    QCOMPARE(boxes_.size(), std::size_t{1});
    QCOMPARE(ReadText(Home() + "log.txt"), garbage);
    QCOMPARE(Ini(), ini);
    QVERIFY(!fs::exists(Out() + "docs-7.zip"));
    QVERIFY(!fs::exists(Home() + "StoreNumber.txt"));
  }

  // With no project the Backup tab shows one call to create it and the commands that act on a
  // project are off; the call runs the wizard, whose Finish shows the new project with the
  // commands on; deleting the last project (a question that defaults to No) brings the call back.
  void firstStartLeadsToTheWizard() {
    WriteText(root_ + "/src/a.txt", "alpha\n");
    auto w = Start();
    QWidget* tab = BackupPage(w.get());
    auto* create = Child<QPushButton>(tab, "CreateFirstProject");
    auto* backupItems = w->TrayMenu()->findChild<QMenu*>("menuBackup")->menuAction();
    auto firstStart = [&](bool shown) {
      QCOMPARE(create->isVisibleTo(w.get()), shown);
      QCOMPARE(Child<QGroupBox>(tab, "GroupSource")->isVisibleTo(w.get()), !shown);
      for (const char* name : {"SpEdit", "SpRename", "spCopy", "SpDelete", "SpStart"})
        QVERIFY2(Child<QToolButton>(w.get(), name)->isEnabled() != shown, name);
      QCOMPARE(backupItems->isEnabled(), !shown);
      QVERIFY(Child<QToolButton>(w.get(), "SpNew")->isEnabled());
    };
    firstStart(true);

    paths_ = {root_ + "/src/a.txt"};
    bool wizardOpened = false;
    testsupport::WhenModal<gui::AddProjectWizard>([&](gui::AddProjectWizard* wizard) {
      wizardOpened = true;
      wizard->findChild<QLineEdit*>("comboproject")->setText("First");
      wizard->GoToNextStep();
      wizard->findChild<QToolButton*>("SpeedButton2")->click();  // files by name
      for (int step = 2; step <= 6; ++step) wizard->GoToNextStep();
    });
    create->click();
    QVERIFY(wizardOpened);
    QCOMPARE(Child<QComboBox>(w.get(), "comboProject")->currentText(), QString("First"));
    firstStart(false);
    QCOMPARE(Child<QListWidget>(tab, "ListboxBackup")->count(), 1);

    answers_ = {true};
    w->DeleteProject();
    QCOMPARE(buttons_.back(), zip::MsgButtons::YesNoDefaultNo);
    firstStart(true);
  }

  // Each log cell carries its whole text as a tooltip; after loading and after a run the newest
  // entry, the first row, is in view however far down the grid was scrolled.
  void logShowsFullTextAndNewest() {
    WriteProjects();
    const std::string longInfo = Out() + std::string(120, 'x') + "/archive.zip  12Kb";
    std::string log = "[Common]\nLog Total=40\n";
    for (int k = 1; k <= 40; ++k)
      log += "[Log" + std::to_string(k) + "]\nDate=2026-05-01 10:00:00\nOperate=Backup\n" +
             "Status=Succeeds\nProject=Docs\nInformation=" + longInfo + std::to_string(k) + "\n";
    WriteText(Home() + "log.txt", log);
    auto w = Start();
    w->show();
    Child<QTabWidget>(w.get(), "PageControl1")->setCurrentIndex(2);
    auto* grid = Child<QTableWidget>(w.get(), "LogGrid");
    QCOMPARE(grid->item(0, 4)->toolTip(), QString::fromStdString(longInfo + "40"));
    QCOMPARE(grid->item(0, 3)->toolTip(), QString("Docs"));
    QScrollBar* scroll = grid->verticalScrollBar();
    QVERIFY(scroll->maximum() > 0);
    scroll->setValue(scroll->maximum());
    w->LoadLog();
    QCOMPARE(scroll->value(), 0);

    scroll->setValue(scroll->maximum());
    QCOMPARE(w->StartBackup(), core::BackupOutcome::Succeeded);
    QCOMPARE(scroll->value(), 0);
    QVERIFY(grid->item(0, 4)->toolTip().startsWith(QString::fromStdString(Out() + "docs-7.zip")));
  }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
