// The library's dialog seam: a reader or writer shows a message box or asks for a file or folder
// only through the TPrompts its owner gives it, so the library needs no GUI, a program answers
// in its own way (dialogs on its GUI thread, the terminal) and tests record and answer.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace zip {

enum class MsgKind { Information, Warning, Error, Confirmation };
// YesNoDefaultNo: a Yes/No question whose default button is No, for questions that delete.
enum class MsgButtons { OK, OKCancel, YesNo, YesNoCancel, YesNoDefaultNo };
enum class MsgResult { OK, Cancel, Yes, No };

// Shows a message box and returns the answer.
using MessageBoxHandler = std::function<MsgResult(const std::string& text,
                                                  const std::string& caption, MsgKind, MsgButtons)>;

// A file-open or folder choice: title, filter ("Name|*.ext|..."), initial folder. The answer is
// the chosen path, or nothing when the user cancels.
struct FileDialogRequest {
  // OpenFiles: one or more existing files, answered as their paths joined by "\n".
  enum class Kind { OpenFile, OpenFiles, Folder } kind = Kind::OpenFile;
  std::string title;
  std::string filter;
  std::string initialDir;
};
using FileDialogHandler = std::function<std::optional<std::string>(const FileDialogRequest&)>;

// The message boxes and file dialogs of one reader or writer. Either handler may be empty: then
// a message goes to stderr and is answered Cancel / No (OK for OK-only boxes), and a file dialog
// is cancelled. The handlers are called on the thread the reader or writer works on.
struct TPrompts {
  MessageBoxHandler messageBox;
  FileDialogHandler fileDialog;

  MsgResult ShowMessageBox(const std::string& text, const std::string& caption, MsgKind kind,
                           MsgButtons buttons) const;
  std::optional<std::string> AskForPath(const FileDialogRequest& request) const;
};

}  // namespace zip
