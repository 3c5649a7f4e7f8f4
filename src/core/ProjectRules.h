// The rules a project's name, archive prefix, password and destination keep, each with the
// message that refuses a value breaking it. Saving (wizard, Backup tab, rename, copy) refuses
// such a value; a run of a stored project that breaks one fails with the same message.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace core {

// Why the trimmed name cannot be a project's name, or nothing. A project's name is the first
// prefix of its archives and names its files, so it must be usable as one file name: not empty,
// not "." or "..", no "/" and no NUL anywhere.
std::optional<std::string> ProjectNameProblem(std::string_view name);

// Why the trimmed prefix cannot begin the archives' file name, or nothing (the rule of
// ProjectNameProblem). A "/" would send every archive into a folder of its own.
std::optional<std::string> PrefixProblem(std::string_view prefix);

// Why password cannot protect a project's archives, or nothing: it is empty, or it begins or
// ends with a blank or control character (the restore takes what the user types, so the stored
// password is never trimmed behind the user's back).
std::optional<std::string> PasswordProblem(std::string_view password);

// The trimmed path with a leading "~" (alone or before "/") replaced by the home folder.
std::string ExpandHomeFolder(std::string_view path);

// Why the archive path cannot be a backup's destination, or nothing: after ExpandHomeFolder it
// must be absolute, so that a run never writes below whatever folder the program started in.
// Every form of destination is admitted here and nowhere else.
std::optional<std::string> DestinationProblem(std::string_view archivePath);

// Makes the folder a run writes into when it is missing and checks that a file can be made in it
// (one is made and removed at once). Returns the reason, naming the folder and the system's error
// text, or nothing. An empty folder passes. Without probeWrite only a folder that cannot be made
// is a problem.
std::optional<std::string> WritableFolderProblem(const std::string& folder, bool probeWrite = true);

}  // namespace core
