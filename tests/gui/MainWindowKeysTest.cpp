// The main window from the keyboard, offscreen on a temporary data folder: each command's key
// does what its button does and is named in its tooltip and the menu; keys of disabled commands
// do nothing, also while a backup runs; the focused list or grid shows a frame.
#include <QtTest>

#include "DialogTestSupport.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <deque>
#include <filesystem>

#include "app/MainWindow.h"
#include "dialogs/AddProjectWizard.h"
#include "dialogs/MessageBox.h"
#include "dialogs/TimedMessageWindow.h"
#include "restore/FindInBackupsDialog.h"

namespace fs = std::filesystem;
using testsupport::Child;
using testsupport::WriteText;

class MainWindowKeysTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::string root_;
  std::vector<std::string> boxes_;
  std::deque<bool> answers_;  // answers to yes/no boxes (empty: Yes)

  std::string Home() const { return root_ + "/home/"; }
  std::string Out() const { return root_ + "/out/"; }

  // Docs (numbered from 7, sources in src/) and Photos; the window shown and active, so that
  // its keys reach it.
  std::unique_ptr<gui::MainWindow> Start() {
    WriteText(root_ + "/src/a.txt", "alpha\n");
    fs::create_directories(Out());
    WriteText(Home() + "project.ini", testsupport::SampleProjectsIni(root_, Out()));
    auto w = std::make_unique<gui::MainWindow>(core::DataFolder(Home()));
    w->show();
    Activate(w.get());
    return w;
  }
  // The offscreen platform does not hand the activation back when a dialog closes, as a window
  // manager does.
  static void Activate(QWidget* w) {
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w)) qFatal("the window did not become active");
  }
  static void Press(QWidget* w, QKeyCombination keys) {
    QTest::keyClick(w, keys.key(), keys.keyboardModifiers());
  }
  static int Page(QWidget* w) { return Child<QTabWidget>(w, "PageControl1")->currentIndex(); }
  static QString CurrentArchive(QWidget* w) {
    auto* grid = Child<QTableWidget>(w, "StringGridZipfilename");
    return grid->item(grid->currentRow(), 0)->text();
  }

 private slots:
  void init() {
    QVERIFY(dir_.isValid());
    root_ = dir_.path().toStdString() + "/case" + std::to_string(rand());
    boxes_.clear();
    answers_.clear();
    gui::SetMessageBoxHandler(
        [this](const std::string& text, const std::string&, zip::MsgKind, zip::MsgButtons b) {
          boxes_.push_back(text);
          if (b == zip::MsgButtons::OK) return zip::MsgResult::OK;
          const bool yes = answers_.empty() || answers_.front();
          if (!answers_.empty()) answers_.pop_front();
          return yes ? zip::MsgResult::Yes : zip::MsgResult::No;
        });
    gui::SetTimedMessageHandler([](const std::string&, core::MessageKind, int) {});
  }
  void cleanup() {
    gui::SetMessageBoxHandler({});
    gui::SetTimedMessageHandler({});
  }

  // Tooltips and the menu name each command's key; the tabs name theirs.
  void keysAreNamedInTooltipsAndTheMenu() {
    auto w = Start();
    const struct {
      const char* button;
      const char* tip;
    } buttons[] = {{"SpNew", "Add Project (Ctrl+N)"},
                   {"SpEdit", "Edit Project (Ctrl+E)"},
                   {"SpSave", "Save Project (Ctrl+S)"},
                   {"SpStart", "Create Backup (Ctrl+B)"},
                   {"SpRestore", "Restore File (Ctrl+R)"}};
    for (const auto& b : buttons)
      QCOMPARE(Child<QToolButton>(w.get(), b.button)->toolTip(), QString(b.tip));
    QCOMPARE(Child<QPushButton>(w.get(), "FindInBackups")->toolTip(),
             QString("Find which archives of the Zip folder hold a file (Ctrl+F)"));
    auto* tabs = Child<QTabWidget>(w.get(), "PageControl1");
    QCOMPARE(tabs->tabToolTip(0), QString("Backup (Ctrl+1)"));
    QCOMPARE(tabs->tabToolTip(2), QString("Log (Ctrl+3)"));

    QStringList menu;
    for (const QAction* a : Child<QMenu>(w.get(), "PopupMenu1")->actions())
      if (!a->isSeparator()) menu << a->text() + "|" + a->shortcut().toString();
    QCOMPARE(menu.mid(0, 4), (QStringList{"Create Backup|Ctrl+B", "Restore File|Ctrl+R",
                                          "Find in backups...|Ctrl+F", "Refresh|F5"}));
    QVERIFY(menu.contains("Help...|F1"));
  }

  // Each key does what its command does: tabs, back up, refresh, restore of the newest archive,
  // find, new project, edit and save.
  void keysRunTheCommands() {
    auto w = Start();
    QWidget* win = w.get();
    Press(win, Qt::CTRL | Qt::Key_B);
    QVERIFY(fs::exists(Out() + "docs-7.zip"));

    Press(win, Qt::CTRL | Qt::Key_2);
    QCOMPARE(Page(win), 1);
    QCOMPARE(CurrentArchive(win), QString("docs-7.zip"));
    // Made outside the program and newer: F5 lists it and selects it.
    fs::copy_file(Out() + "docs-7.zip", Out() + "docs-1.zip");
    fs::last_write_time(Out() + "docs-1.zip",
                        fs::last_write_time(Out() + "docs-7.zip") + std::chrono::hours(1));
    Press(win, Qt::Key_F5);
    QCOMPARE(CurrentArchive(win), QString("docs-1.zip"));

    // From another tab the restore shows the Restore tab and asks for its newest archive.
    Press(win, Qt::ALT | Qt::Key_3);
    QCOMPARE(Page(win), 2);
    answers_ = {false};
    boxes_.clear();
    Press(win, Qt::CTRL | Qt::Key_R);
    QCOMPARE(Page(win), 1);
    QVERIFY2(boxes_.size() == 1 && boxes_[0].rfind("Do you want to restore the file "
                                                   "'docs-1.zip'?",
                                                   0) == 0,
             boxes_.empty() ? "no question" : boxes_.back().c_str());

    Press(win, Qt::CTRL | Qt::Key_1);
    bool found = false;
    testsupport::WhenModal<gui::FindInBackupsDialog>([&](gui::FindInBackupsDialog* dialog) {
      found = Page(w.get()) == 1;
      dialog->reject();
    });
    Press(win, Qt::CTRL | Qt::Key_F);
    QVERIFY(found);
    Activate(win);

    bool wizard = false;
    testsupport::WhenModal<gui::AddProjectWizard>([&](gui::AddProjectWizard* dialog) {
      wizard = true;
      dialog->reject();
    });
    Press(win, Qt::CTRL | Qt::Key_N);
    QVERIFY(wizard);
    Activate(win);

    // Edit, change the prefix, save; in edit mode Edit's key does nothing, in browse mode Save's.
    Press(win, Qt::CTRL | Qt::Key_E);
    QVERIFY(w->EditMode());
    QCOMPARE(Page(win), 0);
    auto* prefix = Child<QLineEdit>(win, "EditPrefix");
    prefix->setText("keys-");
    Press(win, Qt::CTRL | Qt::Key_S);
    QVERIFY(!w->EditMode());
    QVERIFY(testsupport::ReadText(Home() + "project.ini").find("Filename prefix=keys-") !=
            std::string::npos);
    prefix->setText("unsaved-");
    Press(win, Qt::CTRL | Qt::Key_S);
    QVERIFY(testsupport::ReadText(Home() + "project.ini").find("unsaved-") == std::string::npos);
  }

  // While a backup runs, the keys of the locked commands fire nothing.
  void keysWaitForARun() {
    auto w = Start();
    WriteText(root_ + "/src/big.bin", std::string(3 << 20, 'x'));
    QStringList fired;
    for (QAction* a : w->actions())
      connect(a, &QAction::triggered, this, [&fired, a] { fired << a->objectName(); });
    bool pressed = false;
    auto* bar = Child<QProgressBar>(w.get(), "ProgressBar1");
    connect(bar, &QProgressBar::valueChanged, this, [&] {
      if (pressed || !w->Busy()) return;
      pressed = true;
      for (QKeyCombination keys :
           {Qt::CTRL | Qt::Key_B, Qt::CTRL | Qt::Key_N, Qt::CTRL | Qt::Key_R, Qt::CTRL | Qt::Key_F,
            Qt::CTRL | Qt::Key_2, QKeyCombination(Qt::Key_F5)})
        Press(w.get(), keys);
    });
    QCOMPARE(w->StartBackup(), core::BackupOutcome::Succeeded);
    QVERIFY(pressed);
    QCOMPARE(fired, QStringList());
    QCOMPARE(Page(w.get()), 0);
    QVERIFY(!fs::exists(Out() + "docs-8.zip"));
  }

  // The list or grid that has the focus is framed in the highlight colour, the others are not.
  void focusedListsAndGridsAreFramed_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("view");
    QTest::newRow("archives") << 1 << "StringGridZipfilename";
    QTest::newRow("entries") << 1 << "StringGrid1";
    QTest::newRow("log") << 2 << "LogGrid";
    QTest::newRow("sources") << 0 << "ListboxBackup";
  }

  void focusedListsAndGridsAreFramed() {
    QFETCH(int, page);
    QFETCH(QString, view);
    auto w = Start();
    w->EditProject();  // the Backup tab's lists take the focus only while they can be edited
    Child<QTabWidget>(w.get(), "PageControl1")->setCurrentIndex(page);
    auto* v = Child<QAbstractItemView>(w.get(), view.toLatin1().constData());
    auto frame = [v] {
      const QImage image = v->grab().toImage();
      return image.pixelColor(0, image.height() / 2);
    };
    v->setFocus();
    QTRY_VERIFY(v->hasFocus());
    const QColor focused = frame();
    QCOMPARE(focused, v->palette().color(QPalette::Highlight));
    v->clearFocus();
    QTRY_VERIFY(!v->hasFocus());
    QVERIFY(frame() != focused);
  }
};

QTEST_MAIN(MainWindowKeysTest)
#include "MainWindowKeysTest.moc"
