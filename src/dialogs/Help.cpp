// Opening the user guide at a context number's topic, and saying why when that fails.
#include "dialogs/Help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include "dialogs/GuiText.h"
#include "dialogs/MessageBox.h"

namespace gui {

namespace {
std::function<void(int)>& Handler() {
  static std::function<void(int)> handler;
  return handler;
}

void ShowHelpProblem(const QString& text) {
  gui::ShowMessageBox(S(text), "Tessaly VIR Ovaruz", zip::MsgKind::Warning, zip::MsgButtons::OK);
}

// Beside the program (help/, as the build tree and a portable copy have it), then where the install
// rules put it: <prefix>/share/doc/ovaruz/ for a program in <prefix>/bin/.
QStringList GuideLocations() {
  const QDir programFolder(QCoreApplication::applicationDirPath());
  return {
      programFolder.filePath(QStringLiteral("help/guide.html")),
      QDir::cleanPath(programFolder.filePath(QStringLiteral("../share/doc/ovaruz/guide.html")))};
}
}  // namespace

void ShowHelp(int contextNumber) {
  if (Handler()) {
    Handler()(contextNumber);
    return;
  }
  const QStringList places = GuideLocations();
  QString guide;
  for (const QString& file : places)
    if (QFileInfo::exists(file)) {
      guide = file;
      break;
    }
  if (guide.isEmpty()) {
    ShowHelpProblem(QStringLiteral("The user guide was not found. It was looked for as:\n") +
                    places.join(QLatin1Char('\n')));
    return;
  }
  QUrl url = QUrl::fromLocalFile(guide);
  url.setFragment(QStringLiteral("context-%1").arg(contextNumber));
  if (!QDesktopServices::openUrl(url))
    ShowHelpProblem(QStringLiteral("The user guide could not be opened: the desktop has no program "
                                   "that shows web pages, or it did not start. The guide is:\n") +
                    guide);
}

void SetHelpHandler(std::function<void(int)> handler) {
  Handler() = std::move(handler);
}

}  // namespace gui
