// The add-project wizard's window: walking forward and back with each page's refusal, the
// enabled states its handlers keep, the preview and the note on a suffix that stops every later
// run, the help topics, and Finish and Cancel.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest>

#include "DialogTestSupport.h"
#include "core/ArchiveName.h"
#include "core/IniFile.h"
#include "core/ProjectRules.h"
#include "core/ProjectWizard.h"
#include "core/Schedule.h"
#include "dialogs/AddProjectWizard.h"
#include "dialogs/Help.h"
#include "dialogs/Icons.h"
#include "dialogs/SourceListCommands.h"
#include "dialogs/WildcardEditorDialog.h"

using gui::AddProjectWizard;
using testsupport::Child;

namespace {

// Default settings with only the project list filled in; the name check on step 1 compares the
// typed name against that list.
core::GlobalSettings WithProjects(std::vector<std::string> projects) {
  core::GlobalSettings s;
  s.projects = std::move(projects);
  return s;
}

}  // namespace

class WizardTest : public QObject {
  Q_OBJECT
 private slots:
  void walksForwardAndBackWithEachRefusal() {
    testsupport::TempDataFolder data;
    testsupport::MessageRecorder boxes;
    // The wizard opens on step 1 of 6 with Back disabled.
    AddProjectWizard w(WithProjects({"Daily", "Work"}), data.Folder());
    auto* next = Child<QPushButton>(&w, "btnNext");
    auto* back = Child<QPushButton>(&w, "btnBack");
    auto* name = Child<QLineEdit>(&w, "comboproject");
    QCOMPARE(w.windowTitle(), QString("Add project wizard - Step 1 of 6"));
    QVERIFY(!back->isEnabled());

    // Step 1: empty, then an existing name in other case with blanks.
    next->click();
    // Take() empties the recorder, so the count right after it is 0.
    QCOMPARE(boxes.Take(), std::vector<std::string>{"Please input a new project name!"});
    QCOMPARE(boxes.boxes.size(), std::size_t(0));
    // The name is trimmed and compared regardless of case, so "  dAILY " matches "Daily"; the
    // message quotes the trimmed text as typed.
    name->setText("  dAILY ");
    next->click();
    QCOMPARE(boxes.Take(),
             std::vector<std::string>{"Project 'dAILY' exists,please input another name!"});
    QCOMPARE(w.Step(), 1);
    name->setText("Docs");
    next->click();
    QCOMPARE(w.Step(), 2);
    QVERIFY(back->isEnabled());
    QCOMPARE(w.windowTitle(), QString("Add project wizard - Step 2 of 6"));

    // Step 2: an empty source list is refused; files chosen at once are appended in order.
    next->click();
    QCOMPARE(boxes.Take(), std::vector<std::string>{"Please select files to backup"});
    QCOMPARE(w.Step(), 2);
    // The handler answers only the open-files request made by the "by filename" command. It
    // returns three newline-separated paths, which are appended in that order, b before a, not
    // sorted.
    gui::SetFileDialogHandler([](const zip::FileDialogRequest& r) -> std::optional<std::string> {
      if (r.title != "Select files by filename" ||
          r.kind != zip::FileDialogRequest::Kind::OpenFiles)
        return std::nullopt;
      return std::string("/data/b.txt\n/data/a.txt\n/data/c.txt");
    });
    Child<QToolButton>(&w, "SpeedButton2")->click();
    auto* sources = Child<QListWidget>(&w, "ListboxBackup");
    QCOMPARE(sources->count(), 3);
    QCOMPARE(sources->item(0)->text(), QString("/data/b.txt"));
    next->click();
    QCOMPARE(w.Step(), 3);
    // With the sources accepted, step 3 is passed without adding anything.
    next->click();  // exclusions are optional
    QCOMPARE(w.Step(), 4);

    // Step 4: the name became the prefix; a blank prefix, a prefix that is a path and a
    // filename without its folder are refused.
    auto* prefix = Child<QLineEdit>(&w, "EditPrefix");
    auto* preview = Child<QLineEdit>(&w, "EditFilename");
    // On reaching step 4, the prefix is taken from the project name, and the preview joins the
    // default save path, the prefix, the number 1 and ".zip".
    QCOMPARE(prefix->text(), QString("Docs"));
    QCOMPARE(preview->text(), gui::Q(core::DefaultSavePath() + "Docs1.zip"));
    prefix->setText("   ");
    next->click();
    QCOMPARE(boxes.Take(), std::vector<std::string>{"Please enter the prefix of backup filename"});
    QCOMPARE(w.Step(), 4);
    prefix->setText("docs/");
    next->click();
    // The expected text is taken from core::PrefixProblem itself, so the check follows that rule's
    // wording.
    QCOMPARE(boxes.Take(), std::vector<std::string>{core::PrefixProblem("docs/").value()});
    QCOMPARE(w.Step(), 4);
    prefix->setText("docs-");
    // Typing a bare file name into the preview is refused with the message from
    // core::DestinationProblem.
    preview->setText("relative.zip");
    next->click();
    QCOMPARE(boxes.Take(),
             std::vector<std::string>{core::DestinationProblem("relative.zip").value()});
    QCOMPARE(w.Step(), 4);
    gui::SetFileDialogHandler([&](const zip::FileDialogRequest& r) -> std::optional<std::string> {
      if (r.kind != zip::FileDialogRequest::Kind::Folder || r.title != "Please select directory")
        return std::nullopt;
      return gui::S(data.Dir());
    });
    Child<QPushButton>(&w, "SpSelectDirectory")->click();
    gui::SetFileDialogHandler({});
    // Choosing a folder rebuilds the preview from the folder, the prefix "docs-" and the number 1,
    // and replaces the relative name typed before.
    QCOMPARE(preview->text(), data.Dir() + "/docs-1.zip");
    next->click();
    QCOMPARE(w.Step(), 5);

    // Step 5: passwords that differ, and one with a blank at an end, are refused; blanks inside
    // are kept.
    Child<QCheckBox>(&w, "CheckBoxPassword")->setChecked(true);
    Child<QLineEdit>(&w, "EditPassword")->setText("secret");
    // The two passwords differ only in the case of one letter, and that is still refused.
    Child<QLineEdit>(&w, "EditConfirmPassword")->setText("secreT");
    next->click();
    QCOMPARE(boxes.Take(), std::vector<std::string>{"Confirm password is not matching"});
    QCOMPARE(w.Step(), 5);
    // Blanks are not trimmed before comparing, so " secret " does not match "secret".
    Child<QLineEdit>(&w, "EditConfirmPassword")->setText(" secret ");
    next->click();
    QCOMPARE(boxes.Take(), std::vector<std::string>{"Confirm password is not matching"});
    // Now both fields match, but the blanks at the ends bring a different refusal.
    Child<QLineEdit>(&w, "EditPassword")->setText(" secret ");
    next->click();
    QCOMPARE(boxes.Take(),
             std::vector<std::string>{"The password must not begin or end with a blank."});
    QCOMPARE(w.Step(), 5);
    // A blank inside the password is accepted.
    Child<QLineEdit>(&w, "EditPassword")->setText("se cret");
    Child<QLineEdit>(&w, "EditConfirmPassword")->setText("se cret");
    next->click();
    QCOMPARE(w.Step(), 6);
    QCOMPARE(next->text(), QString("Finish"));

    // Back turns Finish into Next; Back on step 2 disables Back.
    back->click();
    QCOMPARE(w.Step(), 5);
    QCOMPARE(next->text(), QString("Next"));
    // Three presses go from step 5 back to step 2, where Back is still enabled; one more reaches
    // step 1 and disables it.
    for (int i = 0; i < 3; ++i) back->click();
    QCOMPARE(w.Step(), 2);
    QVERIFY(back->isEnabled());
    back->click();
    QCOMPARE(w.Step(), 1);
    QVERIFY(!back->isEnabled());

    // A changed name does not replace the prefix typed on step 4; the name is checked again.
    name->setText("Documents");
    // Five presses walk through steps 1 to 6 and the sixth is Finish; no message appears because
    // every page is still valid.
    for (int i = 0; i < 6; ++i) next->click();
    QVERIFY(boxes.boxes.empty());
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(w.FinishedName(), std::string("Documents"));
    const core::IniDocument doc = core::IniFile(data.Folder().ProjectIni()).Load();
    // The prefix stays "docs-" as typed on step 4 even though the name changed to "Documents".
    QCOMPARE(doc.ReadString("Documents", core::kKeyPrefix), std::string("docs-"));
    // The save path is stored with a trailing "/".
    QCOMPARE(doc.ReadString("Documents", core::kKeySavePath), gui::S(data.Dir()) + "/");
    QCOMPARE(doc.ReadInteger("Documents", core::kKeyBackupCount, 0), 3);
    // The check compares against core::ScramblePassword with the project's key, so it does not
    // depend on the stored bytes themselves.
    QCOMPARE(doc.ReadString("Documents", core::kKeyPassword),
             core::ScramblePassword("se cret", core::PasswordKey("Documents"), true));
    // The project list is read as "Project Count" values from the Common section. "Documents"
    // lands between "Daily" and "Work", in alphabetical order rather than at the end.
    QCOMPARE(doc.ReadList("Common", "Count", 0, doc.ReadInteger("Common", "Project Count", 0)),
             (std::vector<std::string>{"Daily", "Documents", "Work"}));
    QCOMPARE(doc.ReadString("Common", "Last Project"), std::string("Documents"));
  }

  void handlersKeepEnabledStates() {
    testsupport::TempDataFolder data;
    AddProjectWizard w(core::GlobalSettings(), data.Folder());
    auto* addNewer = Child<QCheckBox>(&w, "CheckBoxAddNewer");
    auto* today = Child<QCheckBox>(&w, "CheckBoxToday");
    auto* date = Child<QDateEdit>(&w, "DateTimePickerToday");
    auto* time = Child<QTimeEdit>(&w, "DateTimePickerTime");
    // The default date is 1 January 1980. The date and time controls stay disabled until "add
    // newer" is checked.
    QCOMPARE(date->date(), QDate(1980, 1, 1));
    QVERIFY(!today->isEnabled() && !date->isEnabled() && !time->isEnabled());
    addNewer->setChecked(true);
    QVERIFY(today->isEnabled() && date->isEnabled() && time->isEnabled());
    // Checking Today disables the explicit date and time.
    today->setChecked(true);
    QVERIFY(!date->isEnabled() && !time->isEnabled());
    // Unchecking "add newer" disables Today as well, even though Today is still checked.
    addNewer->setChecked(false);
    QVERIFY(!today->isEnabled() && !date->isEnabled());

    // "radioyes" is a check box; unchecking it changes the label text.
    Child<QCheckBox>(&w, "radioyes")->setChecked(false);
    QCOMPARE(Child<QLabel>(&w, "LabelYesOrNo")->text(), QString("Subdirectories are not included"));

    auto* value = Child<QSpinBox>(&w, "rxSpinvalue");
    QVERIFY(value->isEnabled());
    // With no suffix chosen, both number spin boxes are disabled.
    Child<QRadioButton>(&w, "RadioUseNone")->setChecked(true);
    QVERIFY(!value->isEnabled() && !Child<QSpinBox>(&w, "RxSpinIncrease")->isEnabled());

    auto* password = Child<QLineEdit>(&w, "EditPassword");
    auto* encryption = Child<QComboBox>(&w, "cbEncryption");
    // The password fields start disabled, and they mask what is typed.
    QVERIFY(!password->isEnabled() && !encryption->isEnabled());
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    Child<QCheckBox>(&w, "CheckBoxPassword")->setChecked(true);
    QVERIFY(password->isEnabled() && Child<QLineEdit>(&w, "EditConfirmPassword")->isEnabled());
    // New projects protect their archives with AES-256 unless the user chooses otherwise.
    QVERIFY(encryption->isEnabled());
    // The model follows the encryption combo: it starts as AES-256, and index 0 sets Traditional.
    QCOMPARE(w.Model().form.encryption, core::ArchiveEncryption::Aes256);
    encryption->setCurrentIndex(0);
    QCOMPARE(w.Model().form.encryption, core::ArchiveEncryption::Traditional);
    QVERIFY(!Child<QLineEdit>(&w, "Editcomment")->isEnabled());
    Child<QCheckBox>(&w, "CheckBoxcomment")->setChecked(true);
    QVERIFY(Child<QLineEdit>(&w, "Editcomment")->isEnabled());

    auto* weekly = Child<QComboBox>(&w, "cbWeekly");
    auto* minutes = Child<QSpinBox>(&w, "SpinEditNumber");
    // The weekday combo starts with no selection (-1), and the minutes default to 20. Choosing
    // weekly sets the weekday to Sunday.
    QCOMPARE(weekly->currentIndex(), -1);
    QCOMPARE(minutes->value(), 20);
    QVERIFY(!weekly->isEnabled() && !minutes->isEnabled());
    Child<QRadioButton>(&w, "radioWeekly")->setChecked(true);
    QVERIFY(weekly->isEnabled());
    QCOMPARE(weekly->currentText(), QString("Sunday"));
    Child<QRadioButton>(&w, "radioDaily")->setChecked(true);
    QVERIFY(!weekly->isEnabled() && minutes->isEnabled());
    Child<QRadioButton>(&w, "radioOnce")->setChecked(true);
    QVERIFY(Child<QTimeEdit>(&w, "DateTimePicker1")->isEnabled() && !minutes->isEnabled());
    // The "once" radio button maps to ScheduleMode::DailyAt in the model.
    QCOMPARE(w.Model().scheduleMode, core::ScheduleMode::DailyAt);
  }

  void previewFollowsSuffixAndPadding() {
    testsupport::TempDataFolder data;
    core::GlobalSettings padded;
    padded.padNumber = true;
    padded.numberWidth = 3;
    // With a number width of 3 and padding on, the prefix " p " is trimmed to "p", and the number
    // 1 is shown as "001".
    AddProjectWizard w(padded, data.Folder());
    auto* preview = Child<QLineEdit>(&w, "EditFilename");
    const QString home = gui::Q(core::DefaultSavePath());
    Child<QLineEdit>(&w, "EditPrefix")->setText(" p ");
    QCOMPARE(preview->text(), home + "p001.zip");
    Child<QSpinBox>(&w, "rxSpinvalue")->setValue(42);
    // Setting the start value to 42 updates the preview at once to "p042.zip".
    QCOMPARE(preview->text(), home + "p042.zip");
    Child<QRadioButton>(&w, "RadioUseDate")->setChecked(true);
    // The date suffix is two digits, a dash and two digits, then an underscore and the hour,
    // minute and second, each followed by its letter.
    QVERIFY(QRegularExpression("^p\\d\\d-\\d\\d_\\d\\dh\\d\\dm\\d\\ds\\.zip$")
                .match(preview->text().mid(home.size()))
                .hasMatch());
    Child<QRadioButton>(&w, "RadioUseNone")->setChecked(true);
    // With no suffix, the file name is just the prefix and ".zip".
    QCOMPARE(preview->text(), home + "p.zip");
  }

  // "None" with overwriting off in Preferences shows why every later backup would stop.
  void suffixNoteWhenEveryRunNamesTheSameArchive_data() {
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<bool>("shown");
    // The note is shown only in the first row, where "None" is combined with overwriting turned
    // off.
    QTest::newRow("none, keep") << "RadioUseNone" << false << true;
    QTest::newRow("none, overwrite") << "RadioUseNone" << true << false;
    QTest::newRow("date, keep") << "RadioUseDate" << false << false;
    QTest::newRow("number, keep") << "RadioUserNumber" << false << false;
  }

  void suffixNoteWhenEveryRunNamesTheSameArchive() {
    QFETCH(QString, suffix);
    QFETCH(bool, overwrite);
    QFETCH(bool, shown);
    testsupport::TempDataFolder data;
    core::GlobalSettings settings;
    settings.overwriteArchives = overwrite;
    AddProjectWizard w(settings, data.Folder());
    auto* note = Child<QLabel>(&w, "LabelSuffixNote");
    QVERIFY(note->isHidden());  // Number is the default
    // The row's radio button name is passed as a char pointer for the object-name lookup.
    Child<QRadioButton>(&w, suffix.toLatin1().constData())->setChecked(true);
    QCOMPARE(!note->isHidden(), shown);
    if (shown) QCOMPARE(note->text(), QString(core::kSameArchiveEveryRunNote));
    // Switching back to a numbered suffix hides the note again.
    Child<QRadioButton>(&w, "RadioUserNumber")->setChecked(true);
    QVERIFY(note->isHidden());
  }

  void helpFollowsTheStep() {
    testsupport::TempDataFolder data;
    testsupport::MessageRecorder boxes;
    std::vector<int> topics;
    gui::SetHelpHandler([&](int n) { topics.push_back(n); });
    AddProjectWizard w(core::GlobalSettings(), data.Folder());
    auto* help = Child<QPushButton>(&w, "Button1");
    help->click();
    // The name "x" lets Next pass step 1, so the second help press comes from step 2; topics 301
    // and 302 follow the step.
    Child<QLineEdit>(&w, "comboproject")->setText("x");
    Child<QPushButton>(&w, "btnNext")->click();
    help->click();
    gui::SetHelpHandler({});
    QCOMPARE(topics, (std::vector<int>{301, 302}));
  }

  void runReturnsTheNameOnlyAfterFinish() {
    testsupport::TempDataFolder data;
    testsupport::MessageRecorder boxes;
    testsupport::WhenModal<AddProjectWizard>(
        [](AddProjectWizard* w) { Child<QPushButton>(w, "btnClose")->click(); });
    // The wizard is closed through its Close button, so it returns no name and writes no project
    // file.
    QVERIFY(!gui::RunProjectWizard(nullptr, data.Folder(), core::GlobalSettings()));
    QVERIFY(!QFile::exists(gui::Q(data.Folder().ProjectIni())));

    testsupport::WhenModal<AddProjectWizard>([](AddProjectWizard* w) {
      Child<QLineEdit>(w, "comboproject")->setText("New");
      // One source entry makes step 2 pass. The six presses are five Next presses and then Finish.
      gui::AppendEntry(Child<QListWidget>(w, "ListboxBackup"), "/data/*.txt");
      for (int i = 0; i < 6; ++i) Child<QPushButton>(w, "btnNext")->click();
    });
    QCOMPARE(gui::RunProjectWizard(nullptr, data.Folder(), core::GlobalSettings()),
             std::optional<std::string>("New"));
    QVERIFY(boxes.boxes.empty());
    // The finished project becomes the current project in the saved global settings.
    QCOMPARE(core::LoadGlobalSettings(data.Folder()).currentProject, std::string("New"));
  }

  // Every command of the icon set has its drawing; the wizard's list commands and those of the
  // wildcard editor it leads to wear them, as the main window does for the same commands.
  void commandsWearTheProgramsIcons() {
    // Every icon value from 0 through Icon::Program must draw a non-empty 16-pixel pixmap; the
    // failure message names the value.
    for (int i = 0; i <= static_cast<int>(gui::Icon::Program); ++i)
      QVERIFY2(!gui::IconFor(static_cast<gui::Icon>(i)).pixmap(16).isNull(),
               qPrintable(QString::number(i)));
    testsupport::TempDataFolder data;
    AddProjectWizard wizard(core::GlobalSettings(), data.Folder());
    gui::WildcardEditorDialog editor;
    using gui::Icon;
    // Each row pairs a dialog and a tool button name with the icon that button must show.
    const struct {
      QWidget* dialog;
      const char* button;
      Icon icon;
    } cases[] = {
        {&wizard, "SpeedButton1", Icon::AddByWildcard},
        {&wizard, "SpeedButton2", Icon::AddByFileName},
        {&wizard, "SpeedButton10", Icon::MoveUp},
        {&wizard, "SpeedButton11", Icon::MoveDown},
        {&wizard, "Button4", Icon::Delete},
        {&wizard, "SpeedButton3", Icon::DeleteAll},
        {&wizard, "SpeedButton7", Icon::DeleteAll},
        {&editor, "SpNew", Icon::Add},
        {&editor, "Button4", Icon::Delete},
        {&editor, "SpeedButton1", Icon::DeleteAll},
        {&editor, "SpeedButton3", Icon::MoveUp},
        {&editor, "SpeedButton2", Icon::MoveDown},
    };
    for (const auto& c : cases) {
      // The button's icon and the icon from gui::IconFor are compared as 16-pixel images, which
      // tests what is drawn rather than the icon objects.
      const QImage shown = Child<QToolButton>(c.dialog, c.button)->icon().pixmap(16).toImage();
      QVERIFY2(!shown.isNull(), c.button);
      QVERIFY2(shown == gui::IconFor(c.icon).pixmap(16).toImage(), c.button);
    }
  }
};

QTEST_MAIN(WizardTest)
#include "WizardTest.moc"
