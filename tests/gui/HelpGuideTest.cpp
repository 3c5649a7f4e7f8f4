// Help finds the user guide beside the program (build tree) and under share/doc/ovaruz/ of an
// installed prefix. The test runs a link of itself from a made-up prefix, because the lookup
// starts from the running program's folder.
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

namespace {

const char kPrintGuideUrl[] = "--print-guide-url";

// Prints the URL that ShowHelp would open, instead of opening it.
class UrlPrinter : public QObject {
  Q_OBJECT
 public slots:
  void Open(const QUrl& url) {
    std::fputs(url.toString().toUtf8().constData(), stdout);
    std::fflush(stdout);
  }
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
  QTest::addColumn<QString>("expected");    // the one ShowHelp opens
  QTest::newRow("installed") << QStringList{"share/doc/ovaruz/guide.html"}
                             << "share/doc/ovaruz/guide.html";
  QTest::newRow("build tree") << QStringList{"bin/help/guide.html"} << "bin/help/guide.html";
  QTest::newRow("beside the program first")
      << QStringList{"bin/help/guide.html", "share/doc/ovaruz/guide.html"} << "bin/help/guide.html";
  QTest::newRow("none: the missing file is named") << QStringList{} << "bin/help/guide.html";
}

void HelpGuideTest::findsTheGuide() {
  QFETCH(QStringList, guides);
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
  child.start(program, {kPrintGuideUrl, "7"});
  QVERIFY(child.waitForFinished(30000));
  QCOMPARE(child.exitCode(), 0);
  const QUrl url(QString::fromUtf8(child.readAllStandardOutput()));
  QCOMPARE(url.toLocalFile(), root.filePath(expected));
  QCOMPARE(url.fragment(), QString("context-7"));
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], kPrintGuideUrl) == 0) {
    UrlPrinter printer;
    QDesktopServices::setUrlHandler("file", &printer, "Open");
    gui::ShowHelp(std::atoi(argv[2]));
    QDesktopServices::unsetUrlHandler("file");
    return 0;
  }
  HelpGuideTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "HelpGuideTest.moc"
