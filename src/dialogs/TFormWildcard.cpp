// The wildcard editor: a list of patterns with add, delete, delete all, up and down.
#include "dialogs/TFormWildcard.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/GlobalSettings.h"
#include "core/IniFileError.h"
#include "dialogs/GuiText.h"
#include "dialogs/Help.h"
#include "dialogs/QtPrompts.h"
#include "dialogs/SourceListCommands.h"
#include "zip/Text.h"

namespace gui {

namespace {

QToolButton* ToolButton(QWidget* parent, const char* name, const char* hint,
                        QStyle::StandardPixmap icon) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setToolTip(QLatin1String(hint));
  button->setIcon(parent->style()->standardIcon(icon));
  button->setAutoRaise(true);
  return button;
}

QPushButton* PushButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(QLatin1String(caption), parent);
  button->setObjectName(QLatin1String(name));
  button->setAutoDefault(false);
  return button;
}

}  // namespace

// Builds the editor in three parts: the pattern edit with its add button, the list with its four
// tool buttons, and then Help, OK and Cancel. Each control is wired to its handler, and only then
// is the list filled from the stored patterns.
TFormWildcard::TFormWildcard(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TFormWildcard"));
  setWindowTitle(QStringLiteral("Edit Wildcard"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);

  // Single selection, because delete, up and down each act on exactly one row.
  listBox1_ = new QListWidget(this);
  listBox1_->setObjectName(QStringLiteral("ListBox1"));
  listBox1_->setSelectionMode(QAbstractItemView::SingleSelection);
  edit1_ = new QLineEdit(this);
  edit1_->setObjectName(QStringLiteral("Edit1"));
  edit1_->setToolTip(QStringLiteral("Please enter a new  wildcard"));
  edit1_->setPlaceholderText(QStringLiteral("Please enter a new  wildcard"));

  auto* spNew = ToolButton(this, "SpNew", "Add wildcard", QStyle::SP_FileDialogNewFolder);
  // The object names let other code find each control by name; the tooltips are the tool buttons'
  // only labels.
  auto* button4 = ToolButton(this, "Button4", "Delete a item", QStyle::SP_DialogDiscardButton);
  auto* speedButton1 = ToolButton(this, "SpeedButton1", "Delete all items", QStyle::SP_TrashIcon);
  auto* speedButton3 = ToolButton(this, "SpeedButton3", "Up a item", QStyle::SP_ArrowUp);
  auto* speedButton2 = ToolButton(this, "SpeedButton2", "Down a item", QStyle::SP_ArrowDown);
  auto* help = PushButton(this, "Button1", "Help");
  auto* ok = PushButton(this, "btnOk", "&Ok");
  auto* cancel = PushButton(this, "Button3", "Can&cel");

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Add wildcard:"), this), 0, 0);
  grid->addWidget(edit1_, 1, 0);
  grid->addWidget(spNew, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Wildcard list:"), this), 2, 0);
  grid->addWidget(listBox1_, 3, 0);
  auto* listButtons = new QVBoxLayout;
  for (QToolButton* b : {button4, speedButton1, speedButton3, speedButton2})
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
  // SetFixedSize makes the dialog take its layout's size hint and stop the user from resizing it.
  // The list's minimum size below is the largest part of that hint.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  listBox1_->setMinimumSize(260, 180);

  connect(spNew, &QToolButton::clicked, this, &TFormWildcard::SpNewClick);
  // Enter in the edit adds the pattern rather than closing the editor.
  connect(edit1_, &QLineEdit::returnPressed, this, &TFormWildcard::SpNewClick);
  connect(button4, &QToolButton::clicked, this, &TFormWildcard::Button4Click);
  connect(speedButton1, &QToolButton::clicked, this, &TFormWildcard::SpeedButton1Click);
  connect(speedButton3, &QToolButton::clicked, this, &TFormWildcard::SpeedButton3Click);
  connect(speedButton2, &QToolButton::clicked, this, &TFormWildcard::SpeedButton2Click);
  connect(help, &QPushButton::clicked, this, [] { ShowHelp(801); });
  connect(ok, &QPushButton::clicked, this, &TFormWildcard::btnOkClick);
  // Cancel drops every change made in the list, because only btnOkClick writes the patterns.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // Runs last, once listBox1_ exists, because FormCreate fills it.
  FormCreate();
}

// Reads the patterns from the current data folder. Any std::exception is shown as an error and
// gives an empty list, so the callers (this editor and the select-by-wildcard window) open with
// nothing listed instead of failing.
std::vector<std::string> StoredWildcards() {
  try {
    return core::LoadWildcards(core::DataFolder::Current());
  } catch (const std::exception& e) {
    ShowMessage(e.what(), zip::MsgKind::Error);
    return {};
  }
}

// Clears first, so that loading again never lists a pattern twice.
void TFormWildcard::FormCreate() {
  listBox1_->clear();
  listBox1_->addItems(ToStringList(StoredWildcards()));
}

// Trims the text and ignores it when it is empty. It then appends the pattern only if
// zip::SameText matches no listed entry. For example, with "*.txt" listed, typing "  *.txt " trims
// to "*.txt", matches, and adds nothing, but the edit is still cleared.
void TFormWildcard::SpNewClick() {
  const std::string pattern = zip::Trim(S(edit1_->text()));
  if (pattern.empty()) return;
  bool listed = false;
  // The loop stops at the first match.
  for (int i = 0; i < listBox1_->count() && !listed; ++i)
    listed = zip::SameText(S(listBox1_->item(i)->text()), pattern);
  if (!listed) listBox1_->addItem(Q(pattern));
  edit1_->clear();
}

void TFormWildcard::Button4Click() {
  // A negative row means nothing is selected.
  const int row = SelectedRow(listBox1_);
  if (row < 0) {
    ShowMessage("Please select a item by clicking", zip::MsgKind::Information);
    return;
  }
  // takeItem unlinks the item and hands it back to the caller, so it is deleted here.
  delete listBox1_->takeItem(row);
}

// Empties only the list on screen; the stored patterns change only when OK succeeds.
void TFormWildcard::SpeedButton1Click() {
  listBox1_->clear();
}

// Moves the selected pattern with the shared MoveEntryUp helper; MoveEntryDown below does the same
// downward.
void TFormWildcard::SpeedButton3Click() {
  MoveEntryUp(listBox1_);
}

void TFormWildcard::SpeedButton2Click() {
  MoveEntryDown(listBox1_);
}

// Collects the texts in list order, which is the order saved. Only core::EIniFileException is
// caught: it is reported and the dialog stays open. accept runs only after a successful write, and
// any other exception leaves this method.
void TFormWildcard::btnOkClick() {
  std::vector<std::string> patterns;
  for (int i = 0; i < listBox1_->count(); ++i) patterns.push_back(S(listBox1_->item(i)->text()));
  try {
    core::SaveWildcards(core::DataFolder::Current(), patterns);
  } catch (const core::EIniFileException& e) {
    ShowMessage(e.what(), zip::MsgKind::Error);
    return;
  }
  accept();
}

}  // namespace gui
