// ProjectStatus: what the main window's status line and the tray's tooltip say about each
// project: its last logged run and its next scheduled one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/DateTime.h"
#include "core/ActivityLog.h"
#include "core/IniDocument.h"
#include "core/Schedule.h"

namespace core {

struct ProjectRunStatus {
  std::string project;           // the listed name
  std::optional<LogEntry> last;  // its newest log row; nothing when the log holds none
  std::string nextRun;           // as NextRunText gives it
};

// The newest row of the log whose Project is project (without regard to case and surrounding
// blanks); nothing when the log holds none (the log keeps only its newest rows).
std::optional<LogEntry> LastLogEntry(const ActivityLog& log, std::string_view project);

// The status of each listed project, in list order: its last run from the log and its next run
// from the timer's schedule table (NextRunText over DecideSchedule of its stored schedule).
std::vector<ProjectRunStatus> ProjectRunStatuses(const std::vector<std::string>& projects,
                                                 const IniDocument& projectIni,
                                                 const ScheduleTable& table, const ActivityLog& log,
                                                 bool schedulingEnabled, const base::DateTime& now);

// The last run as text: "Backup Succeeds 2026-12-13 08:00:00" (operation, status, date as
// logged), or "no run logged".
std::string LastRunText(const std::optional<LogEntry>& entry);

// The status line of one project: "Last run: <LastRunText>. Next run: <nextRun>."
std::string ProjectStatusLine(const ProjectRunStatus& status);

// One line per project for the tray's tooltip, "<project>: last <LastRunText>, next <nextRun>",
// at most maxLines of them, then "and N more projects".
std::string ProjectStatusLines(const std::vector<ProjectRunStatus>& statuses, std::size_t maxLines);

}  // namespace core
