// Reading an archive back to prove that it restores: every entry decoded and checked against its
// CRC, and setting aside an archive that failed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "zip/TZipReader.h"

namespace core {

// What reading an archive back found.
struct ArchiveCheck {
  int entries = 0;                           // entries in the archive's directory, folders included
  int tested = 0;                            // entries checked, folder entries included
  std::vector<zip::TEntryProblem> problems;  // entries that failed, in archive order
  std::vector<std::string> damage;           // what is wrong with the archive as a whole
  std::string error;                         // the error that stopped the reading, if any

  bool Ok() const { return problems.empty() && damage.empty() && error.empty(); }
  // "ok", else the first thing wrong: "NAME: REASON" for an entry, "damaged: TEXT" for the
  // archive as a whole, or the error that stopped the reading.
  std::string Summary() const;
};

// Reads the archive at path back with password: loads its directory (a directory that had to be
// rebuilt from the local headers, or any other damage the reader finds, is reported as damage)
// and decodes every file entry, checking its size and CRC. pump, when set, is called while the
// reading goes on; an zip::EUserCanceled it throws passes out. Other errors of the library end in
// the result's error.
ArchiveCheck CheckArchive(const std::string& path, const std::string& password,
                          const std::function<void()>& pump = {});

// What a set-aside archive's name ends with: NAME.zip becomes NAME.zip.bad, which no project's
// naming matches, so neither the retention ring nor the archive lists ever take it.
inline constexpr const char* kSetAsideSuffix = ".bad";

// Renames the archive at path (its final name, or the temporary file it was written to) to
// finalName + kSetAsideSuffix, replacing an earlier one of that name, and returns the new path.
// Throws base::Exception with the errno when the rename fails.
std::string SetArchiveAside(const std::string& path, const std::string& finalName);

}  // namespace core
