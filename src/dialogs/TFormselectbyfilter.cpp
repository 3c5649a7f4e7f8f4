// The select-by-wildcard window: a folder tree, the chosen folder's path and the pattern box.
#include "dialogs/TFormselectbyfilter.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/DataFolder.h"
#include "core/GlobalSettings.h"
#include "dialogs/GuiText.h"
#include "dialogs/QtPrompts.h"
#include "dialogs/TFormWildcard.h"
#include "zip/Text.h"

namespace gui {

// Builds a folder tree over a file-system model, the label that shows the chosen folder, and an
// editable combo of stored patterns. A selection change in the tree rewrites the label, and OK
// needs a non-empty label.
TFormselectbyfilter::TFormselectbyfilter(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TFormselectbyfilter"));
  setWindowTitle(QStringLiteral("Select files by wildcard"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);

  labFolder_ = new QLabel(this);
  labFolder_->setObjectName(QStringLiteral("labFolder"));
  // Plain text, so the characters of a path are never read as markup.
  labFolder_->setTextFormat(Qt::PlainText);
  labFolder_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  model_ = new QFileSystemModel(this);
  // Only folders, drives and hidden folders are listed, with no files and no "." or ".." entries.
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives | QDir::Hidden);
  // The model starts loading from the file-system root, so index(path) in SelectFolder can reach
  // any folder below it.
  model_->setRootPath(QDir::rootPath());
  shellTree1_ = new QTreeView(this);
  shellTree1_->setObjectName(QStringLiteral("ShellTree1"));
  shellTree1_->setModel(model_);
  shellTree1_->setHeaderHidden(true);
  // Column 0 holds the name; the model's other columns (size, type, date) are hidden.
  for (int column = 1; column < model_->columnCount(); ++column) shellTree1_->hideColumn(column);
  shellTree1_->setSelectionMode(QAbstractItemView::SingleSelection);
  shellTree1_->setMinimumSize(360, 280);

  comboBox1_ = new QComboBox(this);
  comboBox1_->setObjectName(QStringLiteral("ComboBox1"));
  comboBox1_->setEditable(true);
  // With NoInsert, typed text stays as edit text and never joins the list, so the list holds only
  // the stored patterns.
  comboBox1_->setInsertPolicy(QComboBox::NoInsert);

  auto* editWildcard = new QToolButton(this);
  editWildcard->setObjectName(QStringLiteral("SpeedButton1"));
  editWildcard->setToolTip(QStringLiteral("Edit Wildcard"));
  editWildcard->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  auto* ok = new QPushButton(QStringLiteral("&Ok"), this);
  ok->setObjectName(QStringLiteral("Button1"));
  // OK is the default button; Cancel is kept from becoming the default when it gets the focus.
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Can&cel"), this);
  cancel->setObjectName(QStringLiteral("Button2"));
  cancel->setAutoDefault(false);

  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(new QLabel(QStringLiteral("Folder selected:"), this));
  folderRow->addWidget(labFolder_, 1);
  auto* patternRow = new QHBoxLayout;
  patternRow->addWidget(new QLabel(QStringLiteral("Wildcard:"), this));
  patternRow->addWidget(comboBox1_, 1);
  patternRow->addWidget(editWildcard);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(folderRow);
  layout->addWidget(new QLabel(QStringLiteral("Folders:"), this));
  layout->addWidget(shellTree1_);
  layout->addLayout(patternRow);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Each selection change in the tree rewrites the folder label.
  connect(shellTree1_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TFormselectbyfilter::ShellTree1Change);
  connect(editWildcard, &QToolButton::clicked, this, &TFormselectbyfilter::SpeedButton1Click);
  connect(ok, &QPushButton::clicked, this, &TFormselectbyfilter::Button1Click);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // Starts at the home folder; the result of SelectFolder is ignored. FormCreate then calls
  // ShellTree1Change, which reads the selection again, so the label matches the tree either way.
  SelectFolder(QDir::homePath());
  FormCreate();
}

// Refills the combo from the stored patterns. The first stored pattern becomes current, or "*.*"
// is typed in when none is stored. The folder label is then refreshed.
void TFormselectbyfilter::FormCreate() {
  comboBox1_->clear();
  const std::vector<std::string> patterns = StoredWildcards();
  comboBox1_->addItems(ToStringList(patterns));
  if (patterns.empty()) {
    comboBox1_->setEditText(QStringLiteral("*.*"));
  } else {
    comboBox1_->setCurrentIndex(0);
  }
  ShellTree1Change();
}

void TFormselectbyfilter::ShellTree1Change() {
  const QModelIndexList selected = shellTree1_->selectionModel()->selectedIndexes();
  // Shows the first selected index's path with native separators, or an empty text when nothing is
  // selected; Button1Click refuses the empty text.
  labFolder_->setText(selected.isEmpty() ? QString()
                                         : QDir::toNativeSeparators(model_->filePath(selected[0])));
}

void TFormselectbyfilter::Button1Click() {
  // Trimmed, so a label of only spaces also counts as no folder.
  if (labFolder_->text().trimmed().isEmpty()) {
    ShowMessage("Please select a folder!", zip::MsgKind::Warning);
    return;
  }
  accept();
}

// Opens the editor modally. After OK, the combo is reloaded, so the current pattern goes back to
// the first stored one. After Cancel, the combo, including any typed text, is left as it was.
void TFormselectbyfilter::SpeedButton1Click() {
  TFormWildcard editor(this);
  if (editor.exec() == QDialog::Accepted) FormCreate();
}

// Returns false for a path the model cannot resolve or one that is not a folder. Otherwise it
// makes the folder the current item, which in single-selection mode also selects it and so updates
// the label, and scrolls it into view.
bool TFormselectbyfilter::SelectFolder(const QString& path) {
  const QModelIndex index = model_->index(path);
  if (!index.isValid() || !model_->isDir(index)) return false;
  shellTree1_->setCurrentIndex(index);
  shellTree1_->scrollTo(index);
  return true;
}

// Clearing the selection emits selectionChanged, so the label empties and OK refuses until a
// folder is chosen again.
void TFormselectbyfilter::ClearFolderSelection() {
  shellTree1_->selectionModel()->clear();
}

// The folder is read back from the label, so it has the platform's native separators.
std::string TFormselectbyfilter::SelectedFolder() const {
  return S(labFolder_->text());
}

// Trimmed combo text; it can be empty if the user cleared the box.
std::string TFormselectbyfilter::Pattern() const {
  return zip::Trim(S(comboBox1_->currentText()));
}

}  // namespace gui
