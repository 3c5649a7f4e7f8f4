// The rules of project names, prefixes, passwords and destinations.
#include "core/ProjectRules.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/FileUtils.h"
#include "base/Paths.h"
#include "base/Text.h"
#include "core/DataFolder.h"

namespace core {

namespace {

// The file-name rule of names and prefixes; what names the value in the message.
std::optional<std::string> FileNameProblem(std::string_view text, const std::string& what) {
  // The value is trimmed first, so " name " and "name" are judged alike, and the checks run in
  // order, so a blank value gets only the empty message.
  const std::string trimmed = base::Trim(text);
  if (trimmed.empty()) return "The " + what + " must not be empty or only blanks.";
  // "." and ".." would stand for the folder itself or its parent rather than a file of its own.
  if (trimmed == "." || trimmed == "..") return "The " + what + " must not be \".\" or \"..\".";
  if (trimmed.find('/') != std::string::npos) return "The " + what + " must not contain \"/\".";
  // A string_view can carry an embedded NUL, which a C file name would cut short at that byte.
  if (trimmed.find('\0') != std::string::npos)
    return "The " + what + " must not contain a NUL character.";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ProjectNameProblem(std::string_view name) {
  return FileNameProblem(name, "project name");
}

std::optional<std::string> PrefixProblem(std::string_view prefix) {
  return FileNameProblem(prefix, "prefix of backup filename");
}

std::optional<std::string> PasswordProblem(std::string_view password) {
  if (password.empty()) return "Please enter a password, or turn off password protection.";
  // Comparing the trimmed copy with the original refuses " pw" or "pw " while blanks inside the
  // password pass.
  if (base::Trim(password) != password) return "The password must not begin or end with a blank.";
  return std::nullopt;
}

std::string ExpandHomeFolder(std::string_view path) {
  const std::string trimmed = base::Trim(path);
  if (trimmed == "~") return HomeFolder();
  // Only "~" alone or "~/" is expanded, so "~/docs" becomes the home folder followed by "docs"
  // while "~user" is returned as it stands.
  if (trimmed.starts_with("~/")) return HomeFolder() + trimmed.substr(2);
  return trimmed;
}

std::optional<std::string> DestinationProblem(std::string_view archivePath) {
  const std::string path = ExpandHomeFolder(archivePath);
  // "~/x" has been expanded and passes; "backups/x" stays relative and fails, and so does an empty
  // or all-blank path.
  if (!path.empty() && path.front() == '/') return std::nullopt;
  return "The backup filename must be a full path, beginning with \"/\" or \"~/\": '" + path + "'";
}

std::optional<std::string> WritableFolderProblem(const std::string& folder, bool probeWrite) {
  if (folder.empty()) return std::nullopt;
  const std::string shown = base::ExcludeTrailingPathDelimiter(folder);
  if (!base::DirectoryExists(folder) && !base::ForceDirectories(folder)) {
    // errno is saved straight after the failing call, before string building can change it.
    const int err = errno;
    return "Cannot create the folder '" + shown + "': " + std::strerror(err);
  }
  if (!probeWrite) return std::nullopt;
  // A file made and removed again says what permissions alone do not (a read-only mount, a
  // file system that takes no new files).
  std::string probe = base::IncludeTrailingPathDelimiter(folder) + ".ovaruz-write-test-XXXXXX";
  // mkostemp replaces the six X's with a unique suffix, so probes running at once never collide;
  // O_CLOEXEC keeps the descriptor out of any child process.
  const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    return "Cannot write to the folder '" + shown + "': " + std::strerror(err);
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return std::nullopt;
}

}  // namespace core
