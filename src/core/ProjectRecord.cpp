// Project records: reading and writing a project's section of project.ini, the Backup tab model's
// load, checks and save, and the password scrambling.
#include "core/ProjectRecord.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "base/Paths.h"
#include "base/Text.h"
#include "core/ArchiveName.h"
#include "core/DateText.h"
#include "core/IniFile.h"
#include "core/ProjectRules.h"

namespace core {
namespace {

// The number of UTF-8 code points of the text (bytes that do not continue a sequence).
std::size_t CountCharacters(std::string_view text) {
  // Counts bytes whose top two bits are not 10, so each UTF-8 sequence counts once: "é" (0xC3
  // 0xA9) gives 1, since 0xA9 & 0xC0 is 0x80.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Turns "#97#98" (any non-digit ending a number) into the bytes of those codes, modulo 256.
std::string DecodeCharacterCodes(std::string_view text) {
  std::string out;
  unsigned code = 0;
  bool open = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      // Reducing at each digit keeps code small however long the run is: "300" goes 3, 30, then
      // 300 % 256 = 44.
      code = (code * 10 + static_cast<unsigned>(c - '0')) % 256;
      open = true;
    } else if (open) {
      out.push_back(static_cast<char>(code));
      code = 0;
      open = false;
    }
  }
  // A number that runs to the end of the text still yields its byte.
  if (open) out.push_back(static_cast<char>(code));
  return out;
}

void WriteList(IniDocument& doc, std::string_view section, const char* countKey, const char* word,
               const std::vector<std::string>& entries) {
  // Writes the count first, then the entries under word followed by 0, 1 and so on up to count -
  // 1, the numbering ReadProjectRecord asks ReadList for.
  doc.WriteInteger(section, countKey, static_cast<int>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i)
    doc.WriteString(section, std::string(word) + std::to_string(i), entries[i]);
}

}  // namespace

// Casts the stored integer without a range check; the paths that show or save the mode pass it
// through KnownScheduleMode.
ScheduleMode ReadScheduleMode(const IniDocument& doc, std::string_view section) {
  return static_cast<ScheduleMode>(
      doc.ReadInteger(section, kKeyBackupMode, static_cast<int>(ScheduleMode::None)));
}

// Only 0 to 2 count as suffixes the naming knows; callers keep any other stored number out of the
// form and the archive search.
bool IsKnownSuffix(ArchiveSuffix suffix) {
  const int n = static_cast<int>(suffix);
  return n >= 0 && n <= 2;
}

// Maps any value outside 0 to 3 to None, so a hand-edited mode reaches neither the form nor the
// saved record.
ScheduleMode KnownScheduleMode(ScheduleMode mode) {
  const int n = static_cast<int>(mode);
  return (n >= 0 && n <= 3) ? mode : ScheduleMode::None;
}

// Keeps the date of a and adds the time of day of b, taken as b's value less its own date part.
base::DateTime CombineDateAndTime(const base::DateTime& a, const base::DateTime& b) {
  return base::DateTime(a.DatePart().Value() + (b.Value() - b.DatePart().Value()));
}

// Builds from the last saved folder (currentSavePath), not the folder in the typed path, and from
// nextNumber, so these must be set before the call.
void ComposeArchivePath(ProjectForm& form, const GlobalSettings& settings,
                        const base::DateTime& now) {
  ArchiveNaming naming;
  naming.saveFolder = form.currentSavePath;
  naming.prefix = form.prefix;
  naming.suffix = form.suffix;
  naming.number = form.nextNumber.value;
  naming.padNumber = settings.padNumber;
  naming.width = settings.numberWidth;
  form.archivePath = ComposeArchiveName(naming, now);
}

// Trimming makes " Work " and "Work" name the same section; an all-blank name gives the empty
// section, which LoadProject and SaveProject refuse.
std::string ProjectSection(std::string_view projectName) {
  return base::Trim(projectName);
}

// The trimmed name followed by its character count in decimal: "ab" gives "ab2"; the count is of
// code points, so "é" gives "é1", not "é2".
std::string PasswordKey(std::string_view projectName) {
  std::string section = ProjectSection(projectName);
  return section + std::to_string(CountCharacters(section));
}

std::string ScramblePassword(std::string_view text, std::string_view key, bool encode) {
  // Text that starts with '#' is taken as stored codes and decoded first; any other text is taken
  // as plain bytes.
  std::string bytes =
      (!text.empty() && text.front() == '#') ? DecodeCharacterCodes(text) : std::string(text);
  // XOR with the key repeated over the bytes undoes itself, so the same call with encode false
  // reverses it: "a" with key "ab2" becomes byte 0, stored as "#0", which decodes to 0 and XORs
  // back to "a". An empty key leaves the bytes unchanged.
  if (!key.empty()) {
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] ^= key[i % key.size()];
  }
  if (!encode) return bytes;
  // Each byte becomes '#' and its unsigned decimal code, so the stored text holds only '#' and
  // digits whatever the bytes are.
  std::string out;
  for (char c : bytes) {
    out += '#';
    out += std::to_string(static_cast<unsigned char>(c));
  }
  return out;
}

ProjectRecord ReadProjectRecord(const IniDocument& doc, std::string_view projectName,
                                const base::DateTime& now) {
  // Each key falls back to the record's own initial value when absent; the save path falls back to
  // DefaultSavePath.
  const std::string s = ProjectSection(projectName);
  ProjectRecord r;
  r.prefix = doc.ReadString(s, kKeyPrefix);
  r.suffix = static_cast<ArchiveSuffix>(doc.ReadInteger(s, kKeySuffix, static_cast<int>(r.suffix)));
  r.numberStep = doc.ReadInteger(s, kKeyIncreaseValue, r.numberStep);
  r.lastNumber = doc.ReadInteger(s, kKeyValue, r.lastNumber);
  r.savePath = doc.ReadString(s, kKeySavePath, DefaultSavePath());
  // The stored count bounds how many entries ReadList is asked for, from index 0, the numbering
  // WriteList writes.
  r.sources = doc.ReadList(s, kKeyBackupWord, 0, doc.ReadInteger(s, kKeyBackupCount, 0));
  r.exclusions = doc.ReadList(s, kKeyNoBackupWord, 0, doc.ReadInteger(s, kKeyNoBackupCount, 0));
  r.includeSubfolders = doc.ReadBool(s, kKeyIncludeSubdirectory, r.includeSubfolders);
  r.usePassword = doc.ReadBool(s, kKeyUsePassword, r.usePassword);
  r.password = doc.ReadString(s, kKeyPassword);
  r.storePaths = doc.ReadBool(s, kKeyStorePath, r.storePaths);
  r.storeComment = doc.ReadBool(s, kKeyStoreComment, r.storeComment);
  r.comment = doc.ReadString(s, kKeyComment);
  r.scheduleMode = ReadScheduleMode(doc, s);
  r.scheduleParameter = doc.ReadString(s, kKeyStartTimeOrIncrease);
  r.compressionLevel = doc.ReadInteger(s, kKeyPackLevel, r.compressionLevel);
  r.archivesToKeep = doc.ReadInteger(s, kKeyStoreNumber, r.archivesToKeep);
  r.onlyNewerFiles = doc.ReadBool(s, kKeyIsUseNew, r.onlyNewerFiles);
  r.useLastBackupTime = doc.ReadBool(s, kKeyIsUseToday, r.useLastBackupTime);
  // A missing or unparsable date reads as now.
  r.newerThan = TryParseDateTime(doc.ReadString(s, kKeyNewDateTime)).value_or(now);
  r.verifyAfterBackup = doc.ReadBool(s, kKeyVerify, r.verifyAfterBackup);
  r.encryption = static_cast<ArchiveEncryption>(
      doc.ReadInteger(s, kKeyEncryption, static_cast<int>(r.encryption)));
  r.restoreFolder = doc.ReadString(s, kKeyRestoreFolder);
  return r;
}

// Writes into the loaded document, so any key it skips keeps whatever the section held before.
void WriteProjectRecord(IniDocument& doc, std::string_view projectName, const ProjectRecord& r) {
  const std::string s = ProjectSection(projectName);
  doc.WriteString(s, kKeyPrefix, base::Trim(r.prefix));
  doc.WriteInteger(s, kKeySuffix, static_cast<int>(r.suffix));
  doc.WriteInteger(s, kKeyIncreaseValue, r.numberStep);
  doc.WriteInteger(s, kKeyValue, r.lastNumber);
  doc.WriteString(s, kKeySavePath, r.savePath);
  WriteList(doc, s, kKeyBackupCount, kKeyBackupWord, r.sources);
  WriteList(doc, s, kKeyNoBackupCount, kKeyNoBackupWord, r.exclusions);
  doc.WriteBool(s, kKeyIncludeSubdirectory, r.includeSubfolders);
  doc.WriteBool(s, kKeyUsePassword, r.usePassword);
  // The password key is written only when protection is on and a scrambled password exists.
  if (r.usePassword && !r.password.empty()) doc.WriteString(s, kKeyPassword, r.password);
  doc.WriteBool(s, kKeyStorePath, r.storePaths);
  doc.WriteBool(s, kKeyStoreComment, r.storeComment);
  if (r.storeComment && !base::Trim(r.comment).empty()) doc.WriteString(s, kKeyComment, r.comment);
  doc.WriteInteger(s, kKeyBackupMode, static_cast<int>(r.scheduleMode));
  if (r.scheduleMode != ScheduleMode::None)
    doc.WriteString(s, kKeyStartTimeOrIncrease, r.scheduleParameter);
  doc.WriteInteger(s, kKeyPackLevel, r.compressionLevel);
  doc.WriteInteger(s, kKeyStoreNumber, r.archivesToKeep);
  doc.WriteBool(s, kKeyIsUseNew, r.onlyNewerFiles);
  doc.WriteBool(s, kKeyIsUseToday, r.useLastBackupTime);
  doc.WriteString(s, kKeyNewDateTime, FormatDateAndTime(r.newerThan));
  // Values are read trimmed of control characters, so a lone one as the default tells a missing
  // key from a present one.
  const std::string missing = "\x01";
  // With verify off and no such key in the section nothing is written, so a record that never had
  // the key gains none; a key already there is rewritten, even to false.
  if (r.verifyAfterBackup || doc.ReadString(s, kKeyVerify, missing) != missing)
    doc.WriteBool(s, kKeyVerify, r.verifyAfterBackup);
  // Likewise the encryption key is added only for a method other than Traditional or when the
  // section already has it.
  if (r.encryption != ArchiveEncryption::Traditional ||
      doc.ReadString(s, kKeyEncryption, missing) != missing)
    doc.WriteInteger(s, kKeyEncryption, static_cast<int>(r.encryption));
  // RecordFromForm never sets restoreFolder, so a save from the form leaves the Restore tab's
  // stored choice as it is.
  if (!r.restoreFolder.empty()) doc.WriteString(s, kKeyRestoreFolder, r.restoreFolder);
}

void NumberBox::Set(std::int64_t newValue) {
  // Clamping in 64 bits before the cast to int lets callers pass values beyond int, such as
  // lastNumber plus the step.
  value = static_cast<int>(std::clamp<std::int64_t>(newValue, minimum, maximum));
}

void NumberBox::SetText(std::string_view text) {
  const std::string t = base::Trim(text);
  std::int64_t parsed = 0;
  const char* begin = t.data();
  // One leading '+' is skipped, since from_chars accepts only a '-' sign.
  if (!t.empty() && t.front() == '+') ++begin;
  auto [end, ec] = std::from_chars(begin, t.data() + t.size(), parsed);
  // Blank text, a lone '+' or trailing non-digits such as "12x" give the minimum.
  if (t.empty() || begin == t.data() + t.size() || end != t.data() + t.size()) {
    value = minimum;
  } else if (ec == std::errc::result_out_of_range) {
    value = t.front() == '-' ? minimum : maximum;
  } else if (ec != std::errc()) {
    value = minimum;
  } else {
    Set(parsed);
  }
}

FormEnablement ComputeEnablement(const ProjectForm& form) {
  FormEnablement e;
  e.numberBoxes = form.suffix == ArchiveSuffix::Number;
  e.password = form.usePassword;
  e.passwordAgain = e.password;
  e.encryption = e.password;
  e.comment = form.storeComment;
  e.useLastBackupTime = form.onlyNewerFiles;
  // The fixed date is editable only when newer-only is on and the last backup time is not used in
  // its place.
  e.newerThan = form.onlyNewerFiles && !form.useLastBackupTime;
  return e;
}

void ShowProjectRecord(const ProjectRecord& r, std::string_view projectName,
                       const GlobalSettings& settings, const base::DateTime& now,
                       ProjectForm& form) {
  form.prefix = r.prefix;
  // An unknown stored suffix leaves the form's current choice.
  if (IsKnownSuffix(r.suffix)) form.suffix = r.suffix;
  form.numberStep.Set(r.numberStep);
  // The step is set first because the next number is lastNumber plus the clamped step, summed in
  // 64 bits: a stored 5 with step 1 shows 6, and RecordFromForm saves 6 - 1 = 5 back.
  form.nextNumber.Set(static_cast<std::int64_t>(r.lastNumber) + form.numberStep.value);
  form.currentSavePath = r.savePath;
  // Runs only after prefix, suffix, nextNumber and currentSavePath are set, since it composes the
  // path from them.
  ComposeArchivePath(form, settings, now);
  form.sources = r.sources;
  form.exclusions = r.exclusions;
  form.includeSubfolders = r.includeSubfolders;
  form.usePassword = r.usePassword;
  // Any stored method other than Aes256 shows as Traditional.
  form.encryption = r.encryption == ArchiveEncryption::Aes256 ? ArchiveEncryption::Aes256
                                                              : ArchiveEncryption::Traditional;
  if (r.usePassword && !r.password.empty()) {
    // Read trimmed, as every stored password was saved: one edited by hand with blanks at an
    // end still opens the archives made with it.
    form.password = base::Trim(ScramblePassword(r.password, PasswordKey(projectName), false));
  } else {
    form.password.clear();
  }
  // Filling the confirmation with the same text lets an unchanged form pass CheckProjectInputs.
  form.passwordAgain = form.password;
  form.storePaths = r.storePaths;
  form.storeComment = r.storeComment;
  form.comment = r.comment;
  form.scheduleMode = KnownScheduleMode(r.scheduleMode);
  form.scheduleParameter = r.scheduleParameter;
  form.compressionLevel.Set(r.compressionLevel);
  form.archivesToKeep.Set(r.archivesToKeep);
  form.onlyNewerFiles = r.onlyNewerFiles;
  form.useLastBackupTime = r.useLastBackupTime;
  form.newerThan = r.newerThan;
  form.verifyAfterBackup = r.verifyAfterBackup;
}

bool LoadProject(const DataFolder& folder, std::string_view projectName,
                 const GlobalSettings& settings, const base::DateTime& now, ProjectForm& form) {
  // A blank name reads nothing and leaves the form as it was.
  if (ProjectSection(projectName).empty()) return false;
  const IniDocument doc = IniFile(folder.ProjectIni()).Load();
  ShowProjectRecord(ReadProjectRecord(doc, projectName, now), projectName, settings, now, form);
  return true;
}

// The first failing check's message is returned, so an empty path is reported before a missing
// prefix.
std::optional<std::string> CheckProjectInputs(const ProjectForm& form) {
  if (base::Trim(form.archivePath).empty()) return "Please enter the backup filename";
  if (base::Trim(form.prefix).empty()) return "Please enter the prefix of backup filename";
  if (form.usePassword && form.password != form.passwordAgain)
    return "Confirm password is not matching";
  if (form.sources.empty()) return "Please select files to backup";
  return std::nullopt;
}

std::optional<std::string> CheckProjectRules(const ProjectForm& form) {
  if (auto problem = DestinationProblem(form.archivePath)) return problem;
  if (auto problem = PrefixProblem(form.prefix)) return problem;
  // When protection is on, the password rule's answer is the result.
  if (form.usePassword) return PasswordProblem(form.password);
  return std::nullopt;
}

std::optional<std::string> ValidateProject(const ProjectForm& form) {
  if (auto message = CheckProjectInputs(form)) return message;
  return CheckProjectRules(form);
}

ProjectRecord RecordFromForm(const ProjectForm& form, std::string_view projectName) {
  ProjectRecord r;
  r.prefix = base::Trim(form.prefix);
  r.suffix = form.suffix;
  r.numberStep = form.numberStep.value;
  // The inverse of ShowProjectRecord: the file keeps the last number used, the form shows the next
  // one.
  r.lastNumber = form.nextNumber.value - form.numberStep.value;
  // The folder part of the trimmed archive path, with the home folder expanded, becomes the save
  // path; the file name part is not stored.
  r.savePath = ExpandHomeFolder(base::ExtractFilePath(base::Trim(form.archivePath)));
  r.sources = form.sources;
  r.exclusions = form.exclusions;
  r.includeSubfolders = form.includeSubfolders;
  r.usePassword = form.usePassword;
  r.encryption = form.encryption;
  if (r.usePassword && !form.password.empty())
    r.password = ScramblePassword(form.password, PasswordKey(projectName), true);
  r.storePaths = form.storePaths;
  r.storeComment = form.storeComment;
  r.comment = form.comment;
  r.scheduleMode = KnownScheduleMode(form.scheduleMode);
  r.scheduleParameter = form.scheduleParameter;
  r.compressionLevel = form.compressionLevel.value;
  r.archivesToKeep = form.archivesToKeep.value;
  r.onlyNewerFiles = form.onlyNewerFiles;
  r.useLastBackupTime = form.useLastBackupTime;
  r.newerThan = form.newerThan;
  r.verifyAfterBackup = form.verifyAfterBackup;
  return r;
}

std::optional<std::string> SaveProject(const DataFolder& folder, std::string_view projectName,
                                       ProjectForm& form) {
  // A blank name is thrown as a caller error, not returned as a message, since its section name
  // would be empty.
  if (ProjectSection(projectName).empty())
    throw std::invalid_argument("SaveProject: empty project name");
  // Name rules come before the form's checks; a returned message means nothing was written.
  if (auto message = ProjectNameProblem(projectName)) return message;
  if (auto message = ValidateProject(form)) return message;
  const ProjectRecord record = RecordFromForm(form, projectName);
  // Edit writes the record in one atomic replacement and throws EIniFileException on failure,
  // before the form is touched.
  IniFile(folder.ProjectIni()).Edit([&](IniDocument& doc) {
    WriteProjectRecord(doc, projectName, record);
  });
  // After the write the form mirrors what was stored: the new save folder for later path
  // composition, and no password or comment where the record keeps none.
  form.currentSavePath = record.savePath;
  if (record.password.empty()) {
    form.password.clear();
    form.passwordAgain.clear();
  }
  if (!(record.storeComment && !base::Trim(record.comment).empty())) form.comment.clear();
  return std::nullopt;
}

}  // namespace core
