// The Restore tab on real archives: the archive list with the newest archive selected and its
// sort menu, the contents grid, the restore folder (default and kept per project), restores in the
// overwrite modes, the question before the originals are overwritten, a wrong password, a
// truncated archive shown and restored as damaged, the filter and "Restore Selected", "Find in
// backups...", encryption marks, copy, delete, open.
#include <QtTest>

#include "DialogTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <deque>
#include <filesystem>
#include <fstream>

#include "core/ActivityLog.h"
#include "core/IniFile.h"
#include "core/ProjectRecord.h"
#include "core/RunPrompts.h"
#include "dialogs/MessageBox.h"
#include "restore/FindInBackupsDialog.h"
#include "restore/RestoreTab.h"
#include "restore/RestoreTabHost.h"
#include "zip/TZipWriter.h"

namespace fs = std::filesystem;
using testsupport::ReadText;
using testsupport::WriteText;

namespace {

// Sets a file's modification time from calendar parts, going through base::DateTime, then time_t,
// then the filesystem clock. The listed dates, such as 2024-02-03 04:05:06, are meant to show the
// same parts again.
void SetMTime(const std::string& path, int year, int month, int day, int h, int m, int s) {
  const auto dt = base::DateTime::FromParts(year, month, day, h, m, s);
  const auto t = std::chrono::system_clock::from_time_t(dt->ToTimeT());
  fs::last_write_time(path, fs::file_time_type::clock::from_sys(t));
}

// Breaks every header signature so that the reader can neither read nor rebuild the directory.
std::string Damaged(std::string bytes) {
  for (const char* sig : {"PK\x01\x02", "PK\x03\x04"}) {
    // Every match gets its third byte overwritten. The search resumes one byte past each hit, so
    // every header in the archive is broken, not just the first.
    for (auto at = bytes.find(sig); at != std::string::npos; at = bytes.find(sig, at + 1))
      bytes[at + 2] = 'X';
  }
  return bytes;
}

// Plays the main window's prompts. Every yes/no question is answered with confirm, and every text
// is kept in order so tests can compare the exact messages shown.
class RecordingPrompts : public core::RunPrompts {
 public:
  bool AskYesNo(const std::string& text, core::QuestionKind) override {
    questions.push_back(text);
    return confirm;
  }
  void ShowInformation(const std::string& text) override { infos.push_back(text); }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  void ShowTimedMessage(const std::string& text, core::MessageKind kind, int seconds) override {
    timed.push_back(text);
    timedKinds.push_back(kind);
    // Every timed message in these tests must last four seconds. A different value fails the test
    // from inside the call.
    QCOMPARE(seconds, 4);
  }
  // The library's own questions (the overwrite prompt) go to the GUI's boxes, as the window's do.
  zip::TPrompts ArchivePrompts() override { return gui::ArchivePrompts(); }

  bool confirm = true;
  std::vector<std::string> questions, infos, errors, timed;
  std::vector<core::MessageKind> timedKinds;
};

// Stands in for the main window. It hands the tab the data folder, settings, project name and
// project form, records each enableRunControls call in busyStates, and counts RestoreLogged calls
// in logged.
class FakeHost : public gui::RestoreTabHost {
 public:
  explicit FakeHost(const std::string& dataFolder) : folder_(dataFolder) {}
  core::DataFolder Folder() const override { return folder_; }
  core::GlobalSettings& Settings() override { return settings; }
  std::string ProjectBoxText() const override { return project; }
  const core::ProjectForm& CurrentProjectForm() const override { return form; }
  // Only enableRunControls is set. A completed restore calls it with false first and true last, as
  // restoresInTheOverwriteModes expects.
  core::RunHooks RunHooks() override {
    core::RunHooks hooks;
    hooks.enableRunControls = [this](bool enabled) { busyStates.push_back(enabled); };
    return hooks;
  }
  core::RunPrompts& Prompts() override { return prompts; }
  void RestoreLogged() override { ++logged; }

  std::string project = "Docs";
  core::GlobalSettings settings;
  core::ProjectForm form;
  RecordingPrompts prompts;
  std::vector<bool> busyStates;
  int logged = 0;

 private:
  core::DataFolder folder_;
};

}  // namespace

class RestoreTabTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir temp_;
  std::string root_;      // with a trailing separator
  std::string archives_;  // alpha.zip, secret.zip, damaged.zip
  std::string sorting_;   // a.zip, b.zip, c.zip of 20, 3 and 100 KB
  std::unique_ptr<FakeHost> host_;
  std::unique_ptr<gui::RestoreTab> tab_;
  // Queued answers for the message-box handler, taken from the front. When the queue is empty, the
  // handler answers OK or Yes itself.
  std::deque<zip::MsgResult> answers_;
  // Folders the file-dialog handler returns in turn. Once the queue is empty it returns nothing,
  // as a cancelled dialog would.
  std::deque<std::optional<std::string>> chosenFolders_;
  // Each box text, its buttons and each file dialog's title are kept in order so tests can compare
  // exact sequences.
  std::vector<std::string> boxes_;
  std::vector<zip::MsgButtons> boxButtons_;
  std::vector<std::string> dialogTitles_;

  // Looks up a named child of the tab and aborts the run if it is missing. A renamed widget then
  // fails loudly instead of through a null pointer.
  template <class T>
  T* Find(const char* name) {
    T* w = tab_->findChild<T*>(QLatin1String(name));
    if (!w) qFatal("no widget %s", name);
    return w;
  }
  QTableWidget* Archives() { return Find<QTableWidget>("StringGridZipfilename"); }
  QTableWidget* Entries() { return Find<QTableWidget>("StringGrid1"); }
  // Reads one column as texts. A cell without an item gives an empty string, so a blank
  // placeholder row compares as "".
  static QStringList Column(QTableWidget* grid, int column) {
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
      out << (grid->item(r, column) ? grid->item(r, column)->text() : QString());
    return out;
  }
  static QStringList Row(QTableWidget* grid, int row) {
    QStringList out;
    for (int c = 0; c < grid->columnCount(); ++c)
      out << (grid->item(row, c) ? grid->item(row, c)->text() : QString());
    return out;
  }
  // Every test enters the tab this way. It points the current project form at a folder and relists
  // the tab from it.
  void ShowFolder(const std::string& folder) {
    host_->form.currentSavePath = folder;
    tab_->ShowProjectArchives();
  }
  // Returns the first-column name of the current row, or empty when no row is current.
  QString CurrentArchive() {
    const QTableWidgetItem* item = Archives()->item(Archives()->currentRow(), 0);
    return item ? item->text() : QString();
  }
  // Finds the row by its name and makes it current. Archive changes are driven from here, and the
  // contents grid follows the current archive.
  void SelectArchive(const QString& name) {
    const int row = Column(Archives(), 0).indexOf(name);
    QVERIFY(row >= 0);
    Archives()->setCurrentCell(row, 0);
  }
  // Selects one row of the contents grid alone, whatever keys an earlier test left pressed.
  void SelectEntryRow(int row) {
    Entries()->selectionModel()->select(
        Entries()->model()->index(row, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  void SetUpRestore(const std::string& dest, const char* radio) {
    Find<QLineEdit>("DirectoryRestore")->setText(QString::fromStdString(dest));
    Find<QRadioButton>(radio)->setChecked(true);
  }
  std::vector<core::LogEntry> Log() { return core::LoadLog(host_->Folder(), 50).rows; }
  // The first lines of each message ("\r" between lines); the lines after them count entries.
  static std::vector<std::string> Leading(const std::vector<std::string>& texts, int lines) {
    std::vector<std::string> out;
    for (const std::string& t : texts) {
      std::size_t end = std::string::npos;
      for (int i = 0, from = 0; i < lines; ++i, from = static_cast<int>(end) + 1)
        if ((end = t.find('\r', static_cast<std::size_t>(from))) == std::string::npos) break;
      out.push_back(t.substr(0, end));
    }
    return out;
  }

 private slots:
  // Builds fixtures shared by every test: two source files with one fixed time, alpha.zip written
  // by the library, damaged.zip from alpha's bytes, secret.zip made with a password, and three
  // plain files that only sort.
  void initTestCase() {
    QVERIFY(temp_.isValid());
    root_ = temp_.path().toStdString() + "/";
    archives_ = root_ + "archives/";
    sorting_ = root_ + "sorting/";
    const std::string src = root_ + "src/";
    WriteText(src + "a.txt", "alpha from the archive");
    WriteText(src + "sub/b.txt", std::string(3000, 'b'));
    SetMTime(src + "a.txt", 2024, 2, 3, 4, 5, 6);
    SetMTime(src + "sub/b.txt", 2024, 2, 3, 4, 5, 6);

    fs::create_directories(archives_);
    zip::TZipWriter w;
    w.SetZipName(archives_ + "alpha.zip");
    w.SetRootDir(src);
    w.SetRelativePaths(true);
    w.FilesList = {src + "*.*"};
    // Zip returns how many files it added: both a.txt and sub/b.txt under src.
    QCOMPARE(w.Zip(), 2);
    WriteText(archives_ + "damaged.zip", Damaged(ReadText(archives_ + "alpha.zip")));
    // secret.zip comes from the system zip tool with password "pw" and no directory entries. A
    // nonzero exit status fails the whole test case.
    const std::string zipCommand = "cd '" + src + "' && zip -q -r -D -P pw '" + archives_ +
                                   "secret.zip' a.txt sub >/dev/null 2>&1";
    QCOMPARE(std::system(zipCommand.c_str()), 0);
    // The find lists the newest archive first; the tab selects the newest, secret.zip.
    SetMTime(archives_ + "damaged.zip", 2024, 5, 31, 12, 0, 0);
    SetMTime(archives_ + "alpha.zip", 2024, 6, 1, 12, 0, 0);
    SetMTime(archives_ + "secret.zip", 2024, 6, 2, 12, 0, 0);

    // Names, sizes and dates each give another order; sizes sort as text. a.zip is the newest.
    const struct {
      const char* name;
      int kb;
      int day;
    } files[] = {{"a.zip", 20, 3}, {"b.zip", 3, 1}, {"c.zip", 100, 2}};
    for (const auto& f : files) {
      WriteText(sorting_ + f.name, std::string(static_cast<std::size_t>(f.kb) * 1024, 'z'));
      SetMTime(sorting_ + f.name, 2024, 5, f.day, 12, 0, 0);
    }
  }

  // Each test gets a new host and tab with the list sorted by name, and empty queues. The
  // message-box and file-dialog handlers are replaced by fakes driven by answers_ and
  // chosenFolders_.
  void init() {
    fs::create_directories(root_ + "data");
    host_ = std::make_unique<FakeHost>(root_ + "data/");
    host_->settings.sortField = core::ArchiveSortField::ByName;
    tab_ = std::make_unique<gui::RestoreTab>(*host_);
    answers_.clear();
    chosenFolders_.clear();
    boxes_.clear();
    boxButtons_.clear();
    dialogTitles_.clear();
    gui::SetMessageBoxHandler(
        [this](const std::string& text, const std::string&, zip::MsgKind, zip::MsgButtons buttons) {
          boxes_.push_back(text);
          boxButtons_.push_back(buttons);
          if (!answers_.empty()) {
            const zip::MsgResult answer = answers_.front();
            answers_.pop_front();
            return answer;
          }
          // Without a queued answer, an OK-only box gets OK and any question gets Yes.
          return buttons == zip::MsgButtons::OK ? zip::MsgResult::OK : zip::MsgResult::Yes;
        });
    gui::SetFileDialogHandler([this](const zip::FileDialogRequest& request) {
      dialogTitles_.push_back(request.title);
      std::optional<std::string> answer;
      if (!chosenFolders_.empty()) {
        answer = chosenFolders_.front();
        chosenFolders_.pop_front();
      }
      return answer;
    });
  }

  // The tab is reset before the host it was built on. Then the data, dest and work folders are
  // removed and both handlers cleared, so nothing carries into the next test.
  void cleanup() {
    tab_.reset();
    host_.reset();
    fs::remove_all(root_ + "data");
    fs::remove_all(root_ + "dest");
    fs::remove_all(root_ + "work");
    gui::SetMessageBoxHandler(nullptr);
    gui::SetFileDialogHandler(nullptr);
  }

  void startsWithDefaults() {
    QCOMPARE(tab_->objectName(), QString("TabRestore"));
    QCOMPARE(Find<QLabel>("LabelZipNumber")->text(), QString("(Total 0 files)"));
    QCOMPARE(Find<QLabel>("LabelfileNumber")->text(), QString("(Total 0 files)"));
    QVERIFY(Find<QLineEdit>("DirectoryView")->isReadOnly());
    QCOMPARE(Find<QLineEdit>("EditRestorePassword")->echoMode(), QLineEdit::Password);
    QVERIFY(Find<QRadioButton>("RadioNever")->isChecked());
    QCOMPARE(Find<QRadioButton>("RadioPrompt")->text(), QString("Prompt Before  Overwrite"));
    QVERIFY(Find<QCheckBox>("CheckBoxUseFolder")->isChecked());
    // Before any project is shown, the restore folder is the home folder.
    QCOMPARE(Find<QLineEdit>("DirectoryRestore")->text().toStdString(), core::HomeFolder());
    QCOMPARE(Archives()->horizontalHeaderItem(1)->text(), QString("Size(KB)"));
    QCOMPARE(Entries()->horizontalHeaderItem(2)->text(), QString("Path"));
  }

  // Each row names a field action, a direction action, the sortField value expected in the
  // settings (0 name, 1 size, 2 date), and the resulting name order.
  void sortsByEachFieldAndDirection_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<int>("sortField");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("name asc") << "PupMenuByname"
                              << "PopupmenuAsc" << 0 << QStringList{"a.zip", "b.zip", "c.zip"};
    QTest::newRow("name desc") << "PupMenuByname"
                               << "PopupmenuDesc" << 0 << QStringList{"c.zip", "b.zip", "a.zip"};
    QTest::newRow("size asc, as text")
        << "PupmenuBysize"
        << "PopupmenuAsc" << 1 << QStringList{"c.zip", "a.zip", "b.zip"};
    QTest::newRow("size desc, as text")
        << "PupmenuBysize"
        << "PopupmenuDesc" << 1 << QStringList{"b.zip", "a.zip", "c.zip"};
    QTest::newRow("date asc") << "PupMenuBydate"
                              << "PopupmenuAsc" << 2 << QStringList{"b.zip", "c.zip", "a.zip"};
    QTest::newRow("date desc") << "PupMenuBydate"
                               << "PopupmenuDesc" << 2 << QStringList{"a.zip", "c.zip", "b.zip"};
  }

  void sortsByEachFieldAndDirection() {
    QFETCH(QString, field);
    QFETCH(QString, direction);
    QFETCH(int, sortField);
    QFETCH(QStringList, expected);
    host_->settings.sortField = core::ArchiveSortField::ByName;
    ShowFolder(sorting_);
    // init set name order, so the list starts a, b, c. The last row shows c.zip with its 100 KB
    // size and its date.
    QCOMPARE(Column(Archives(), 0), (QStringList{"a.zip", "b.zip", "c.zip"}));
    QCOMPARE(Row(Archives(), 2), (QStringList{"c.zip", "100", "2024-05-02 12:00:00"}));
    QCOMPARE(Find<QLabel>("LabelZipNumber")->text(), QString("(Total 3 files)"));

    // Another order moves the rows, not the selection.
    SelectArchive("b.zip");
    // The field and direction are triggered one after the other. The settings end up with both,
    // whatever order was held before.
    Find<QAction>(field.toLatin1().constData())->trigger();
    Find<QAction>(direction.toLatin1().constData())->trigger();
    QCOMPARE(Column(Archives(), 0), expected);
    QCOMPARE(CurrentArchive(), QString("b.zip"));
    // The choice is held in the settings the main window saves.
    QCOMPARE(static_cast<int>(host_->settings.sortField), sortField);
    QCOMPARE(host_->settings.sortDescending, direction == "PopupmenuDesc");

    // A new tab lists in the held order, with the newest archive selected, and shows the order
    // checked in the menu.
    tab_ = std::make_unique<gui::RestoreTab>(*host_);
    // secret.zip is not in this folder, so the newest archive here is a.zip, dated day 3. It must
    // be current in every order.
    ShowFolder(sorting_);
    QCOMPARE(Column(Archives(), 0), expected);
    QCOMPARE(CurrentArchive(), QString("a.zip"));
    // Emitting aboutToShow directly lets the tab update its check marks without opening the menu.
    Find<QMenu>("PopupMenuString")->aboutToShow();
    QVERIFY(Find<QAction>(field.toLatin1().constData())->isChecked());
    QVERIFY(Find<QAction>(direction.toLatin1().constData())->isChecked());
    QVERIFY(boxes_.empty());  // files that are no archives list no entries, silently
  }

  void emptyFolderShowsEmptyRowsAndOnlyTheSortMenu() {
    ShowFolder(archives_);
    SelectArchive("alpha.zip");
    QCOMPARE(Find<QLabel>("LabelfileNumber")->text(), QString("(Total 2 files)"));
    auto* menu = Find<QMenu>("PopupMenuString");
    menu->aboutToShow();
    // With an archive listed, every action of the menu is visible.
    for (const char* name :
         {"Sort1", "menuspe", "OpenZipFile1", "MenuCopy", "menuDelete", "N5", "menuRestore"})
      QVERIFY2(Find<QAction>(name)->isVisible(), name);

    fs::create_directories(root_ + "work");
    WriteText(root_ + "work/readme.txt", "no archives here");
    chosenFolders_.push_back(root_ + "work");
    // The button asks for a folder through the file-dialog fake, which answers with work. The tab
    // then lists that folder in DirectoryView.
    Find<QToolButton>("DirectoryViewButton")->click();
    QCOMPARE(dialogTitles_, (std::vector<std::string>{"Please select directory"}));
    QCOMPARE(Find<QLineEdit>("DirectoryView")->text().toStdString(), root_ + "work");
    QCOMPARE(Archives()->rowCount(), 1);
    // A folder without archives still shows one blank row in each grid, while both counters say 0.
    QCOMPARE(Row(Archives(), 0), (QStringList{"", "", ""}));
    QCOMPARE(Entries()->rowCount(), 1);
    QCOMPARE(Row(Entries(), 0), (QStringList{"", "", "", ""}));
    QCOMPARE(Find<QLabel>("LabelZipNumber")->text(), QString("(Total 0 files)"));
    QCOMPARE(Find<QLabel>("LabelfileNumber")->text(), QString("(Total 0 files)"));

    menu->aboutToShow();
    // With nothing listed, only Sort1 and N5 stay visible. Every action that needs an archive is
    // hidden.
    for (const char* name : {"Sort1", "N5"}) QVERIFY2(Find<QAction>(name)->isVisible(), name);
    for (const char* name : {"menuspe", "OpenZipFile1", "MenuCopy", "menuDelete", "menuRestore"})
      QVERIFY2(!Find<QAction>(name)->isVisible(), name);

    // Restoring from an empty list only says so.
    tab_->RestoreSelectedArchive();
    QCOMPARE(host_->prompts.infos, (std::vector<std::string>{"No Zip file to restore!"}));
    QVERIFY(host_->prompts.questions.empty());
    QCOMPARE(host_->logged, 0);
  }

  void contentsOfTheSelectedArchive() {
    ShowFolder(archives_);
    // Name order lists all three fixtures alphabetically. Selecting secret.zip lists its two
    // files.
    QCOMPARE(Column(Archives(), 0), (QStringList{"alpha.zip", "damaged.zip", "secret.zip"}));
    SelectArchive("secret.zip");
    QCOMPARE(Entries()->rowCount(), 2);
    QCOMPARE(Row(Entries(), 0), (QStringList{"a.txt", "1", "", "2024-02-03 04:05:06"}));
    QCOMPARE(Row(Entries(), 1), (QStringList{"b.txt", "2", "sub/", "2024-02-03 04:05:06"}));
    QCOMPARE(Find<QLabel>("LabelfileNumber")->text(), QString("(Total 2 files)"));

    // A damaged archive shows the reader's error and leaves the grid as it was.
    SelectArchive("damaged.zip");
    QCOMPARE(boxes_, (std::vector<std::string>{"Not a valid zip file!"}));
    QCOMPARE(Row(Entries(), 1).at(0), QString("b.txt"));
    QCOMPARE(Find<QLabel>("LabelfileNumber")->text(), QString("(Total 2 files)"));
  }

  void unchangedArchiveIsReadOnce() {
    fs::create_directories(root_ + "work");
    const std::string copy = root_ + "work/alpha.zip";
    fs::copy_file(archives_ + "alpha.zip", copy);
    ShowFolder(root_ + "work");
    QCOMPARE(Entries()->rowCount(), 2);

    // Same size and time stamp: sorting lists the first archive again from what was read.
    const auto stamp = fs::last_write_time(copy);
    // The file now holds broken bytes under its old stamp. If the tab read it again, the reader's
    // error box would appear.
    WriteText(copy, Damaged(ReadText(copy)));
    fs::last_write_time(copy, stamp);
    Find<QAction>("PopupmenuDesc")->trigger();
    QVERIFY(boxes_.empty());
    QCOMPARE(Row(Entries(), 0).at(0), QString("a.txt"));

    // Once the file changes it is read again.
    fs::last_write_time(copy, stamp + std::chrono::seconds(10));
    Find<QAction>("PopupmenuAsc")->trigger();
    QCOMPARE(boxes_, (std::vector<std::string>{"Not a valid zip file!"}));
  }

  void defaultRestoreFolderOnEnteringTheTab_data() {
    QTest::addColumn<QStringList>("backups");
    QTest::addColumn<bool>("fullPaths");
    QTest::addColumn<QString>("expected");
    // With stored full paths the default is "/". Without them it is the folder of the first
    // source. With no sources the field keeps whatever it held.
    QTest::newRow("full paths: the root") << QStringList{"/home/u/data/f.txt"} << true << "/";
    QTest::newRow("no paths: the folder")
        << QStringList{"/home/u/data/f.txt", "/x/y.txt"} << false << "/home/u/data/";
    QTest::newRow("no sources: unchanged") << QStringList{} << true << "/unchanged/";
  }

  void defaultRestoreFolderOnEnteringTheTab() {
    QFETCH(QStringList, backups);
    QFETCH(bool, fullPaths);
    QFETCH(QString, expected);
    Find<QLineEdit>("DirectoryRestore")->setText("/unchanged/");
    for (const QString& b : backups) host_->form.sources.push_back(b.toStdString());
    host_->form.storePaths = fullPaths;
    ShowFolder(archives_);
    QCOMPARE(Find<QLineEdit>("DirectoryRestore")->text(), expected);
    QCOMPARE(Find<QLineEdit>("DirectoryView")->text().toStdString(), archives_);
  }

  // Each row writes dest/a.txt dated 2025 (newer) or 2020 (older) than the archived copy from
  // 2024, restores alpha.zip in one mode, and says whether the disk copy was replaced.
  void restoresInTheOverwriteModes_data() {
    QTest::addColumn<QString>("radio");
    QTest::addColumn<bool>("existingIsNewer");
    QTest::addColumn<int>("promptAnswer");  // MsgResult of the replace question, -1 none
    QTest::addColumn<bool>("useFolder");
    QTest::addColumn<bool>("replaced");
    const int none = -1, yes = int(zip::MsgResult::Yes), no = int(zip::MsgResult::No);
    QTest::newRow("always") << "RadioAlways" << true << none << true << true;
    QTest::newRow("never") << "RadioNever" << false << none << true << false;
    QTest::newRow("if newer, archive newer") << "RadioNewer" << false << none << true << true;
    QTest::newRow("if newer, file newer") << "RadioNewer" << true << none << true << false;
    QTest::newRow("if older, file newer") << "RadioOlder" << true << none << true << true;
    QTest::newRow("if older, file older") << "RadioOlder" << false << none << true << false;
    QTest::newRow("prompt, yes") << "RadioPrompt" << false << yes << true << true;
    QTest::newRow("prompt, no") << "RadioPrompt" << false << no << true << false;
    QTest::newRow("flat, always") << "RadioAlways" << false << none << false << true;
  }

  void restoresInTheOverwriteModes() {
    QFETCH(QString, radio);
    QFETCH(bool, existingIsNewer);
    QFETCH(int, promptAnswer);
    QFETCH(bool, useFolder);
    QFETCH(bool, replaced);
    const std::string dest = root_ + "dest/";
    WriteText(dest + "a.txt", "on disk");
    SetMTime(dest + "a.txt", existingIsNewer ? 2025 : 2020, 1, 1, 0, 0, 0);
    ShowFolder(archives_);
    SelectArchive("alpha.zip");
    SetUpRestore(dest, radio.toLatin1().constData());
    Find<QCheckBox>("CheckBoxUseFolder")->setChecked(useFolder);
    // Only the prompt rows queue an answer, for the single "Replace existing file a.txt?" box.
    // b.txt does not exist yet and needs no question.
    if (promptAnswer >= 0) answers_.push_back(zip::MsgResult(promptAnswer));

    tab_->RestoreSelectedArchive();

    const QString caption = Find<QRadioButton>(radio.toLatin1().constData())->text();
    // There is exactly one confirmation, and its last line names the overwrite mode by its radio
    // caption.
    QCOMPARE(host_->prompts.questions.size(), std::size_t(1));
    QVERIFY(QString::fromStdString(host_->prompts.questions[0])
                .endsWith("Overwrite Mode:      '" + caption + "'"));
    QCOMPARE(boxes_.size(), std::size_t(promptAnswer >= 0 ? 1 : 0));
    if (promptAnswer >= 0) QCOMPARE(boxes_[0], std::string("Replace existing file a.txt?"));
    QCOMPARE(ReadText(dest + "a.txt"),
             std::string(replaced ? "alpha from the archive" : "on disk"));
    // With CheckBoxUseFolder off the folder part is dropped, so b.txt lands directly in dest and
    // no sub folder is made.
    const std::string b = useFolder ? dest + "sub/b.txt" : dest + "b.txt";
    QCOMPARE(ReadText(b), std::string(3000, 'b'));
    QCOMPARE(fs::exists(dest + "sub"), useFolder);

    // Only the first three lines of the success message are compared. The lines after them carry
    // counts.
    QCOMPARE(Leading(host_->prompts.timed, 3),
             (std::vector<std::string>{"Restore Files Succeeds!\rProject Name: 'Docs'\r"
                                       "Filename:     '" +
                                       archives_ + "alpha.zip'"}));
    // Run controls are disabled once at the start and enabled once at the end.
    QCOMPARE(host_->busyStates, (std::vector<bool>{false, true}));
    QCOMPARE(host_->logged, 1);
    const auto log = Log();
    QCOMPARE(log.size(), std::size_t(1));
    QCOMPARE(log[0].status, std::string("Succeeds"));
    QCOMPARE(log[0].project, std::string("Docs"));
    // The log's information begins with the archive's full path followed by two spaces.
    QVERIFY(QString::fromStdString(log[0].information)
                .startsWith(QString::fromStdString(archives_ + "alpha.zip  ")));
  }

  // Entering the tab selects the newest archive wherever the order puts it, lists it, and the
  // restore command takes it.
  void restoreTakesTheNewestArchive_data() {
    QTest::addColumn<QString>("direction");
    QTest::addColumn<int>("row");
    QTest::newRow("ascending") << "PopupmenuAsc" << 2;
    QTest::newRow("descending") << "PopupmenuDesc" << 0;
  }

  void restoreTakesTheNewestArchive() {
    QFETCH(QString, direction);
    QFETCH(int, row);
    // The direction is set before listing. The held order then decides where secret.zip lands: row
    // 2 ascending, row 0 descending.
    host_->settings.sortDescending = direction == "PopupmenuDesc";
    ShowFolder(archives_);
    QCOMPARE(Archives()->currentRow(), row);
    QCOMPARE(CurrentArchive(), QString("secret.zip"));
    QCOMPARE(Row(Entries(), 1), (QStringList{"b.txt", "2", "sub/", "2024-02-03 04:05:06"}));
    QVERIFY(boxes_.empty());

    // A refused confirmation still shows the question. Only its first line, naming the archive, is
    // compared.
    host_->prompts.confirm = false;
    tab_->RestoreSelectedArchive();
    QCOMPARE(Leading(host_->prompts.questions, 1),
             (std::vector<std::string>{"Do you want to restore the file 'secret.zip'?"}));
  }

  void refusedConfirmationRestoresNothing() {
    ShowFolder(archives_);
    SetUpRestore(root_ + "dest/", "RadioAlways");
    host_->prompts.confirm = false;
    // The menu's restore asks the same confirmation. Refused, it creates no dest folder, shows no
    // timed message and logs nothing.
    Find<QAction>("menuRestore")->trigger();
    QCOMPARE(host_->prompts.questions.size(), std::size_t(1));
    QVERIFY(!fs::exists(root_ + "dest"));
    QVERIFY(host_->prompts.timed.empty());
    QVERIFY(Log().empty());
    QCOMPARE(host_->logged, 0);
  }

  void wrongPasswordFailsAndKeepsFilesThenThePasswordIsKept() {
    const std::string dest = root_ + "dest/";
    WriteText(dest + "a.txt", "keep me");
    ShowFolder(archives_);
    SelectArchive("secret.zip");
    SetUpRestore(dest, "RadioAlways");
    auto* password = Find<QLineEdit>("EditRestorePassword");

    password->setText("wrong");
    tab_->RestoreSelectedArchive();
    // The cipher's check byte lets one wrong password in 256 through to a failed CRC instead.
    const std::vector<std::string> errors = host_->prompts.errors;
    // Either outcome of a wrong password counts as a failure: the disk file is kept, one timed
    // error appears, and the log says "Fails".
    QVERIFY(errors.empty() || errors == std::vector<std::string>{"The password is incorrect"});
    QCOMPARE(Leading(host_->prompts.timed, 1), (std::vector<std::string>{"Restore files fails!"}));
    QCOMPARE(host_->prompts.timedKinds, (std::vector<core::MessageKind>{core::MessageKind::Error}));
    QCOMPARE(ReadText(dest + "a.txt"), std::string("keep me"));
    QCOMPARE(Log().at(0).status, std::string("Fails"));

    // With the right password the same archive restores and replaces the kept file.
    password->setText("pw");
    tab_->RestoreSelectedArchive();
    QCOMPARE(ReadText(dest + "a.txt"), std::string("alpha from the archive"));
    QCOMPARE(Log().at(0).status, std::string("Succeeds"));

    // A blank field uses the password of the last restore.
    fs::remove_all(dest);
    password->clear();
    tab_->RestoreSelectedArchive();
    QCOMPARE(ReadText(dest + "sub/b.txt"), std::string(3000, 'b'));
    QCOMPARE(Log().at(0).status, std::string("Succeeds"));
    // No new error appeared after the first attempt, and each of the three restores reported
    // itself to the host.
    QCOMPARE(host_->prompts.errors, errors);
    QCOMPARE(host_->logged, 3);
  }

  void copiesTheCurrentArchive_data() {
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("copied");
    QTest::newRow("new target") << false << int(zip::MsgResult::Yes) << true;
    QTest::newRow("existing, yes") << true << int(zip::MsgResult::Yes) << true;
    QTest::newRow("existing, no") << true << int(zip::MsgResult::No) << false;
  }

  void copiesTheCurrentArchive() {
    QFETCH(bool, targetExists);
    QFETCH(int, answer);
    QFETCH(bool, copied);
    const std::string target = root_ + "work/alpha.zip";
    fs::create_directories(root_ + "work");
    if (targetExists) WriteText(target, "older copy");
    ShowFolder(archives_);
    SelectArchive("alpha.zip");
    answers_.push_back(zip::MsgResult(answer));
    chosenFolders_.push_back(root_ + "work/");  // a trailing separator is not doubled

    Find<QAction>("MenuCopy")->trigger();

    QCOMPARE(dialogTitles_, (std::vector<std::string>{"Copy 'alpha.zip' to destination folder"}));
    QCOMPARE(boxes_.size(), std::size_t(targetExists ? 1 : 0));
    if (targetExists) {
      QCOMPARE(boxes_[0], std::string("File already exists! Do you want to overwrite?"));
      // The overwrite question defaults to No.
      QCOMPARE(boxButtons_[0], zip::MsgButtons::YesNoDefaultNo);
    }
    QCOMPARE(ReadText(target) == ReadText(archives_ + "alpha.zip"), copied);
    if (!copied) QCOMPARE(ReadText(target), std::string("older copy"));
    // The success text puts a space before the closing quote. When the overwrite is declined, no
    // timed message appears.
    const std::vector<std::string> expected{"Copy file '" + target + " 'Succeeds!"};
    QCOMPARE(host_->prompts.timed, copied ? expected : std::vector<std::string>{});
  }

  void cancelledCopyDoesNothing() {
    ShowFolder(archives_);
    // The file-dialog queue is empty, so the choice comes back empty: no question, no copy, no
    // message.
    Find<QAction>("MenuCopy")->trigger();  // the dialog handler answers nothing
    QCOMPARE(dialogTitles_.size(), std::size_t(1));
    QVERIFY(boxes_.empty());
    QVERIFY(host_->prompts.timed.empty());
  }

  void deletesTheSelectedRange_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("yes") << int(zip::MsgResult::Yes) << QStringList{"d.zip", "e.zip"};
    QTest::newRow("no") << int(zip::MsgResult::No)
                        << QStringList{"a.zip", "b.zip", "c.zip", "d.zip", "e.zip"};
  }

  void deletesTheSelectedRange() {
    QFETCH(int, answer);
    QFETCH(QStringList, left);
    const std::string work = root_ + "work/";
    for (const char* name : {"a.zip", "b.zip", "c.zip", "d.zip"}) WriteText(work + name, name);
    ShowFolder(work);
    // The tab is shown and exposed so real mouse clicks hit the rows. A click on a.zip and a
    // shift-click on c.zip select three rows.
    tab_->resize(800, 600);
    tab_->show();
    QVERIFY(QTest::qWaitForWindowExposed(tab_.get()));
    QTest::mouseClick(Archives()->viewport(), Qt::LeftButton, {},
                      Archives()->visualItemRect(Archives()->item(0, 0)).center());
    QTest::mouseClick(Archives()->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      Archives()->visualItemRect(Archives()->item(2, 1)).center());
    // The list is read again in every case: a file that appeared meanwhile shows up.
    WriteText(work + "e.zip", "new");
    answers_.push_back(zip::MsgResult(answer));

    Find<QAction>("menuDelete")->trigger();

    // The question gives the count and the names. Yes deletes three and the relist shows d and e;
    // No keeps all four plus e.
    QCOMPARE(boxes_, (std::vector<std::string>{"Delete 3 archives: a.zip, b.zip, c.zip?"}));
    QCOMPARE(boxButtons_, (std::vector<zip::MsgButtons>{zip::MsgButtons::YesNoDefaultNo}));
    QCOMPARE(Column(Archives(), 0), left);
    QCOMPARE(Find<QLabel>("LabelZipNumber")->text(), QString("(Total %1 files)").arg(left.size()));
  }

  // An archive that lost its end record lists what its local headers hold and says it is
  // damaged; restoring it restores that and fails. A file that is no archive at all still lists
  // no entries and no message.
  void truncatedArchiveIsShownAndRestoredAsDamaged() {
    const std::string folder = root_ + "work/";
    const std::string alpha = ReadText(archives_ + "alpha.zip");
    WriteText(folder + "alpha.zip", alpha);
    // Cutting 30 bytes off the end removes the end record, which is at least 22 bytes long in a
    // zip file. The local headers ahead of it stay whole.
    WriteText(folder + "cut.zip", alpha.substr(0, alpha.size() - 30));
    WriteText(folder + "text.zip", "no archive here");
    ShowFolder(folder);
    auto* state = Find<QLabel>("LabelArchiveState");
    QVERIFY(state->text().isEmpty());

    SelectArchive("cut.zip");
    QVERIFY(boxes_.empty());
    QCOMPARE(Column(Entries(), 0), (QStringList{"a.txt", "b.txt"}));
    // The label counts the entries recovered from the local headers. No message box is raised for
    // this archive.
    QCOMPARE(state->text(), QString("Archive damaged: central directory missing, 2 entries "
                                    "recovered from local headers"));
    QVERIFY(!state->isHidden());

    // A text file is no archive: it lists no entries, raises no box, and the damage label is
    // cleared and hidden.
    SelectArchive("text.zip");
    QVERIFY(boxes_.empty());
    QCOMPARE(Find<QLabel>("LabelfileNumber")->text(), QString("(Total 0 files)"));
    QVERIFY(state->text().isEmpty());
    QVERIFY(state->isHidden());

    SelectArchive("cut.zip");
    const std::string dest = root_ + "dest/";
    SetUpRestore(dest, "RadioAlways");
    // Restoring the cut archive still writes the recovered files. It then reports failure through
    // a timed message and the log, with no error box.
    tab_->RestoreSelectedArchive();
    QCOMPARE(ReadText(dest + "sub/b.txt"), std::string(3000, 'b'));
    QCOMPARE(Leading(host_->prompts.timed, 1), (std::vector<std::string>{"Restore files fails!"}));
    QVERIFY(host_->prompts.errors.empty());
    QCOMPARE(Log().at(0).status, std::string("Fails"));
    QVERIFY(state->text().startsWith("Archive damaged: "));
  }

  // The folder the user chose for a project comes back at every visit, also in a new session;
  // another project, or one that never chose, gets the default.
  void restoreFolderIsKeptPerProject() {
    // Two project records exist. The "Unlisted" project used later has none.
    WriteText(root_ + "data/project.ini",
              "[Docs]\nFilename prefix=Docs\n[Other]\nFilename prefix=Other\n");
    const std::string otherRecord = "[Other]\nFilename prefix=Other\n";
    host_->form.sources = {"/home/u/data/f.txt"};
    host_->form.storePaths = true;
    auto* restoreFolder = Find<QLineEdit>("DirectoryRestore");
    ShowFolder(archives_);
    QCOMPARE(restoreFolder->text(), QString("/"));

    const std::string chosen = root_ + "dest/";
    chosenFolders_.push_back(chosen);
    // The chosen folder is stored for Docs. It returns on the next visit and in a newly built tab.
    Find<QToolButton>("DirectoryRestoreButton")->click();
    QCOMPARE(restoreFolder->text().toStdString(), chosen);
    ShowFolder(archives_);
    QCOMPARE(restoreFolder->text().toStdString(), chosen);
    tab_ = std::make_unique<gui::RestoreTab>(*host_);
    ShowFolder(archives_);
    QCOMPARE(Find<QLineEdit>("DirectoryRestore")->text().toStdString(), chosen);

    // A typed folder is kept once the field is left, and so is the folder a restore went to.
    host_->project = "Other";
    ShowFolder(archives_);
    restoreFolder = Find<QLineEdit>("DirectoryRestore");
    QCOMPARE(restoreFolder->text(), QString("/"));
    restoreFolder->setText(QString::fromStdString(root_ + "typed/"));
    // Leaving the field stores the typed folder for Other.
    emit restoreFolder->editingFinished();
    QCOMPARE(core::StoredRestoreFolder(host_->Folder(), "Other"), root_ + "typed/");
    SetUpRestore(root_ + "work/", "RadioNever");
    // A restore stores the folder it went to, replacing the typed one. Docs keeps its own.
    tab_->RestoreSelectedArchive();
    QCOMPARE(core::StoredRestoreFolder(host_->Folder(), "Other"), root_ + "work/");
    QCOMPARE(core::StoredRestoreFolder(host_->Folder(), "Docs"), chosen);

    // No record, no key written; nothing else of the records changed.
    host_->project = "Unlisted";
    ShowFolder(archives_);
    emit Find<QLineEdit>("DirectoryRestore")->editingFinished();
    const std::string ini = ReadText(root_ + "data/project.ini");
    // The whole file is compared. Each record gained only its "Restore Folder" key, and Unlisted
    // added no section.
    QCOMPARE(ini, "[Docs]\nFilename prefix=Docs\nRestore Folder=" + chosen +
                      "\n[Other]\nFilename prefix=Other\nRestore Folder=" + root_ + "work/\n");
  }

  // "Always" into the root asks a second question that defaults to No; No restores and logs
  // nothing. (Yes is not tried here: it would write into the root of the machine.)
  void restoringOverTheOriginalsAsksAgain() {
    ShowFolder(archives_);
    SelectArchive("alpha.zip");
    SetUpRestore("/", "RadioAlways");
    answers_.push_back(zip::MsgResult::No);
    tab_->RestoreSelectedArchive();
    QCOMPARE(host_->prompts.questions.size(), std::size_t(1));
    // The second question has its own fixed text and defaults to No. Answering No stops before run
    // controls are touched.
    QCOMPARE(boxes_, (std::vector<std::string>{core::kOverwriteOriginalsQuestion}));
    QCOMPARE(boxButtons_, (std::vector<zip::MsgButtons>{zip::MsgButtons::YesNoDefaultNo}));
    QVERIFY(host_->busyStates.empty());
    QVERIFY(host_->prompts.timed.empty());
    QVERIFY(Log().empty());

    // Another mode, or the original folders off, asks once; the confirmation refused asks once.
    host_->prompts.confirm = false;
    Find<QRadioButton>("RadioNewer")->setChecked(true);
    tab_->RestoreSelectedArchive();
    SetUpRestore("/", "RadioAlways");
    tab_->RestoreSelectedArchive();
    // Three confirmations in all. The originals question follows only a confirmed "Always" restore
    // into the root, so it appeared once.
    QCOMPARE(host_->prompts.questions.size(), std::size_t(3));
    QCOMPARE(boxes_.size(), std::size_t(1));
  }

  // Patterns match the name or the path, letters in either case. Text without wildcards matches as
  // "contains". No match leaves one blank row.
  void filterNarrowsTheEntryRows_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("none") << "" << QStringList{"a.txt", "b.txt"};
    QTest::newRow("a name in any folder") << "b*" << QStringList{"b.txt"};
    QTest::newRow("wildcard on the path") << "sub/*" << QStringList{"b.txt"};
    QTest::newRow("letters in either case") << "*.TXT" << QStringList{"a.txt", "b.txt"};
    QTest::newRow("plain text: contains") << "a.t" << QStringList{"a.txt"};
    QTest::newRow("no match: one empty row") << "*.doc" << QStringList{""};
  }

  void filterNarrowsTheEntryRows() {
    QFETCH(QString, filter);
    QFETCH(QStringList, names);
    ShowFolder(archives_);
    SelectArchive("alpha.zip");
    auto* field = Find<QLineEdit>("EntryFilter");
    QCOMPARE(field->placeholderText(), QString("Filter: *.txt"));
    field->setText(filter);
    QCOMPARE(Column(Entries(), 0), names);
    // The counter still counts every entry of the archive, not just the rows the filter shows.
    QCOMPARE(Find<QLabel>("LabelfileNumber")->text(), QString("(Total 2 files)"));
    // The filter stays while other archives are listed.
    SelectArchive("secret.zip");
    QCOMPARE(Column(Entries(), 0), names);
  }

  // "Restore Selected" restores the selected rows alone, through the main window's entry point;
  // the whole archive is restored again once it is done.
  void restoresOnlyTheSelectedEntries() {
    int requests = 0;
    // Stands in for the main window's entry point. It calls the tab's own restore, which then
    // takes the selected rows.
    tab_->onRestoreRequested = [&] {
      ++requests;
      tab_->RestoreSelectedArchive();
    };
    ShowFolder(archives_);
    SelectArchive("alpha.zip");
    auto* restoreSelected = Find<QPushButton>("RestoreSelected");
    QCOMPARE(Entries()->selectionMode(), QAbstractItemView::ExtendedSelection);
    // The button stays disabled until a row is selected.
    QVERIFY(!restoreSelected->isEnabled());
    const std::string dest = root_ + "dest/";
    SetUpRestore(dest, "RadioAlways");

    SelectEntryRow(1);
    QVERIFY(restoreSelected->isEnabled());
    restoreSelected->click();
    QCOMPARE(requests, 1);
    QCOMPARE(host_->prompts.questions.size(), std::size_t(1));
    QVERIFY(QString::fromStdString(host_->prompts.questions[0])
                .startsWith("Do you want to restore 1 selected entry of 'alpha.zip'?\r"));
    QCOMPARE(ReadText(dest + "sub/b.txt"), std::string(3000, 'b'));
    QVERIFY(!fs::exists(dest + "a.txt"));
    QCOMPARE(Log().size(), std::size_t(1));

    // Both rows, one of them only through the filter's rows: the filter decides what is shown.
    fs::remove_all(dest);
    Find<QLineEdit>("EntryFilter")->setText("*.txt");
    // Changing the filter leaves the button disabled until rows are selected again.
    QVERIFY(!restoreSelected->isEnabled());
    Entries()->selectAll();
    restoreSelected->click();
    QVERIFY(QString::fromStdString(host_->prompts.questions[1])
                .startsWith("Do you want to restore 2 selected entries of 'alpha.zip'?\r"));
    QVERIFY(fs::exists(dest + "a.txt") && fs::exists(dest + "sub/b.txt"));

    // The tool bar's restore takes the whole archive whatever is selected.
    fs::remove_all(dest);
    SelectEntryRow(0);
    tab_->RestoreSelectedArchive();
    QVERIFY(QString::fromStdString(host_->prompts.questions[2])
                .startsWith("Do you want to restore the file 'alpha.zip'?\r"));
    QVERIFY(fs::exists(dest + "a.txt") && fs::exists(dest + "sub/b.txt"));

    // Rows left from an archive that could not be listed are not restored from another one.
    SelectEntryRow(0);
    SelectArchive("damaged.zip");
    QVERIFY(!restoreSelected->isEnabled());
  }

  // The find searches every archive of the Zip folder (the encrypted one without its password),
  // names the damaged one, and a chosen row shows its archive and entry.
  void findInBackupsShowsTheChosenEntry() {
    ShowFolder(archives_);
    SelectArchive("secret.zip");
    Find<QLineEdit>("EntryFilter")->setText("*.nothing");
    QStringList rows;
    QString notes;
    testsupport::WhenModal<gui::FindInBackupsDialog>([&](gui::FindInBackupsDialog* dialog) {
      auto* pattern = testsupport::Child<QLineEdit>(dialog, "FindPattern");
      QCOMPARE(pattern->text(), QString("*.nothing"));  // the filter is offered
      // Case does not matter. sub/b.txt is found in both readable archives, including the
      // encrypted one.
      pattern->setText("B.TXT");
      testsupport::Child<QPushButton>(dialog, "FindButton")->click();
      auto* results = testsupport::Child<QTableWidget>(dialog, "FindResults");
      for (int r = 0; r < results->rowCount(); ++r) rows << Row(results, r).join('|');
      notes = testsupport::Child<QLabel>(dialog, "FindNotes")->text();
      // Double-clicking the second result, from alpha.zip, shows that entry: the filter is
      // cleared, alpha.zip is current, b.txt alone is selected and Restore Selected is enabled.
      emit results->cellDoubleClicked(1, 0);
    });
    Find<QPushButton>("FindInBackups")->click();

    QCOMPARE(rows, (QStringList{"secret.zip|2024-06-02 12:00:00|sub/b.txt|2",
                                "alpha.zip|2024-06-01 12:00:00|sub/b.txt|2"}));
    // The damaged archive is named in the notes. QVERIFY2 prints the notes on failure.
    QVERIFY2(notes.contains("damaged.zip: "), qPrintable(notes));
    QCOMPARE(Find<QLineEdit>("EntryFilter")->text(), QString());
    QCOMPARE(Archives()->item(Archives()->currentRow(), 0)->text(), QString("alpha.zip"));
    QCOMPARE(Row(Entries(), Entries()->currentRow()),
             (QStringList{"b.txt", "2", "sub/", "2024-02-03 04:05:06"}));
    QCOMPARE(Entries()->selectionModel()->selectedRows().size(), 1);
    QVERIFY(Find<QPushButton>("RestoreSelected")->isEnabled());
  }

  // Encrypted archives carry a lock and name their encryption; the marks survive a sort.
  void encryptedArchivesAreMarked() {
    const std::string work = root_ + "work/";
    fs::create_directories(work);
    for (const char* name : {"alpha.zip", "secret.zip"})
      fs::copy_file(archives_ + name, work + name);
    zip::TZipWriter w;
    w.SetZipName(work + "aes.zip");
    w.SetRootDir(root_ + "src/");
    w.SetRelativePaths(true);
    // A third archive holds a.txt with AES-256 and password "pw", next to the traditionally
    // encrypted secret.zip and the plain alpha.zip.
    w.Password = "pw";
    w.Encryption = zip::EncryptionMethod::Aes256;
    w.FilesList = {root_ + "src/a.txt"};
    QCOMPARE(w.Zip(), 1);
    ShowFolder(work);
    for (const char* direction : {"PopupmenuAsc", "PopupmenuDesc"}) {
      Find<QAction>(direction)->trigger();
      QStringList marks;
      for (int r = 0; r < Archives()->rowCount(); ++r) {
        const QTableWidgetItem* item = Archives()->item(r, 0);
        // Icon and tooltip go together: each row has both or neither.
        QCOMPARE(item->icon().isNull(), item->toolTip().isEmpty());
        marks << item->text() + "=" + item->toolTip();
      }
      // The marks are sorted so the comparison ignores the listing order.
      marks.sort();
      QCOMPARE(marks, (QStringList{"aes.zip=Encrypted (AES-256)",
                                   "alpha.zip=", "secret.zip=Encrypted (traditional)"}));
    }
  }

  void opensTheCurrentArchive() {
    QStringList opened;
    // Replaces the opener so nothing launches. The menu item and the double-click each pass the
    // full path.
    tab_->SetFileOpener([&](const QString& path) { opened << path; });
    ShowFolder(archives_);
    SelectArchive("secret.zip");
    Find<QAction>("OpenZipFile1")->trigger();
    // In name order, row 2 is secret.zip.
    emit Archives()->cellDoubleClicked(2, 0);
    const QString path = QString::fromStdString(archives_ + "secret.zip");
    QCOMPARE(opened, (QStringList{path, path}));
  }
};

QTEST_MAIN(RestoreTabTest)
#include "RestoreTabTest.moc"
