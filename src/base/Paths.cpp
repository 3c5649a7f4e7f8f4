// Path parts for the native and the Windows conventions.
#include "base/Paths.h"

#include "base/Text.h"

namespace base {

namespace {
// Windows builds treat every style as Windows. On POSIX, only an explicit PathStyle::Windows does,
// which is how stored names with "\" separators and drive letters are read there.
bool IsWindows(PathStyle style) {
  return kWindowsPaths || style == PathStyle::Windows;
}

// Scans from the end and returns the index of the last separator (also a colon in Windows style),
// or npos. For example, Windows-style "C:foo.txt" gives 1, so the folder part is "C:" and the name
// is "foo.txt".
std::size_t LastDelimiter(std::string_view path, PathStyle style) {
  for (std::size_t i = path.size(); i > 0; --i) {
    char c = path[i - 1];
    if (IsPathDelimiter(c, style) || (IsWindows(style) && c == ':')) return i - 1;
  }
  return std::string_view::npos;
}
}  // namespace

bool IsPathDelimiter(char c, PathStyle style) {
  // Windows style accepts both "\" and "/"; the native POSIX style accepts only "/".
  if (IsWindows(style)) return c == '\\' || c == '/';
  return c == kPathDelim;
}

std::string ExtractFilePath(std::string_view path, PathStyle style) {
  std::size_t p = LastDelimiter(path, style);
  return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p + 1));
}

std::string ExtractFileName(std::string_view path, PathStyle style) {
  std::size_t p = LastDelimiter(path, style);
  return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

// Always uses the native style. The backward scan stops at a separator, so a dot in a folder name
// is never taken: "a.d/file" gives "", "x.tar.gz" gives ".gz", and ".profile" gives the whole
// name.
std::string ExtractFileExt(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    char c = path[i - 1];
    if (c == '.') return std::string(path.substr(i - 1));
    if (IsPathDelimiter(c) || (kWindowsPaths && c == ':')) break;
  }
  return {};
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  std::string e = ExtractFileExt(path);
  // Cuts off exactly the tail that ExtractFileExt found: "a/b.zip" with ".7z" gives "a/b.7z". With
  // no extension, ext is simply appended.
  std::string r(path.substr(0, path.size() - e.size()));
  r += ext;
  return r;
}

std::string ExtractFileDrive(std::string_view path, PathStyle style) {
  if (!IsWindows(style)) return {};
  if (path.size() >= 2 && path[1] == ':') return std::string(path.substr(0, 2));
  if (path.size() >= 2 && IsPathDelimiter(path[0], style) && IsPathDelimiter(path[1], style)) {
    // "\\server\share": up to the separator after the share name.
    std::size_t seps = 0, i = 2;
    // For "\\srv\share\dir", i starts after the leading pair and stops on the second separator
    // after it, giving "\\srv\share". With no second separator, the whole path is returned.
    for (; i < path.size(); ++i) {
      if (IsPathDelimiter(path[i], style) && ++seps == 2) break;
    }
    return std::string(path.substr(0, i));
  }
  return {};
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
  std::string r(path);
  // An empty path becomes the separator alone.
  if (r.empty() || !IsPathDelimiter(r.back())) r += kPathDelim;
  return r;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
  std::string r(path);
  // Only one trailing separator is removed, so "a//" gives "a/".
  if (!r.empty() && IsPathDelimiter(r.back())) r.pop_back();
  return r;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  // With an empty folder, the name is returned unchanged, leading separators included. Otherwise
  // they are stripped, so "a/" and "/b" give "a/b".
  if (folder.empty()) return std::string(name);
  std::string r = IncludeTrailingPathDelimiter(folder);
  while (!name.empty() && IsPathDelimiter(name.front())) name.remove_prefix(1);
  r += name;
  return r;
}

bool SameFileName(std::string_view a, std::string_view b) {
#ifdef _WIN32
  return SameText(a, b);
#else
  return a == b;
#endif
}

}  // namespace base
