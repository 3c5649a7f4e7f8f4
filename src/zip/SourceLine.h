// The syntax of one source line, as a writer's FilesList and the lists that feed it hold them: a
// folder entry, a single file, or a folder searched for a mask.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zip {

struct SourceLine {
  enum class Kind {
    Folder,   // ends with a separator: the folder itself is stored
    File,     // no wildcard character: one file (or link)
    Pattern,  // a wildcard character ("*", "?", "<", ">" or "|"): files found in a folder
  };
  Kind kind = Kind::File;
  std::string text;  // the line as written
  // A pattern's folder part, without the marks; empty when the line names no folder.
  std::string folder;
  std::string mask;  // a pattern's name part, without the marks; "*.*" reads as "*"
  // A pattern's "|" (no) or ">" (yes), at its start or at the start of its name part: whether
  // subfolders are searched. None: the writer's Recurse decides.
  std::optional<bool> subfolders;

  bool SearchesSubfolders(bool recurse) const { return subfolders.value_or(recurse); }
};

SourceLine ParseSourceLine(std::string_view line);

// The folder a pattern line searches: its own, or rootDir when it names none; empty when that
// folder is not there (a folder part with wildcard characters never is).
std::string SearchFolder(const SourceLine& line, const std::string& rootDir);

// A file line's name as the writer opens it: rootDir in front when it has no folder part.
std::string InRootDir(const std::string& name, const std::string& rootDir);

}  // namespace zip
