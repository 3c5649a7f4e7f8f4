// Reading a source line: its kind, and a pattern's folder, mask and subfolder mark.
#include "zip/SourceLine.h"

#include "base/FileUtils.h"
#include "base/MatchWildcard.h"
#include "base/Paths.h"

namespace zip {

namespace {
// Takes a "|" or ">" at `at` out of text, and says what it asked for.
void TakeSubfolderMark(std::string& text, std::size_t at, std::optional<bool>& subfolders) {
  if (at >= text.size() || (text[at] != '|' && text[at] != '>')) return;
  subfolders = text[at] == '>';
  text.erase(at, 1);
}
}  // namespace

SourceLine ParseSourceLine(std::string_view line) {
  SourceLine parsed;
  parsed.text = std::string(line);
  if (!line.empty() && base::IsPathDelimiter(line.back())) {
    parsed.kind = SourceLine::Kind::Folder;
    return parsed;
  }
  if (!base::HasWildcard(parsed.text)) return parsed;
  parsed.kind = SourceLine::Kind::Pattern;
  std::string rest = parsed.text;
  TakeSubfolderMark(rest, 0, parsed.subfolders);
  TakeSubfolderMark(rest, base::ExtractFilePath(rest).size(), parsed.subfolders);
  parsed.folder = base::ExtractFilePath(rest);
  parsed.mask = base::ExtractFileName(rest);
  if (parsed.mask == "*.*") parsed.mask = "*";
  return parsed;
}

std::string SearchFolder(const SourceLine& line, const std::string& rootDir) {
  const std::string& folder = line.folder.empty() ? rootDir : line.folder;
  if (folder.empty() || base::HasWildcard(folder) || !base::DirectoryExists(folder)) return {};
  return folder;
}

std::string InRootDir(const std::string& name, const std::string& rootDir) {
  return base::ExtractFilePath(name).empty() ? rootDir + name : name;
}

}  // namespace zip
