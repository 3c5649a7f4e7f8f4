// Finding stored paths across a project's archives by the program's wildcard patterns, reading
// only the archives' directories.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/DateTime.h"
#include "core/ProjectArchives.h"
#include "zip/TZipReader.h"

namespace core {

// The patterns that select what a user's pattern names: the pattern itself and, when it starts
// with "/", the pattern without it, since archives store full paths without their leading "/".
// Patterns are matched with zip::MatchWildcard: "*" spans folders, letters match either case.
std::vector<std::string> EntryPatterns(const std::vector<std::string>& patterns);

// True when storedPath ("/" separators, a folder entry ending with "/") matches one of the
// selecting patterns (as EntryPatterns gives them).
bool MatchesAnyPattern(const std::vector<std::string>& selecting, std::string_view storedPath);

// The stored path of an entry: its full name with "/" separators; a folder entry ends with "/".
std::string StoredPath(const zip::TZipHeaderInfo& entry);

// The entry's modification time: the UTC time of its extra field when it has one, else its DOS
// date and time (the zero date-time when that is not a real date).
base::DateTime EntryModified(const zip::TZipHeaderInfo& entry);

// The user's patterns (as given) that select no entry of the archive loaded in reader: file
// entries but the list of paths a backup keeps, and folder entries too when folders is on (as an
// extraction selects them).
std::vector<std::string> UnmatchedPatterns(const zip::TZipReader& reader,
                                           const std::vector<std::string>& patterns, bool folders);

struct FoundEntry {
  std::string archive;
  base::DateTime archiveDate;
  std::string storedPath;
  std::int64_t size = 0;  // uncompressed bytes
  base::DateTime modified;
  bool folder = false;  // a folder entry
};

struct FindResult {
  // Archive by archive in the order given, each in its directory's order.
  std::vector<FoundEntry> found;
  // Archives that are missing or could not be read (their entries are left out), and archives
  // whose directory is damaged (what could be read of it was searched).
  std::vector<ArchiveNote> notes;
};

// Every entry of the archives (missing ones are noted and passed over) whose stored path matches
// one of the user's patterns; the list of paths a backup keeps (kRunTreeEntry) is no such entry.
// Only each archive's directory is read. pump, when set, is called between archives and while a
// directory is read.
FindResult FindEntries(const std::vector<ProjectArchive>& archives,
                       const std::vector<std::string>& patterns,
                       const std::function<void()>& pump = {});

}  // namespace core
