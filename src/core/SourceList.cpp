// Source-list entries: their kind and the composed wildcard entry.
#include "core/SourceList.h"

#include "base/FileUtils.h"
#include "base/Paths.h"
#include "base/Text.h"
#include "zip/SourceLine.h"

namespace core {

bool IsFileEntry(std::string_view entry) {
  const std::string name = base::ExtractFileName(entry);
  // The name part decides: for a path ending in "*.txt" the name holds "*", so it is a wildcard
  // entry; for a path ending in a separator the name is empty, so it is not a file entry either.
  return !name.empty() && name.find_first_of("*?<>") == std::string::npos;
}

bool SourceExists(std::string_view entry) {
  if (entry.empty()) return false;
  const zip::SourceLine line = zip::ParseSourceLine(entry);
  switch (line.kind) {
    case zip::SourceLine::Kind::Folder:
      return base::DirectoryExists(line.text);
    case zip::SourceLine::Kind::File:
      return base::FileExists(line.text);
    case zip::SourceLine::Kind::Pattern:
      // A pattern line counts as present only when SearchFolder, given the line and an empty
      // string, returns a non-empty result.
      return !zip::SearchFolder(line, std::string()).empty();
  }
  // Reached only when kind holds a value outside the three handled kinds.
  return false;
}

std::string WildcardEntry(std::string_view folder, std::string_view pattern) {
  // For example, the folder "data" gains its separator and the pattern " *.txt " is trimmed to
  // "*.txt", then appended right after it.
  return base::IncludeTrailingPathDelimiter(folder) + base::Trim(pattern);
}

}  // namespace core
