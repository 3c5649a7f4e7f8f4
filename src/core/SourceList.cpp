// Source-list entries: their kind and the composed wildcard entry.
#include "core/SourceList.h"

#include "zip/FileUtils.h"
#include "zip/MatchWildcard.h"

#include "zip/Paths.h"
#include "zip/Text.h"

namespace core {

bool IsFileEntry(std::string_view entry) {
  const std::string name = zip::ExtractFileName(entry);
  return !name.empty() && name.find_first_of("*?<>") == std::string::npos;
}

bool SourceExists(std::string_view entry) {
  std::string line(entry);
  if (line.empty()) return false;
  if (zip::IsPathDelimiter(line.back())) return zip::DirectoryExists(line);
  if (!zip::HasWildcard(line)) return zip::FileExists(line);
  if (line[0] == '|' || line[0] == '>') line.erase(0, 1);
  const std::string folder = zip::ExtractFilePath(line);
  return !folder.empty() && zip::DirectoryExists(folder);
}

std::string WildcardEntry(std::string_view folder, std::string_view pattern) {
  return zip::IncludeTrailingPathDelimiter(folder) + zip::Trim(pattern);
}

}  // namespace core
