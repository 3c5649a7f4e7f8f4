// The main window on a 1366x768 screen (an offscreen screen of that size): resizable, opened
// inside the screen with its title bar on it, no smaller than its layouts need; its place stored
// at exit and taken again at the next start, unless it lies off the screen by then.
#include <QApplication>
#include <QLayout>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>
#include <memory>

#include "DialogTestSupport.h"
#include "app/MainWindow.h"
#include "core/IniFile.h"

using testsupport::ReadText;
using testsupport::WriteText;

namespace {

const char kProject[] =
    "[Common]\nProject Count=1\nCount0=Docs\nLast Project=Docs\n\n"
    "[Docs]\nFilename prefix=docs-\nSuffix=2\nSave Path=/tmp/\nBackup Directory Count=1\n"
    "Backup0=/tmp/*.*\nWhether password Project=0\n";

// The whole window, frame included, lies on the screen's available area.
bool OnScreen(const QWidget& w) {
  const QRect area = w.screen()->availableGeometry();
  return area.contains(w.frameGeometry());
}

}  // namespace

class MainWindowPlacementTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::string Home() const { return dir_.path().toStdString() + "/home/"; }

  std::unique_ptr<gui::MainWindow> Show() {
    auto w = std::make_unique<gui::MainWindow>(core::DataFolder(Home()));
    w->show();
    return w;
  }

 private slots:
  void init() { WriteText(Home() + "project.ini", kProject); }

  // A first start opens a resizable window that fits the screen with its frame; it may shrink to
  // 1024x700 and the layouts still fit at that size.
  void opensResizableInsideTheScreen() {
    QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1366, 768));
    auto w = Show();
    QVERIFY(w->minimumSize() != w->maximumSize());
    QCOMPARE(w->minimumSize(), QSize(1024, 700));
    QVERIFY(w->layout()->minimumSize().width() <= 1024);
    QVERIFY(w->layout()->minimumSize().height() <= 700);
    QVERIFY2(OnScreen(*w), qPrintable(QString("frame %1,%2 %3x%4")
                                          .arg(w->frameGeometry().x())
                                          .arg(w->frameGeometry().y())
                                          .arg(w->frameGeometry().width())
                                          .arg(w->frameGeometry().height())));
  }

  // Exit stores the place in Common; the next start takes it again, maximised as it was; a
  // place off the screen now is ignored and the window opens centred.
  void storesAndTakesItsPlace() {
    auto w = Show();
    w->setGeometry(40, 60, 1100, 702);
    w->SaveOnExit();
    const core::IniDocument ini = core::IniFile(Home() + "project.ini").Load();
    QCOMPARE(ini.ReadInteger("Common", "Window Left", -1), 40);
    QCOMPARE(ini.ReadInteger("Common", "Window Top", -1), 60);
    QCOMPARE(ini.ReadInteger("Common", "Window Width", -1), 1100);
    QCOMPARE(ini.ReadInteger("Common", "Window Height", -1), 702);
    QCOMPARE(ini.ReadInteger("Common", "Window Maximized", -1), 0);
    w.reset();

    w = Show();
    QCOMPARE(w->geometry(), QRect(40, 60, 1100, 702));
    w->showMaximized();
    w->SaveOnExit();
    w.reset();
    w = Show();
    QVERIFY(w->isMaximized());
    w.reset();

    core::IniFile(Home() + "project.ini").WriteInteger("Common", "Window Left", 3000);
    core::IniFile(Home() + "project.ini").WriteInteger("Common", "Window Maximized", 0);
    w = Show();
    QVERIFY(OnScreen(*w));
    const QRect area = w->screen()->availableGeometry();
    QVERIFY(qAbs(w->frameGeometry().center().x() - area.center().x()) <= 1);
  }
};

int main(int argc, char** argv) {
  // One offscreen screen of 1366x768.
  QTemporaryDir config;
  const QString file = config.filePath("screens.json");
  WriteText(file.toStdString(),
            R"({"screens": [{"name": "Small", "x": 0, "y": 0, "width": 1366, "height": 768,
                "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
  qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + file).toUtf8());
  QApplication app(argc, argv);
  MainWindowPlacementTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "MainWindowPlacementTest.moc"
