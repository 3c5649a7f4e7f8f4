// ovaruz-cli scheduler: the program's schedule timer without a window. Builds the schedule table,
// ticks at a fixed interval, runs due projects one after another, rebuilds the table when the
// schedule in project.ini changes, runs nothing while "Enable schedule" is off, and ends on SIGINT
// or SIGTERM: the first lets the running backup finish, the second cancels it.
#include <time.h>

#include "cli/Args.h"
#include "cli/Console.h"
#include "cli/RunCommands.h"
#include "cli/Signals.h"
#include "core/BackupRun.h"
#include "core/DataFolder.h"
#include "core/DateText.h"
#include "core/GlobalSettings.h"
#include "core/IniFile.h"
#include "core/ProjectRecord.h"
#include "core/Schedule.h"

namespace cli {

namespace {

// What the schedule table is built from: the listed projects with their mode and parameter.
std::string ScheduleSignature(const std::vector<std::string>& projects,
                              const core::IniDocument& doc) {
  std::string text;
  for (const std::string& name : projects) {
    const std::string section = core::ProjectSection(name);
    text += name + '\n' + doc.ReadString(section, core::kKeyBackupMode) + '\n' +
            doc.ReadString(section, core::kKeyStartTimeOrIncrease) + '\n';
  }
  return text;
}

const char* OutcomeText(core::BackupOutcome outcome) {
  switch (outcome) {
    case core::BackupOutcome::Succeeded:
      return "Succeeds";
    case core::BackupOutcome::Interrupted:
      return "Interrupt";
    case core::BackupOutcome::Invalid:
      return "Invalid";
    case core::BackupOutcome::Failed:
      return "Fails";
    case core::BackupOutcome::NotStarted:
      break;
  }
  return "Not started";
}

}  // namespace

int SchedulerCommand(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  Args args(argv, {"--interval"}, {});
  if (!args.Positional().empty()) throw UsageError("scheduler takes no arguments");
  int intervalSeconds = 30;
  if (auto value = args.Value("--interval")) {
    try {
      intervalSeconds = std::stoi(*value);
    } catch (const std::exception&) {
      intervalSeconds = 0;
    }
    if (intervalSeconds < 1) throw UsageError("--interval needs a whole number of seconds >= 1");
  }

  const core::DataFolder folder = core::DataFolder::Current();
  StopSignals signals;
  core::ScheduleTable table;
  std::string signature;
  auto rebuild = [&](const core::GlobalSettings& settings, const core::IniDocument& doc) {
    signature = ScheduleSignature(settings.projects, doc);
    table = core::RebuildScheduleTable(table, settings.projects, doc, base::DateTime::Now());
    out << core::FormatDateAndTime(base::DateTime::Now()) << "\tschedule\t" << table.size()
        << (table.size() == 1 ? " project" : " projects") << '\n';
    for (const core::ScheduleEntry& e : table)
      out << "\t\t" << e.project << "\tnext " << core::FormatDateAndTime(e.due) << '\n';
    out << std::flush;
  };
  // The tray's switch, "Enable schedule", is read again at every tick; a change is reported.
  bool shownEnabled = true;
  auto showSwitch = [&](bool enabled) {
    if (enabled == shownEnabled) return;
    shownEnabled = enabled;
    out << core::FormatDateAndTime(base::DateTime::Now()) << "\tscheduling\t"
        << (enabled ? "enabled" : "disabled") << '\n'
        << std::flush;
  };
  {
    const core::GlobalSettings settings = core::LoadGlobalSettings(folder);
    rebuild(settings, core::IniFile(folder.ProjectIni()).Load());
    showSwitch(settings.enableSchedule);
  }

  ConsolePrompts prompts(out, err);
  // A run's messages wait for its outcome: one whose row says "Fails" never says on stdout that
  // it succeeded.
  prompts.HoldInformation();
  core::RunHooks hooks;
  hooks.cancelRequested = [&] { return signals.CancelAsked(); };
  const struct timespec step { 0, 100 * 1000 * 1000 };
  while (!signals.StopAsked()) {
    for (int waited = 0; waited < intervalSeconds * 10 && !signals.StopAsked(); ++waited)
      nanosleep(&step, nullptr);
    if (signals.StopAsked()) break;

    core::GlobalSettings settings = core::LoadGlobalSettings(folder);
    const core::IniDocument doc = core::IniFile(folder.ProjectIni()).Load();
    if (ScheduleSignature(settings.projects, doc) != signature) rebuild(settings, doc);
    showSwitch(settings.enableSchedule);
    core::TickGate gate;
    gate.schedulingEnabled = settings.enableSchedule;
    bool prompt = settings.promptBeforeBackup;
    core::RunScheduleTick(
        table, gate, [] { return base::DateTime::Now(); }, settings.projects, prompt,
        [&](const std::string& project) {
          core::GlobalSettings runSettings = settings;
          runSettings.promptBeforeBackup = prompt;
          // A data folder that cannot take the run's writes (full, read-only) fails the run
          // before it makes an archive; the next due time tries again.
          try {
            core::CheckDataFolderWritable(folder);
          } catch (const core::EIniFileException& e) {
            err << "ovaruz-cli: " << e.what() << '\n';
            out << core::FormatDateAndTime(base::DateTime::Now()) << "\tbackup\t" << project
                << "\tFails\t\n"
                << std::flush;
            return true;
          }
          core::ProjectForm form;
          core::LoadProject(folder, project, runSettings, base::DateTime::Now(), form);
          const core::BackupResult result =
              core::RunBackup(folder, project, runSettings, form, prompts, hooks);
          // An archive made whose completion (log, ring, number) failed is no success.
          const bool incomplete =
              result.outcome == core::BackupOutcome::Succeeded && !result.message.empty();
          prompts.EndRun(result.outcome == core::BackupOutcome::Succeeded && !incomplete ? 0 : 1);
          out << core::FormatDateAndTime(base::DateTime::Now()) << "\tbackup\t" << project << '\t'
              << (incomplete ? "Fails" : OutcomeText(result.outcome)) << '\t' << result.archivePath
              << '\n'
              << std::flush;
          return result.outcome != core::BackupOutcome::Invalid;
        });
  }
  out << core::FormatDateAndTime(base::DateTime::Now()) << "\tstopped\n" << std::flush;
  return 0;
}

}  // namespace cli
