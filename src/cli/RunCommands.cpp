// The backup and restore commands of ovaruz-cli, over the core's run engines: a whole or
// selective restore of one archive, and the as-of restore across a project's archives.
#include "cli/RunCommands.h"

#include "base/Process.h"
#include "base/Text.h"
#include "cli/Args.h"
#include "cli/Console.h"
#include "cli/HistoryCommands.h"
#include "cli/Signals.h"
#include "core/BackupRun.h"
#include "core/DataFolder.h"
#include "core/DateText.h"
#include "core/GlobalSettings.h"
#include "core/ProjectArchives.h"
#include "core/ProjectRecord.h"
#include "core/RestoreRun.h"
#include "core/SelectiveRestore.h"

namespace cli {

namespace {

// Names on err each entry a restore could not write, with the reason.
void NameFailedEntries(const core::RestoreResult& result, std::ostream& err) {
  // Writes one line per problem, and only on err; out gets nothing.
  for (const zip::TEntryProblem& p : result.problems)
    err << "failed: " << p.name << " (" << p.reason << ")\n";
}

// restore --project NAME --as-of "YYYY-MM-DD HH:MM" DEST PATTERN...: the matching paths of the
// project's tree at that moment, each as the newest archive at or before it holds it.
int AsOfRestore(const Args& args, std::ostream& out, std::ostream& err) {
  // Only called when RestoreCommand has found --as-of, so dereferencing the value is sound here.
  const std::string when = *args.Value("--as-of");
  const std::optional<base::DateTime> asOf = core::TryParseDateTime(when);
  // Checked in this order: the date first, then --project, then the positionals, so a bad date is
  // reported even when the other parts are missing too.
  if (!asOf)
    throw UsageError("--as-of needs a date and time as YYYY-MM-DD HH:MM, not '" + when + "'");
  if (!args.Value("--project")) throw UsageError("--as-of needs --project NAME");
  if (args.Positional().size() < 2) throw UsageError("restore --as-of needs DEST and a PATTERN");
  const core::DataFolder folder = core::DataFolder::Current();
  const core::GlobalSettings settings = core::LoadGlobalSettings(folder);
  const std::string project = ListedProject(settings, *args.Value("--project"));
  if (project.empty()) {
    err << "ovaruz-cli restore: no project named '" << base::Trim(*args.Value("--project"))
        << "' in " << folder.ProjectIni() << '\n';
    return 1;
  }
  const core::ProjectArchives archives = core::ListProjectArchives(folder, project);
  // Listing problems are only reported; the plan decides whether the restore can go on.
  for (const core::ArchiveNote& note : archives.problems)
    err << "ovaruz-cli restore: " << note.path << ": " << note.text << '\n';
  const std::vector<std::string> patterns(args.Positional().begin() + 1, args.Positional().end());
  base::KeepFreedMemory();
  const core::AsOfPlan plan = core::PlanAsOfRestore(
      archives.archives, patterns, *asOf,
      archives.onlyNewerFiles ? core::AsOfTree::RecordedList : core::AsOfTree::WholeArchive);
  for (const core::ArchiveNote& note : plan.notes)
    err << "ovaruz-cli restore: " << note.path << ": " << note.text << '\n';
  // An unknown tree aborts the restore before anything is written.
  if (!plan.treeUnknown.empty()) {
    err << "ovaruz-cli restore: " << plan.treeUnknown << "; nothing restored\n";
    return 1;
  }
  // One unmatched pattern fails the whole restore, even when the others matched, and each
  // unmatched pattern is named.
  if (!plan.unmatched.empty()) {
    for (const std::string& pattern : plan.unmatched)
      err << "ovaruz-cli restore: nothing of '" << project << "' stored at or before "
          << core::FormatDateAndTime(*asOf) << " matches '" << pattern << "'\n";
    return 1;
  }
  for (const core::AsOfSource& source : plan.sources)
    out << "from " << source.archive << " (" << core::FormatDateAndTime(source.date)
        << "): " << source.files.size() + source.folders.size() << " entries\n";

  core::RestoreOptions options;
  // Here DEST is the first positional, while a plain restore has ARCHIVE first and DEST second.
  options.extractTo = args.Positional()[0];
  options.password = PasswordOf(args);
  // With no password on the command line, the project's own password is used.
  if (options.password.empty()) options.password = archives.password;
  options.useOriginalFolder = !args.Flag("--flat");
  options.overwriteMode = OverwriteModeOf(args);
  ConsolePrompts prompts(out, err);
  // Held before the run, so that success messages reach out only if the final status is 0.
  prompts.HoldInformation();
  prompts.SetArchivePrompts(TerminalPrompts([&](const std::string& text) { err << text << '\n'; }));
  zip::TZipReader reader;
  reader.DoProcessMessages = false;
  const core::AsOfResult result = core::RunAsOfRestore(folder, settings.logCount, project, plan,
                                                       options, reader, prompts, core::RunHooks{});
  for (const core::RestoreResult& run : result.runs) NameFailedEntries(run, err);
  for (const std::string& path : plan.unheld)
    err << "ovaruz-cli restore: no archive of '" << project << "' at or before "
        << core::FormatDateAndTime(*asOf) << " holds '" << path << "'\n";
  // Status 0 needs both a Succeeded outcome and every path held; one unheld path gives 1 even
  // though the rest was restored.
  return prompts.EndRun(
      result.outcome == core::RestoreOutcome::Succeeded && plan.unheld.empty() ? 0 : 1);
}

// The exit status of a backup run (see the help text).
int BackupStatus(const core::BackupResult& result, const StopSignals& signals) {
  switch (result.outcome) {
    case core::BackupOutcome::Succeeded:
      if (!result.message.empty()) return 1;  // the archive is made, its completion failed
      // A made archive with anything skipped, any missing source or a nonzero skippedFiles gives
      // 4, so one missing source turns 0 into 4.
      return result.skipped.empty() && result.missingSources.empty() && result.skippedFiles == 0
                 ? 0
                 : 4;
    case core::BackupOutcome::Interrupted:
      // Cancelled by a signal: ends as the signal would have ended it.
      return result.cancelled && signals.StopAsked() ? signals.ExitStatus() : 3;
    default:
      // A run that a signal cancelled ends as the signal would have ended it.
      return signals.StopAsked() ? signals.ExitStatus() : 1;
  }
}

}  // namespace

int BackupCommand(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  Args args(argv, {}, {"--verify"});
  if (args.Positional().size() != 1) throw UsageError("backup needs exactly one PROJECT");
  // Unlike ListedProject, this loop keeps the last listed name that matches rather than the first.
  const std::string wanted = base::Trim(args.Positional()[0]);
  const core::DataFolder folder = core::DataFolder::Current();
  core::GlobalSettings settings = core::LoadGlobalSettings(folder);
  std::string project;
  for (const std::string& name : settings.projects)
    if (base::SameText(base::Trim(name), wanted)) project = name;
  if (project.empty()) {
    err << "ovaruz-cli backup: no project named '" << wanted << "' in " << folder.ProjectIni()
        << '\n';
    return 1;
  }
  core::ProjectForm form;
  // Fills the form from the data folder at the present time; --verify below changes only this
  // in-memory copy.
  core::LoadProject(folder, project, settings, base::DateTime::Now(), form);
  // --verify reads this run's archive back, whatever the project says.
  if (args.Flag("--verify")) form.verifyAfterBackup = true;
  settings.promptBeforeBackup = false;  // runs as a scheduled run does
  ConsolePrompts prompts(out, err);
  prompts.HoldInformation();
  // The signal handler lives for the whole run; the hooks poll it, so SIGINT or SIGTERM cancels
  // the backup, and BackupStatus then maps it to 128 + N.
  StopSignals signals;
  core::RunHooks hooks;
  hooks.cancelRequested = [&] { return signals.StopAsked(); };
  const core::BackupResult result =
      core::RunBackup(folder, project, settings, form, prompts, hooks);
  for (const std::string& source : result.missingSources)
    err << "source not found: " << source << '\n';
  for (const zip::TSkippedFile& file : result.skipped)
    err << "skipped: " << file.name << " (" << file.reason << ")\n";
  // The outcome becomes an exit status first, and EndRun then decides whether the held messages go
  // to out or err.
  return prompts.EndRun(BackupStatus(result, signals));
}

int RestoreCommand(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  Args args(argv, {"--project", "--password", "--password-file", "--overwrite", "--as-of"},
            {"--flat"});
  // With --as-of the whole command takes the as-of path, and the positionals change meaning.
  if (args.Value("--as-of")) return AsOfRestore(args, out, err);
  if (args.Positional().size() < 2) throw UsageError("restore needs ARCHIVE and DEST");
  core::RestoreOptions options;
  // ARCHIVE is positional 0 and DEST is positional 1; the rest are patterns, and the list stays
  // empty when none are given.
  options.extractTo = args.Positional()[1];
  options.password = PasswordOf(args);
  options.useOriginalFolder = !args.Flag("--flat");
  options.overwriteMode = OverwriteModeOf(args);
  options.patterns.assign(args.Positional().begin() + 2, args.Positional().end());
  const core::DataFolder folder = core::DataFolder::Current();
  const core::GlobalSettings settings = core::LoadGlobalSettings(folder);
  ConsolePrompts prompts(out, err);
  prompts.HoldInformation();
  prompts.SetArchivePrompts(TerminalPrompts([&](const std::string& text) { err << text << '\n'; }));
  zip::TZipReader reader;
  reader.DoProcessMessages = false;
  const core::RestoreResult result =
      core::RunRestore(folder, settings.logCount, args.Value("--project").value_or(""),
                       args.Positional()[0], options, false, reader, prompts, core::RunHooks{});
  NameFailedEntries(result, err);
  // Only a Succeeded outcome gives 0; failed entries are named before the held messages are
  // released.
  return prompts.EndRun(result.outcome == core::RestoreOutcome::Succeeded ? 0 : 1);
}

}  // namespace cli
