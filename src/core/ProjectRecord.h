// A project record (one section of project.ini) and the Backup tab's inputs as plain data:
// reading a record with its defaults, showing it in the form, checking the form, saving it, and
// the scrambling of the stored password.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/DateTime.h"
#include "core/ArchiveName.h"
#include "core/DataFolder.h"
#include "core/GlobalSettings.h"
#include "core/IniDocument.h"

namespace core {

// Key names of a project section, in the order a save writes them.
inline constexpr const char* kKeyPrefix = "Filename prefix";
inline constexpr const char* kKeySuffix = "Suffix";
inline constexpr const char* kKeyIncreaseValue = "Increase Value";
inline constexpr const char* kKeyValue = "Value";
inline constexpr const char* kKeySavePath = "Save Path";
inline constexpr const char* kKeyBackupCount = "Backup Directory Count";
inline constexpr const char* kKeyBackupWord = "Backup";
inline constexpr const char* kKeyNoBackupCount = "No Backup Directory Count";
inline constexpr const char* kKeyNoBackupWord = "NoBackup";
inline constexpr const char* kKeyIncludeSubdirectory = "Whether include Subdirectory";
inline constexpr const char* kKeyUsePassword = "Whether password Project";
inline constexpr const char* kKeyPassword = "Password";
inline constexpr const char* kKeyStorePath = "Whether store path in Zip";
inline constexpr const char* kKeyStoreComment = "Whether store comment in Zip";
inline constexpr const char* kKeyComment = "Comment";
inline constexpr const char* kKeyBackupMode = "BackupMode";
inline constexpr const char* kKeyStartTimeOrIncrease = "StartTime_or_Increase";
inline constexpr const char* kKeyPackLevel = "PackLevel";
inline constexpr const char* kKeyStoreNumber = "Store Number";
inline constexpr const char* kKeyIsUseNew = "isUseNew";
inline constexpr const char* kKeyIsUseToday = "isUseToday";
inline constexpr const char* kKeyNewDateTime = "NewDateTime";
// Read the archive back after each backup, before the retention ring deletes anything. Written
// only when on or already present, so records of projects that never had it stay as they were.
inline constexpr const char* kKeyVerify = "Verify after backup";
// How a password protects the archive (ArchiveEncryption). Written only when AES or already
// present, so records of projects that never chose it stay as they were.
inline constexpr const char* kKeyEncryption = "Encryption";
// The Restore tab's "Extract to" folder the user last chose for the project. Written only when
// one was chosen, so records without it stay as they were and a save from the Backup tab keeps it.
inline constexpr const char* kKeyRestoreFolder = "Restore Folder";

// The schedule modes, as stored in BackupMode. A stored value outside 0..3 is kept as read and
// schedules nothing, like None.
enum class ScheduleMode : int { DailyAt = 0, EveryMinutes = 1, Weekly = 2, None = 3 };

// How a project's password protects its archives. A missing key reads as Traditional, so a
// stored project writes exactly the archives it always wrote; the wizard chooses AES-256.
enum class ArchiveEncryption : int { Traditional = 0, Aes256 = 1 };

// Every key of a project section with the value a missing key reads as.
struct ProjectRecord {
  std::string prefix;                            // Filename prefix
  ArchiveSuffix suffix = ArchiveSuffix::Number;  // kept as read, even outside 0..2
  int numberStep = 1;                            // step of the running number
  int lastNumber = 1;                            // running number of the last archive made
  std::string savePath;                          // "c:\" default: DefaultSavePath()
  std::vector<std::string> sources;              // non-empty entries below the count
  std::vector<std::string> exclusions;
  bool includeSubfolders = true;
  bool usePassword = true;
  std::string password;  // as stored: the scrambled "#" form
  bool storePaths = true;
  bool storeComment = true;
  std::string comment;
  ScheduleMode scheduleMode = ScheduleMode::None;  // read as stored
  std::string scheduleParameter;                   // schedule parameter
  int compressionLevel = 6;
  int archivesToKeep = 50;
  bool onlyNewerFiles = false;
  bool useLastBackupTime = false;
  base::DateTime newerThan;        // default: the current date and time
  bool verifyAfterBackup = false;  // missing: off, so stored projects run as they always did
  ArchiveEncryption encryption = ArchiveEncryption::Traditional;  // kept as read
  std::string restoreFolder;  // the chosen "Extract to" folder; empty: none chosen
};

// The section name of a project: the name with blanks and control characters at either end
// removed.
std::string ProjectSection(std::string_view projectName);

// The scrambling key of a project: its section name followed by the decimal count of its
// characters (UTF-8 code points).
std::string PasswordKey(std::string_view projectName);

// Scrambles (encode on) or unscrambles (encode off) text with key, byte by byte: a text starting
// with "#" is first turned from "#"-separated decimal codes back into bytes (each code taken
// modulo 256), then every byte i is XORed with key byte i mod key size; encode on writes each
// result byte as "#" and its decimal code. An empty key leaves the bytes unchanged.
std::string ScramblePassword(std::string_view text, std::string_view key, bool encode);

// Reads the project's section from a snapshot of project.ini. Missing or non-numeric keys give
// the defaults of ProjectRecord; a missing Save Path gives DefaultSavePath(); a missing or
// unparsable NewDateTime gives now. Lists stop at their count and skip empty values. Never
// throws for file content.
ProjectRecord ReadProjectRecord(const IniDocument& doc, std::string_view projectName,
                                const base::DateTime& now);

// Writes the record into the project's section in key order. Password is written only when
// usePassword is on and password is not empty; Comment only when storeComment is on and the
// trimmed comment is not blank; StartTime_or_Increase only when scheduleMode is not 3; Verify after
// backup only when it is on or the section already holds it; Restore Folder only when not empty.
// Keys not written keep their earlier values, and list keys beyond the new counts stay.
void WriteProjectRecord(IniDocument& doc, std::string_view projectName,
                        const ProjectRecord& record);

// A number box with a range: values set into it are clamped, text that is not a number reads
// as the minimum.
struct NumberBox {
  int minimum = 0;
  int maximum = 0;
  int value = 0;

  // Sets the value clamped to minimum..maximum.
  void Set(std::int64_t newValue);
  // Sets the value from typed text (surrounding blanks ignored), clamped; not a decimal
  // integer: the minimum.
  void SetText(std::string_view text);
};

// The editable project: what the Backup tab (and the CLI, and the wizard's pages) show of a
// project record, as plain data.
struct ProjectForm {
  std::string prefix;
  ArchiveSuffix suffix = ArchiveSuffix::Number;
  NumberBox nextNumber{1, 1000, 2};  // the running number of the next archive
  NumberBox numberStep{1, 1000, 1};  // added to it after each backup
  std::string currentSavePath;       // the save folder held in memory
  std::string archivePath;           // the next archive's path, as composed or typed
  std::vector<std::string> sources;
  std::vector<std::string> exclusions;
  bool includeSubfolders = true;
  bool usePassword = true;
  ArchiveEncryption encryption = ArchiveEncryption::Traditional;
  std::string password;       // in clear
  std::string passwordAgain;  // the confirmation field
  bool storePaths = true;
  bool storeComment = true;
  std::string comment;
  ScheduleMode scheduleMode = ScheduleMode::None;  // 0..3 once shown
  std::string scheduleParameter;                   // StartTime_or_Increase
  NumberBox compressionLevel{0, 9, 6};
  NumberBox archivesToKeep{2, 50000, 50};
  bool onlyNewerFiles = false;
  bool useLastBackupTime = false;  // the threshold moves to each backup's start
  base::DateTime newerThan;        // the newer-files threshold (a date and a time picker)
  bool verifyAfterBackup = false;  // read the archive back before the ring runs
};

// A section's BackupMode as stored (missing or not a number: None).
ScheduleMode ReadScheduleMode(const IniDocument& doc, std::string_view section);

// True for the suffixes 0..2 (a hand-edited Suffix may hold another number).
bool IsKnownSuffix(ArchiveSuffix suffix);

// The mode itself when it is 0..3, else None.
ScheduleMode KnownScheduleMode(ScheduleMode mode);

// A date-time of a's date and b's time of day (how a date picker and a time picker make one).
base::DateTime CombineDateAndTime(const base::DateTime& a, const base::DateTime& b);

// Composes archivePath from the form's save path, prefix, suffix and next number with the
// settings' padding; the Date suffix takes now.
void ComposeArchivePath(ProjectForm& form, const GlobalSettings& settings,
                        const base::DateTime& now);

// Which option inputs are enabled (inside the edit-mode group boxes).
struct FormEnablement {
  bool numberBoxes = false;  // next number, step and "Next increase:"
  bool password = false;
  bool passwordAgain = false;
  bool encryption = false;
  bool comment = false;
  bool useLastBackupTime = false;
  bool newerThan = false;  // both pickers
};

// The enabled state the option handlers give the form's inputs.
FormEnablement ComputeEnablement(const ProjectForm& form);

// Shows a record in the form. Suffix 0/1/2 is shown, another value leaves the suffix shown; both
// number boxes always take the record's step and next number (Value + step, clamped); the
// current save path becomes savePath and archivePath is composed from the form with the
// settings' padding at now; the password fields show the unscrambled password when protection
// is on and one is stored (trimmed, as every stored password was saved), else nothing; a
// BackupMode outside 0..3 shows as None.
void ShowProjectRecord(const ProjectRecord& record, std::string_view projectName,
                       const GlobalSettings& settings, const base::DateTime& now,
                       ProjectForm& form);

// Loads the project's record from the folder's project.ini into the form. Does nothing and
// returns false when the trimmed name is empty (no current project).
bool LoadProject(const DataFolder& folder, std::string_view projectName,
                 const GlobalSettings& settings, const base::DateTime& now, ProjectForm& form);

// The inputs a save and a backup need, in order: a filename, a prefix, a confirmation matching
// the password byte for byte (when protection is on), a source. The message of the first that
// fails, or nothing.
std::optional<std::string> CheckProjectInputs(const ProjectForm& form);

// The rules of ProjectRules.h the form's values keep, in order: the archive path is a full path,
// the prefix can begin a file name, the password (when protection is on) is not empty and has no
// blank at either end. The message of the first that fails, or nothing.
std::optional<std::string> CheckProjectRules(const ProjectForm& form);

// The checks of a save: CheckProjectInputs, then CheckProjectRules.
std::optional<std::string> ValidateProject(const ProjectForm& form);

// The record the form stands for, as a save writes it (password, as typed, scrambled with the
// project's key when protection is on and it is not empty, else empty; Save Path the folder part
// of the trimmed archive path, a leading "~" expanded to the home folder).
ProjectRecord RecordFromForm(const ProjectForm& form, std::string_view projectName);

// Checks the project name (ProjectNameProblem) and the form (ValidateProject) and saves it under
// the project in one replacement of project.ini. Returns the failing check's message (nothing
// written, form unchanged) or nothing on success, after which
// the current save path is the folder part of the trimmed archivePath and the password or
// comment fields that were not stored are emptied. Throws EIniFileException when project.ini
// cannot be written (form unchanged) and std::invalid_argument when the trimmed name is empty.
std::optional<std::string> SaveProject(const DataFolder& folder, std::string_view projectName,
                                       ProjectForm& form);

}  // namespace core
