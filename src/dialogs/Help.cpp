// Opening the user guide at a context number's topic.
#include "dialogs/Help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace gui {

namespace {
std::function<void(int)>& Handler() {
  static std::function<void(int)> handler;
  return handler;
}

// The guide beside the program (help/, as the build tree and a portable copy have it), else where
// the install rules put it: <prefix>/share/doc/ovaruz/ for a program in <prefix>/bin/. When
// neither is there, the first, so that the browser names the missing file.
QString GuideFile() {
  const QDir programFolder(QCoreApplication::applicationDirPath());
  const QString candidates[] = {
      programFolder.filePath(QStringLiteral("help/guide.html")),
      QDir::cleanPath(programFolder.filePath(QStringLiteral("../share/doc/ovaruz/guide.html")))};
  for (const QString& file : candidates)
    if (QFileInfo::exists(file)) return file;
  return candidates[0];
}
}  // namespace

void ShowHelp(int contextNumber) {
  if (Handler()) {
    Handler()(contextNumber);
    return;
  }
  QUrl url = QUrl::fromLocalFile(GuideFile());
  url.setFragment(QStringLiteral("context-%1").arg(contextNumber));
  QDesktopServices::openUrl(url);
}

void SetHelpHandler(std::function<void(int)> handler) {
  Handler() = std::move(handler);
}

}  // namespace gui
