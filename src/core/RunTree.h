// The list of paths a backup run found, kept in its archive as an entry of a reserved name, so
// that a restore as of that run knows which files existed then, also those the archive does not
// store because they were older than the newer-files threshold.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// The entry that holds the list: UTF-8 text, one stored path a line.
inline constexpr std::string_view kRunTreeEntry = ".ovaruz/tree.txt";

// True when storedPath names the list's entry, which is never restored as a file of the user.
bool IsRunTreeEntry(std::string_view storedPath);

// The list's text: the paths sorted, each once, each followed by "\n"; a backslash in a path is
// written "\\" and a line break "\n", so that every path stays on its line.
std::string FormatRunTree(std::vector<std::string> paths);

// The paths of a list's text, as FormatRunTree wrote them.
std::vector<std::string> ParseRunTree(std::string_view text);

// The list kept in archive, or nothing when the archive holds none (it was made before lists
// were kept, or by a run that stores every file). The entry is never encrypted, so no password
// is needed. Throws base::Exception when the archive cannot be read or the entry not extracted.
std::optional<std::vector<std::string>> ReadRunTree(const std::string& archive);

}  // namespace core
