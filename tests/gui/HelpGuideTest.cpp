// Help finds the user guide beside the program (build tree) and under share/doc/ovaruz/ of an
// installed prefix, and says why when it cannot show it: found nowhere (naming the places looked
// at), or not opened by the desktop (naming the file). The test runs a link of itself from a
// made-up prefix, because the lookup starts from the running program's folder.
#include <unistd.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <cstring>

#include "dialogs/Help.h"
#include "dialogs/MessageBox.h"

namespace {

// The child's modes: print what ShowHelp opens (as "open FILE#FRAGMENT") or shows (as "message
// TEXT"); with the second the desktop's own handler is left in place, which offscreen opens
// nothing.
const char kPrintGuideUrl[] = "--print-guide-url";
const char kDesktopOpensNothing[] = "--desktop-opens-nothing";

void Print(const QString& text) {
  std::fputs(text.toUtf8().constData(), stdout);
  std::fflush(stdout);
}

class UrlPrinter : public QObject {
  Q_OBJECT
 public slots:
  void Open(const QUrl& url) { Print("open " + url.toLocalFile() + "#" + url.fragment()); }
};

}  // namespace

class HelpGuideTest : public QObject {
  Q_OBJECT
 private slots:
  void findsTheGuide_data();
  void findsTheGuide();
};

void HelpGuideTest::findsTheGuide_data() {
  QTest::addColumn<QStringList>("guides");  // guide files below the prefix
  QTest::addColumn<QString>("mode");        // how the child runs
  QTest::addColumn<QString>("expected");    // what it prints; %1 is the prefix
  QTest::newRow("installed") << QStringList{"share/doc/ovaruz/guide.html"} << kPrintGuideUrl
                             << "open %1/share/doc/ovaruz/guide.html#context-7";
  QTest::newRow("build tree") << QStringList{"bin/help/guide.html"} << kPrintGuideUrl
                              << "open %1/bin/help/guide.html#context-7";
  QTest::newRow("beside the program first")
      << QStringList{"bin/help/guide.html", "share/doc/ovaruz/guide.html"} << kPrintGuideUrl
      << "open %1/bin/help/guide.html#context-7";
  QTest::newRow("none: the places looked at are named")
      << QStringList{} << kPrintGuideUrl
      << "message The user guide was not found. It was looked for as:\n"
         "%1/bin/help/guide.html\n%1/share/doc/ovaruz/guide.html";
  QTest::newRow("the desktop opens nothing: the guide is named")
      << QStringList{"share/doc/ovaruz/guide.html"} << kDesktopOpensNothing
      << "message The user guide could not be opened: the desktop has no program that shows web "
         "pages, or it did not start. The guide is:\n%1/share/doc/ovaruz/guide.html";
}

void HelpGuideTest::findsTheGuide() {
  QFETCH(QStringList, guides);
  QFETCH(QString, mode);
  QFETCH(QString, expected);
  QTemporaryDir prefix;
  QVERIFY(prefix.isValid());
  QDir root(QFileInfo(prefix.path()).canonicalFilePath());
  QVERIFY(root.mkpath("bin"));
  for (const QString& guide : guides) {
    QVERIFY(root.mkpath(QFileInfo(guide).path()));
    QFile file(root.filePath(guide));
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  // A hard link keeps the prefix as the program's folder (a symbolic link would be resolved).
  const QString program = root.filePath("bin/ovaruz");
  if (::link(QFile::encodeName(QCoreApplication::applicationFilePath()).constData(),
             QFile::encodeName(program).constData()) != 0)
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));

  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  child.setProcessEnvironment(env);
  child.start(program, {mode, "7"});
  QVERIFY(child.waitForFinished(30000));
  QCOMPARE(child.exitCode(), 0);
  QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), expected.arg(root.path()));
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const bool printUrl = argc == 3 && std::strcmp(argv[1], kPrintGuideUrl) == 0;
  if (printUrl || (argc == 3 && std::strcmp(argv[1], kDesktopOpensNothing) == 0)) {
    gui::SetMessageBoxHandler(
        [](const std::string& text, const std::string&, zip::MsgKind, zip::MsgButtons) {
          Print("message " + QString::fromStdString(text));
          return zip::MsgResult::OK;
        });
    UrlPrinter printer;
    if (printUrl) QDesktopServices::setUrlHandler("file", &printer, "Open");
    gui::ShowHelp(std::atoi(argv[2]));
    if (printUrl) QDesktopServices::unsetUrlHandler("file");
    return 0;
  }
  HelpGuideTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "HelpGuideTest.moc"
