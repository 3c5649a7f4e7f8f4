// Source-list entries: their kind and the composed wildcard entry.
#include "core/SourceList.h"

#include "base/FileUtils.h"
#include "base/MatchWildcard.h"

#include "base/Paths.h"
#include "base/Text.h"

namespace core {

bool IsFileEntry(std::string_view entry) {
  const std::string name = base::ExtractFileName(entry);
  return !name.empty() && name.find_first_of("*?<>") == std::string::npos;
}

bool SourceExists(std::string_view entry) {
  std::string line(entry);
  if (line.empty()) return false;
  if (base::IsPathDelimiter(line.back())) return base::DirectoryExists(line);
  if (!base::HasWildcard(line)) return base::FileExists(line);
  if (line[0] == '|' || line[0] == '>') line.erase(0, 1);
  const std::string folder = base::ExtractFilePath(line);
  return !folder.empty() && base::DirectoryExists(folder);
}

std::string WildcardEntry(std::string_view folder, std::string_view pattern) {
  return base::IncludeTrailingPathDelimiter(folder) + base::Trim(pattern);
}

}  // namespace core
