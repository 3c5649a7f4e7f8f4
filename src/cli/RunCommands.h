// The run commands of ovaruz-cli: a project's backup, a restore, and the headless scheduler.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace cli {

// ovaruz-cli backup PROJECT [--verify]: the backup run of a scheduled run (no confirmation);
// --verify reads the archive back before the retention ring runs, whatever the project says.
// Missing sources and skipped files are named on err. Exit status 0 on success, 4 on success with
// files or sources skipped, 3 when interrupted (the archive exists with overwriting off, or the
// project is already being backed up), 1 on any failure, 128 + the signal's number when SIGINT or
// SIGTERM cancelled the run.
int BackupCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// ovaruz-cli restore ARCHIVE DEST [--project NAME] [--password P | --password-file FILE]
// [--overwrite MODE] [--flat] [PATTERN...]: the restore run with its log entry, of the entries
// matching a PATTERN when any is given (one that matches nothing stops it before anything is
// written). With --project NAME --as-of "YYYY-MM-DD HH:MM" DEST PATTERN...: each matching path
// from the newest of the project's archives dated at or before that moment (the project's
// password unless one is given), logged archive by archive. Exit status 0 when it succeeded, 1
// when it failed.
int RestoreCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// ovaruz-cli scheduler [--interval SECONDS]: runs the schedule until SIGINT or SIGTERM.
int SchedulerCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace cli
