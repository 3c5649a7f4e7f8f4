// The wildcard editor: a list of patterns with add, delete, delete all, up and down.
#include "dialogs/WildcardEditorDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Text.h"
#include "core/GlobalSettings.h"
#include "core/IniFileError.h"
#include "dialogs/GuiText.h"
#include "dialogs/Help.h"
#include "dialogs/Icons.h"
#include "dialogs/QtPrompts.h"
#include "dialogs/SourceListCommands.h"

namespace gui {

namespace {

// A flat tool button owned by parent; its icon comes from the program's IconFor, and the tooltip
// is its only label.
QToolButton* ToolButton(QWidget* parent, const char* name, const char* hint, Icon icon) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setToolTip(QLatin1String(hint));
  button->setIcon(IconFor(icon));
  button->setAutoRaise(true);
  return button;
}

// autoDefault off keeps a focused push button from taking Enter as the default, so Enter in the
// edit only adds a pattern.
QPushButton* PushButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(QLatin1String(caption), parent);
  button->setObjectName(QLatin1String(name));
  button->setAutoDefault(false);
  return button;
}

}  // namespace

// Builds the editor: the pattern edit with its add button, the list with its four buttons, then
// Help, OK and Cancel. Each is wired to its handler before the stored patterns are loaded.
WildcardEditorDialog::WildcardEditorDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TFormWildcard"));
  setWindowTitle(QStringLiteral("Edit Wildcard"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);

  patterns_ = new QListWidget(this);
  patterns_->setObjectName(QStringLiteral("ListBox1"));
  // Single selection, because delete, up and down each act on exactly one row.
  patterns_->setSelectionMode(QAbstractItemView::SingleSelection);
  newPattern_ = new QLineEdit(this);
  newPattern_->setObjectName(QStringLiteral("Edit1"));
  newPattern_->setToolTip(QStringLiteral("Please enter a new  wildcard"));
  newPattern_->setPlaceholderText(QStringLiteral("Please enter a new  wildcard"));

  auto* addButton = ToolButton(this, "SpNew", "Add wildcard", Icon::Add);
  auto* deleteButton = ToolButton(this, "Button4", "Delete a item", Icon::Delete);
  auto* deleteAllButton = ToolButton(this, "SpeedButton1", "Delete all items", Icon::DeleteAll);
  auto* upButton = ToolButton(this, "SpeedButton3", "Up a item", Icon::MoveUp);
  auto* downButton = ToolButton(this, "SpeedButton2", "Down a item", Icon::MoveDown);
  auto* help = PushButton(this, "Button1", "Help");
  auto* ok = PushButton(this, "btnOk", "&Ok");
  auto* cancel = PushButton(this, "Button3", "Can&cel");

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Add wildcard:"), this), 0, 0);
  grid->addWidget(newPattern_, 1, 0);
  grid->addWidget(addButton, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Wildcard list:"), this), 2, 0);
  grid->addWidget(patterns_, 3, 0);
  auto* listButtons = new QVBoxLayout;
  for (QToolButton* b : {deleteButton, deleteAllButton, upButton, downButton})
    listButtons->addWidget(b);
  listButtons->addStretch();
  grid->addLayout(listButtons, 3, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(help);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  // The dialog takes its layout's size hint and cannot be resized; the list's minimum size below
  // is the largest part of that hint.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  patterns_->setMinimumSize(260, 180);

  connect(addButton, &QToolButton::clicked, this, &WildcardEditorDialog::AddPattern);
  // Enter in the edit adds the pattern rather than closing the editor.
  connect(newPattern_, &QLineEdit::returnPressed, this, &WildcardEditorDialog::AddPattern);
  connect(deleteButton, &QToolButton::clicked, this, &WildcardEditorDialog::DeleteSelectedPattern);
  connect(deleteAllButton, &QToolButton::clicked, this, &WildcardEditorDialog::DeleteAllPatterns);
  connect(upButton, &QToolButton::clicked, this, &WildcardEditorDialog::MovePatternUp);
  connect(downButton, &QToolButton::clicked, this, &WildcardEditorDialog::MovePatternDown);
  connect(help, &QPushButton::clicked, this, [] { ShowHelp(801); });
  connect(ok, &QPushButton::clicked, this, &WildcardEditorDialog::SavePatterns);
  // Cancel drops every change in the list, because only SavePatterns writes.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // Runs last, once patterns_ exists.
  LoadPatterns();
}

// Catches any std::exception from reading the current data folder, not only file errors.
std::vector<std::string> StoredWildcards() {
  try {
    return core::LoadWildcards(core::DataFolder::Current());
  } catch (const std::exception& e) {
    ShowMessage(e.what(), zip::MsgKind::Error);
    return {};
  }
}

void WildcardEditorDialog::LoadPatterns() {
  // Clears first, so that loading again never lists a pattern twice.
  patterns_->clear();
  patterns_->addItems(ToStringList(StoredWildcards()));
}

void WildcardEditorDialog::AddPattern() {
  // For example, with "*.txt" listed, typing "  *.txt " trims to "*.txt", base::SameText matches
  // it, nothing is added and the edit is cleared.
  const std::string pattern = base::Trim(S(newPattern_->text()));
  if (pattern.empty()) return;
  bool listed = false;
  // The loop stops at the first match.
  for (int i = 0; i < patterns_->count() && !listed; ++i)
    listed = base::SameText(S(patterns_->item(i)->text()), pattern);
  if (!listed) patterns_->addItem(Q(pattern));
  newPattern_->clear();
}

void WildcardEditorDialog::DeleteSelectedPattern() {
  // A negative row means nothing is selected.
  const int row = SelectedRow(patterns_);
  if (row < 0) {
    ShowMessage("Please select a item by clicking", zip::MsgKind::Information);
    return;
  }
  // takeItem unlinks the item and hands it back, so it is deleted here.
  delete patterns_->takeItem(row);
}

void WildcardEditorDialog::DeleteAllPatterns() {
  // Only the list on screen is emptied; storage changes only when SavePatterns succeeds.
  patterns_->clear();
}

void WildcardEditorDialog::MovePatternUp() {
  // Delegates to the shared list helpers used by the other list editors.
  MoveEntryUp(patterns_);
}

void WildcardEditorDialog::MovePatternDown() {
  MoveEntryDown(patterns_);
}

void WildcardEditorDialog::SavePatterns() {
  std::vector<std::string> patterns;
  // The list order is the order saved.
  for (int i = 0; i < patterns_->count(); ++i) patterns.push_back(S(patterns_->item(i)->text()));
  try {
    core::SaveWildcards(core::DataFolder::Current(), patterns);
  } catch (const core::EIniFileException& e) {
    ShowMessage(e.what(), zip::MsgKind::Error);
    return;
  }
  accept();
}

}  // namespace gui
