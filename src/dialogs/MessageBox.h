// The GUI's message boxes and file or folder dialogs: the program's own questions go through
// ShowMessageBox and AskForPath, whose handlers the program sets to Qt dialogs at start-up
// (InstallQtDialogHandlers, QtPrompts.h) and tests to handlers that record and answer. The
// archive library's questions reach them through ArchivePrompts, from whatever thread it works on.
#pragma once

#include <optional>
#include <string>

#include "zip/Prompts.h"

namespace gui {

// Installs the handler of ShowMessageBox; an empty one restores the default, which writes the
// message to stderr and answers Cancel / No (OK for OK-only boxes).
void SetMessageBoxHandler(zip::MessageBoxHandler handler);
// Installs the handler of AskForPath; an empty one restores the default, which cancels.
void SetFileDialogHandler(zip::FileDialogHandler handler);

// Shows a message box through the installed handler and returns its answer.
zip::MsgResult ShowMessageBox(const std::string& text, const std::string& caption,
                              zip::MsgKind kind, zip::MsgButtons buttons);
// Asks for a file or folder through the installed handler; nothing when cancelled.
std::optional<std::string> AskForPath(const zip::FileDialogRequest& request);

// The prompts a reader or writer of the GUI gets: its message boxes and file dialogs shown by
// the two above on the GUI thread, the library's thread waiting for the answer.
zip::TPrompts ArchivePrompts();

}  // namespace gui
