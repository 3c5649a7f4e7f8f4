// The archives of a project, newest first: those its retention ring holds and those in its
// destination folder that carry its naming, with the password that reads them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/DateTime.h"
#include "core/DataFolder.h"

namespace core {

struct ProjectArchive {
  std::string path;
  base::DateTime date;   // the file's last-write time, local; unset when missing
  bool missing = false;  // the retention ring names it, but there is no such file
};

// Something about one archive (or folder) that kept it from being read in full.
struct ArchiveNote {
  std::string path;
  std::string text;
};

struct ProjectArchives {
  // The archives on disk, newest first (equal dates: the ring's newer slot first, then the
  // ring's archives before the others, then by path, descending); then those the ring names but
  // that are not there, newest slot first.
  std::vector<ProjectArchive> archives;
  std::string password;               // the project's password, when protection is on
  bool onlyNewerFiles = false;        // its archives store only files newer than a moment
  std::vector<ArchiveNote> problems;  // a destination folder that could not be read
};

// The project's archives: every path of its ring in StoreNumber.txt (empty slots and "NoFile"
// placeholders of older rings left out) and every regular file directly in its Save Path whose
// name is one its prefix and suffix give (IsArchiveOfNaming), each file once however it is
// spelled. project is the name as listed. Never throws for file content; throws
// EIniFileException when project.ini or StoreNumber.txt exists but cannot be read.
ProjectArchives ListProjectArchives(const DataFolder& folder, std::string_view project);

}  // namespace core
