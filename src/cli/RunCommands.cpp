// The backup and restore commands of ovaruz-cli, over the core's run engines.
#include "cli/RunCommands.h"

#include "cli/Args.h"
#include "cli/Console.h"
#include "cli/Signals.h"
#include "core/BackupRun.h"
#include "core/DataFolder.h"
#include "core/GlobalSettings.h"
#include "core/ProjectRecord.h"
#include "core/RestoreRun.h"
#include "zip/Text.h"

namespace cli {

int BackupCommand(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  Args args(argv, {}, {});
  if (args.Positional().size() != 1) throw UsageError("backup needs exactly one PROJECT");
  const std::string wanted = zip::Trim(args.Positional()[0]);
  const core::DataFolder folder = core::DataFolder::Current();
  core::GlobalSettings settings = core::LoadGlobalSettings(folder);
  std::string project;
  for (const std::string& name : settings.projects)
    if (zip::SameText(zip::Trim(name), wanted)) project = name;
  if (project.empty()) {
    err << "ovaruz-cli backup: no project named '" << wanted << "' in " << folder.ProjectIni()
        << '\n';
    return 1;
  }
  core::BackupTabModel tab;
  core::LoadProject(folder, project, settings, zip::DateTime::Now(), tab);
  settings.promptBeforeBackup = false;  // runs as a scheduled run does
  ConsolePrompts prompts(out, err);
  StopSignals signals;
  core::RunHooks hooks;
  hooks.cancelRequested = [&] { return signals.StopAsked(); };
  const core::BackupResult result = core::RunBackup(folder, project, settings, tab, prompts, hooks);
  for (const std::string& source : result.missingSources)
    err << "source not found: " << source << '\n';
  for (const zip::TSkippedFile& file : result.skipped)
    err << "skipped: " << file.name << " (" << file.reason << ")\n";
  switch (result.outcome) {
    case core::BackupOutcome::Succeeded:
      if (!result.message.empty()) return 1;  // the archive is made, its completion failed
      return result.skipped.empty() && result.missingSources.empty() && result.skippedFiles == 0
                 ? 0
                 : 4;
    case core::BackupOutcome::Interrupted:
      return 3;
    default:
      // A run that a signal cancelled ends as the signal would have ended it.
      return signals.StopAsked() ? signals.ExitStatus() : 1;
  }
}

int RestoreCommand(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  Args args(argv, {"--project", "--password", "--password-file", "--overwrite"}, {"--flat"});
  if (args.Positional().size() != 2) throw UsageError("restore needs ARCHIVE and DEST");
  core::RestoreOptions options;
  options.extractTo = args.Positional()[1];
  options.password = PasswordOf(args);
  options.useOriginalFolder = !args.Flag("--flat");
  options.overwriteMode = OverwriteModeOf(args);
  const core::DataFolder folder = core::DataFolder::Current();
  const core::GlobalSettings settings = core::LoadGlobalSettings(folder);
  ConsolePrompts prompts(out, err);
  TerminalMessageBoxes boxes([&](const std::string& text) { err << text << '\n'; });
  zip::TZipReader reader;
  reader.DoProcessMessages = false;
  const core::RestoreResult result = core::RunRestore(
      folder, settings.logCount, args.Value("--project").value_or(""), args.Positional()[0],
      options, false, reader, prompts, core::RunHooks{});
  return result.outcome == core::RestoreOutcome::Succeeded ? 0 : 1;
}

}  // namespace cli
