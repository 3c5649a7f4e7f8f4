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
#include <memory>
#include <optional>

#include "base/FileUtils.h"
#include "base/Paths.h"
#include "base/ScopeExit.h"
#include "base/Text.h"
#include "core/ActivityLog.h"
#include "core/ArchiveName.h"
#include "core/ArchiveVerify.h"
#include "core/DateText.h"
#include "core/IniFile.h"
#include "core/ProjectRules.h"
#include "core/ProjectRunLock.h"
#include "core/RetentionRing.h"
#include "core/RunProgress.h"
#include "core/RunTree.h"
#include "core/SourceList.h"
#include "zip/Exceptions.h"
#include "zip/TZipWriter.h"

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
  const std::string comment = base::Trim(form.comment);
  if (form.storeComment && !comment.empty()) writer.SetArchiveComment(comment);
  writer.FilesList = form.sources;
  writer.ExcludeList = form.exclusions;
  // The password as typed: the project's rules keep blanks off its ends.
  writer.Password = form.usePassword ? form.password : std::string();
  writer.Encryption = form.encryption == ArchiveEncryption::Aes256
                          ? zip::EncryptionMethod::Aes256
                          : zip::EncryptionMethod::ZipCrypto;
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
    if (storeTime) doc.WriteString(section, kKeyNewDateTime, FormatDateAndTime(run.newerThan));
  });
}

}  // namespace

bool FileOlderThan(const std::string& path, const base::DateTime& threshold) {
  // A folder entry's name has no file part to find: folders are always stored, so that every
  // archive brings the whole tree back. A link is judged by its own time, as it is stored.
  if (path.empty() || base::IsPathDelimiter(path.back())) return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  return base::DateTime::FromTimeT(st.st_mtime) < threshold;
}

std::int64_t FileSizeInKb(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw base::EFOpenError("Cannot open file \"" + path + "\". " + std::strerror(errno));
  struct stat st {};
  const int rc = ::fstat(fd, &st);
  const int err = errno;
  ::close(fd);
  if (rc != 0) throw base::EFOpenError("Cannot open file \"" + path + "\". " + std::strerror(err));
  return static_cast<std::int64_t>(st.st_size) / 1024;
}

std::string BackupSucceededText(const std::string& project, const std::string& archivePath,
                                std::int64_t sizeKb, int skippedFiles,
                                const std::vector<std::string>& missingSources, bool verified) {
  std::string text = "Backup Files Succeeds!\rProject Name: '" + project + "'\rFile Name:    '" +
                     archivePath + "'\rFile Size:    '" + std::to_string(sizeKb) + "Kb'" +
                     SkippedNote(skippedFiles) + VerifiedNote(verified);
  for (const std::string& source : missingSources) text += "\rsource not found: " + source;
  return text;
}

std::optional<RunNotice> BackupNotice(const std::string& project, const BackupResult& result) {
  RunNotice notice;
  const std::string& archive = result.archivePath;
  switch (result.outcome) {
    case BackupOutcome::NotStarted:
      return std::nullopt;
    case BackupOutcome::Succeeded:
      notice.title = std::string("Backup ") + kStatusSucceeds + ": " + project;
      notice.text = archive + "  " + std::to_string(result.sizeKb) + "Kb" +
                    SkippedNote(result.skippedFiles) + VerifiedNote(result.verified);
      return notice;
    case BackupOutcome::Interrupted:
      notice.title = std::string("Backup ") + kStatusInterrupt + ": " + project;
      break;
    case BackupOutcome::Invalid:
    case BackupOutcome::Failed:
      notice.title = std::string("Backup ") + kStatusFails + ": " + project;
      break;
  }
  notice.problem = true;
  notice.text = archive.empty() ? result.message : archive + "\n" + result.message;
  return notice;
}

namespace {

// One backup run after its checks: each step reports its own failure into the result and says
// whether the run goes on. The run keeps to the project as it was when it started.
class BackupJob {
 public:
  BackupJob(const DataFolder& folder, const std::string& project, const GlobalSettings& settings,
            const ProjectForm& form, RunPrompts& prompts, const RunHooks& hooks)
      : folder_(folder),
        project_(project),
        settings_(settings),
        prompts_(prompts),
        hooks_(hooks),
        run_(form),
        suffix_(form.suffix) {}

  const BackupResult& Result() const { return result_; }

  // A project that breaks a rule of names, passwords or destinations (a stored one, or a form run
  // without saving) fails before anything is written, and the log says why.
  bool FollowsRules() {
    std::optional<std::string> problem = ProjectNameProblem(project_);
    if (!problem) problem = CheckProjectRules(run_);
    if (!problem) return true;
    result_.archivePath = ExpandHomeFolder(run_.archivePath);
    Fail(*problem, true);
    return false;
  }

  // One run per project at a time, whichever program starts it.
  bool TakeRunLock() {
    try {
      runLock_ = ProjectRunLock::TryAcquire(folder_, project_);
    } catch (const std::exception& e) {
      Fail(e.what(), false);
      return false;
    }
    if (runLock_) return true;
    const std::string text = "The project '" + project_ + "' is already being backed up.";
    Interrupt(text, text);
    return false;
  }

  // Names the archive (the Date suffix at the run's start) and applies the existing-archive
  // rule; the destination folder is made before any source is read, as the temporary archive
  // goes there.
  bool PrepareDestination() {
    // Files changed from this moment on are newer than the run: "Use last backup date" keeps it.
    started_ = hooks_.Now();
    std::string destination;
    try {
      if (suffix_ == ArchiveSuffix::Date) ComposeArchivePath(run_, settings_, started_);
      if (suffix_ == ArchiveSuffix::Number) SkipNumbersInRing();
      result_.archivePath = ExpandHomeFolder(run_.archivePath);
      const std::string& path = result_.archivePath;
      if (base::FileExists(path) && !settings_.overwriteArchives) {
        Interrupt(path + " exists,backup will be interrupted!", ArchiveExistsLogInfo(path));
        return false;
      }
      destination = base::ExtractFilePath(path);
    } catch (const std::exception& e) {
      Fail(e.what(), false);
      return false;
    }
    if (auto problem = WritableFolderProblem(destination)) {
      Fail(*problem, true);
      return false;
    }
    return true;
  }

  // Sources that are not there are named; with none there, no archive replaces good ones.
  bool CheckSources() {
    std::size_t sources = 0;
    for (const std::string& line : run_.sources) {
      if (base::Trim(line).empty()) continue;
      ++sources;
      if (!SourceExists(line)) result_.missingSources.push_back(line);
    }
    if (sources == 0 || result_.missingSources.size() != sources) return true;
    std::string text = "No source of the project was found:";
    for (const std::string& line : result_.missingSources) text += " " + line;
    Fail(text, true);
    return false;
  }

  // The writer's options and events for this run.
  bool SetUpWriter(zip::TZipWriter& writer) {
    try {
      ConfigureWriter(writer, result_.archivePath, run_);
    } catch (const std::exception& e) {
      Fail(e.what(), true);
      return false;
    }
    // Overwriting replaces the old archive only with the complete new one; without it, an
    // archive that appears under the name while the run works is kept.
    writer.ExistingArchive =
        settings_.overwriteArchives ? zip::TExistingArchive::Replace : zip::TExistingArchive::Keep;
    writer.ProcessMessages = hooks_.Pump();
    writer.Prompts = prompts_.ArchivePrompts();
    writer.OnTotalPercentDone = [this](zip::TZipReader&, int percent) { hooks_.Progress(percent); };
    if (hooks_.runProgress) {
      tracker_ = std::make_unique<ProgressTracker>(hooks_.runProgress, hooks_.steadyClock);
      FollowWriter(writer, *tracker_);
    }
    writer.OnNoSuchFile = [this](zip::TZipWriter&, const std::string& name) {
      std::vector<std::string>& missing = result_.missingSources;
      if (std::find(missing.begin(), missing.end(), name) == missing.end()) missing.push_back(name);
    };
    archiveFolder_ = base::FolderOrCurrent(result_.archivePath);
    // Asked before a file is read, possibly on a worker thread: it only reads the run's settings,
    // and the tracker takes what it leaves out from any thread.
    writer.AcceptFile = [this](const std::string& name) {
      if (Accepts(name)) return true;
      // A file left out is no part of the amount the run has to do.
      if (tracker_) tracker_->Exclude(std::max<std::int64_t>(base::FileSizeOf(name), 0));
      return false;
    };
    // A run that stores only newer files keeps the list of every path it found in its archive,
    // so that a restore as of this run knows which files existed, stored here or before.
    if (run_.onlyNewerFiles) {
      writer.OnStartZipInfo = [this, next = writer.OnStartZipInfo](
                                  zip::TZipWriter& w, int files, std::int64_t bytes,
                                  zip::TEndCentral& end, bool& stop) {
        for (const std::string& line : w.FilesList) {
          if (IsOwnArchive(line)) continue;
          std::string stored = w.StoredName(line);
          if (!stored.empty()) tree_.push_back(std::move(stored));
        }
        if (next) next(w, files, bytes, end, stop);
      };
      writer.OnFinalEntries = [this](zip::TZipWriter&) {
        return std::vector<zip::TMemoryEntry>{
            {std::string(kRunTreeEntry), FormatRunTree(std::move(tree_))}};
      };
    }
    writer.OnZipComplete = [this](zip::TZipWriter&, int count) {
      completed_ = true;
      result_.fileCount = count;
    };
    // The new archive is read back while it still has its temporary name: one that does not
    // restore never replaces an archive of that name, nor costs an older one in the ring. Then
    // the number it carries is stored, before it takes its name.
    writer.OnArchiveWritten = [this](zip::TZipWriter&, const std::string& written) {
      if (run_.verifyAfterBackup) VerifyWritten(written);
      StoreNumber();
      hooks_.CompletionStep("name");
    };
    return true;
  }

  // Writes the archive; false when it is not on the disk under its name.
  bool Write(zip::TZipWriter& writer) {
    try {
      writer.Zip();
    } catch (const zip::EArchiveExists&) {
      const std::string& path = result_.archivePath;
      Interrupt(path + " exists,backup will be interrupted!", ArchiveExistsLogInfo(path));
      return false;
    } catch (const zip::EUserCanceled& e) {
      Cancelled(e.what());
      return false;
    } catch (const VerificationFailed&) {
      Fail(verifyFailure_, true);
      return false;
    } catch (const std::exception& e) {
      // The writer's errors (a full disk, for one) do not say which archive they stopped.
      const std::string text = e.what();
      const std::string& path = result_.archivePath;
      Fail(text, true, text.find(path) == std::string::npos ? text + " (" + path + ")" : text);
      return false;
    }
    if (completed_) return true;
    Cancelled("User canceled Zip operation");
    return false;
  }

  // The archive is on the disk under its name: each step of the completion is done, whatever
  // the one before it met; an error is reported and kept in the result's message. The form
  // then shows what the run advanced.
  void Complete(const zip::TZipWriter& writer, ProjectForm& form) {
    hooks_.WorkDone();
    result_.skippedFiles = writer.SkippedFiles();
    result_.skipped = writer.Skipped();
    const std::string zipName = writer.ZipName();
    result_.outcome = BackupOutcome::Succeeded;
    Step([&] { result_.sizeKb = FileSizeInKb(zipName); });
    prompts_.ShowTimedMessage(
        BackupSucceededText(project_, zipName, result_.sizeKb, result_.skippedFiles,
                            result_.missingSources, result_.verified),
        MessageKind::Information, kMessageSeconds);
    hooks_.CompletionStep("log");
    Log(kStatusSucceeds, ArchiveLogInfo(zipName, result_.sizeKb * 1024) +
                             RunNotes(result_.skippedFiles, result_.missingSources) +
                             VerifiedNote(result_.verified));
    hooks_.CompletionStep("ring");
    Step([&] {
      RecordArchiveInRing(folder_, project_, suffix_, run_.archivesToKeep.value, zipName);
    });
    // Only now that the archive is in place: a run killed before leaves the next run the older
    // threshold, so no file changed since then is missed.
    if (run_.useLastBackupTime) {
      run_.newerThan = started_;
      hooks_.CompletionStep("time");
      Step([&] { StoreAdvances(folder_, project_, run_, false, true); });
    }
    if (suffix_ == ArchiveSuffix::Number)
      run_.nextNumber.Set(std::int64_t{run_.nextNumber.value} + run_.numberStep.value);
    Step([&] { ComposeArchivePath(run_, settings_, hooks_.Now()); });
    form.nextNumber = run_.nextNumber;
    form.newerThan = run_.newerThan;
    form.archivePath = run_.archivePath;
  }

  // A run that ended after its number was stored (the archive may even have its name): the form
  // moves on to the next number too, as the stored project has.
  void ShowStoredNumber(ProjectForm& form) {
    if (!numberStored_) return;
    run_.nextNumber.Set(std::int64_t{run_.nextNumber.value} + run_.numberStep.value);
    Step([&] { ComposeArchivePath(run_, settings_, hooks_.Now()); });
    form.nextNumber = run_.nextNumber;
    form.archivePath = run_.archivePath;
  }

 private:
  // A log entry that cannot be written is reported; it stops nothing.
  void Log(const std::string& status, const std::string& information) {
    try {
      AppendLog(folder_, settings_.logCount, hooks_.Now(), kOperateBackup, status, project_,
                information);
    } catch (const std::exception& e) {
      prompts_.ReportError(e.what());
    }
  }

  // Ends the run as failed with text; reported, when given, is what the error report shows.
  void Fail(const std::string& text, bool logIt, const std::string& reported = {}) {
    hooks_.WorkDone();
    result_.outcome = BackupOutcome::Failed;
    result_.message = text;
    prompts_.ReportError(reported.empty() ? text : reported);
    if (logIt) Log(kStatusFails, result_.archivePath + "  " + text);
  }

  // Asked for, so no failure of the run: the error report says why it stopped, as for any error,
  // and the log says "Interrupt".
  void Cancelled(const std::string& text) {
    hooks_.WorkDone();
    result_.outcome = BackupOutcome::Interrupted;
    result_.cancelled = true;
    result_.message = text;
    prompts_.ReportError(text);
    Log(kStatusInterrupt, result_.archivePath + "  " + text);
  }

  // Whether a file found or listed is stored: the project's own archives never are, also when
  // the destination lies in a source; with "Only files newer than", older files are not.
  bool Accepts(const std::string& name) const {
    if (IsOwnArchive(name)) return false;
    return !(run_.onlyNewerFiles && FileOlderThan(name, run_.newerThan));
  }

  // A name this project gives its archives, in the folder they go to.
  bool IsOwnArchive(const std::string& name) const {
    return IsArchiveOfNaming(base::ExtractFileName(name), run_.prefix, suffix_) &&
           base::SameFile(base::FolderOrCurrent(name), archiveFolder_);
  }

  void Interrupt(const std::string& text, const std::string& information) {
    hooks_.WorkDone();
    prompts_.ShowTimedMessage(text, MessageKind::Warning, kMessageSeconds);
    Log(kStatusInterrupt, information);
    result_.outcome = BackupOutcome::Interrupted;
    result_.message = text;
  }

  void Step(const std::function<void()>& action) {
    try {
      action();
    } catch (const std::exception& e) {
      if (result_.message.empty()) result_.message = e.what();
      prompts_.ReportError(e.what());
    }
  }

  // A number whose archive the ring still holds is never written again (a run killed between
  // the ring and the number by an older version left one behind): the run takes the next one
  // the step gives, as long as the number can still grow.
  void SkipNumbersInRing() {
    while (RingHolds(folder_, project_, ExpandHomeFolder(run_.archivePath))) {
      const int before = run_.nextNumber.value;
      run_.nextNumber.Set(std::int64_t{before} + run_.numberStep.value);
      if (run_.nextNumber.value == before) return;
      ComposeArchivePath(run_, settings_, started_);
    }
  }

  // Stores the running number the new archive carries while it still has its temporary name: a
  // run killed from then on leaves the next run a new number, so none writes under this
  // archive's name. A number that cannot be stored ends the run before the archive takes it.
  void StoreNumber() {
    if (suffix_ != ArchiveSuffix::Number) return;
    hooks_.CompletionStep("number");
    StoreAdvances(folder_, project_, run_, true, false);
    numberStored_ = true;
  }

  // Reads the written archive back under its temporary name; one that fails is set aside and
  // ends the run.
  void VerifyWritten(const std::string& written) {
    const std::function<void()> pump = hooks_.Pump();
    pump();
    const ArchiveCheck check =
        CheckArchive(written, run_.usePassword ? run_.password : std::string(), pump);
    if (check.Ok()) {
      result_.verified = true;
      return;
    }
    verifyFailure_ = "Verification failed: " + check.Summary();
    try {
      result_.setAside = SetArchiveAside(written, result_.archivePath);
      verifyFailure_ += "; the archive was set aside as '" + result_.setAside + "'";
    } catch (const base::Exception& e) {
      verifyFailure_ += "; " + std::string(e.what());
    }
    throw VerificationFailed();
  }

  const DataFolder& folder_;
  const std::string& project_;
  const GlobalSettings& settings_;
  RunPrompts& prompts_;
  const RunHooks& hooks_;
  ProjectForm run_;
  const ArchiveSuffix suffix_;
  BackupResult result_;
  std::optional<ProjectRunLock> runLock_;
  base::DateTime started_;
  std::string archiveFolder_;
  std::string verifyFailure_;
  std::vector<std::string> tree_;  // stored paths of everything the run found (newer-files runs)
  bool completed_ = false;
  bool numberStored_ = false;
  std::unique_ptr<ProgressTracker> tracker_;  // only when the caller follows the progress
};

}  // namespace

BackupResult RunBackup(const DataFolder& folder, const std::string& project,
                       const GlobalSettings& settings, ProjectForm& form, RunPrompts& prompts,
                       const RunHooks& hooks) {
  BackupResult result;
  if (base::Trim(project).empty()) return result;
  if (settings.promptBeforeBackup &&
      !prompts.AskYesNo("Do you want to backup the project '" + project + "'?",
                        QuestionKind::Information))
    return result;
  if (auto message = CheckProjectInputs(form)) {
    prompts.ShowError(*message);
    result.outcome = BackupOutcome::Invalid;
    result.message = *message;
    return result;
  }

  BackupJob job(folder, project, settings, form, prompts, hooks);
  if (!job.FollowsRules() || !job.TakeRunLock() || !job.PrepareDestination() || !job.CheckSources())
    return job.Result();
  zip::TZipWriter writer;
  if (!job.SetUpWriter(writer)) return job.Result();

  // The run controls stay off until the completion is done.
  hooks.EnableRunControls(false);
  const base::ScopeExit leaveBusy([&hooks] {
    hooks.EnableRunControls(true);
    hooks.Progress(0);
  });
  if (job.Write(writer))
    job.Complete(writer, form);
  else
    job.ShowStoredNumber(form);
  return job.Result();
}

}  // namespace core
