// The texts of each project's last and next run.
#include "core/ProjectStatus.h"

#include <algorithm>
#include <unordered_map>

#include "base/Text.h"
#include "core/ProjectRecord.h"

namespace core {

std::optional<LogEntry> LastLogEntry(const ActivityLog& log, std::string_view project) {
  const std::string wanted = base::Trim(project);
  // The rows are newest first, so the first row whose trimmed project matches is the latest run.
  for (const LogEntry& row : log.rows)  // newest first
    if (base::SameText(base::Trim(row.project), wanted)) return row;
  return std::nullopt;
}

std::vector<ProjectRunStatus> ProjectRunStatuses(const std::vector<std::string>& projects,
                                                 const IniDocument& projectIni,
                                                 const ScheduleTable& table, const ActivityLog& log,
                                                 bool schedulingEnabled,
                                                 const base::DateTime& now) {
  const auto due = DueTimes(table);
  // The newest row of each project, found in one pass over the log.
  std::unordered_map<std::string, const LogEntry*> newest;
  // emplace keeps an existing key, so with rows newest first each upper-cased trimmed name keeps
  // its first, newest row, as LastLogEntry would pick.
  for (const LogEntry& row : log.rows)
    newest.emplace(base::UpperCase(base::Trim(row.project)), &row);
  std::vector<ProjectRunStatus> statuses;
  statuses.reserve(projects.size());
  for (const std::string& project : projects) {
    // The schedule comes from the project's section, whose name is the trimmed project name.
    const std::string section = ProjectSection(project);
    const EffectiveSchedule schedule =
        DecideSchedule(ReadScheduleMode(projectIni, section),
                       projectIni.ReadString(section, kKeyStartTimeOrIncrease));
    // The due time is looked up by the project name exactly as given, untrimmed.
    const auto entry = due.find(project);
    const auto last = newest.find(base::UpperCase(base::Trim(project)));
    statuses.push_back(
        {project, last == newest.end() ? std::nullopt : std::optional(*last->second),
         NextRunText(schedule, entry == due.end() ? std::nullopt : std::optional(entry->second),
                     schedulingEnabled, now)});
  }
  return statuses;
}

std::string LastRunText(const std::optional<LogEntry>& entry) {
  if (!entry) return "no run logged";
  // For example operate "Backup", status "OK" and a date give "Backup OK" followed by the date,
  // joined by single spaces.
  return entry->operate + " " + entry->status + " " + entry->date;
}

std::string ProjectStatusLine(const ProjectRunStatus& status) {
  return "Last run: " + LastRunText(status.last) + ". Next run: " + status.nextRun + ".";
}

std::string ProjectStatusLines(const std::vector<ProjectRunStatus>& statuses,
                               std::size_t maxLines) {
  std::string text;
  // With 5 statuses and maxLines 3, three lines are written and then "and 2 more projects".
  const std::size_t shown = std::min(statuses.size(), maxLines);
  for (std::size_t i = 0; i < shown; ++i) {
    // The newline goes only between lines, so the text never ends with one.
    if (!text.empty()) text += '\n';
    text += statuses[i].project + ": last " + LastRunText(statuses[i].last) + ", next " +
            statuses[i].nextRun;
  }
  if (statuses.size() > shown) {
    const std::size_t more = statuses.size() - shown;
    // With maxLines 0 the text is only the "and N more" line, with no leading newline.
    if (!text.empty()) text += '\n';
    text += "and " + std::to_string(more) + (more == 1 ? " more project" : " more projects");
  }
  return text;
}

}  // namespace core
