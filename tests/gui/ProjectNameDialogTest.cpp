// The project name dialog of rename and copy: an empty name and one that cannot name a file are
// refused, the name comes back trimmed, Cancel gives nothing.
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "DialogTestSupport.h"
#include "dialogs/ProjectNameDialog.h"

using gui::ProjectNameDialog;
using testsupport::Child;

class ProjectNameDialogTest : public QObject {
  Q_OBJECT
 private slots:
  // A refused name shows one message and leaves the dialog rejected, so the user can correct the
  // text without reopening it.
  void refusesEmptyAndTrims() {
    testsupport::MessageRecorder boxes;
    ProjectNameDialog form(gui::kCopyCaption, "Copy of Docs");
    QCOMPARE(form.windowTitle(), QString("Copy Project"));
    auto* edit = Child<QLineEdit>(&form, "EditProjName");
    QCOMPARE(edit->text(), QString("Copy of Docs"));
    // The name is trimmed before it is checked, so a field of spaces alone counts as empty.
    edit->setText("   ");
    Child<QPushButton>(&form, "ButtonOk")->click();
    QCOMPARE(boxes.Take(), std::vector<std::string>{"Please enter project name"});
    QCOMPARE(form.result(), int(QDialog::Rejected));
    // A slash cannot be part of a file name, so it is refused with its own message naming the
    // character.
    edit->setText("daily/weekly");
    Child<QPushButton>(&form, "ButtonOk")->click();
    QCOMPARE(boxes.Take(), std::vector<std::string>{"The project name must not contain \"/\"."});
    QCOMPARE(form.result(), int(QDialog::Rejected));
    edit->setText("  daily ");
    // AcceptName is the check that OK runs. Called directly on "  daily ", it accepts and keeps
    // "daily".
    form.AcceptName();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(form.Name(), std::string("daily"));
  }

  void askReturnsNameOrNothing() {
    testsupport::WhenModal<ProjectNameDialog>([](ProjectNameDialog* form) {
      Child<QLineEdit>(form, "EditProjName")->setText(" Work ");
      Child<QPushButton>(form, "ButtonOk")->click();
    });
    // AskProjectName returns the trimmed text after OK, here " Work " as "Work", and an empty
    // optional after Cancel.
    QCOMPARE(gui::AskProjectName(nullptr, gui::kRenameCaption, "Docs"),
             std::optional<std::string>("Work"));
    testsupport::WhenModal<ProjectNameDialog>(
        [](ProjectNameDialog* form) { Child<QPushButton>(form, "ButtonCancel")->click(); });
    QVERIFY(!gui::AskProjectName(nullptr, gui::kRenameCaption, "Docs"));
  }
};

QTEST_MAIN(ProjectNameDialogTest)
#include "ProjectNameDialogTest.moc"
