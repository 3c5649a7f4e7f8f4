// The process environment on POSIX systems: getenv and the user database.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "base/Environment.h"
#include "base/Paths.h"

namespace base {

std::optional<std::string> EnvironmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  // An unset variable gives nullopt, while one set to an empty value gives an empty string.
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string HomeFolder() {
  std::string home = EnvironmentVariable("HOME").value_or("");
  // An unset or empty HOME falls back to the user database entry of the real user id; the buffer
  // holds that entry's strings.
  if (home.empty()) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr)
      home = found->pw_dir;
  }
  // When neither source gives a folder, the root folder is returned, so the result is never empty.
  return home.empty() ? std::string("/") : home;
}

std::string ConfigFolder() {
  const std::string xdg = EnvironmentVariable("XDG_CONFIG_HOME").value_or("");
  // XDG_CONFIG_HOME is used only when it is an absolute path; an empty or relative value falls
  // back to the ".config" folder inside the home folder.
  return !xdg.empty() && xdg.front() == '/' ? xdg : JoinPath(HomeFolder(), ".config");
}

}  // namespace base
