// The main window's runs as a user sees them, offscreen on a temporary data folder: the status
// area during a backup, Cancel pressed in the middle of one, the window handling its events while
// a run works on its worker (every question, message and clock reading of a run on the GUI
// thread), and the notifications that runs of the tray and the timer post while runs started by
// hand post none. With OVARUZ_BENCH_MB set, the latency case measures how long an event posted
// during a large backup waits and how long Cancel takes (bench/gui_latency.sh).
#include <QtTest>

#include "DialogTestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "app/MainWindow.h"
#include "base/FileUtils.h"
#include "core/ActivityLog.h"
#include "dialogs/MessageBox.h"
#include "dialogs/TimedMessageWindow.h"

namespace fs = std::filesystem;
using testsupport::Child;
using testsupport::ReadText;
using testsupport::WriteText;

class RunStatusTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::string root_;
  std::vector<std::string> boxes_;  // every message box text
  std::vector<std::pair<std::string, core::MessageKind>> timed_;
  base::DateTime now_ = *base::DateTime::FromParts(2026, 5, 4, 10, 0, 0);
  std::atomic<bool> offGuiThread_ = false;  // a prompt or the clock was called on another thread

  void NoteThread() {
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) offGuiThread_ = true;
  }

  std::string Home() const { return root_ + "/home/"; }
  std::string Out() const { return root_ + "/out/"; }

  // Docs (numbered, sources in src/) and Photos (one file, scheduled daily at 09:00).
  void WriteProjects() {
    WriteText(root_ + "/src/a.txt", "alpha\n");
    fs::create_directories(Out());
    WriteText(Home() + "project.ini",
              testsupport::SampleProjectsIni(root_, Out(), "IsOverWrite=1\n"));
  }

  // 16 MB (or mb MB) of letters of a small alphabet: deflate halves them, so a run takes a while.
  static std::string LargeText(std::size_t mb = 16) {
    std::string large(mb << 20, 'a');
    for (std::size_t i = 0, x = 1; i < large.size(); ++i, x = x * 1103515245 + 12345)
      large[i] = static_cast<char>('a' + (x >> 16) % 16);
    return large;
  }

  std::unique_ptr<gui::MainWindow> Start() {
    return std::make_unique<gui::MainWindow>(core::DataFolder(Home()), [this] {
      NoteThread();
      return now_;
    });
  }

 private slots:
  void init() {
    QVERIFY(dir_.isValid());
    root_ = dir_.path().toStdString() + "/case" + std::to_string(rand());
    boxes_.clear();
    timed_.clear();
    offGuiThread_ = false;
    gui::SetMessageBoxHandler(
        [this](const std::string& text, const std::string&, zip::MsgKind, zip::MsgButtons b) {
          NoteThread();
          boxes_.push_back(text);
          return b == zip::MsgButtons::OK ? zip::MsgResult::OK : zip::MsgResult::Yes;
        });
    gui::SetTimedMessageHandler([this](const std::string& text, core::MessageKind kind, int) {
      NoteThread();
      timed_.emplace_back(text, kind);
      // A run's report comes when its work is over: Cancel is no longer offered.
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* cancel = top->findChild<QPushButton*>("CancelRun"))
          QVERIFY(!cancel->isVisibleTo(top));
    });
  }
  void cleanup() {
    gui::SetMessageBoxHandler({});
    gui::SetTimedMessageHandler({});
    QVERIFY(!offGuiThread_);
  }

  // The backup works off the GUI thread: an event posted to the window while it works is handled
  // before it ends, and Cancel pressed from that event stops it (had the run ended first, it
  // would have succeeded).
  void postedEventsAreHandledWhileABackupWorks() {
    WriteProjects();
    WriteText(root_ + "/src/large.txt", LargeText());
    auto w = Start();
    auto* file = Child<QLabel>(w.get(), "RunFile");
    auto* cancel = Child<QPushButton>(w.get(), "CancelRun");
    bool posted = false, handled = false, busyWhenHandled = false;
    QTimer poll;
    poll.setInterval(1);
    connect(&poll, &QTimer::timeout, this, [&] {
      if (posted || !w->Busy() || file->toolTip().isEmpty()) return;
      posted = true;
      QMetaObject::invokeMethod(
          w.get(),
          [&] {
            handled = true;
            busyWhenHandled = w->Busy();
            QTest::mouseClick(cancel, Qt::LeftButton);
          },
          Qt::QueuedConnection);
    });
    poll.start();
    QCOMPARE(w->StartBackup(), core::BackupOutcome::Interrupted);
    poll.stop();

    QVERIFY(handled);
    QVERIFY(busyWhenHandled);
    QVERIFY(!w->Busy());
    const core::ActivityLog log = core::LoadLog(core::DataFolder(Home()), 50);
    QCOMPARE(log.rows.size(), std::size_t{1});
    QCOMPARE(log.rows[0].status, std::string("Interrupt"));
  }

  // Not a check: with OVARUZ_BENCH_MB set, backs up a file of that many MB while another thread
  // posts an event to the window every 5 ms, and prints how long those events waited (median and
  // worst); then backs it up again, presses Cancel once a third is done and prints how long the
  // run took to end.
  void latency() {
    const int mb = qEnvironmentVariableIntValue("OVARUZ_BENCH_MB");
    if (mb <= 0) QSKIP("set OVARUZ_BENCH_MB to measure");
    using Clock = std::chrono::steady_clock;
    WriteProjects();
    WriteText(root_ + "/src/large.txt", LargeText(static_cast<std::size_t>(mb)));
    auto w = Start();

    std::mutex mutex;
    std::vector<double> waits;  // ms
    std::atomic<bool> stop = false;
    std::thread poster([&] {
      while (!stop) {
        const Clock::time_point sent = Clock::now();
        QMetaObject::invokeMethod(
            w.get(),
            [&, sent] {
              if (!w->Busy()) return;
              const std::chrono::duration<double, std::milli> wait = Clock::now() - sent;
              std::lock_guard lock(mutex);
              waits.push_back(wait.count());
            },
            Qt::QueuedConnection);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    const Clock::time_point start = Clock::now();
    QCOMPARE(w->StartBackup(), core::BackupOutcome::Succeeded);
    const std::chrono::duration<double> took = Clock::now() - start;
    stop = true;
    poster.join();
    QCoreApplication::processEvents();  // the events still queued, which no longer count
    QVERIFY(!waits.empty());
    std::sort(waits.begin(), waits.end());
    qInfo(
        "backup of %d MB: %.2f s; %zu events posted during it waited median %.2f ms, worst "
        "%.2f ms",
        mb, took.count(), waits.size(), waits[waits.size() / 2], waits.back());

    auto* bar = Child<QProgressBar>(w.get(), "ProgressBar1");
    auto* cancel = Child<QPushButton>(w.get(), "CancelRun");
    Clock::time_point pressed{};
    int pressedAt = 0;
    QTimer poll;
    poll.setInterval(1);
    connect(&poll, &QTimer::timeout, this, [&] {
      if (pressed != Clock::time_point{} || !w->Busy() || bar->value() < 33) return;
      pressed = Clock::now();
      pressedAt = bar->value();
      QTest::mouseClick(cancel, Qt::LeftButton);
    });
    poll.start();
    QCOMPARE(w->StartBackup(), core::BackupOutcome::Interrupted);
    const std::chrono::duration<double, std::milli> cancelTook = Clock::now() - pressed;
    poll.stop();
    qInfo("Cancel at %d%%: the run ended %.2f ms later", pressedAt, cancelTook.count());
  }

  // While a backup runs the status area names the file and the amount and offers Cancel; Cancel
  // stops it: the old archive stays, no temporary file is left, the log says "Interrupt", the
  // end shows as a timed warning rather than an error box, and the number does not move on.
  void cancelStopsABackup() {
    WriteProjects();
    WriteText(root_ + "/src/large.txt", LargeText());
    WriteText(Out() + "docs-7.zip", "the previous backup");
    auto w = Start();
    auto* cancel = Child<QPushButton>(w.get(), "CancelRun");
    auto* amount = Child<QLabel>(w.get(), "RunAmount");
    auto* file = Child<QLabel>(w.get(), "RunFile");
    QVERIFY(!cancel->isVisibleTo(w.get()));

    // Looks at the status area as soon as the run shows a file, then presses Cancel.
    QString seenAmount, seenFile;
    bool cancelShown = false;
    QTimer poll;
    poll.setInterval(1);
    connect(&poll, &QTimer::timeout, this, [&] {
      if (!w->Busy() || file->toolTip().isEmpty() || !seenAmount.isEmpty()) return;
      seenAmount = amount->text();
      seenFile = file->toolTip();
      cancelShown = cancel->isVisibleTo(w.get()) && cancel->isEnabled();
      QTest::mouseClick(cancel, Qt::LeftButton);
    });
    poll.start();
    QCOMPARE(w->StartBackup(), core::BackupOutcome::Interrupted);
    poll.stop();

    QVERIFY(cancelShown);
    QVERIFY2(seenAmount.endsWith(" of 16.0 MB"), qPrintable(seenAmount));
    QVERIFY2(seenFile.startsWith(QString::fromStdString(root_ + "/src/")), qPrintable(seenFile));
    QVERIFY(!cancel->isVisibleTo(w.get()));
    QCOMPARE(Child<QProgressBar>(w.get(), "ProgressBar1")->value(), 0);
    QCOMPARE(ReadText(Out() + "docs-7.zip"), std::string("the previous backup"));
    for (const auto& e : fs::directory_iterator(Out()))
      QVERIFY2(!base::IsWriterTempName(e.path().filename().string()), e.path().c_str());
    QVERIFY(boxes_.empty());
    QCOMPARE(timed_.size(), std::size_t{1});
    QCOMPARE(timed_[0].first, std::string("User canceled Zip operation"));
    QCOMPARE(timed_[0].second, core::MessageKind::Warning);
    const core::ActivityLog log = core::LoadLog(core::DataFolder(Home()), 50);
    QCOMPARE(log.rows.size(), std::size_t{1});
    QCOMPARE(log.rows[0].status, std::string("Interrupt"));
    QVERIFY(ReadText(Home() + "project.ini").find("Value=6") != std::string::npos);

    // The cancel belonged to that run: an error afterwards is a box again.
    w->Prompts().ReportError("later");
    QCOMPARE(boxes_, std::vector<std::string>{"later"});
  }

  // Cancel during a restore: the run ends "Fails" and no partial file is left in the folder.
  void cancelStopsARestore() {
    WriteProjects();
    fs::remove(root_ + "/src/a.txt");
    WriteText(root_ + "/src/large.txt", LargeText());
    auto w = Start();
    QCOMPARE(w->StartBackup(), core::BackupOutcome::Succeeded);
    timed_.clear();

    Child<QTabWidget>(w.get(), "PageControl1")->setCurrentIndex(1);
    auto* archives = Child<QTableWidget>(w.get(), "StringGridZipfilename");
    QVERIFY(!archives->findItems("docs-7.zip", Qt::MatchExactly).isEmpty());
    archives->selectRow(archives->findItems("docs-7.zip", Qt::MatchExactly)[0]->row());
    const std::string dest = root_ + "/restored/";
    fs::create_directories(dest);
    Child<QLineEdit>(w.get(), "DirectoryRestore")->setText(QString::fromStdString(dest));
    Child<QCheckBox>(w.get(), "CheckBoxUseFolder")->setChecked(false);

    auto* cancel = Child<QPushButton>(w.get(), "CancelRun");
    bool pressed = false;
    QTimer poll;
    poll.setInterval(1);
    connect(&poll, &QTimer::timeout, this, [&] {
      if (pressed || !w->Busy()) return;
      pressed = true;
      QTest::mouseClick(cancel, Qt::LeftButton);
    });
    poll.start();
    w->StartRestore();
    poll.stop();

    QVERIFY(pressed);
    for (const auto& e : fs::recursive_directory_iterator(dest))
      QVERIFY2(!e.is_regular_file(), e.path().c_str());
    const core::ActivityLog log = core::LoadLog(core::DataFolder(Home()), 50);
    QCOMPARE(log.rows[0].operate, std::string("Restore"));
    QCOMPARE(log.rows[0].status, std::string("Fails"));
    QVERIFY(boxes_.empty() || boxes_.back().find("canceled") == std::string::npos);
  }

  // Runs of the tray and the timer post their outcome; a run by hand posts nothing.
  void unattendedRunsPostNotices() {
    WriteProjects();
    auto w = Start();
    std::vector<core::RunNotice> posted;
    w->postNotice = [&](const core::RunNotice& n) { posted.push_back(n); };

    QCOMPARE(w->StartBackup(), core::BackupOutcome::Succeeded);
    QVERIFY(posted.empty());

    w->BackupFromTray("docs");
    QCOMPARE(posted.size(), std::size_t{1});
    QCOMPARE(posted[0].title, std::string("Backup Succeeds: Docs"));
    QVERIFY2(posted[0].text.rfind(Out() + "docs-8.zip  ", 0) == 0, posted[0].text.c_str());
    QVERIFY(!posted[0].problem);

    // Due at 09:00, it is 10:00: the tick runs Photos, whose source has gone.
    fs::remove(root_ + "/src/a.txt");
    w->OnScheduleTick();
    QCOMPARE(posted.size(), std::size_t{2});
    QCOMPARE(posted[1].title, std::string("Backup Fails: Photos"));
    QCOMPARE(posted[1].text,
             Out() + "photos.zip\nNo source of the project was found: " + root_ + "/src/a.txt");
    QVERIFY(posted[1].problem);
  }
};

QTEST_MAIN(RunStatusTest)
#include "RunStatusTest.moc"
