// The note label and the focus frame of lists and grids.
#include "dialogs/WidgetStyle.h"

#include <QLabel>
#include <QWidget>

namespace gui {

QLabel* NewNoteLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  label->setStyleSheet(QStringLiteral("color: #b00000"));
  label->setWordWrap(true);
  label->hide();
  return label;
}

void ShowFocusFrames(QWidget* window) {
  // The same width in both states, so that gaining the focus never moves the rows. Only the
  // program's lists and grids: the pop-up lists of combo boxes and calendars keep their look.
  window->setStyleSheet(QStringLiteral(
      "QTableWidget, QListWidget { border: 2px solid palette(mid); }"
      "QTableWidget:focus, QListWidget:focus { border: 2px solid palette(highlight); }"));
}

}  // namespace gui
