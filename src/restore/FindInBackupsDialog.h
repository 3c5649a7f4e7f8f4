// FindInBackupsDialog: searches the directories of every archive of a folder for the entries a
// pattern selects, newest archive first, and lets the user choose one of them.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "core/RestoreChoices.h"

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace gui {

class FindInBackupsDialog : public QDialog {
  Q_OBJECT
 public:
  // Rows kept of one search; the summary says when more matched.
  static constexpr std::size_t kMaxRows = 5000;

  explicit FindInBackupsDialog(std::string folder, QWidget* parent = nullptr);

  // Puts text into the pattern field (the Restore tab passes its filter on).
  void SetPattern(const std::string& text);
  // Searches with the pattern field's text and lists what was found.
  void Search();
  // The archive (full path) and stored path of the chosen row; empty while none is chosen.
  std::string ChosenArchive() const;
  std::string ChosenPath() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The steps of building the dialog, top to bottom, then the handlers.
  void BuildPatternRows(QVBoxLayout* layout);
  void BuildResults(QVBoxLayout* layout);
  void BuildButtons(QVBoxLayout* layout);
  void ConnectSignals();

  int ChosenRow() const;
  void UpdateOkButton();

  std::string folder_;
  std::vector<core::FoundRow> rows_;
  QLineEdit* pattern_ = nullptr;
  QPushButton* findButton_ = nullptr;
  QTableWidget* results_ = nullptr;
  QLabel* summary_ = nullptr;
  QLabel* notes_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace gui
