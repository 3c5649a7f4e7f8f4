// The wildcard editor and the select-by-wildcard window, and the source-list commands that use
// them: list rules, what OK and Cancel store, the folder check, and the composed entry.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "DialogTestSupport.h"
#include "core/GlobalSettings.h"
#include "core/IniFile.h"
#include "dialogs/Help.h"
#include "dialogs/SelectByWildcardDialog.h"
#include "dialogs/SourceListCommands.h"
#include "dialogs/WildcardEditorDialog.h"

using gui::SelectByWildcardDialog;
using gui::WildcardEditorDialog;
using testsupport::Child;
using Names = std::vector<std::string>;

namespace {

// Collects the rows' texts in order so that a whole list can be checked in one QCOMPARE.
QStringList Items(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

// Same as above, for the items of a combo box.
QStringList Items(const QComboBox* box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
  return out;
}

}  // namespace

class WildcardDialogsTest : public QObject {
  Q_OBJECT
 private slots:
  void editorListRules() {
    testsupport::TempDataFolder data;
    testsupport::MessageRecorder boxes;
    // The patterns are saved before the editor is built, and the list shows them as soon as the
    // editor exists.
    core::SaveWildcards(data.Folder(), {"*.txt", "*.doc"});
    WildcardEditorDialog editor;
    auto* list = Child<QListWidget>(&editor, "ListBox1");
    auto* edit = Child<QLineEdit>(&editor, "Edit1");
    QCOMPARE(Items(list), (QStringList{"*.txt", "*.doc"}));

    edit->setText("  *.c  ");
    // Surrounding blanks are trimmed, so the pattern is added as "*.c".
    editor.AddPattern();
    edit->setText("*.TXT");  // listed in other case: not added, the edit is cleared
    editor.AddPattern();
    QCOMPARE(edit->text(), QString());
    edit->setText("   ");  // blank: nothing happens
    editor.AddPattern();
    QCOMPARE(edit->text(), QString("   "));
    QCOMPARE(Items(list), (QStringList{"*.txt", "*.doc", "*.c"}));

    // Up and down move the selected pattern and keep it selected; nothing at either end.
    list->setCurrentRow(2);
    // From row 2, the first two presses bring "*.c" to row 0 and the third press does nothing at
    // the top.
    editor.MovePatternUp();
    editor.MovePatternUp();
    editor.MovePatternUp();
    QCOMPARE(Items(list), (QStringList{"*.c", "*.txt", "*.doc"}));
    QCOMPARE(list->currentRow(), 0);
    list->setCurrentRow(2);
    // Row 2 is the last row, so moving down leaves the order as it was.
    editor.MovePatternDown();
    QCOMPARE(Items(list), (QStringList{"*.c", "*.txt", "*.doc"}));

    // Delete needs a selection, also when the list is empty.
    list->clearSelection();
    // With no row selected, delete shows one message box and removes nothing.
    editor.DeleteSelectedPattern();
    QCOMPARE(boxes.Take(), Names{"Please select a item by clicking"});
    list->setCurrentRow(1);
    editor.DeleteSelectedPattern();
    QCOMPARE(Items(list), (QStringList{"*.c", "*.doc"}));
    editor.DeleteAllPatterns();
    QCOMPARE(list->count(), 0);
    // The earlier message was taken, so the single box counted next comes from this delete on an
    // empty list; its kind is Information.
    editor.DeleteSelectedPattern();
    QCOMPARE(boxes.boxes.size(), std::size_t(1));
    QCOMPARE(boxes.boxes[0].kind, zip::MsgKind::Information);

    // None of it reached the file before OK.
    QCOMPARE(core::LoadWildcards(data.Folder()), (Names{"*.txt", "*.doc"}));

    std::vector<int> topics;
    // The help handler stands in for showing help, so the test can record the topic number the
    // editor's help button asks for.
    gui::SetHelpHandler([&](int n) { topics.push_back(n); });
    Child<QPushButton>(&editor, "Button1")->click();
    gui::SetHelpHandler({});
    QCOMPARE(topics, std::vector<int>{801});
  }

  // Shrinking the list from five patterns to three rewrites "Wildcard Total" but leaves the keys
  // that are no longer counted in the file.
  void shrinkingKeepsOldKeysThatAreNotRead() {
    testsupport::TempDataFolder data;
    core::SaveWildcards(data.Folder(), {"a", "b", "c", "d", "e"});
    WildcardEditorDialog editor;
    auto* list = Child<QListWidget>(&editor, "ListBox1");
    // Deleting row 4 removes "e", then deleting row 3 removes "d", which leaves a, b and c.
    list->setCurrentRow(4);
    editor.DeleteSelectedPattern();
    list->setCurrentRow(3);
    editor.DeleteSelectedPattern();
    // SavePatterns works as OK: it writes the list and accepts the dialog.
    editor.SavePatterns();
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    const core::IniDocument doc = core::IniFile(data.Folder().ProjectIni()).Load();
    QCOMPARE(doc.ReadInteger("Common", "Wildcard Total", 0), 3);
    // The keys count from 0, so Wildcard3 and Wildcard4 still hold "d" and "e". They are ignored
    // because loading stops after "Wildcard Total", which is 3.
    QCOMPARE(doc.ReadString("Common", "Wildcard3"), std::string("d"));
    QCOMPARE(doc.ReadString("Common", "Wildcard4"), std::string("e"));
    QCOMPARE(core::LoadWildcards(data.Folder()), (Names{"a", "b", "c"}));
  }

  void selectWindowPatternsAndFolderCheck() {
    testsupport::TempDataFolder data;
    testsupport::MessageRecorder boxes;
    {
      // The block ends this window before any patterns are saved. With nothing saved, the combo is
      // empty and the pattern falls back to "*.*".
      SelectByWildcardDialog form;
      auto* combo = Child<QComboBox>(&form, "ComboBox1");
      QCOMPARE(combo->count(), 0);
      QCOMPARE(form.Pattern(), std::string("*.*"));
    }
    core::SaveWildcards(data.Folder(), {"*.txt", "*.doc"});
    SelectByWildcardDialog form;
    auto* combo = Child<QComboBox>(&form, "ComboBox1");
    auto* folder = Child<QLabel>(&form, "labFolder");
    QCOMPARE(Items(combo), (QStringList{"*.txt", "*.doc"}));
    // The first saved pattern is preselected.
    QCOMPARE(form.Pattern(), std::string("*.txt"));

    form.ClearFolderSelection();
    QCOMPARE(folder->text(), QString());
    // Accepting with no folder chosen shows a message and leaves the dialog rejected.
    form.AcceptFolder();
    QCOMPARE(boxes.Take(), Names{"Please select a folder!"});
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QVERIFY(form.SelectFolder(data.Dir()));
    QCOMPARE(folder->text(), data.Dir());
    form.AcceptFolder();
    QVERIFY(boxes.boxes.empty());
    QCOMPARE(form.result(), int(QDialog::Accepted));
  }

  void editorOkReloadsTheSelectWindowAndCancelDoesNot() {
    testsupport::TempDataFolder data;
    core::SaveWildcards(data.Folder(), {"*.txt", "*.doc"});
    SelectByWildcardDialog form;
    auto* combo = Child<QComboBox>(&form, "ComboBox1");
    // Index 1 is selected so that the test can show Cancel keeps the selection and OK resets it.
    combo->setCurrentIndex(1);

    // WhenModal runs the lambda on the editor once it is open modally. Button3 cancels, so the
    // added "*.new" never reaches the file.
    testsupport::WhenModal<WildcardEditorDialog>([](WildcardEditorDialog* editor) {
      Child<QLineEdit>(editor, "Edit1")->setText("*.new");
      editor->AddPattern();
      Child<QPushButton>(editor, "Button3")->click();
    });
    // SpeedButton1 opens the wildcard editor modally from the select window.
    Child<QToolButton>(&form, "SpeedButton1")->click();
    QCOMPARE(Items(combo), (QStringList{"*.txt", "*.doc"}));
    QCOMPARE(combo->currentIndex(), 1);
    QCOMPARE(core::LoadWildcards(data.Folder()), (Names{"*.txt", "*.doc"}));

    testsupport::WhenModal<WildcardEditorDialog>([](WildcardEditorDialog* editor) {
      Child<QLineEdit>(editor, "Edit1")->setText("*.new");
      editor->AddPattern();
      Child<QPushButton>(editor, "btnOk")->click();
    });
    Child<QToolButton>(&form, "SpeedButton1")->click();
    QCOMPARE(Items(combo), (QStringList{"*.txt", "*.doc", "*.new"}));
    // After OK, the combo is reloaded with three items and its current index goes back to 0.
    QCOMPARE(combo->currentIndex(), 0);
  }

  void wildcardEntryFromTheSelectWindow_data() {
    QTest::addColumn<bool>("root");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("entryTail");
    QTest::newRow("typed pattern trimmed") << false << "  *.log "
                                           << "/*.log";
    QTest::newRow("default pattern") << false << ""
                                     << "/*.*";
    QTest::newRow("root folder, one separator") << true << "*.c"
                                                << "*.c";
  }
  void wildcardEntryFromTheSelectWindow() {
    QFETCH(bool, root);
    QFETCH(QString, typed);
    QFETCH(QString, entryTail);
    testsupport::TempDataFolder data;
    const QString folder = root ? QString("/") : data.Dir();
    testsupport::WhenModal<SelectByWildcardDialog>([&](SelectByWildcardDialog* form) {
      QVERIFY(form->SelectFolder(folder));
      // When nothing is typed, the combo keeps its empty edit text, because no patterns were saved
      // in the new data folder, so the default pattern is used.
      if (!typed.isEmpty()) Child<QComboBox>(form, "ComboBox1")->setEditText(typed);
      Child<QPushButton>(form, "Button1")->click();
    });
    const auto entry = gui::SelectFilesByWildcard(nullptr);
    QVERIFY(entry);
    QCOMPARE(gui::Q(*entry), (root ? QString("/") : folder) + entryTail);
  }

  void sourceListCommands() {
    testsupport::TempDataFolder data;
    testsupport::MessageRecorder boxes;
    QListWidget list;
    gui::SetEntries(&list, {"/a/one.txt", "/a/*.TXT"});
    // A file entry and a wildcard entry get different icons, which shows as different cache keys.
    QVERIFY(list.item(0)->icon().cacheKey() != list.item(1)->icon().cacheKey());

    // An entry already listed in other case is appended and the earlier copy selected.
    testsupport::WhenModal<SelectByWildcardDialog>([&](SelectByWildcardDialog* form) {
      // Two folders are chosen one after the other; the last choice is the one that counts.
      form->SelectFolder(data.Dir() + "/..");
      form->SelectFolder(data.Dir());
      Child<QComboBox>(form, "ComboBox1")->setEditText("*.txt");
      form->AcceptFolder();
    });
    gui::SetEntries(&list, {"/a/one.txt", gui::S(data.Dir().toUpper()) + "/*.TXT"});
    gui::AddEntryByWildcard(&list);
    QCOMPARE(list.count(), 3);
    QCOMPARE(list.item(2)->text(), data.Dir() + "/*.txt");
    // The new entry is appended as row 2, and row 1, the earlier entry that differs only in case,
    // is selected.
    QCOMPARE(gui::SelectedRow(&list), 1);

    // Cancelling either dialog changes nothing; the file dialog keeps the selection.
    gui::SetFileDialogHandler([](const zip::FileDialogRequest&) { return std::nullopt; });
    // The handler returns nothing, as if the file dialog were cancelled, so the list keeps three
    // entries.
    gui::AddEntriesByFileName(&list);
    gui::SetFileDialogHandler(
        [](const zip::FileDialogRequest&) { return std::optional<std::string>("/a/one.txt"); });
    gui::AddEntriesByFileName(&list);
    gui::SetFileDialogHandler({});
    QCOMPARE(gui::Entries(&list).size(), std::size_t(4));
    QCOMPARE(list.item(3)->text(), QString("/a/one.txt"));  // duplicates are allowed
    QCOMPARE(gui::SelectedRow(&list), 1);

    // Moving down takes the selected entry from row 1 to row 2 and keeps it selected.
    gui::MoveEntryDown(&list);
    QCOMPARE(gui::SelectedRow(&list), 2);
    QCOMPARE(list.item(2)->text(), data.Dir().toUpper() + "/*.TXT");
    list.clearSelection();
    // With nothing selected, moving up does nothing and shows no message, so the one box taken
    // next comes from the delete.
    gui::MoveEntryUp(&list);
    gui::DeleteSelectedEntry(&list);
    QCOMPARE(boxes.Take(), Names{"Please select a item by clicking"});
    QCOMPARE(list.count(), 4);
    gui::DeleteAllEntries(&list);
    gui::DeleteSelectedEntry(&list);  // empty: nothing, no message
    QVERIFY(boxes.boxes.empty());
  }
};

QTEST_MAIN(WildcardDialogsTest)
#include "WildcardDialogsTest.moc"
