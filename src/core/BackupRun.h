// The backup run: from the project shown in the Backup tab to one new archive, with the
// confirmation, the checks, the existing-archive rule, the newer-files filter, the completion
// message, log entry and retention ring, and the advance of the running number and last-backup
// time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "core/DataFolder.h"
#include "core/GlobalSettings.h"
#include "core/ProjectRecord.h"
#include "core/RunHooks.h"
#include "core/RunPrompts.h"
#include "core/RunResult.h"
#include "zip/TZipWriter.h"

namespace core {

// How a backup ends: NotStarted (no current project, or the confirmation was refused), Invalid (a
// check of CheckProjectInputs failed), Interrupted (the archive exists and overwriting is off,
// the project is already being backed up, or a cancel was asked for), Succeeded (the archive was
// made: message, "Succeeds" logged, ring, advances), Failed (an error ended the run, or the
// project breaks a rule of ProjectRules.h).
using BackupOutcome = RunOutcome;

struct BackupResult : RunResult {
  std::string archivePath;  // the archive path the run settled on (empty before that)
  int fileCount = 0;        // entries written
  int skippedFiles = 0;     // listed or found files that could not be read
  std::vector<zip::TSkippedFile> skipped;   // those files, each with its reason
  std::vector<std::string> missingSources;  // listed sources whose file or folder was not found
  bool cancelled = false;                   // Interrupted because cancellation was asked for
  std::int64_t sizeKb = 0;                  // the archive's size, bytes div 1024
  bool verified = false;                    // the archive was read back and every entry checked
  std::string setAside;                     // where an archive that failed verification was moved
};

// True when the file's last-write time, as local time, is strictly earlier than threshold; false
// when the file cannot be found (it is then kept).
bool FileOlderThan(const std::string& path, const base::DateTime& threshold);

// The file's size in bytes div 1024. Throws base::EFOpenError when it cannot be opened.
std::int64_t FileSizeInKb(const std::string& path);

// The completion message of a successful backup ("\r" between lines). The size line ends with
// " (verified)" when the archive was read back. A line "source not found: PATH" follows for each
// listed source that was not found.
std::string BackupSucceededText(const std::string& project, const std::string& archivePath,
                                std::int64_t sizeKb, int skippedFiles,
                                const std::vector<std::string>& missingSources = {},
                                bool verified = false);

// A desktop notification of how a backup ended, for runs nobody watches.
struct RunNotice {
  std::string title;
  std::string text;      // lines separated by "\n"
  bool problem = false;  // the backup was not made
};

// The notice of a backup of project that ended as result says: the title names the outcome as
// the log does ("Backup Succeeds: Docs", "Backup Interrupt: Docs", "Backup Fails: Docs"; a failed
// check counts as "Fails"), the text the archive and, unless it succeeded, the reason. None for a
// run that did not start (no project, the question refused).
std::optional<RunNotice> BackupNotice(const std::string& project, const BackupResult& result);

// Runs a backup of project, shown in form, with the settings' PromptBeforeBackup, IsOverWrite,
// padding and log limit. The run works on a copy of the form taken at its start; on success the
// form's running number, newer-than threshold and archive path are updated as the run advances
// them. The running number the archive carries is stored while the archive still has its
// temporary name (a number that cannot be stored fails the run; a run that ends later moves the
// form to the next number too), then the archive takes its name, then come the message, the
// log, the ring and the last-backup time: a run killed at any moment never leaves a later run
// this archive's name. A number whose archive the ring still holds is passed over for the next.
// With "Only files newer than" on, the archive also holds, as its last entry, the list of every
// path the run found (kRunTreeEntry, never encrypted, not counted in fileCount).
// Questions and messages go through prompts, the busy
// state and progress through hooks. Errors never leave the function: they are reported through
// prompts.ReportError and returned as Failed.
// With the form's verifyAfterBackup on, the new archive is read back (CheckArchive, with the run's
// password) before anything else of the completion: when an entry or the archive fails, the run
// fails with the first problem in the log's Information, the archive is set aside as
// NAME.zip.bad and the ring, the running number and the last-backup time stay as they were.
// A cancel (hooks.cancelRequested) ends the run as Interrupted with "Interrupt" logged: the old
// archive of the name, the ring, the running number and the last-backup time stay as they were,
// and no temporary file is left, also when it came while the archive was read back. With
// hooks.runProgress set, the run's progress is followed from the writer's events.
BackupResult RunBackup(const DataFolder& folder, const std::string& project,
                       const GlobalSettings& settings, ProjectForm& form, RunPrompts& prompts,
                       const RunHooks& hooks);

}  // namespace core
