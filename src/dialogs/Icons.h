// Icons: the program's own icon set, one drawing per command, used alike by the main window and
// the dialogs so that a command looks the same wherever it is offered.
#pragma once

#include <QIcon>

namespace gui {

enum class Icon {
  Add,  // a project, a wildcard
  Edit,
  Save,
  CancelEdit,
  Rename,
  Copy,
  Delete,  // a project, a list item
  DeleteAll,
  Menu,
  Backup,
  Restore,
  Exit,
  AddByWildcard,
  AddByFileName,
  MoveUp,
  MoveDown,
  ChooseFolder,
  Scheduled,      // the mark of a scheduled project
  SchedulingOn,   // the scheduling switch, the tray and the window while scheduling is on
  SchedulingOff,  // ... and while it is off
  Program,
};

// The icon's drawing from the program's resources (":/icons/NAME.svg").
QIcon IconFor(Icon icon);

// Registers the icon resources, which live in a static library; IconFor does it by itself, code
// that names ":/icons/..." paths directly calls it first.
void InitIcons();

}  // namespace gui
