// The process environment: its variables and the folders they name (the user's home folder and
// configuration folder).
#pragma once

#include <optional>
#include <string>

namespace base {

// The value of the environment variable name; nothing when it is not set.
std::optional<std::string> EnvironmentVariable(const std::string& name);

// The user's home folder as the system names it: $HOME when set and not empty, else the home
// folder of the account the process runs for, else the root folder. No trailing separator is
// added.
std::string HomeFolder();

// The folder for the user's configuration files: $XDG_CONFIG_HOME when it is an absolute path
// (a relative one is ignored, as the XDG rules say), else <home>/.config.
std::string ConfigFolder();

}  // namespace base
