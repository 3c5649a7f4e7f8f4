// The program's icon set.
#include "dialogs/Icons.h"

#include <QString>

// Outside any namespace: the resource's registration function is declared where this expands.
static void RegisterIconResources() {
  Q_INIT_RESOURCE(ovaruz);
}

namespace gui {

void InitIcons() {
  static const bool registered = (RegisterIconResources(), true);
  (void)registered;
}

namespace {

// Each command's drawing in resources/ (NAME.svg).
constexpr struct {
  Icon icon;
  const char* name;
} kDrawings[] = {
    {Icon::Add, "new"},
    {Icon::Edit, "edit"},
    {Icon::Save, "save"},
    {Icon::CancelEdit, "cancel"},
    {Icon::Rename, "rename"},
    {Icon::Copy, "copy"},
    {Icon::Delete, "delete"},
    {Icon::DeleteAll, "deleteall"},
    {Icon::Menu, "menu"},
    {Icon::Backup, "start"},
    {Icon::Restore, "restore"},
    {Icon::Exit, "exit"},
    {Icon::AddByWildcard, "pattern"},
    {Icon::AddByFileName, "file"},
    {Icon::MoveUp, "up"},
    {Icon::MoveDown, "down"},
    {Icon::ChooseFolder, "folder"},
    {Icon::Scheduled, "clock"},
    {Icon::SchedulingOn, "forauto"},
    {Icon::SchedulingOff, "fornormal"},
    {Icon::Program, "ovaruz"},
};

}  // namespace

QIcon IconFor(Icon icon) {
  InitIcons();
  for (const auto& drawing : kDrawings)
    if (drawing.icon == icon)
      return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(drawing.name)));
  return QIcon();
}

}  // namespace gui
