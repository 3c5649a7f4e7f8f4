// The Restore tab's choices: the kept restore folder, the originals question, the entry filter,
// restoring selected entries, the find across a folder's archives, encryption marks and the
// delete question.
#include "core/RestoreChoices.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "base/Errors.h"
#include "base/MatchWildcard.h"
#include "base/Paths.h"
#include "base/TDirSearch.h"
#include "base/Text.h"
#include "core/ArchiveFind.h"
#include "core/DateText.h"
#include "core/IniFile.h"
#include "core/ProjectRecord.h"
#include "core/SelectiveRestore.h"

namespace core {

namespace fs = std::filesystem;

// Loads all of project.ini and reads the project's whole record, keeping only its restore folder.
std::string StoredRestoreFolder(const DataFolder& folder, std::string_view project) {
  const IniDocument doc = IniFile(folder.ProjectIni()).Load();
  return ReadProjectRecord(doc, project, base::DateTime()).restoreFolder;
}

bool StoreRestoreFolder(const DataFolder& folder, std::string_view project,
                        std::string_view restoreFolder) {
  const std::string section = ProjectSection(project);
  const std::string value = base::Trim(restoreFolder);
  // A project whose section name is empty, or a blank folder, returns false before project.ini is
  // opened.
  if (section.empty() || value.empty()) return false;
  bool written = false;
  IniFile(folder.ProjectIni()).Edit([&](IniDocument& doc) {
    // A missing record means no write, so storing a folder never creates a section; an unchanged
    // value leaves written false.
    if (!doc.SectionExists(section) || doc.ReadString(section, kKeyRestoreFolder) == value) return;
    doc.WriteString(section, kKeyRestoreFolder, value);
    written = true;
  });
  return written;
}

namespace {

// Normalizing catches other spellings of the root: "/tmp/.." and "/./" both become "/", which has
// a root directory and nothing after it.
bool IsFileSystemRoot(const std::string& folder) {
  if (folder.empty()) return false;
  const fs::path normal = fs::path(folder).lexically_normal();
  if (normal.has_root_directory() && normal.relative_path().empty()) return true;
  // A link (or a path through one) that leads to the root.
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(normal, ec);
  return !ec && real.has_root_directory() && real.relative_path().empty();
}

}  // namespace

// All three must hold: "Always" alone, or the original folders restored into "/data", gives false.
bool OverwritesOriginals(const RestoreOptions& options) {
  return options.overwriteMode == zip::TUZOverwriteMode::Always && options.useOriginalFolder &&
         IsFileSystemRoot(base::Trim(options.extractTo));
}

EntryFilter::EntryFilter(std::string_view text) {
  const std::string pattern = base::Trim(text);
  if (pattern.empty()) return;
  if (!base::HasWildcard(pattern)) {
    // Plain text finds the paths that contain it; from a leading "/", those that start with it.
    patterns_.push_back((pattern.front() == '/' ? "" : "*") + pattern + "*");
  } else if (pattern.find('/') != std::string::npos) {
    patterns_.push_back(pattern);
  } else {
    // Every path whose last name matches also matches one of these, since "*" spans folders.
    name_ = pattern;
    patterns_ = {pattern, "*/" + pattern};
  }
  selecting_ = EntryPatterns(patterns_);
}

// A name pattern tests only the last name. With "note*.txt", "docs/notes.txt" passes through
// "notes.txt", while "notes/a.txt" fails on "a.txt". A folder entry "docs/" is tested as "docs".
bool EntryFilter::Matches(std::string_view storedPath) const {
  if (All()) return true;
  if (name_.empty()) return MatchesAnyPattern(selecting_, storedPath);
  // The last name; a folder entry's without its closing "/".
  if (!storedPath.empty() && storedPath.back() == '/') storedPath.remove_suffix(1);
  const std::size_t slash = storedPath.rfind('/');
  return base::MatchWildcard(
      name_, slash == std::string_view::npos ? storedPath : storedPath.substr(slash + 1));
}

// Starts from the filter's patterns with no acceptEntry. When every shown row is chosen and the
// filter is exact, that is the whole selection, and a blank filter's empty patterns take the whole
// archive.
void RestoreOnly(RestoreOptions& options, const std::vector<std::string>& paths,
                 const EntryFilter& filter, bool everyShownRow, std::size_t archiveEntries) {
  options.patterns = filter.Patterns();
  options.acceptEntry = nullptr;
  if (everyShownRow && filter.Exact()) return;
  std::set<std::string> wanted(paths.begin(), paths.end());
  // The work is distinct paths times entries (at least one). 100 paths in 5,000 entries is
  // 500,000, so each path gets its own exact pattern; 1,000 paths is 5,000,000, so the filter's
  // patterns stay.
  if (wanted.size() * std::max<std::size_t>(archiveEntries, 1) <= kExactSelectionWork) {
    options.patterns.clear();
    for (const std::string& path : wanted) options.patterns.push_back(ExactNamePattern(path));
  }
  // acceptEntry holds the set itself and admits a stored path only when it is in the set exactly.
  options.acceptEntry = [wanted = std::move(wanted)](const std::string& storedPath) {
    return wanted.count(storedPath) != 0;
  };
}

std::string SelectionConfirmationText(const std::string& fileName, std::size_t count,
                                      const RestoreOptions& options) {
  // The first line of the full confirmation, up to the first "\r", is swapped for one naming the
  // count; with no "\r", only the new line remains.
  const std::string whole = RestoreConfirmationText(fileName, options);
  const std::size_t firstLineEnd = whole.find('\r');
  const std::string entries =
      count == 1 ? std::string("1 selected entry") : std::to_string(count) + " selected entries";
  return "Do you want to restore " + entries + " of '" + fileName + "'?" +
         (firstLineEnd == std::string::npos ? std::string() : whole.substr(firstLineEnd));
}

std::vector<ProjectArchive> FolderArchives(const std::string& folder) {
  std::vector<ProjectArchive> archives;
  if (folder.empty()) return archives;
  base::TDirSearch search(folder, false, "*.zip");
  std::int64_t size = 0;
  for (std::string path = search.NextFile(size); !path.empty(); path = search.NextFile(size)) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) continue;  // gone since the folder was read
    archives.push_back({path, base::DateTime::FromTimeT(st.st_mtime), false});
  }
  // Newer last-write time comes first; equal times fall back to path order, so the result does not
  // depend on the directory's order.
  std::sort(archives.begin(), archives.end(), [](const ProjectArchive& a, const ProjectArchive& b) {
    if (a.date != b.date) return a.date > b.date;
    return a.path < b.path;
  });
  return archives;
}

FolderFind FindInFolder(const std::string& folder, std::string_view text, std::size_t maxRows,
                        const std::function<void()>& pump) {
  FolderFind result;
  const EntryFilter filter(text);
  if (filter.All()) return result;
  // FindEntries uses the filter's patterns, which can select more than the filter does; Matches
  // narrows each found entry back to the filter.
  const FindResult found = FindEntries(FolderArchives(folder), filter.Patterns(), pump);
  for (const FoundEntry& e : found.found) {
    if (!filter.Matches(e.storedPath)) continue;
    // Every match is counted, but rows stop at maxRows: 5 matches with maxRows 2 give 2 rows and
    // matches 5.
    if (++result.matches > maxRows) continue;
    // Kilobytes are rounded down: 500 bytes gives 0, shown as 1, and 3,072 gives 3.
    const std::int64_t kb = e.size / 1024;
    result.rows.push_back({base::ExtractFileName(e.archive), e.archive,
                           FormatDateTime(e.archiveDate), e.storedPath,
                           std::to_string(kb == 0 ? 1 : kb)});
  }
  for (const ArchiveNote& note : found.notes)
    result.notes.push_back(base::ExtractFileName(note.path) + ": " + note.text);
  return result;
}

std::string EncryptionCaption(const zip::TZipReader& reader) {
  struct Kind {
    zip::EncryptionMethod method;
    const char* name;
  };
  // The order of kKinds sets the caption's order. Entries using traditional and AES-256 give
  // "Encrypted (AES-256, traditional)"; a method not in the table adds nothing.
  static constexpr Kind kKinds[] = {{zip::EncryptionMethod::Aes256, "AES-256"},
                                    {zip::EncryptionMethod::Aes192, "AES-192"},
                                    {zip::EncryptionMethod::Aes128, "AES-128"},
                                    {zip::EncryptionMethod::ZipCrypto, "traditional"},
                                    {zip::EncryptionMethod::Other, "other"}};
  std::set<zip::EncryptionMethod> used;
  for (int i = 0; i < reader.EntryCount(); ++i) used.insert(reader.Entry(i).Encryption());
  std::string names;
  for (const Kind& k : kKinds) {
    if (used.count(k.method) == 0) continue;
    names += (names.empty() ? "" : ", ") + std::string(k.name);
  }
  return names.empty() ? std::string() : "Encrypted (" + names + ")";
}

const std::string& EncryptionMarks::For(const std::string& path) {
  // A path's first call adds a Mark whose size -1 matches no file, so the archive is read.
  // std::map keeps the returned reference valid while other paths are added.
  Mark& mark = marks_[path];
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    mark = Mark{};
    return mark.caption;
  }
  const std::int64_t modifiedNs =
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  // The same size and modification time, in nanoseconds, reuses the caption without opening the
  // file.
  if (mark.size == static_cast<std::int64_t>(st.st_size) && mark.modifiedNs == modifiedNs)
    return mark.caption;
  // The mark is reset before reading, so a read that throws keeps an empty caption until the file
  // changes.
  mark = Mark{static_cast<std::int64_t>(st.st_size), modifiedNs, {}};
  zip::TZipReader reader;
  // Only an intact directory is read for the mark: rebuilding one from the local headers would
  // read the whole file, and the listing of the archive says what is wrong with it.
  reader.IncompleteZipMode = zip::TIncompleteZipMode::izAssumeNotAZip;
  reader.DoProcessMessages = false;
  try {
    reader.SetZipName(path);
    reader.LoadZipDirectory();
    mark.caption = EncryptionCaption(reader);
  } catch (const base::Exception&) {
    // No mark: the listing of this archive reports the error.
  }
  return mark.caption;
}

std::string DeleteArchivesQuestion(const std::vector<std::string>& names) {
  constexpr std::size_t kNamed = 5;
  // One name gives the singular question; seven names give the first five and then " and 2 more".
  if (names.size() == 1) return "Delete archive " + names.front() + "?";
  std::string text = "Delete " + std::to_string(names.size()) + " archives: ";
  for (std::size_t i = 0; i < names.size() && i < kNamed; ++i)
    text += (i == 0 ? "" : ", ") + names[i];
  if (names.size() > kNamed) text += " and " + std::to_string(names.size() - kNamed) + " more";
  return text + "?";
}

}  // namespace core
