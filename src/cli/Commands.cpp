// The commands of ovaruz-cli and its help text, the one source of the usage that README.md, the
// man page and the bash completion repeat (tests/cli/UsageDocsTest.cpp holds them to it).
#include "cli/Commands.h"

#include "base/ScopeExit.h"
#include "cli/ArchiveCommands.h"
#include "cli/Args.h"
#include "cli/CreateCommand.h"
#include "cli/HistoryCommands.h"
#include "cli/ProjectCommands.h"
#include "cli/RunCommands.h"
#include "core/DataFolder.h"
#include "core/IniFile.h"

namespace cli {

namespace {
// The help goes to out with status 0 when asked for, and to err with status 2 after a missing or
// unknown command.
const char kUsage[] =
    "Usage: ovaruz-cli <command> [options]\n"
    "\n"
    "Tessaly VIR Ovaruz command-line tool: ZIP archives and backup projects.\n"
    "\n"
    "Archive commands:\n"
    "  list ARCHIVE [--sort none|name|filename|directory|date|packed|size|rate] [--tsv]\n"
    "      list the entries (archive order by default; --tsv: tab-separated columns name,\n"
    "      size, packed, method, crc32, modified, encrypted: none, zipcrypto, aes128, aes192,\n"
    "      aes256 or other; a name's backslash, tab, newline and carriage return are\n"
    "      written as \\\\, \\t, \\n and \\r)\n"
    "  test ARCHIVE [--password P | --password-file FILE]\n"
    "      check every entry extract would count (folder entries too) without writing: its\n"
    "      name, its local header against the central directory, and for a file its decoded\n"
    "      size and CRC\n"
    "  extract ARCHIVE DEST [--password P | --password-file FILE]\n"
    "          [--overwrite never|always|newer|older|prompt] [--flat] [--root DIR] [PATTERN...]\n"
    "      extract the entries (or those matching a PATTERN) below DEST (taken as the\n"
    "      absolute folder it names, its . and .. applied)\n"
    "  create ARCHIVE [--level 0-9] [--recurse] [--paths] [--relative DIR] [--volumes]\n"
    "          [--exclude PATTERN]... [--store PATTERN]... [--dirs] [--symlinks]\n"
    "          [--password P | --password-file FILE]\n"
    "          [--encryption aes256|aes192|aes128|zipcrypto] [--comment TEXT]\n"
    "          [--action update|replace|freshen] [--blocks SIZE[,FIRST]] ITEM...\n"
    "      write (or update) an archive; an ITEM is a file, a folder (its files; with\n"
    "      --recurse also those of its subfolders), a folder ending with '/' (a folder\n"
    "      entry), or a folder and a pattern ('/data/docs/*.txt'; '|' or '>' before the\n"
    "      pattern: without or with subfolders); when no ITEM exists and no pattern matches a\n"
    "      file, nothing is written; --symlinks stores symbolic links as links and never\n"
    "      follows one (without it a link to a file is stored as that file, other links are\n"
    "      skipped); with a password, files are encrypted with AES-256 unless --encryption\n"
    "      says otherwise (zipcrypto: the traditional cipher that older tools read);\n"
    "      --blocks writes a set of volumes, ARCHIVE with the extensions .001, .002, ... (7-Zip\n"
    "      reads them renamed to .z01, .z02, ... and .zip for the last)\n"
    "\n"
    "Program data commands (the data folder: --home DIR, else $OVARUZ_HOME, else a project.ini\n"
    "beside the program, else ~/.config/ovaruz/):\n"
    "  [--home DIR] projects\n"
    "      one row per project: name, suffix kind, next archive path, schedule, next run (a\n"
    "      date and time, \"due now\", or \"no schedule\", \"no day chosen\", \"scheduling off\")\n"
    "  [--home DIR] backup PROJECT [--verify]\n"
    "      back the project up as a scheduled run does (no question); --verify reads the new\n"
    "      archive back before old ones are deleted, as the project's \"Verify the archive\n"
    "      after each backup\" does: one that fails is kept as NAME.zip.bad and the run fails;\n"
    "      a project whose name or prefix cannot be a file name, whose Save Path is not a full\n"
    "      path, or that is protected without a password (or with one beginning or ending\n"
    "      with a blank) is not run: the backup fails with the reason\n"
    "  [--home DIR] restore ARCHIVE DEST [--project NAME] [--password P | --password-file FILE]\n"
    "          [--overwrite never|always|newer|older|prompt] [--flat] [PATTERN...]\n"
    "      restore every entry of ARCHIVE (or those matching a PATTERN) below DEST and log the\n"
    "      outcome; a PATTERN that matches nothing stops it before anything is written\n"
    "  [--home DIR] restore --project NAME --as-of \"YYYY-MM-DD HH:MM\" DEST [options] PATTERN...\n"
    "      restore the project's tree as it was at that moment: the paths matching a PATTERN\n"
    "      of the newest archive dated at or before it, so a file deleted before that backup\n"
    "      never comes back; for a project that stores only newer files, the paths that\n"
    "      archive's run found, each from the newest archive by then that holds it (the\n"
    "      project's password unless one is given)\n"
    "  [--home DIR] verify PROJECT\n"
    "      read back every archive of the project (those its retention ring holds and those in\n"
    "      its folder), newest first, tab-separated: archive, date, entries, \"ok\" or the first\n"
    "      problem (\"missing\" for one the ring names that is gone)\n"
    "  [--home DIR] find PROJECT PATTERN...\n"
    "      the entries of the project's archives matching a PATTERN, newest archive first,\n"
    "      tab-separated: archive, archive date, stored path, size, modified (only the\n"
    "      archives' directories are read)\n"
    "  [--home DIR] scheduler [--interval SECONDS]\n"
    "      run the projects' schedules until SIGINT or SIGTERM (a tick every 30 seconds;\n"
    "      nothing runs while \"Enable schedule\" is off; a second signal cancels a running\n"
    "      backup)\n"
    "  [--home DIR] log\n"
    "      the activity log, newest first, tab-separated: date, operation, status, project,\n"
    "      information\n"
    "\n"
    "A data file that is not INI text stops every data command (status 1) and is left as it\n"
    "is; backup and restore stop before anything is made when the data folder cannot take\n"
    "their writes (full, read-only).\n"
    "\n"
    "A PATTERN of restore and find is matched against stored paths: '*' stands for any\n"
    "characters, '/' included; '?' for one; '<a-c>' for one of a set ('<!...>' outside it);\n"
    "letters match either case; the leading '/' that stored paths lack may be given\n"
    "('/home/me/*.txt' and 'home/me/*.txt' are the same).\n"
    "\n"
    "A password (--password P, or the first line of --password-file FILE without its line\n"
    "break) is used byte for byte, blanks included; an empty one is wrong usage.\n"
    "\n"
    "Options:\n"
    "  -h, --help       show this help and exit\n"
    "  -V, --version    show the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0    success\n"
    "  1    failure (create: also nothing to do; backup: also an archive that failed its\n"
    "       verification; verify: an archive missing or bad; find: nothing found; restore:\n"
    "       a PATTERN that matches nothing)\n"
    "  2    wrong usage (also an empty password)\n"
    "  3    backup interrupted: the archive exists and overwriting is off, or the project is\n"
    "       already being backed up\n"
    "  4    backup, create: the archive is made, but files or sources were skipped (each is\n"
    "       named on stderr: \"skipped: PATH (REASON)\", \"source not found: PATH\")\n"
    "  130  backup, create: cancelled by SIGINT (143: by SIGTERM); nothing half-written\n"
    "       is left behind\n";

// Run without the last resort: the library's errors pass out as exceptions.
int RunCommand(const std::vector<std::string>& allArgs, std::ostream& out, std::ostream& err) {
  std::vector<std::string> args = allArgs;
  // --home DIR before the command chooses the data folder for this call only: none is left
  // behind for the next call made in the same process.
  bool homeGiven = false;
  // ScopeExit clears the override on every way out of this call, exceptions included, but only if
  // this call set it. A call without --home leaves an existing override alone.
  const base::ScopeExit forgetHome([&homeGiven] {
    if (homeGiven) core::SetDataFolderOverride("");
  });
  // Only the first argument is checked for --home. A --home after the command name is passed on
  // with the command's own arguments.
  if (!args.empty() && (args[0] == "--home" || args[0].rfind("--home=", 0) == 0)) {
    std::string home;
    if (args[0] == "--home") {
      if (args.size() < 2) {
        err << "ovaruz-cli: option --home needs a value\n";
        return 2;
      }
      home = args[1];
      args.erase(args.begin(), args.begin() + 2);
    } else {
      // The seven characters of "--home=" are dropped, so "--home=/srv/ov" gives "/srv/ov".
      home = args[0].substr(7);
      args.erase(args.begin());
    }
    core::SetDataFolderOverride(home);
    homeGiven = true;
  }
  if (args.empty()) {
    err << kUsage;
    return 2;
  }
  const std::string& cmd = args[0];
  if (cmd == "-h" || cmd == "--help" || cmd == "help") {
    out << kUsage;
    return 0;
  }
  if (cmd == "-V" || cmd == "--version") {
    // OVARUZ_VERSION is a macro that has to be defined when this file is compiled.
    out << "ovaruz-cli " << OVARUZ_VERSION << "\n";
    return 0;
  }
  std::vector<std::string> rest(args.begin() + 1, args.end());
  // A data file that cannot be read or is not INI text stops every command over the data folder
  // before it reads or writes anything (exit status 1, the file named once); a backup stops
  // before it makes anything when the folder cannot take its writes (full, read-only).
  // The scheduler checks before each run instead.
  static const char* const kDataCommands[] = {"log",       "projects", "backup", "restore",
                                              "scheduler", "verify",   "find"};
  // These checks run outside the try below, so what they throw is not caught in RunCommand. It
  // reaches Run, which reports it with status 1 before the command runs.
  for (const char* data : kDataCommands)
    if (cmd == data) core::CheckDataFiles(core::DataFolder::Current());
  // Only backup treats an unwritable data folder as fatal. The scheduler is not checked here at
  // all.
  if (cmd == "backup") core::CheckDataFolderWritable(core::DataFolder::Current());
  // A restore is what a user needs most when the data folder is on a full or read-only disk:
  // it goes on, and only its log entry is lost (and reported).
  if (cmd == "restore") {
    // Only EIniFileException is turned into a warning; any other exception from the check still
    // ends the restore through Run.
    try {
      core::CheckDataFolderWritable(core::DataFolder::Current());
    } catch (const core::EIniFileException& e) {
      err << "ovaruz-cli restore: " << e.what() << " (the restore goes on without its log entry)\n";
    }
  }
  // This try catches only UsageError, mapping it to status 2. Library errors thrown by a command
  // pass on to Run.
  try {
    if (cmd == "list") return ListCommand(rest, out, err);
    if (cmd == "test") return TestCommand(rest, out, err);
    if (cmd == "extract") return ExtractCommand(rest, out, err);
    if (cmd == "create") return CreateCommand(rest, out, err);
    if (cmd == "log") return LogCommand(rest, out, err);
    if (cmd == "projects") return ProjectsCommand(rest, out, err);
    if (cmd == "backup") return BackupCommand(rest, out, err);
    if (cmd == "restore") return RestoreCommand(rest, out, err);
    if (cmd == "scheduler") return SchedulerCommand(rest, out, err);
    if (cmd == "verify") return VerifyCommand(rest, out, err);
    if (cmd == "find") return FindCommand(rest, out, err);
  } catch (const UsageError& e) {
    err << "ovaruz-cli " << cmd << ": " << e.what() << "\nRun 'ovaruz-cli --help' for usage.\n";
    return 2;
  }
  // The command matched no name above, so it is reported, followed by the full usage, with status
  // 2.
  err << "ovaruz-cli: unknown command '" << cmd << "'\n" << kUsage;
  return 2;
}

}  // namespace

// Run is the last resort: any std::exception becomes one line on err and status 1. An exception
// not derived from std::exception is not caught here.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    return RunCommand(args, out, err);
  } catch (const std::exception& e) {  // the library's exceptions and the standard ones
    err << "ovaruz-cli: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace cli
