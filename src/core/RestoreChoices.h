// The Restore tab's choices that need no widgets: the "Extract to" folder kept per project, the
// question before a restore overwrites the originals, the filter of the contents grid, a restore
// of selected entries, the search across the archives of a folder, the encryption mark of an
// archive, and the question before archives are deleted.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/DataFolder.h"
#include "core/ProjectArchives.h"
#include "core/RestoreRun.h"
#include "zip/TZipReader.h"

namespace core {

// ---- "Extract to" per project

// The restore folder the user last chose for the project (its "Restore Folder" key); empty when
// none was chosen. Throws EIniFileException when project.ini exists but cannot be read.
std::string StoredRestoreFolder(const DataFolder& folder, std::string_view project);

// Keeps restoreFolder (trimmed) as the project's choice. Writes only when the project has a
// record and the stored value differs, so records are not created or touched for nothing.
// Returns true when it wrote. Throws EIniFileException when project.ini cannot be read or written.
bool StoreRestoreFolder(const DataFolder& folder, std::string_view project,
                        std::string_view restoreFolder);

// ---- overwriting the originals

inline constexpr const char* kOverwriteOriginalsQuestion =
    "Restoring to / with Always overwrites the original files of this computer with the "
    "backup's copies. Overwrite the originals?";

// True when the restore would put the entries back where they came from and replace whatever is
// there: "Always" with the original folders into the file system's root (however it is spelled,
// also through a link).
bool OverwritesOriginals(const RestoreOptions& options);

// ---- filter and selection

// What a filter or search text selects among stored paths ("/" separators, folder entries ending
// with "/"), in the program's wildcard language ("*", "?", sets; letters match in either case). A
// pattern without "/" matches the last name of a path, in any folder ("note*.txt", "*.txt"). A
// pattern with "/" matches the whole stored path as find and restore match it ("*" also spans
// folders, a leading "/" is optional). A text without wildcard characters matches where it appears
// anywhere in the path (from the start when it begins with "/"). A blank text selects everything.
class EntryFilter {
 public:
  explicit EntryFilter(std::string_view text = {});
  bool All() const { return selecting_.empty(); }
  bool Matches(std::string_view storedPath) const;
  // Patterns over whole stored paths (as FindEntries and a restore take them) that select every
  // path Matches accepts; empty for a blank text.
  const std::vector<std::string>& Patterns() const { return patterns_; }
  // True when Patterns select exactly what Matches accepts; a pattern of one name selects more
  // ("*/note*.txt" also takes "notes/a.txt").
  bool Exact() const { return name_.empty(); }

 private:
  std::string name_;  // a pattern of one name
  std::vector<std::string> patterns_;
  std::vector<std::string> selecting_;
};

// Limits options to the entries stored as paths, rows chosen in the contents grid that shows the
// rows filter lets through; archiveEntries is the number of entries of the archive. Each path is
// named by a pattern that selects it alone, and acceptEntry keeps out a file whose name differs
// only in the case of its letters. When the paths are every row the filter shows, the filter's
// patterns select them at once (a blank filter: the whole archive) when they are exact. When naming
// each path would cost too much (the reader tries every pattern on every entry: paths times
// entries above kExactSelectionWork), the filter's patterns select and acceptEntry alone keeps the
// other files out: those count as skipped, and folder entries the patterns select are made too.
inline constexpr std::size_t kExactSelectionWork = 2'000'000;
void RestoreOnly(RestoreOptions& options, const std::vector<std::string>& paths,
                 const EntryFilter& filter, bool everyShownRow, std::size_t archiveEntries);

// The confirmation of a restore of count selected entries: the restore's confirmation with its
// first line naming them ("Do you want to restore 3 selected entries of 'Docs3.zip'?").
std::string SelectionConfirmationText(const std::string& fileName, std::size_t count,
                                      const RestoreOptions& options);

// ---- find in backups

// The "*.zip" files directly in folder (no sub-folders), newest first by last-write time, equal
// times by name.
std::vector<ProjectArchive> FolderArchives(const std::string& folder);

// One found entry as the find dialog lists it.
struct FoundRow {
  std::string archive;      // file name of the archive
  std::string archivePath;  // its full path
  std::string date;         // the archive's last-write time in the program's date-time form
  std::string storedPath;
  std::string sizeKb;  // uncompressed bytes div 1024, 0 shown as 1 (as the contents grid)
};

struct FolderFind {
  std::vector<FoundRow> rows;  // newest archive first, each in its directory's order
  std::size_t matches = 0;     // every match; more than rows.size() when the rows were cut
  // One line per archive that could not be read, or was read damaged: "name: what".
  std::vector<std::string> notes;
};

// Searches the directories of every archive of folder (FolderArchives) for the entries the text
// selects (EntryFilter); a blank text finds nothing. At most maxRows rows are kept. Names are not
// encrypted, so encrypted archives are searched without a password. pump as FindEntries.
FolderFind FindInFolder(const std::string& folder, std::string_view text, std::size_t maxRows,
                        const std::function<void()>& pump = {});

// ---- encryption mark

// "Encrypted (AES-256)", "Encrypted (traditional)", ...: each kind of encryption the entries of
// the loaded archive use, strongest first, joined by ", "; empty when no entry is encrypted.
std::string EncryptionCaption(const zip::TZipReader& reader);

// The encryption captions of archives, each read from the archive's directory once while its
// size and last-write time stay the same.
class EncryptionMarks {
 public:
  // The caption of the archive at path; empty when no entry is encrypted and also when the file
  // cannot be read as an archive (its listing names the problem).
  const std::string& For(const std::string& path);

 private:
  struct Mark {
    std::int64_t size = -1;
    std::int64_t modifiedNs = 0;
    std::string caption;
  };
  std::map<std::string, Mark> marks_;
};

// ---- deleting archives

// The question before archives are deleted: "Delete archive Docs3.zip?" for one, "Delete 3
// archives: Docs3.zip, Docs4.zip, Docs5.zip?" for more, naming the first five and then "and N
// more".
std::string DeleteArchivesQuestion(const std::vector<std::string>& names);

}  // namespace core
