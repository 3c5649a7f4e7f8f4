// Gathering a project's archives from its retention ring and its destination folder.
#include "core/ProjectArchives.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <utility>

#include "base/Paths.h"
#include "base/Text.h"
#include "core/ArchiveName.h"
#include "core/IniFile.h"
#include "core/ProjectRecord.h"
#include "core/RetentionRing.h"

namespace core {

namespace {

// Pairs an archive with its index in paths, which lists the ring's slots first, so an index below
// ringSize is a ring slot and any later one a folder find; the sort uses it to break ties on date.
struct Candidate {
  ProjectArchive archive;
  int ringRank;  // place in the ring, newest first; past the ring for folder finds
};

}  // namespace

ProjectArchives ListProjectArchives(const DataFolder& folder, std::string_view project) {
  ProjectArchives result;
  const IniDocument ini = IniFile(folder.ProjectIni()).Load();
  const ProjectRecord record = ReadProjectRecord(ini, project, base::DateTime::Now());
  result.onlyNewerFiles = record.onlyNewerFiles;
  if (record.usePassword && !record.password.empty())
    result.password = base::Trim(ScramblePassword(record.password, PasswordKey(project), false));

  // The ring's paths go first so that their index is their slot, and so that the ring's spelling
  // of a file is the one kept when the folder lists it again.
  std::vector<std::string> paths = RingPaths(IniFile(folder.StoreNumberFile()).Load(), project);
  const int ringSize = static_cast<int>(paths.size());
  const std::string saveFolder = base::Trim(record.savePath);
  if (!saveFolder.empty()) {
    std::error_code ec;
    // The error_code forms of the iterator never throw; the first error ends the listing and is
    // judged below.
    for (std::filesystem::directory_iterator it(saveFolder, ec), end; !ec && it != end;
         it.increment(ec)) {
      const std::string name = it->path().filename().string();
      // A stored suffix outside the known values is matched as the Number naming.
      if (IsArchiveOfNaming(name, record.prefix,
                            IsKnownSuffix(record.suffix) ? record.suffix : ArchiveSuffix::Number))
        paths.push_back(base::JoinPath(saveFolder, name));
    }
    // A folder that is not there holds no archives yet; any other failure is named.
    if (ec && ec != std::errc::no_such_file_or_directory)
      result.problems.push_back({saveFolder, "cannot read the folder: " + ec.message()});
  }

  std::vector<Candidate> present, missing;
  std::set<std::pair<dev_t, ino_t>> files;
  std::set<std::string> spellings;
  for (int i = 0; i < static_cast<int>(paths.size()); ++i) {
    const std::string& path = paths[static_cast<std::size_t>(i)];
    // Lexically equal spellings such as dir/./a.zip and dir/a.zip count once, the first kept; the
    // device and inode set below then catches two names for one file.
    if (!spellings.insert(std::filesystem::path(path).lexically_normal().string()).second) continue;
    struct stat st {};
    // A path that stat cannot reach is listed as missing, in its order in paths, ring slots first.
    if (::stat(path.c_str(), &st) != 0) {
      missing.push_back({{path, {}, true}, i});
      continue;
    }
    if (!S_ISREG(st.st_mode) || !files.emplace(st.st_dev, st.st_ino).second) continue;
    present.push_back({{path, base::DateTime::FromTimeT(st.st_mtime), false}, i});
  }
  // Ties on date fall to the ring's slot order, then ring archives before folder finds, then path
  // descending.
  std::stable_sort(present.begin(), present.end(), [&](const Candidate& a, const Candidate& b) {
    if (a.archive.date != b.archive.date) return a.archive.date > b.archive.date;
    const bool aRing = a.ringRank < ringSize, bRing = b.ringRank < ringSize;
    if (aRing && bRing) return a.ringRank < b.ringRank;
    if (aRing != bRing) return aRing;
    return a.archive.path > b.archive.path;
  });
  for (Candidate& c : present) result.archives.push_back(std::move(c.archive));
  for (Candidate& c : missing) result.archives.push_back(std::move(c.archive));
  return result;
}

}  // namespace core
