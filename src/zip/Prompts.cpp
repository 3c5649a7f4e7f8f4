// The dialog seam of a reader or writer, and its answers when no handler is set.
#include "zip/Prompts.h"

#include <iostream>

namespace zip {

namespace {
MsgResult DefaultAnswer(const std::string& text, const std::string& caption, MsgButtons buttons) {
  std::cerr << caption << ": " << text << '\n';
  switch (buttons) {
    case MsgButtons::OK:
      return MsgResult::OK;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoDefaultNo:
      return MsgResult::No;
    case MsgButtons::OKCancel:
    case MsgButtons::YesNoCancel:
      break;
  }
  return MsgResult::Cancel;
}
}  // namespace

MsgResult TPrompts::ShowMessageBox(const std::string& text, const std::string& caption,
                                   MsgKind kind, MsgButtons buttons) const {
  if (!messageBox) return DefaultAnswer(text, caption, buttons);
  return messageBox(text, caption, kind, buttons);
}

std::optional<std::string> TPrompts::AskForPath(const FileDialogRequest& request) const {
  if (!fileDialog) return std::nullopt;
  return fileDialog(request);
}

}  // namespace zip
