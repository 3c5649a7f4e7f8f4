// The project name dialog of rename and copy.
#include "dialogs/ProjectNameDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Text.h"
#include "core/ProjectRules.h"
#include "dialogs/GuiText.h"
#include "dialogs/QtPrompts.h"

namespace gui {

ProjectNameDialog::ProjectNameDialog(const QString& caption, const QString& proposed,
                                     QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("TFormRename"));
  setWindowTitle(caption);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);

  auto* label = new QLabel(QStringLiteral("Please enter new project name"), this);
  label->setObjectName(QStringLiteral("Label1"));
  // The edit starts with the proposed name, fully selected, so typing replaces it at once.
  name_ = new QLineEdit(proposed, this);
  name_->setObjectName(QStringLiteral("EditProjName"));
  name_->setMinimumWidth(300);
  name_->selectAll();
  auto* ok = new QPushButton(QStringLiteral("&Ok"), this);
  ok->setObjectName(QStringLiteral("ButtonOk"));
  // OK is the default button, so Enter also goes through AcceptName's checks.
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Can&cel"), this);
  cancel->setObjectName(QStringLiteral("ButtonCancel"));
  cancel->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(name_);
  layout->addSpacing(6);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // OK runs AcceptName instead of accept, so an empty or rejected name leaves the dialog open with
  // the text still there for editing.
  connect(ok, &QPushButton::clicked, this, &ProjectNameDialog::AcceptName);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ProjectNameDialog::AcceptName() {
  // The empty check comes first, so a blank or space-only entry gets its own message before the
  // rule check.
  if (Name().empty()) {
    ShowMessage("Please enter project name", zip::MsgKind::Warning);
    return;
  }
  // Any message from ProjectNameProblem blocks the name; that message is shown as it stands.
  if (auto problem = core::ProjectNameProblem(Name())) {
    ShowMessage(*problem, zip::MsgKind::Warning);
    return;
  }
  accept();
}

// Read from the edit on each call; for example "  Docs " gives "Docs".
std::string ProjectNameDialog::Name() const {
  return base::Trim(S(name_->text()));
}

std::optional<std::string> AskProjectName(QWidget* parent, const QString& caption,
                                          const std::string& proposed) {
  ProjectNameDialog dialog(caption, Q(proposed), parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // The dialog is still alive on the stack here, so its edit can be read after exec returns.
  return dialog.Name();
}

}  // namespace gui
