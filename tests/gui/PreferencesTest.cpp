// Preferences: filled from the held settings, the file and the autostart entry; Apply stores
// everything at once and writes or removes the entry; Close changes nothing.
#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>
#include <cstdlib>

#include "DialogTestSupport.h"
#include "core/AutoStart.h"
#include "core/IniFile.h"
#include "dialogs/Help.h"
#include "dialogs/PreferencesDialog.h"

using gui::PreferencesDialog;
using testsupport::Child;

namespace {

// Every dialog in this test gets this executable path. The autostart entry is compared against it,
// so an entry written for this path reads back as enabled and an entry for any other path does
// not.
const std::string kExe = "/opt/ovaruz/bin/ovaruz";

// These are the held settings the dialog is built from. Each value set here is checked later
// against a control: promptBeforeBackup against cbprompt, padNumber against cbWidth, numberWidth 4
// against SpinEdit1, overwriteArchives against rbOverwrite and logCount 70 against LogSpinEdit.
core::GlobalSettings Held() {
  core::GlobalSettings s;
  s.projects = {"Docs"};
  s.promptBeforeBackup = true;
  s.padNumber = true;
  s.numberWidth = 4;
  s.overwriteArchives = true;
  s.logCount = 70;
  return s;
}

}  // namespace

class PreferencesTest : public QObject {
  Q_OBJECT
 private:
  // This folder stands in for the config home for the whole test object, so any autostart entry
  // the dialog writes or removes lands here.
  QTemporaryDir config_;

 private slots:
  // Runs before every test slot. It points XDG_CONFIG_HOME at the temporary folder and then
  // disables autostart, so each test starts with no entry whatever the previous one left.
  void init() {
    QVERIFY(config_.isValid());
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    core::DisableAutoStart();
  }

  void fillsFromHeldValuesFileAndEntry() {
    testsupport::TempDataFolder data;
    // The file holds its own values for two keys. "Is Minimized" true shows in cbMini. "Is Append
    // 0" false loses to the held padNumber true, so cbWidth stays checked.
    core::IniFile(data.Folder().ProjectIni()).WriteBool("Common", "Is Minimized", true);
    core::IniFile(data.Folder().ProjectIni()).WriteBool("Common", "Is Append 0", false);
    PreferencesDialog form(Held(), data.Folder(), kExe);
    QCOMPARE(form.windowTitle(), QString("Preferences"));
    QCOMPARE(Child<QTabWidget>(&form, "PageControl1")->currentIndex(), 0);
    auto* run = Child<QCheckBox>(&form, "cbRun");
    auto* mini = Child<QCheckBox>(&form, "cbMini");
    QCOMPARE(run->text(), QString("Run  VIR Ovaruz when windows starts"));
    // init removed the entry, so cbRun starts unchecked. cbMini still shows the file's check mark
    // but is disabled while cbRun is off; checking cbRun enables it.
    QVERIFY(!run->isChecked());
    QVERIFY(mini->isChecked());
    QVERIFY(!mini->isEnabled());
    run->setChecked(true);
    QVERIFY(mini->isEnabled());
    // The held values win over the file for the other five.
    QVERIFY(Child<QCheckBox>(&form, "cbWidth")->isChecked());
    QCOMPARE(Child<QSpinBox>(&form, "SpinEdit1")->value(), 4);
    QVERIFY(Child<QCheckBox>(&form, "cbprompt")->isChecked());
    QVERIFY(Child<QRadioButton>(&form, "rbOverwrite")->isChecked());
    QCOMPARE(Child<QSpinBox>(&form, "LogSpinEdit")->value(), 70);
    // Close is the default button, so pressing Enter leaves the dialog without storing anything.
    QVERIFY(Child<QPushButton>(&form, "btnClose")->isDefault());

    // An entry that starts this executable shows as checked; one for another program does not.
    core::EnableAutoStart(kExe);
    PreferencesDialog same(Held(), data.Folder(), kExe);
    QVERIFY(Child<QCheckBox>(&same, "cbRun")->isChecked());
    // The entry now exists but names a different executable, so this dialog must not read it as
    // its own.
    PreferencesDialog other(Held(), data.Folder(), "/other/ovaruz");
    QVERIFY(!Child<QCheckBox>(&other, "cbRun")->isChecked());
  }

  void applyStoresAllAndWritesOrRemovesTheEntry() {
    testsupport::TempDataFolder data;
    testsupport::MessageRecorder boxes;
    {
      // The first dialog lives in its own block and is destroyed before the file is read, so the
      // checks after the block see only what Apply itself stored.
      PreferencesDialog form(core::GlobalSettings(), data.Folder(), kExe);
      Child<QCheckBox>(&form, "cbRun")->setChecked(true);
      Child<QCheckBox>(&form, "cbMini")->setChecked(true);
      Child<QCheckBox>(&form, "cbWidth")->setChecked(true);
      Child<QSpinBox>(&form, "SpinEdit1")->setValue(5);
      Child<QCheckBox>(&form, "cbprompt")->setChecked(true);
      Child<QRadioButton>(&form, "rbOverwrite")->setChecked(true);
      Child<QSpinBox>(&form, "LogSpinEdit")->setValue(20);
      // Apply accepts the dialog, writes the entry for kExe and stores every control's value.
      // Result() then carries the new settings, here logCount 20.
      Child<QPushButton>(&form, "btnApply")->click();
      QCOMPARE(form.result(), int(QDialog::Accepted));
      QVERIFY(core::IsAutoStartEnabled(kExe));
      QCOMPARE(form.Result().logCount, 20);
    }
    const core::IniDocument doc = core::IniFile(data.Folder().ProjectIni()).Load();
    // Each of the five flags is read with a default of false, so a missing key fails just like a
    // false one. QVERIFY2 prints the key that failed.
    for (const char* key :
         {"Auto Run", "Is Minimized", "Is Append 0", "IsOverWrite", "PromptBeforeBackup"})
      QVERIFY2(doc.ReadBool("Common", key, false), key);
    QCOMPARE(doc.ReadInteger("Common", "Width", 0), 5);
    QCOMPARE(doc.ReadInteger("Common", "Log Count", 0), 20);

    // Unchecking removes the entry and keeps the check mark of "Run Minimized".
    PreferencesDialog form(core::LoadGlobalSettings(data.Folder()), data.Folder(), kExe);
    QVERIFY(Child<QCheckBox>(&form, "cbRun")->isChecked());
    Child<QCheckBox>(&form, "cbRun")->setChecked(false);
    form.Apply();
    // Removing the entry deletes the autostart file itself, not just its contents.
    QVERIFY(!QFile::exists(gui::Q(core::AutoStartFile())));
    const core::GlobalSettings stored = core::LoadGlobalSettings(data.Folder());
    QVERIFY(!stored.autoRun);
    QVERIFY(stored.startMinimized);
    // The plain startMinimized field keeps its stored true, while StartMinimized() reports false
    // because autoRun is now off.
    QVERIFY(!stored.StartMinimized());
    // Neither Apply raised a message box.
    QVERIFY(boxes.boxes.empty());
  }

  // Writing the autostart entry fails here. The dialog must still accept, store the start keys as
  // off, and store all other values.
  void entryThatCannotBeWrittenKeepsTheStoredStartKeys() {
    testsupport::TempDataFolder data;
    testsupport::MessageRecorder boxes;
    // Replaces the autostart directory with an ordinary file of the same name. Creating the entry
    // inside it then has to fail.
    QDir(config_.filePath("autostart")).removeRecursively();
    QFile blocker(config_.filePath("autostart"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PreferencesDialog form(core::GlobalSettings(), data.Folder(), kExe);
    Child<QCheckBox>(&form, "cbRun")->setChecked(true);
    Child<QCheckBox>(&form, "cbMini")->setChecked(true);
    Child<QSpinBox>(&form, "LogSpinEdit")->setValue(30);
    form.Apply();
    // Removes the blocking file so later tests can create the autostart directory again.
    QFile::remove(config_.filePath("autostart"));
    // The failure shows up as exactly one message box. The dialog still ends accepted.
    QCOMPARE(boxes.Take(),
             std::vector<std::string>{"Failed to set data for 'Tessaly Rududira Backup'"});
    QCOMPARE(form.result(), int(QDialog::Accepted));
    const core::GlobalSettings stored = core::LoadGlobalSettings(data.Folder());
    // Both start keys are stored as off, matching the entry that could not be written. logCount 30
    // still goes through, both in the file and in Result().
    QVERIFY(!stored.autoRun);
    QVERIFY(!stored.startMinimized);
    QCOMPARE(stored.logCount, 30);
    QVERIFY(!form.Result().autoRun);
    QCOMPARE(form.Result().logCount, 30);
  }

  void runAppliesOrClosesWithoutChange() {
    testsupport::TempDataFolder data;
    core::GlobalSettings settings = Held();
    std::vector<int> logCounts;
    // Records every log count that RunPreferences passes to the callback. It must stay empty after
    // Close.
    auto onLogCount = [&](int n) { logCounts.push_back(n); };

    // The lambda works on the modal dialog that the next RunPreferences call opens. It edits two
    // values and then presses Close.
    testsupport::WhenModal<PreferencesDialog>([](PreferencesDialog* form) {
      Child<QSpinBox>(form, "LogSpinEdit")->setValue(20);
      Child<QCheckBox>(form, "cbprompt")->setChecked(false);
      Child<QPushButton>(form, "btnClose")->click();
    });
    // After Close, RunPreferences returns false, leaves the held settings untouched, never calls
    // the callback and writes no project ini.
    QVERIFY(!gui::RunPreferences(nullptr, settings, onLogCount));
    QCOMPARE(settings.logCount, 70);
    QVERIFY(settings.promptBeforeBackup);
    QVERIFY(logCounts.empty());
    QVERIFY(!QFile::exists(gui::Q(data.Folder().ProjectIni())));

    // Opening again shows the held values, not those typed before Close.
    testsupport::WhenModal<PreferencesDialog>([](PreferencesDialog* form) {
      QCOMPARE(Child<QSpinBox>(form, "LogSpinEdit")->value(), 70);
      Child<QSpinBox>(form, "LogSpinEdit")->setValue(20);
      Child<QPushButton>(form, "btnApply")->click();
    });
    // After Apply it returns true and copies the new log count into settings. It reports that
    // count once to the callback and keeps fields the dialog does not show, such as projects.
    QVERIFY(gui::RunPreferences(nullptr, settings, onLogCount));
    QCOMPARE(settings.logCount, 20);
    QCOMPARE(settings.projects, std::vector<std::string>{"Docs"});
    QCOMPARE(logCounts, std::vector<int>{20});
  }

  void helpTopic() {
    testsupport::TempDataFolder data;
    std::vector<int> topics;
    // Routes help requests to a recorder for this test only. The empty handler set afterwards
    // keeps later tests unaffected.
    gui::SetHelpHandler([&](int n) { topics.push_back(n); });
    PreferencesDialog form(core::GlobalSettings(), data.Folder(), kExe);
    Child<QPushButton>(&form, "btnHelp")->click();
    gui::SetHelpHandler({});
    // One click on Help makes exactly one request, carrying the dialog's topic number.
    QCOMPARE(topics, std::vector<int>{601});
  }
};

QTEST_MAIN(PreferencesTest)
#include "PreferencesTest.moc"
