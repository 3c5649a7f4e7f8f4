// The commands of ovaruz-cli that look into a project's kept archives: verify and find.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "core/GlobalSettings.h"

namespace cli {

// The listed project whose name equals wanted (trimmed) without regard to case; empty when none.
std::string ListedProject(const core::GlobalSettings& settings, const std::string& wanted);

// ovaruz-cli verify PROJECT: reads back every archive of the project, newest first, one
// tab-separated line each: archive, date, entries, then "ok" or the first problem ("missing" for
// an archive the ring names that is not there). Exit status 0 when every archive is good, 1
// otherwise (also when the project has no archive or is not listed).
int VerifyCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// ovaruz-cli find PROJECT PATTERN...: every entry of the project's archives that matches a
// pattern, newest archive first, tab-separated: archive, archive date, stored path, size,
// modified. Archives that are missing or cannot be read are named on err. Exit status 0 when
// something was found, 1 when nothing was.
int FindCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace cli
