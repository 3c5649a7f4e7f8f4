// Matching stored paths against patterns, and searching the directories of several archives.
#include "core/ArchiveFind.h"

#include <algorithm>

#include "base/DosDateTime.h"
#include "base/MatchWildcard.h"
#include "base/Paths.h"
#include "core/RunTree.h"
#include "zip/Exceptions.h"

namespace core {

std::vector<std::string> EntryPatterns(const std::vector<std::string>& patterns) {
  std::vector<std::string> selecting;
  for (const std::string& p : patterns) {
    selecting.push_back(p);
    if (p.size() > 1 && p.front() == '/') selecting.push_back(p.substr(1));
  }
  return selecting;
}

// Returns true on the first selecting pattern that matches. An empty list matches nothing.
bool MatchesAnyPattern(const std::vector<std::string>& selecting, std::string_view storedPath) {
  return std::any_of(selecting.begin(), selecting.end(),
                     [&](const std::string& p) { return base::MatchWildcard(p, storedPath); });
}

// Where the platform's path delimiter is not "/", each occurrence of it in the full name becomes
// "/". Elsewhere the name comes back unchanged.
std::string StoredPath(const zip::TZipHeaderInfo& entry) {
  std::string name = entry.FullName();
  if constexpr (base::kPathDelim != '/')
    std::replace(name.begin(), name.end(), base::kPathDelim, '/');
  return name;
}

// The UTC value is taken as seconds through time_t. A DOS value that does not convert gives the
// default DateTime instead of an error.
base::DateTime EntryModified(const zip::TZipHeaderInfo& entry) {
  if (entry.UtcModTime)
    return base::DateTime::FromTimeT(static_cast<std::time_t>(*entry.UtcModTime));
  return base::DosToDateTime(entry.DateTime).value_or(base::DateTime());
}

std::vector<std::string> UnmatchedPatterns(const zip::TZipReader& reader,
                                           const std::vector<std::string>& patterns, bool folders) {
  std::vector<std::string> unmatched;
  for (const std::string& pattern : patterns) {
    // Each pattern is expanded and tested alone, so it is reported by itself even when another
    // pattern selects the same entries.
    const std::vector<std::string> selecting = EntryPatterns({pattern});
    bool matched = false;
    // The scan stops at the first matching entry. A file entry is one with a non-empty file name.
    for (int i = 0; i < reader.EntryCount() && !matched; ++i) {
      const zip::TZipHeaderInfo& e = reader.Entry(i);
      const std::string path = StoredPath(e);
      matched = (folders || !e.FileName().empty()) && !IsRunTreeEntry(path) &&
                MatchesAnyPattern(selecting, path);
    }
    if (!matched) unmatched.push_back(pattern);
  }
  return unmatched;
}

FindResult FindEntries(const std::vector<ProjectArchive>& archives,
                       const std::vector<std::string>& patterns,
                       const std::function<void()>& pump) {
  FindResult result;
  const std::vector<std::string> selecting = EntryPatterns(patterns);
  for (const ProjectArchive& archive : archives) {
    // pump is called before each archive, missing ones included.
    if (pump) pump();
    if (archive.missing) {
      result.notes.push_back({archive.path, "missing: the retention ring names it, no such file"});
      continue;
    }
    zip::TZipReader reader;
    // A directory that has to be rebuilt from the local headers is searched, and noted.
    reader.IncompleteZipMode = zip::TIncompleteZipMode::izAssumeBad;
    reader.DoProcessMessages = static_cast<bool>(pump);
    reader.ProcessMessages = pump;
    try {
      reader.SetZipName(archive.path);
      reader.LoadZipDirectory();
    } catch (const zip::EUserCanceled&) {
      throw;
    } catch (const base::Exception& e) {
      result.notes.push_back({archive.path, e.what()});
      continue;
    }
    // A damaged directory is still searched: its note is added first, then whatever entries could
    // be read.
    if (!reader.Damage().Empty())
      result.notes.push_back({archive.path, "damaged: " + reader.Damage().Text()});
    for (int i = 0; i < reader.EntryCount(); ++i) {
      const zip::TZipHeaderInfo& e = reader.Entry(i);
      std::string path = StoredPath(e);
      // Folder entries are kept as well; they are the ones with an empty file name.
      if (IsRunTreeEntry(path) || !MatchesAnyPattern(selecting, path)) continue;
      result.found.push_back({archive.path, archive.date, std::move(path), e.UncompressedSize,
                              EntryModified(e), e.FileName().empty()});
    }
  }
  return result;
}

}  // namespace core
