// The GUI's message-box and file-dialog handlers, and the archive library's prompts on top.
#include "dialogs/MessageBox.h"

#include <mutex>
#include <utility>

#include "dialogs/GuiThread.h"

namespace gui {

namespace {
// Both handlers live behind one mutex because they can be installed from one thread while the
// archive library asks from another; every reader copies the handler it needs while holding the
// lock.
struct Handlers {
  std::mutex mutex;
  zip::MessageBoxHandler messageBox;
  zip::FileDialogHandler fileDialog;
};

// A function-local static is built on first use, so a handler can be installed before any other
// static has been set up, and its initialisation is thread-safe.
Handlers& Installed() {
  static Handlers handlers;
  return handlers;
}
}  // namespace

void SetMessageBoxHandler(zip::MessageBoxHandler handler) {
  std::lock_guard lock(Installed().mutex);
  Installed().messageBox = std::move(handler);
}

void SetFileDialogHandler(zip::FileDialogHandler handler) {
  std::lock_guard lock(Installed().mutex);
  Installed().fileDialog = std::move(handler);
}

zip::MsgResult ShowMessageBox(const std::string& text, const std::string& caption,
                              zip::MsgKind kind, zip::MsgButtons buttons) {
  // A fresh TPrompts holding only a copy of the handler is used for each call, so the call itself
  // runs on the copy.
  zip::TPrompts prompts;
  {
    // Called outside the lock so a handler may itself install another handler.
    std::lock_guard lock(Installed().mutex);
    prompts.messageBox = Installed().messageBox;
  }
  return prompts.ShowMessageBox(text, caption, kind, buttons);
}

std::optional<std::string> AskForPath(const zip::FileDialogRequest& request) {
  zip::TPrompts prompts;
  {
    std::lock_guard lock(Installed().mutex);
    prompts.fileDialog = Installed().fileDialog;
  }
  return prompts.AskForPath(request);
}

zip::TPrompts ArchivePrompts() {
  zip::TPrompts prompts;
  // The handler is looked up only when the library asks, not when ArchivePrompts builds these
  // lambdas, so a handler installed later still applies; the inner [&] captures only the
  // arguments, which stay alive because AskOnGuiThread returns the answer.
  prompts.messageBox = [](const std::string& text, const std::string& caption, zip::MsgKind kind,
                          zip::MsgButtons buttons) {
    return AskOnGuiThread([&] { return ShowMessageBox(text, caption, kind, buttons); });
  };
  prompts.fileDialog = [](const zip::FileDialogRequest& request) {
    return AskOnGuiThread([&] { return AskForPath(request); });
  };
  return prompts;
}

}  // namespace gui
