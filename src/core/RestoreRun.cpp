// The restore run: the check of the patterns, confirmation, reader set-up, extraction with the
// bad-password stop, and the outcome's message and log entry.
#include "core/RestoreRun.h"

#include <array>
#include <memory>
#include <set>

#include "base/FileUtils.h"
#include "base/Paths.h"
#include "base/ScopeExit.h"
#include "base/Text.h"
#include "core/ActivityLog.h"
#include "core/ArchiveFind.h"
#include "core/ProjectRules.h"
#include "core/RunProgress.h"
#include "core/RunTree.h"
#include "zip/Exceptions.h"

namespace core {

namespace {

constexpr int kMessageSeconds = 4;

// The archive's size for the log; a file that cannot be read any more counts as 0 bytes, so the
// outcome is still logged.
std::int64_t SizeForLog(const std::string& path) {
  std::int64_t bytes = base::FileSizeOf(path);
  return bytes < 0 ? 0 : bytes;
}

// Why a restore failed, for the log: the error that ended it, the wrong password, the damage of
// the archive, or the first entry that failed (and how many more did).
std::string FailureReason(const RestoreResult& result) {
  if (!result.message.empty()) return result.message;
  if (result.badPassword) return "The password is incorrect";
  if (!result.damage.empty()) return result.damage.front();
  if (result.problems.empty()) return {};
  const zip::TEntryProblem& first = result.problems.front();
  std::string reason = first.name + ": " + first.reason;
  if (result.problems.size() > 1)
    reason += " (and " + std::to_string(result.problems.size() - 1) + " more failed)";
  return reason;
}

// Whether the restore makes something directly in the destination folder, so that the folder
// itself must take new files: a flat restore does; one that recreates the stored folders does
// when an entry's first component is not there yet. Restoring full paths to "/" only writes into
// the folders below it, which a user may write to where "/" itself is not.
bool WritesIntoDestination(zip::TZipReader& reader, const std::string& destination,
                           bool recreateFolders) {
  if (!recreateFolders) return true;
  try {
    reader.LoadZipDirectory();
  } catch (const base::Exception&) {
    return false;  // the extraction meets the same fault and reports it as the run's error
  }
  const std::string folder = base::IncludeTrailingPathDelimiter(destination);
  std::set<std::string> looked;  // each first component once, however many entries share it
  for (int i = 0; i < reader.EntryCount(); ++i) {
    const std::string path = StoredPath(reader.Entry(i));
    std::string first = path.substr(0, path.find('/'));
    if (first.empty() || !looked.insert(first).second) continue;
    if (!base::FileExists(folder + first) && !base::DirectoryExists(folder + first)) return true;
  }
  return false;
}

// Clears the run's handlers from the caller's reader.
void ClearRunHandlers(zip::TZipReader& reader) {
  reader.OnBadPassword = nullptr;
  reader.OnStartUnZip = nullptr;
  reader.OnTotalPercentDone = nullptr;
  reader.ProcessMessages = nullptr;
  reader.Prompts = {};
}

}  // namespace

std::string OverwriteModeCaption(zip::TUZOverwriteMode mode) {
  static const std::array<const char*, 5> kCaptions = {"Prompt Before  Overwrite", "Always",
                                                       "Never", "If Newer", "If Older"};
  const int i = static_cast<int>(mode);
  return (i >= 0 && i < 5) ? kCaptions[static_cast<std::size_t>(i)] : "";
}

std::string RestoreArchivePath(const std::string& folder, const std::string& fileName) {
  if (folder.empty() || base::IsPathDelimiter(folder.back())) return folder + fileName;
  return folder + "/" + fileName;
}

std::string RestoreResultText(const std::string& project, const std::string& archivePath,
                              const RestoreResult& result) {
  const bool succeeded = result.outcome == RestoreOutcome::Succeeded;
  std::string text = std::string(succeeded ? "Restore Files Succeeds!" : "Restore files fails!") +
                     "\rProject Name: '" + project + "'\rFilename:     '" +
                     base::Trim(archivePath) + "'";
  if (!result.destination.empty()) text += "\rRestored to:  '" + result.destination + "'";
  return text + "\rEntries:      " + std::to_string(result.extracted) + " restored, " +
         std::to_string(result.skipped) + " skipped, " + std::to_string(result.failedEntries) +
         " failed";
}

std::string RestoreConfirmationText(const std::string& fileName, const RestoreOptions& options) {
  return "Do you want to restore the file '" + fileName + "'?\r" + "Extract to:          '" +
         base::Trim(options.extractTo) + "'\r" + "Use original folder: '" +
         (options.useOriginalFolder ? "Yes" : "No") + "'\r" + "Overwrite Mode:      '" +
         OverwriteModeCaption(options.overwriteMode) + "'";
}

RestoreResult RunRestore(const DataFolder& folder, int logCount, const std::string& project,
                         const std::string& archivePath, const RestoreOptions& options,
                         bool confirm, zip::TZipReader& reader, RunPrompts& prompts,
                         const RunHooks& hooks) {
  RestoreResult result;
  const std::string fileName = base::Trim(base::ExtractFileName(archivePath));
  if (fileName.empty()) {
    prompts.ShowInformation("No Zip file to restore!");
    return result;
  }
  if (base::Trim(options.extractTo).empty()) {
    // An empty destination would mean the current folder of whatever started the program.
    prompts.ShowInformation("Please select the folder to extract to!");
    return result;
  }
  if (!options.patterns.empty()) {
    // A pattern that selects nothing is a mistake to name before anything is written.
    try {
      reader.IncompleteZipMode = zip::TIncompleteZipMode::izAssumeBad;
      reader.SetZipName(archivePath);
      reader.LoadZipDirectory();
      result.unmatched = UnmatchedPatterns(reader, options.patterns, options.useOriginalFolder);
    } catch (const base::Exception&) {
      // The directory cannot be read: the extraction below meets the same error, reports it and
      // logs the restore as failed.
    }
    if (!result.unmatched.empty()) {
      std::string text = "No entry of '" + fileName + "' matches";
      for (std::size_t i = 0; i < result.unmatched.size(); ++i)
        text += (i == 0 ? " '" : ", '") + result.unmatched[i] + "'";
      prompts.ShowError(text);
      result.message = text;
      return result;
    }
  }
  if (confirm &&
      !prompts.AskYesNo(RestoreConfirmationText(fileName, options), QuestionKind::Warning))
    return result;

  result = ExtractForRestore(archivePath, options, reader, prompts, hooks);
  if (result.outcome == RestoreOutcome::NotStarted) return result;
  ReportRestore(folder, logCount, project, archivePath, result, prompts, hooks);
  return result;
}

RestoreResult ExtractForRestore(const std::string& archivePath, const RestoreOptions& options,
                                zip::TZipReader& reader, RunPrompts& prompts,
                                const RunHooks& hooks) {
  RestoreResult result;
  result.destination = base::Trim(options.extractTo);
  std::unique_ptr<ProgressTracker> tracker;
  {
    // The handlers the progress takes over are the caller's again afterwards.
    const zip::TStartUnZipInfoEvent startInfo = reader.OnStartUnZipInfo;
    const zip::TEndUnZipEvent endUnZip = reader.OnEndUnZip;
    const zip::TSkippingFileEvent skipping = reader.OnSkippingFile;
    const base::ScopeExit clearHandlers([&] {
      ClearRunHandlers(reader);
      reader.OnStartUnZipInfo = startInfo;
      reader.OnEndUnZip = endUnZip;
      reader.OnSkippingFile = skipping;
    });
    try {
      reader.Prompts = prompts.ArchivePrompts();
      reader.SetZipName(archivePath);
      reader.SetDestDir(options.extractTo);
      reader.RecreateDirs = options.useOriginalFolder;
      reader.DoAll = options.patterns.empty();
      reader.FilesList = EntryPatterns(options.patterns);
      // The list of paths a backup keeps in its archive is no file of the user's.
      reader.WithheldNames = {std::string(kRunTreeEntry)};
      reader.OverwriteMode = options.overwriteMode;
      // A truncated archive has lost its end record: what its local headers hold is restored,
      // and the run fails as damaged.
      reader.IncompleteZipMode = zip::TIncompleteZipMode::izAssumeBad;
      if (!options.password.empty()) reader.Password = options.password;
      reader.ProcessMessages = hooks.Pump();
      reader.OnTotalPercentDone = [&](zip::TZipReader&, int percent) { hooks.Progress(percent); };
      reader.OnBadPassword = [&](zip::TZipReader&, int, std::string&) {
        prompts.ShowError("The password is incorrect");
        result.badPassword = true;
        throw zip::EAbort();
      };
      if (options.acceptEntry)
        reader.OnStartUnZip = [&](zip::TZipReader& r, int index, std::string&, bool& skip) {
          skip = !options.acceptEntry(StoredPath(r.Entry(index)));
        };
      if (hooks.runProgress) {
        tracker = std::make_unique<ProgressTracker>(hooks.runProgress, hooks.steadyClock);
        FollowReader(reader, *tracker);
      }
    } catch (const std::exception& e) {
      // The reader could not be set up (a cancelled folder choice, for one): nothing ran.
      prompts.ReportError(e.what());
      result.message = e.what();
      return result;
    }
    // A destination that cannot be made or written to fails the restore once, not every entry.
    const std::string& destination = reader.DestDir();
    if (auto problem = WritableFolderProblem(
            destination, WritesIntoDestination(reader, destination, options.useOriginalFolder))) {
      result.message = *problem;
      result.outcome = RestoreOutcome::Failed;
      return result;
    }
    {
      hooks.EnableRunControls(false);
      try {
        reader.UnZip();
      } catch (const zip::EAbort&) {
        // The bad-password stop: already shown, nothing more to report.
      } catch (const std::exception& e) {
        result.message = e.what();
      }
      hooks.EnableRunControls(true);
      hooks.Progress(0);
    }
  }
  // Entries that failed, and damage of the archive as a whole, as the reader found them.
  result.problems = reader.EntryProblems();
  result.damage = reader.Damage().findings;
  result.failedEntries = static_cast<int>(result.problems.size());
  if (result.badPassword) ++result.failedEntries;
  // Counted as the run went, so that a run an error ended still says what it restored.
  result.extracted = reader.UnZipCounts().extracted;
  result.skipped = reader.UnZipCounts().skipped;

  const bool failed = result.badPassword || result.failedEntries > 0 || !result.damage.empty() ||
                      !result.message.empty();
  result.outcome = failed ? RestoreOutcome::Failed : RestoreOutcome::Succeeded;
  return result;
}

void ReportRestore(const DataFolder& folder, int logCount, const std::string& project,
                   const std::string& archivePath, RestoreResult& result, RunPrompts& prompts,
                   const RunHooks& hooks) {
  hooks.WorkDone();
  const bool failed = result.outcome != RestoreOutcome::Succeeded;
  std::string info = ArchiveLogInfo(archivePath, SizeForLog(archivePath));
  if (failed) {
    const std::string reason = FailureReason(result);
    if (!reason.empty()) info += "  " + reason;
  }
  try {
    prompts.ShowTimedMessage(RestoreResultText(project, archivePath, result),
                             failed ? MessageKind::Error : MessageKind::Information,
                             kMessageSeconds);
    AppendLog(folder, logCount, hooks.Now(), kOperateRestore,
              failed ? kStatusFails : kStatusSucceeds, project, info);
  } catch (const std::exception& e) {
    if (result.message.empty()) result.message = e.what();
  }
  if (!result.message.empty()) prompts.ReportError(result.message);
}

}  // namespace core
