// Source-list commands on list widgets.
#include "dialogs/SourceListCommands.h"

#include <QApplication>
#include <QListWidget>
#include <QStyle>

#include "base/Text.h"
#include "core/SourceList.h"
#include "dialogs/GuiText.h"
#include "dialogs/MessageBox.h"
#include "dialogs/QtPrompts.h"
#include "dialogs/SelectByWildcardDialog.h"

namespace gui {

namespace {

// Moves the selected row by offset by taking its item out and inserting it again at row + offset.
// Nothing happens when no row is selected or the target falls outside the list. For example, with
// 3 items, row 2 and offset +1, the target is 3, which is not below count 3, so the list is left
// as it is. Making the moved row current again lets repeated clicks keep moving the same entry.
void SwapWith(QListWidget* list, int offset) {
  const int row = SelectedRow(list);
  const int other = row + offset;
  if (row < 0 || other < 0 || other >= list->count()) return;
  QListWidgetItem* item = list->takeItem(row);
  list->insertItem(other, item);
  list->setCurrentRow(other);
}

}  // namespace

// Returns nullopt when the dialog is cancelled. After OK, core::WildcardEntry builds one entry
// from the chosen folder and the trimmed pattern.
std::optional<std::string> SelectFilesByWildcard(QWidget* parent) {
  SelectByWildcardDialog dialog(parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return core::WildcardEntry(dialog.SelectedFolder(), dialog.Pattern());
}

void AppendEntry(QListWidget* list, const QString& entry) {
  // Entries that core::IsFileEntry accepts get the file icon; all others get the folder icon.
  const QStyle::StandardPixmap symbol =
      core::IsFileEntry(S(entry)) ? QStyle::SP_FileIcon : QStyle::SP_DirIcon;
  list->addItem(new QListWidgetItem(list->style()->standardIcon(symbol), entry));
}

void SetEntries(QListWidget* list, const std::vector<std::string>& entries) {
  // Clears the list first, so the entries replace the old contents instead of being appended to
  // them.
  list->clear();
  for (const std::string& entry : entries) AppendEntry(list, Q(entry));
}

std::vector<std::string> Entries(const QListWidget* list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->count(); ++i) out.push_back(S(list->item(i)->text()));
  return out;
}

int SelectedRow(const QListWidget* list) {
  const QList<QListWidgetItem*> selected = list->selectedItems();
  // Returns -1 when nothing is selected. Otherwise it returns the row of the first selected item.
  return selected.isEmpty() ? -1 : list->row(selected.first());
}

void AddEntryByWildcard(QListWidget* list) {
  const std::optional<std::string> entry = SelectFilesByWildcard(list->window());
  if (!entry) return;
  AppendEntry(list, Q(*entry));
  // Selects the first row that base::SameText matches with the new entry. If a matching entry was
  // already listed, that earlier row is selected instead of the one just appended.
  for (int i = 0; i < list->count(); ++i) {
    if (base::SameText(S(list->item(i)->text()), *entry)) {
      list->setCurrentRow(i);
      break;
    }
  }
}

void AddEntriesByFileName(QListWidget* list) {
  zip::FileDialogRequest request;
  request.kind = zip::FileDialogRequest::Kind::OpenFiles;
  request.title = "Select files by filename";
  const std::optional<std::string> answer = gui::AskForPath(request);
  if (!answer) return;
  // SplitChosenFiles turns the one answer string into separate paths, and each path becomes its
  // own entry. A cancelled dialog adds nothing.
  for (const std::string& path : SplitChosenFiles(*answer)) AppendEntry(list, Q(path));
}

void DeleteSelectedEntry(QListWidget* list) {
  // An empty list returns silently; the message appears only when there are items but none is
  // selected.
  if (list->count() == 0) return;
  const int row = SelectedRow(list);
  if (row < 0) {
    ShowMessage("Please select a item by clicking", zip::MsgKind::Information);
    return;
  }
  // takeItem removes the item from the list without freeing it, so the delete is what frees it.
  delete list->takeItem(row);
}

void DeleteAllEntries(QListWidget* list) {
  list->clear();
}

void MoveEntryUp(QListWidget* list) {
  SwapWith(list, -1);
}

void MoveEntryDown(QListWidget* list) {
  SwapWith(list, 1);
}

}  // namespace gui
