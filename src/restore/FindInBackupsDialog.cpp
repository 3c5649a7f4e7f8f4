// The find dialog of the Restore tab: a pattern, the found entries of every archive of the Zip
// folder, and what could not be searched.
#include "restore/FindInBackupsDialog.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/Text.h"
#include "dialogs/GuiText.h"

namespace gui {

namespace {

// Restores the cursor when the search ends, also by an exception.
struct WaitCursor {
  // Sets the wait cursor on construction and restores it on destruction. Copying is deleted, so
  // each set is matched by exactly one restore.
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

// Keeps the folder, then builds the pattern rows, results, buttons and connections. UpdateOkButton
// then disables OK, because no row exists yet.
FindInBackupsDialog::FindInBackupsDialog(std::string folder, QWidget* parent)
    : QDialog(parent), folder_(std::move(folder)) {
  setObjectName(QStringLiteral("FindInBackupsDialog"));
  setWindowTitle(QStringLiteral("Find in backups"));
  auto* layout = new QVBoxLayout(this);
  BuildPatternRows(layout);
  BuildResults(layout);
  BuildButtons(layout);
  ConnectSignals();
  UpdateOkButton();
  resize(760, 460);
}

void FindInBackupsDialog::BuildPatternRows(QVBoxLayout* layout) {
  auto* folderLabel = new QLabel(QStringLiteral("Archives in: ") + Q(folder_), this);
  folderLabel->setObjectName(QStringLiteral("FindFolder"));
  // The folder text can be selected and copied but not edited.
  folderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(folderLabel);

  auto* patternRow = new QHBoxLayout;
  pattern_ = new QLineEdit(this);
  pattern_->setObjectName(QStringLiteral("FindPattern"));
  pattern_->setPlaceholderText(QStringLiteral("Pattern: *.txt"));
  pattern_->setToolTip(
      QStringLiteral("A pattern such as *.txt or note?.* matches names in any folder; one with "
                     "\"/\" matches the whole\nstored path (\"*\" also spans folders); text "
                     "without wildcards finds the paths that contain it.\nLetters match in either "
                     "case."));
  pattern_->setClearButtonEnabled(true);
  findButton_ = new QPushButton(QStringLiteral("Find"), this);
  findButton_->setObjectName(QStringLiteral("FindButton"));
  // Enter is handled by keyPressEvent, never by a default button.
  findButton_->setAutoDefault(false);
  patternRow->addWidget(pattern_, 1);
  patternRow->addWidget(findButton_);
  layout->addLayout(patternRow);
}

void FindInBackupsDialog::BuildResults(QVBoxLayout* layout) {
  // Four columns, in the same order as the cells array that Search fills.
  results_ = new QTableWidget(0, 4, this);
  results_->setObjectName(QStringLiteral("FindResults"));
  results_->setHorizontalHeaderLabels({QStringLiteral("Archive"), QStringLiteral("Date"),
                                       QStringLiteral("Path"), QStringLiteral("Size(KB)")});
  results_->verticalHeader()->hide();
  results_->verticalHeader()->setDefaultSectionSize(20);
  results_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  // The path column takes the spare width; the others keep their set widths until resized.
  results_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
  results_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  results_->setColumnWidth(0, 160);
  results_->setColumnWidth(1, 140);
  results_->setColumnWidth(3, 70);
  results_->setSelectionBehavior(QAbstractItemView::SelectRows);
  results_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Read-only rows, selected whole and one at a time, so ChosenRow sees a single range.
  results_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  results_->setWordWrap(false);
  results_->setAlternatingRowColors(true);
  layout->addWidget(results_, 1);

  summary_ = new QLabel(this);
  summary_->setObjectName(QStringLiteral("FindSummary"));
  layout->addWidget(summary_);
  notes_ = new QLabel(this);
  notes_->setObjectName(QStringLiteral("FindNotes"));
  notes_->setStyleSheet(QStringLiteral("color: #b00000"));
  notes_->setWordWrap(true);
  notes_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Hidden until a search returns notes.
  notes_->hide();
  layout->addWidget(notes_);
}

void FindInBackupsDialog::BuildButtons(QVBoxLayout* layout) {
  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons_->setObjectName(QStringLiteral("FindButtons"));
  for (QAbstractButton* button : buttons_->buttons())
    if (auto* push = qobject_cast<QPushButton*>(button)) push->setAutoDefault(false);
  buttons_->button(QDialogButtonBox::Ok)
      ->setToolTip(QStringLiteral("Show the chosen entry in the Restore tab"));
  layout->addWidget(buttons_);
}

void FindInBackupsDialog::ConnectSignals() {
  // Both the Find button and Enter in the pattern field run Search.
  connect(findButton_, &QPushButton::clicked, this, [this] { Search(); });
  connect(pattern_, &QLineEdit::returnPressed, this, [this] { Search(); });
  // OK is enabled only while a row is selected.
  connect(results_, &QTableWidget::itemSelectionChanged, this, [this] { UpdateOkButton(); });
  // Double-clicking selects the row first, so ChosenRow sees it; the dialog then closes with that
  // row.
  connect(results_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    results_->selectRow(row);
    if (ChosenRow() >= 0) accept();
  });
  // Accepts only with a chosen row, as a guard in addition to the disabled button.
  connect(buttons_, &QDialogButtonBox::accepted, this, [this] {
    if (ChosenRow() >= 0) accept();
  });
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void FindInBackupsDialog::keyPressEvent(QKeyEvent* event) {
  // Enter searches (the pattern field does so itself); in the results it chooses the current
  // row. No default button takes it, so a search never closes the dialog.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Enter in the results closes the dialog with the selected row, if there is one.
    if (results_->hasFocus()) {
      if (ChosenRow() >= 0) accept();
    } else if (!pattern_->hasFocus()) {
      Search();
    }
    return;
  }
  // Other keys, Escape among them, get the dialog's usual handling.
  QDialog::keyPressEvent(event);
}

// Sets the text only; the caller must call Search to run it.
void FindInBackupsDialog::SetPattern(const std::string& text) {
  pattern_->setText(Q(text));
}

// Searches every archive of folder_ for the pattern, then rebuilds the table, summary, notes and
// OK state. found.rows holds the rows to show, and found.matches counts every matching entry,
// which may be more.
void FindInBackupsDialog::Search() {
  const std::string text = S(pattern_->text());
  core::FolderFind found;
  {
    const WaitCursor wait;
    found = core::FindInFolder(folder_, text, kMaxRows);
  }
  // Kept so that ChosenArchive and ChosenPath can map a table row back to its data.
  rows_ = std::move(found.rows);

  // Drops the old items before the row count is set for the new results.
  results_->clearContents();
  results_->setRowCount(static_cast<int>(rows_.size()));
  for (int r = 0; r < results_->rowCount(); ++r) {
    const core::FoundRow& row = rows_[static_cast<std::size_t>(r)];
    const std::string cells[] = {row.archive, row.date, row.storedPath, row.sizeKb};
    for (int c = 0; c < 4; ++c) {
      auto* item = new QTableWidgetItem(Q(cells[c]));
      // The tooltip shows the whole path when the column is too narrow.
      if (c == 2) item->setToolTip(Q(row.storedPath));
      results_->setItem(r, c, item);
    }
  }
  if (!rows_.empty()) {
    // Archive names and dates whole; the path takes the rest of the width.
    results_->resizeColumnToContents(0);
    results_->resizeColumnToContents(1);
    // Selecting the first row enables OK, and lets Enter in the results choose it at once.
    results_->selectRow(0);
  }

  QString summary;
  // Checked in order: blank pattern, no match, truncated, then a full count. For example, 900
  // matches with 250 rows shown reads "Showing the first 250 of 900 entries found".
  if (base::Trim(text).empty()) {
    summary = QStringLiteral("Enter a pattern to search for.");
  } else if (found.matches == 0) {
    summary = QStringLiteral("No entry matches '%1'.").arg(Q(base::Trim(text)));
  } else if (found.matches > rows_.size()) {
    summary = QStringLiteral(
                  "Showing the first %1 of %2 entries found; a narrower pattern finds "
                  "the rest.")
                  .arg(rows_.size())
                  .arg(found.matches);
  } else {
    summary = found.matches == 1 ? QStringLiteral("1 entry found.")
                                 : QStringLiteral("%1 entries found.").arg(found.matches);
  }
  summary_->setText(summary);
  // Each note names something that was not searched in full; the label is shown only when there is
  // at least one.
  QStringList notes;
  for (const std::string& note : found.notes) notes << Q(note);
  notes_->setText(notes.isEmpty()
                      ? QString()
                      : QStringLiteral("Not searched in full:\n") + notes.join(QLatin1Char('\n')));
  notes_->setVisible(!notes.isEmpty());
  UpdateOkButton();
}

// Returns the top row of the first selected range, or -1 when nothing is selected or the row lies
// beyond rows_.
int FindInBackupsDialog::ChosenRow() const {
  const QList<QTableWidgetSelectionRange> ranges = results_->selectedRanges();
  if (ranges.isEmpty()) return -1;
  const int row = ranges.front().topRow();
  return row < static_cast<int>(rows_.size()) ? row : -1;
}

// Returns the archive's path from the row data, not the name shown in column 0; it is empty when
// no row is chosen.
std::string FindInBackupsDialog::ChosenArchive() const {
  const int row = ChosenRow();
  return row < 0 ? std::string() : rows_[static_cast<std::size_t>(row)].archivePath;
}

// Returns the stored path of the chosen entry, or an empty string when no row is chosen.
std::string FindInBackupsDialog::ChosenPath() const {
  const int row = ChosenRow();
  return row < 0 ? std::string() : rows_[static_cast<std::size_t>(row)].storedPath;
}

// Called after every search and selection change, so OK is enabled exactly when ChosenRow finds a
// row.
void FindInBackupsDialog::UpdateOkButton() {
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(ChosenRow() >= 0);
}

}  // namespace gui
