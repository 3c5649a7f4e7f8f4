// The find dialog of the Restore tab: Enter searches and never closes it, what was found and
// what could not be searched are shown, and a row is chosen with OK or Enter in the results.
#include <QtTest>

#include "DialogTestSupport.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include "restore/FindInBackupsDialog.h"
#include "zip/TZipWriter.h"

using testsupport::Child;
using testsupport::WriteText;

class FindInBackupsDialogTest : public QObject {
  Q_OBJECT

 private:
  // Holds src/ and zips/ for every test; initTestCase fills it once.
  QTemporaryDir temp_;
  std::string zips_;

 private slots:
  // Leaves zips/ with one.zip, holding docs/a.txt and docs/b.txt, and bad.zip, plain text the
  // dialog cannot search.
  void initTestCase() {
    QVERIFY(temp_.isValid());
    const std::string src = temp_.path().toStdString() + "/src/";
    zips_ = temp_.path().toStdString() + "/zips/";
    WriteText(src + "docs/a.txt", "a");
    WriteText(src + "docs/b.txt", "b");
    WriteText(zips_ + "bad.zip", "no archive at all");
    zip::TZipWriter w;
    w.SetZipName(zips_ + "one.zip");
    w.SetRootDir(src);
    // Entries are named relative to src/, so results show docs/b.txt, as the checks below expect.
    w.SetRelativePaths(true);
    w.FilesList = {src + "docs/a.txt", src + "docs/b.txt"};
    QCOMPARE(w.Zip(), 2);
  }

  void searchesOnEnterAndChoosesARow() {
    gui::FindInBackupsDialog dialog(zips_);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* pattern = Child<QLineEdit>(&dialog, "FindPattern");
    auto* results = Child<QTableWidget>(&dialog, "FindResults");
    auto* summary = Child<QLabel>(&dialog, "FindSummary");
    auto* notes = Child<QLabel>(&dialog, "FindNotes");
    QPushButton* ok = Child<QDialogButtonBox>(&dialog, "FindButtons")->button(QDialogButtonBox::Ok);
    QVERIFY(!ok->isEnabled());

    // Return in the pattern runs the search; the isVisible check proves it did not also accept the
    // dialog.
    pattern->setFocus();
    pattern->setText("zzz");
    QTest::keyClick(pattern, Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    QCOMPARE(summary->text(), QString("No entry matches 'zzz'."));
    QCOMPARE(results->rowCount(), 0);
    QVERIFY(!ok->isEnabled());
    // The unreadable bad.zip is reported in the notes even though nothing matched.
    QVERIFY2(notes->text().contains("bad.zip: "), qPrintable(notes->text()));
    QVERIFY(!notes->isHidden());

    // The upper-case DOCS still finds the two docs/ entries, so the match ignores case.
    pattern->setText("DOCS");
    QTest::keyClick(pattern, Qt::Key_Enter);
    QVERIFY(dialog.isVisible());
    QCOMPARE(summary->text(), QString("2 entries found."));
    QCOMPARE(results->item(1, 2)->text(), QString("docs/b.txt"));
    QVERIFY(ok->isEnabled());  // the first row is chosen

    // Row 1 is docs/b.txt, the second entry, so the choice differs from the preselected first row.
    results->setFocus();
    results->selectRow(1);
    // Return in the results accepts the dialog with the selected row as the choice.
    QTest::keyClick(results, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.ChosenArchive(), zips_ + "one.zip");
    QCOMPARE(dialog.ChosenPath(), std::string("docs/b.txt"));
  }
};

QTEST_MAIN(FindInBackupsDialogTest)
#include "FindInBackupsDialogTest.moc"
