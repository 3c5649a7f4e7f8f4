// The restore run: extracts every entry of an archive into a folder with the chosen overwrite
// mode, folder handling and password, then reports and logs the outcome.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/DataFolder.h"
#include "core/RunHooks.h"
#include "core/RunPrompts.h"
#include "core/RunResult.h"
#include "zip/TZipReader.h"

namespace core {

// What the Restore tab's Options box holds, and which entries to restore.
struct RestoreOptions {
  std::string extractTo;  // the destination folder, untrimmed
  std::string password;   // used as given when not empty; else the previous restore's stays
  bool useOriginalFolder = true;
  zip::TUZOverwriteMode overwriteMode = zip::TUZOverwriteMode::Never;
  // Only the entries whose stored path matches one of these patterns (the program's wildcard
  // language, a leading "/" optional: see EntryPatterns); empty: every entry.
  std::vector<std::string> patterns;
  // When set, asked with the stored path of each selected file entry before it is written; false
  // leaves the entry alone (it counts as skipped, not as failed).
  std::function<bool(const std::string& storedPath)> acceptEntry;
};

// The caption of the overwrite radio button of a mode ("Prompt Before  Overwrite", "Always",
// "Never", "If Newer", "If Older").
std::string OverwriteModeCaption(zip::TUZOverwriteMode mode);

// The archive path of a file name in a folder: folder, a separator unless it ends with one, name.
std::string RestoreArchivePath(const std::string& folder, const std::string& fileName);

// The confirmation question of a restore ("\r" between lines).
std::string RestoreConfirmationText(const std::string& fileName, const RestoreOptions& options);

// How a restore ends: NotStarted (no archive, or the confirmation was refused), Succeeded (logged
// "Succeeds"), Failed (logged "Fails": a bad password, a failed entry, a damaged archive, or an
// error that ended it).
using RestoreOutcome = RunOutcome;

// message: the error that ended the extraction, if any.
struct RestoreResult : RunResult {
  int extracted = 0;      // entries written
  int skipped = 0;        // entries left alone by the overwrite mode or by options.acceptEntry
  int failedEntries = 0;  // entries that failed their CRC, could not be created, had a bad
                          // password, or use a method or encryption that is not supported
  // What the reader found wrong with the archive as a whole (a directory rebuilt from the local
  // headers, a last entry cut short, ...); what could be recovered was still extracted.
  std::vector<std::string> damage;
  // The entries that could not be extracted, each with the reason.
  std::vector<zip::TEntryProblem> problems;
  bool badPassword = false;  // the extraction stopped at a wrong password
  // Patterns of the options that select no entry of the archive: nothing was restored.
  std::vector<std::string> unmatched;
  std::string destination;  // the folder restored into (options.extractTo, trimmed)
};

// The timed message at the end of a restore of archivePath ("\r" between lines): "Restore Files
// Succeeds!" with the project and the archive's path, or "Restore files fails!"; then where
// the files went and how many entries were restored, skipped and failed.
std::string RestoreResultText(const std::string& project, const std::string& archivePath,
                              const RestoreResult& result);

// Restores the archive archivePath into options.extractTo for project (the project box's text,
// used in the log). With confirm on, asks RestoreConfirmationText first (a warning with Yes and
// No). reader is the long-lived reader of the caller: its Password stays from one restore to the
// next when the password field is blank. A bad password shows "The password is incorrect" and
// ends the extraction. An archive without an end record is read from its local headers; a
// damaged archive restores what can be recovered and fails. Ends with the timed message and the
// log entry; an error that ended the extraction is reported through prompts.ReportError after
// them. With patterns, a pattern that selects no entry is named in an error message and nothing
// is restored or logged (NotStarted, the patterns in unmatched). Nothing throws out of it.
RestoreResult RunRestore(const DataFolder& folder, int logCount, const std::string& project,
                         const std::string& archivePath, const RestoreOptions& options,
                         bool confirm, zip::TZipReader& reader, RunPrompts& prompts,
                         const RunHooks& hooks);

// The extraction of RunRestore alone, without its checks, question, message and log: sets reader
// up from options and extracts; the list of paths a backup keeps in its archive (kRunTreeEntry)
// is never extracted nor counted. A reader that cannot be set up is reported through
// prompts.ReportError and gives NotStarted; otherwise the outcome is Succeeded or Failed as
// RunRestore decides it. A destination folder that cannot be created or written to fails the
// restore with that reason before any entry is tried. A cancel (hooks.cancelRequested) ends the
// extraction with its error, so the restore fails: entries restored before it stay, the one it
// stopped leaves no file. With hooks.runProgress set, the progress is followed from the reader's
// events.
RestoreResult ExtractForRestore(const std::string& archivePath, const RestoreOptions& options,
                                zip::TZipReader& reader, RunPrompts& prompts,
                                const RunHooks& hooks);

// The end of a restore of archivePath: the timed message and the log entry of the outcome (a
// failed one's Information ends with its reason: the error, the wrong password, the damage or
// the first failed entry), then the error that ended the extraction through
// prompts.ReportError (a failed log write becomes that error when there was none).
void ReportRestore(const DataFolder& folder, int logCount, const std::string& project,
                   const std::string& archivePath, RestoreResult& result, RunPrompts& prompts,
                   const RunHooks& hooks);

}  // namespace core
