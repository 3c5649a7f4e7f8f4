// The commands of ovaruz-cli: the one entry point that the program's main and the tests call.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace cli {

// Runs the command named by args[0] with the remaining arguments (those after the program's
// name), writing its output on out and its errors on err; returns the exit status (0 success,
// 1 failure, 2 wrong usage, 3 backup interrupted, 4 success with files skipped, 128 + N cancelled
// by signal N). An error of the library or of the system is one line "ovaruz-cli: TEXT" on err
// and status 1. Never ends the process; the data folder of --home holds for this call only.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace cli
