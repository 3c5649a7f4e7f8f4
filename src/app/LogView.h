// LogView: the Log tab's grid of activity-log entries, newest first; rows of failed and
// interrupted runs in red, navy column titles, columns the user can widen, each cell's full text
// in its tooltip, and the "Clear all log" menu.
#pragma once

#include <QTableWidget>
#include <functional>

#include "core/ActivityLog.h"

namespace gui {

class LogView : public QTableWidget {
  Q_OBJECT
 public:
  explicit LogView(QWidget* parent = nullptr);
  // One row per entry of the log limit.
  void SetLogCount(int logCount);
  // Shows the log's rows from the top, scrolled to the newest; the rows below are empty.
  void ShowLog(const core::ActivityLog& log);
  // Called by "Clear all log".
  std::function<void()> onClearAll;
};

}  // namespace gui
