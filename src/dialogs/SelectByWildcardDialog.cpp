// The select-by-wildcard window: a folder tree, the chosen folder's path and the pattern box.
#include "dialogs/SelectByWildcardDialog.h"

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

#include "base/Text.h"
#include "core/DataFolder.h"
#include "core/GlobalSettings.h"
#include "dialogs/GuiText.h"
#include "dialogs/QtPrompts.h"
#include "dialogs/WildcardEditorDialog.h"

namespace gui {

SelectByWildcardDialog::SelectByWildcardDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TFormselectbyfilter"));
  setWindowTitle(QStringLiteral("Select files by wildcard"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);

  folderLabel_ = new QLabel(this);
  folderLabel_->setObjectName(QStringLiteral("labFolder"));
  // PlainText keeps a folder path from being read as rich text.
  folderLabel_->setTextFormat(Qt::PlainText);
  folderLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  folderModel_ = new QFileSystemModel(this);
  // The model lists folders and drives only, including hidden folders, without "." and "..".
  folderModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives | QDir::Hidden);
  folderModel_->setRootPath(QDir::rootPath());
  folderTree_ = new QTreeView(this);
  folderTree_->setObjectName(QStringLiteral("ShellTree1"));
  folderTree_->setModel(folderModel_);
  folderTree_->setHeaderHidden(true);
  // Only the name column stays visible; the model's other columns are hidden.
  for (int column = 1; column < folderModel_->columnCount(); ++column)
    folderTree_->hideColumn(column);
  folderTree_->setSelectionMode(QAbstractItemView::SingleSelection);
  folderTree_->setMinimumSize(360, 280);

  patternBox_ = new QComboBox(this);
  patternBox_->setObjectName(QStringLiteral("ComboBox1"));
  patternBox_->setEditable(true);
  // NoInsert keeps typed text out of the list; Pattern reads the current text directly.
  patternBox_->setInsertPolicy(QComboBox::NoInsert);

  auto* editWildcard = new QToolButton(this);
  editWildcard->setObjectName(QStringLiteral("SpeedButton1"));
  editWildcard->setToolTip(QStringLiteral("Edit Wildcard"));
  editWildcard->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  auto* ok = new QPushButton(QStringLiteral("&Ok"), this);
  ok->setObjectName(QStringLiteral("Button1"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Can&cel"), this);
  cancel->setObjectName(QStringLiteral("Button2"));
  cancel->setAutoDefault(false);

  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(new QLabel(QStringLiteral("Folder selected:"), this));
  folderRow->addWidget(folderLabel_, 1);
  auto* patternRow = new QHBoxLayout;
  patternRow->addWidget(new QLabel(QStringLiteral("Wildcard:"), this));
  patternRow->addWidget(patternBox_, 1);
  patternRow->addWidget(editWildcard);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(folderRow);
  layout->addWidget(new QLabel(QStringLiteral("Folders:"), this));
  layout->addWidget(folderTree_);
  layout->addLayout(patternRow);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // The selection model exists only after setModel, so this connection has to follow it.
  connect(folderTree_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &SelectByWildcardDialog::ShowSelectedFolder);
  connect(editWildcard, &QToolButton::clicked, this, &SelectByWildcardDialog::EditPatterns);
  connect(ok, &QPushButton::clicked, this, &SelectByWildcardDialog::AcceptFolder);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // The home folder is selected first, so the label filled at the end of LoadPatterns shows it.
  SelectFolder(QDir::homePath());
  LoadPatterns();
}

void SelectByWildcardDialog::LoadPatterns() {
  patternBox_->clear();
  // With no stored wildcards the box offers "*.*"; otherwise the first stored one is chosen and
  // any typed text is lost.
  const std::vector<std::string> patterns = StoredWildcards();
  patternBox_->addItems(ToStringList(patterns));
  if (patterns.empty()) {
    patternBox_->setEditText(QStringLiteral("*.*"));
  } else {
    patternBox_->setCurrentIndex(0);
  }
  ShowSelectedFolder();
}

void SelectByWildcardDialog::ShowSelectedFolder() {
  const QModelIndexList selected = folderTree_->selectionModel()->selectedIndexes();
  // The label is empty when nothing is selected, otherwise the first selected folder with native
  // separators.
  folderLabel_->setText(selected.isEmpty()
                            ? QString()
                            : QDir::toNativeSeparators(folderModel_->filePath(selected[0])));
}

void SelectByWildcardDialog::AcceptFolder() {
  // The check reads the label, which follows the tree's selection, so a cleared selection keeps
  // the dialog open with a warning.
  if (folderLabel_->text().trimmed().isEmpty()) {
    ShowMessage("Please select a folder!", zip::MsgKind::Warning);
    return;
  }
  accept();
}

void SelectByWildcardDialog::EditPatterns() {
  WildcardEditorDialog editor(this);
  // The list is reloaded only after the editor is accepted; the reload also resets the box to the
  // first stored pattern.
  if (editor.exec() == QDialog::Accepted) LoadPatterns();
}

bool SelectByWildcardDialog::SelectFolder(const QString& path) {
  const QModelIndex index = folderModel_->index(path);
  // A path the model cannot index, or one that is not a folder, leaves the selection as it was and
  // returns false.
  if (!index.isValid() || !folderModel_->isDir(index)) return false;
  folderTree_->setCurrentIndex(index);
  folderTree_->scrollTo(index);
  return true;
}

void SelectByWildcardDialog::ClearFolderSelection() {
  // Clearing emits selectionChanged, which empties the label, so OK then refuses.
  folderTree_->selectionModel()->clear();
}

std::string SelectByWildcardDialog::SelectedFolder() const {
  // Returns the path as the label shows it, with native separators.
  return S(folderLabel_->text());
}

std::string SelectByWildcardDialog::Pattern() const {
  // Trimmed, so "  *.txt " gives "*.txt".
  return base::Trim(S(patternBox_->currentText()));
}

}  // namespace gui
