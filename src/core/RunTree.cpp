// Writing and reading the list of paths a backup run found.
#include "core/RunTree.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/File.h"
#include "base/FileUtils.h"
#include "base/ScopeExit.h"
#include "core/ArchiveFind.h"
#include "zip/Exceptions.h"
#include "zip/TZipReader.h"

namespace core {

// Exact, case-sensitive comparison with the reserved name, so a path that differs only in case, or
// that has the same name under another folder, counts as a user file.
bool IsRunTreeEntry(std::string_view storedPath) {
  return storedPath == kRunTreeEntry;
}

// Taken by value so it can be sorted in place; the sort followed by std::unique drops duplicates,
// so {"b", "a", "b"} gives the lines a and b. Escaping works byte by byte, so multi-byte UTF-8
// characters pass through unchanged.
std::string FormatRunTree(std::vector<std::string> paths) {
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  std::string text;
  for (const std::string& path : paths) {
    for (char c : path) {
      if (c == '\\')
        text += "\\\\";
      else if (c == '\n')
        text += "\\n";
      else
        text += c;
    }
    text += '\n';
  }
  return text;
}

// Reverses FormatRunTree: a backslash followed by n gives a line break, a backslash followed by
// any other byte gives that byte, and a backslash that is the last byte is kept as it is. Empty
// lines are skipped, and a last line without a line break still counts.
std::vector<std::string> ParseRunTree(std::string_view text) {
  std::vector<std::string> paths;
  std::string path;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      if (!path.empty()) paths.push_back(std::move(path));
      path.clear();
    } else if (c == '\\' && i + 1 < text.size()) {
      path += text[++i] == 'n' ? '\n' : text[i];
    } else {
      path += c;
    }
  }
  if (!path.empty()) paths.push_back(std::move(path));
  return paths;
}

// Scanning the loaded directory first means an archive without the entry costs no temporary folder
// and no extraction.
std::optional<std::vector<std::string>> ReadRunTree(const std::string& archive) {
  zip::TZipReader reader;
  reader.DoProcessMessages = false;
  reader.SetZipName(archive);
  reader.LoadZipDirectory();
  bool held = false;
  for (int i = 0; i < reader.EntryCount() && !held; ++i)
    held = IsRunTreeEntry(StoredPath(reader.Entry(i)));
  if (!held) return std::nullopt;

  // The reader extracts to files: the entry goes to a folder of its own, read and removed.
  std::string folder = (std::filesystem::temp_directory_path() / "OVZXXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX in place, so the template goes through folder.data() and
  // folder then names the created folder.
  if (::mkdtemp(folder.data()) == nullptr) {
    const int err = errno;
    throw base::EFCreateError(base::WithReason("Cannot create a temporary folder", err), err);
  }
  // The folder and its content are removed on every exit from here on, the throws below included.
  const base::ScopeExit removeFolder([&folder] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  reader.SetDestDir(folder);
  // Without recreated folders the entry lands as tree.txt directly in folder, the path read below.
  reader.RecreateDirs = false;
  reader.DoAll = false;
  reader.FilesList = {std::string(kRunTreeEntry)};
  reader.OverwriteMode = zip::TUZOverwriteMode::Always;
  reader.UnZip();
  if (!reader.EntryProblems().empty())
    throw zip::EBadZipFile(archive + ": " + std::string(kRunTreeEntry) + ": " +
                           reader.EntryProblems().front().reason);
  const std::string file = folder + "/tree.txt";
  if (!base::FileExists(file))
    throw zip::EBadZipFile(archive + ": " + std::string(kRunTreeEntry) + " was not extracted");
  const base::Result<std::string> text = base::ReadWholeFile(file);
  if (!text) {
    const int err = text.error().value();
    throw base::EFOpenError(base::WithReason("Cannot open file \"" + file + "\"", err), err);
  }
  return ParseRunTree(*text);
}

}  // namespace core
