// WildcardEditorDialog: the editor of the saved wildcard list (one list for all projects, kept in
// the Common section of project.ini). Only OK writes the list.
#pragma once

#include <string>
#include <vector>

#include <QDialog>

class QLineEdit;
class QListWidget;

namespace gui {

// The stored wildcard patterns; when they cannot be read, the error is shown and the list is
// empty (saving then fails too, so nothing is written over the unreadable file).
std::vector<std::string> StoredWildcards();

class WildcardEditorDialog : public QDialog {
  Q_OBJECT
 public:
  explicit WildcardEditorDialog(QWidget* parent = nullptr);

  // Loads the saved patterns into the list.
  void LoadPatterns();
  // Appends the trimmed text of the edit unless it is empty or already listed (case ignored);
  // the edit is cleared whenever the text was not empty.
  void AddPattern();
  // Removes the selected pattern; "Please select a item by clicking" when none is selected.
  void DeleteSelectedPattern();
  void DeleteAllPatterns();
  // Move the selected pattern up or down and keep it selected; nothing at either end.
  void MovePatternUp();
  void MovePatternDown();
  // Writes the list and closes with OK; a failed write is reported and the editor stays open.
  void SavePatterns();

 private:
  QListWidget* patterns_;
  QLineEdit* newPattern_;  // the pattern being typed
};

}  // namespace gui
