// The data-folder commands of ovaruz-cli.
#include "cli/ProjectCommands.h"

#include "base/DateTime.h"
#include "cli/Args.h"
#include "core/ActivityLog.h"
#include "core/DataFolder.h"
#include "core/GlobalSettings.h"
#include "core/IniFile.h"
#include "core/ProjectRecord.h"
#include "core/Schedule.h"

namespace cli {

// Prints the activity log tab-separated (date, operation, status, project, information), reading
// it with the settings' logCount.
int LogCommand(const std::vector<std::string>& argv, std::ostream& out, std::ostream&) {
  Args args(argv, {}, {});
  if (!args.Positional().empty()) throw UsageError("log takes no arguments");
  core::DataFolder folder = core::DataFolder::Current();
  // Unlike the other commands, this one passes an explicit default GlobalSettings as the second
  // argument.
  core::GlobalSettings settings = core::LoadGlobalSettings(folder, core::GlobalSettings{});
  for (const core::LogEntry& e : core::LoadLog(folder, settings.logCount).rows)
    out << e.date << '\t' << e.operate << '\t' << e.status << '\t' << e.project << '\t'
        << e.information << '\n';
  return 0;
}

int ProjectsCommand(const std::vector<std::string>& argv, std::ostream& out, std::ostream&) {
  Args args(argv, {}, {});
  if (!args.Positional().empty()) throw UsageError("projects takes no arguments");
  core::DataFolder folder = core::DataFolder::Current();
  // One snapshot of project.ini for every project: reading it per project made the listing
  // quadratic in the number of projects.
  const core::IniDocument ini = core::IniFile(folder.ProjectIni()).Load();
  core::GlobalSettings settings = core::LoadGlobalSettings(folder);
  // One moment serves every project, so all records and next runs are worked out against the same
  // time.
  const base::DateTime now = base::DateTime::Now();
  for (const std::string& name : settings.projects) {
    // A listed name whose section name comes out empty gets no row at all.
    if (core::ProjectSection(name).empty()) continue;
    core::ProjectForm form;
    core::ShowProjectRecord(core::ReadProjectRecord(ini, name, now), name, settings, now, form);
    // Any suffix other than None or Date prints as "Number".
    const char* suffix = form.suffix == core::ArchiveSuffix::None   ? "None"
                         : form.suffix == core::ArchiveSuffix::Date ? "Date"
                                                                    : "Number";
    // The next run is the one a scheduler started now would make.
    const std::optional<core::ScheduleEntry> entry =
        core::ComputeDueTime(name, form.scheduleMode, form.scheduleParameter, now);
    // One row per project: name, suffix, archive path, schedule text, then the next run text,
    // which also depends on whether scheduling is enabled.
    out << name << '\t' << suffix << '\t' << form.archivePath << '\t'
        << core::ScheduleText(form.scheduleMode, form.scheduleParameter) << '\t'
        << core::NextRunText(core::DecideSchedule(form.scheduleMode, form.scheduleParameter),
                             entry ? std::optional(entry->due) : std::nullopt,
                             settings.enableSchedule, now)
        << '\n';
  }
  return 0;
}

}  // namespace cli
