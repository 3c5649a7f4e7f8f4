// The backup run: checks, the archive path and the existing-archive rule, the writer set-up with
// the newer-files filter, the optional read-back of the new archive, then the completion
// (message, log, ring) and the advances of the running number and the last-backup time.
#include "core/BackupRun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <functional>
#include <optional>

#include "core/ActivityLog.h"
#include "core/ArchiveVerify.h"
#include "core/ArchiveName.h"
#include "core/ProjectRunLock.h"
#include "core/SourceList.h"
#include "core/DateText.h"
#include "core/IniFile.h"
#include "core/RetentionRing.h"
#include "zip/Exceptions.h"
#include "zip/FileUtils.h"
#include "zip/Paths.h"
#include "zip/TZipWriter.h"
#include "zip/Text.h"

namespace core {

namespace {

constexpr int kMessageSeconds = 4;

// Ends a run whose archive failed its read-back; the reason is kept beside it.
struct VerificationFailed {};

std::string SkippedNote(int skippedFiles) {
  if (skippedFiles <= 0) return {};
  return " (" + std::to_string(skippedFiles) + " files skipped)";
}

// What follows the size when the archive was read back.
std::string VerifiedNote(bool verified) {
  return verified ? " (verified)" : std::string();
}

// What the log's Information adds after the size: the skipped files, the sources not found.
std::string RunNotes(int skippedFiles, const std::vector<std::string>& missingSources) {
  std::string note = SkippedNote(skippedFiles);
  for (const std::string& source : missingSources) note += " (source not found: " + source + ")";
  return note;
}

// Sets the writer's options from the form, in the order the run gives them.
void ConfigureWriter(zip::TZipWriter& writer, const std::string& path, const ProjectForm& form) {
  writer.SetZipName(path);
  writer.SetRecurse(form.includeSubfolders);
  writer.SetStorePaths(form.storePaths);
  const std::string comment = zip::Trim(form.comment);
  if (form.storeComment && !comment.empty()) writer.SetArchiveComment(comment);
  writer.FilesList = form.sources;
  writer.ExcludeList = form.exclusions;
  const std::string password = zip::Trim(form.password);
  writer.Password = (form.usePassword && !password.empty()) ? password : std::string();
  writer.PackLevel = form.compressionLevel.value;
  // Folders (empty ones too) come back with their modes and times, and links come back as
  // links: the walk never follows one out of the sources or round in a loop.
  writer.AddDirEntriesOnRecurse = true;
  writer.StoreSymlinks = true;
}

// Stores what a successful run advances in the project's record: the number the archive carries
// (Number suffix) and the last-backup time ("Use last backup date").
void StoreAdvances(const DataFolder& folder, const std::string& project, const ProjectForm& run,
                   bool storeValue, bool storeTime) {
  if (!storeValue && !storeTime) return;
  const std::string section = ProjectSection(project);
  IniFile(folder.ProjectIni()).Edit([&](IniDocument& doc) {
    if (storeValue) doc.WriteInteger(section, kKeyValue, run.nextNumber.value);
    if (storeTime)
      doc.WriteString(section, kKeyNewDateTime, FormatDateAndTime(run.newerThan));
  });
}

}  // namespace

bool FileOlderThan(const std::string& path, const zip::DateTime& threshold) {
  // A folder entry's name has no file part to find: folders are always stored, so that every
  // archive brings the whole tree back. A link is judged by its own time, as it is stored.
  if (path.empty() || zip::IsPathDelimiter(path.back())) return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  return zip::DateTime::FromTimeT(st.st_mtime) < threshold;
}

std::int64_t FileSizeInKb(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    throw zip::EFOpenError("Cannot open file \"" + path + "\". " + std::strerror(errno));
  struct stat st {};
  const int rc = ::fstat(fd, &st);
  const int err = errno;
  ::close(fd);
  if (rc != 0) throw zip::EFOpenError("Cannot open file \"" + path + "\". " + std::strerror(err));
  return static_cast<std::int64_t>(st.st_size) / 1024;
}

std::string BackupSucceededText(const std::string& project, const std::string& archivePath,
                                std::int64_t sizeKb, int skippedFiles,
                                const std::vector<std::string>& missingSources, bool verified) {
  std::string text = "Backup Files Succeeds!\rProject Name: '" + project + "'\rFile Name:    '" +
                     zip::ExtractFileName(archivePath) + "'\rFile Size:    '" +
                     std::to_string(sizeKb) + "Kb'" + SkippedNote(skippedFiles) +
                     VerifiedNote(verified);
  for (const std::string& source : missingSources) text += "\rsource not found: " + source;
  return text;
}

BackupResult RunBackup(const DataFolder& folder, const std::string& project,
                       const GlobalSettings& settings, ProjectForm& form, RunPrompts& prompts,
                       const RunHooks& hooks) {
  BackupResult result;
  if (zip::Trim(project).empty()) return result;
  if (settings.promptBeforeBackup &&
      !prompts.AskYesNo("Do you want to backup the project '" + project + "'?",
                        QuestionKind::Information))
    return result;
  if (auto message = ValidateProject(form)) {
    prompts.ShowError(*message);
    result.outcome = BackupOutcome::Invalid;
    result.message = *message;
    return result;
  }

  // The run keeps to the project as it was when it started.
  ProjectForm run = form;
  const ArchiveSuffix suffix = run.suffix;
  // A log entry that cannot be written is reported; it stops nothing.
  auto log = [&](const std::string& status, const std::string& information) {
    try {
      AppendLog(folder, settings.logCount, hooks.Now(), kOperateBackup, status, project,
                information);
    } catch (const std::exception& e) {
      prompts.ReportError(e.what());
    }
  };
  auto fail = [&](const std::string& text, bool logIt) {
    result.outcome = BackupOutcome::Failed;
    result.message = text;
    prompts.ReportError(text);
    if (logIt) log(kStatusFails, result.archivePath + "  " + text);
  };
  auto interrupt = [&](const std::string& text, const std::string& information) {
    prompts.ShowTimedMessage(text, MessageKind::Warning, kMessageSeconds);
    log(kStatusInterrupt, information);
    result.outcome = BackupOutcome::Interrupted;
    result.message = text;
  };

  // One run per project at a time, whichever program starts it.
  std::optional<ProjectRunLock> runLock;
  try {
    runLock = ProjectRunLock::TryAcquire(folder, project);
  } catch (const std::exception& e) {
    fail(e.what(), false);
    return result;
  }
  if (!runLock) {
    const std::string text = "The project '" + project + "' is already being backed up.";
    interrupt(text, text);
    return result;
  }

  // Files changed from this moment on are newer than the run: "Use last backup date" keeps it.
  const zip::DateTime started = hooks.Now();
  std::string destination;
  try {
    if (suffix == ArchiveSuffix::Date) ComposeArchivePath(run, settings, started);
    result.archivePath = zip::Trim(run.archivePath);
    const std::string& path = result.archivePath;
    if (zip::FileExists(path) && !settings.isOverWrite) {
      interrupt(path + " exists,backup will be interrupted!", ArchiveExistsLogInfo(path));
      return result;
    }
    destination = zip::ExtractFilePath(path);
  } catch (const std::exception& e) {
    fail(e.what(), false);
    return result;
  }
  // The destination is made before any source is read; the temporary archive goes there.
  if (!destination.empty() && !zip::DirectoryExists(destination) &&
      !zip::ForceDirectories(destination)) {
    const int err = errno;
    fail("Cannot create the folder '" + zip::ExcludeTrailingPathDelimiter(destination) +
             "': " + std::strerror(err),
         true);
    return result;
  }

  // Sources that are not there are named; with none there, no archive replaces good ones.
  std::size_t sources = 0;
  for (const std::string& line : run.sources) {
    if (zip::Trim(line).empty()) continue;
    ++sources;
    if (!SourceExists(line)) result.missingSources.push_back(line);
  }
  if (sources > 0 && result.missingSources.size() == sources) {
    std::string text = "No source of the project was found:";
    for (const std::string& line : result.missingSources) text += " " + line;
    fail(text, true);
    return result;
  }

  zip::TZipWriter writer;
  bool completed = false;
  try {
    ConfigureWriter(writer, result.archivePath, run);
  } catch (const std::exception& e) {
    fail(e.what(), true);
    return result;
  }
  // Overwriting replaces the old archive only with the complete new one; without it, an archive
  // that appears under the name while the run works is kept.
  writer.ExistingArchive =
      settings.isOverWrite ? zip::TExistingArchive::Replace : zip::TExistingArchive::Keep;
  writer.ProcessMessages = hooks.Pump();
  writer.OnTotalPercentDone = [&](zip::TZipReader&, int percent) { hooks.Progress(percent); };
  writer.OnNoSuchFile = [&](zip::TZipWriter&, const std::string& name) {
    if (std::find(result.missingSources.begin(), result.missingSources.end(), name) ==
        result.missingSources.end())
      result.missingSources.push_back(name);
  };
  const zip::DateTime threshold = run.newerThan;
  const std::string archiveFolder = zip::FolderOrCurrent(result.archivePath);
  // Asked before a file is read, possibly on a worker thread: it only reads the run's settings.
  writer.AcceptFile = [&](const std::string& name) {
    // The project's own archives are never packed, also when the destination lies in a source.
    if (IsArchiveOfNaming(zip::ExtractFileName(name), run.prefix, suffix) &&
        zip::SameFile(zip::FolderOrCurrent(name), archiveFolder))
      return false;
    return !(run.onlyNewerFiles && FileOlderThan(name, threshold));
  };
  writer.OnZipComplete = [&](zip::TZipWriter&, int count) {
    completed = true;
    result.fileCount = count;
  };
  // The new archive is read back while it still has its temporary name: one that does not
  // restore never replaces an archive of that name, nor costs an older one in the ring.
  std::string verifyFailure;
  if (run.verifyAfterBackup) {
    writer.OnArchiveWritten = [&](zip::TZipWriter&, const std::string& written) {
      const std::function<void()> pump = hooks.Pump();
      pump();
      const std::string password = zip::Trim(run.password);
      const ArchiveCheck check =
          CheckArchive(written, run.usePassword ? password : std::string(), pump);
      if (check.Ok()) {
        result.verified = true;
        return;
      }
      verifyFailure = "Verification failed: " + check.Summary();
      try {
        result.setAside = SetArchiveAside(written, result.archivePath);
        verifyFailure += "; the archive was set aside as '" + result.setAside + "'";
      } catch (const zip::Exception& e) {
        verifyFailure += "; " + std::string(e.what());
      }
      throw VerificationFailed();
    };
  }

  hooks.EnableRunControls(false);
  struct LeaveBusy {
    const RunHooks& hooks;
    ~LeaveBusy() {
      hooks.EnableRunControls(true);
      hooks.Progress(0);
    }
  } leaveBusy{hooks};

  try {
    writer.Zip();
  } catch (const zip::EArchiveExists&) {
    const std::string& path = result.archivePath;
    interrupt(path + " exists,backup will be interrupted!", ArchiveExistsLogInfo(path));
    return result;
  } catch (const zip::EUserCanceled& e) {
    result.cancelled = true;
    fail(e.what(), true);
    return result;
  } catch (const VerificationFailed&) {
    fail(verifyFailure, true);
    return result;
  } catch (const std::exception& e) {
    fail(e.what(), true);
    return result;
  }
  if (!completed) {
    result.cancelled = true;
    fail("User canceled Zip operation", true);
    return result;
  }

  result.skippedFiles = writer.SkippedFiles();
  result.skipped = writer.Skipped();
  const std::string zipName = writer.ZipName();

  // The archive is on the disk under its name: each step of the completion is done, whatever
  // the one before it met; an error is reported and kept in the result's message.
  result.outcome = BackupOutcome::Succeeded;
  auto step = [&](const std::function<void()>& action) {
    try {
      action();
    } catch (const std::exception& e) {
      if (result.message.empty()) result.message = e.what();
      prompts.ReportError(e.what());
    }
  };
  step([&] { result.sizeKb = FileSizeInKb(zipName); });
  prompts.ShowTimedMessage(BackupSucceededText(project, zipName, result.sizeKb,
                                               result.skippedFiles, result.missingSources,
                                               result.verified),
                           MessageKind::Information, kMessageSeconds);
  log(kStatusSucceeds, ArchiveLogInfo(zipName, result.sizeKb * 1024) +
                           RunNotes(result.skippedFiles, result.missingSources) +
                           VerifiedNote(result.verified));
  step([&] { RecordArchiveInRing(folder, project, suffix, run.archivesToKeep.value, zipName); });

  const bool storeValue = suffix == ArchiveSuffix::Number;
  if (run.useLastBackupTime) {
    run.newerThan = started;
  }
  step([&] { StoreAdvances(folder, project, run, storeValue, run.useLastBackupTime); });
  if (storeValue)
    run.nextNumber.Set(std::int64_t{run.nextNumber.value} + run.numberStep.value);
  step([&] { ComposeArchivePath(run, settings, hooks.Now()); });
  form.nextNumber = run.nextNumber;
  form.newerThan = run.newerThan;
  form.archivePath = run.archivePath;
  return result;
}

}  // namespace core
