// verify and find: a project's archives read back or searched, over the core's functions.
#include "cli/HistoryCommands.h"

#include "base/Process.h"
#include "base/Text.h"
#include "cli/Args.h"
#include "core/ArchiveFind.h"
#include "core/ArchiveVerify.h"
#include "core/DataFolder.h"
#include "core/DateText.h"
#include "core/ProjectArchives.h"

namespace cli {

namespace {

// The archives of the listed project named by wanted, or nothing (the reason on err).
bool LoadArchives(const char* command, const std::string& wanted, core::ProjectArchives& archives,
                  std::string& project, std::ostream& err) {
  // Fails with its reason on err in two cases: the project is not listed, or it has no archives;
  // problem notes are printed but never make it fail.
  const core::DataFolder folder = core::DataFolder::Current();
  // project receives the name as listed, with its own spacing and case, not the trimmed name that
  // was asked for.
  project = ListedProject(core::LoadGlobalSettings(folder), wanted);
  if (project.empty()) {
    err << "ovaruz-cli " << command << ": no project named '" << base::Trim(wanted) << "' in "
        << folder.ProjectIni() << '\n';
    return false;
  }
  // Each problem the listing found is reported, and the command goes on with the archives it has.
  archives = core::ListProjectArchives(folder, project);
  for (const core::ArchiveNote& note : archives.problems)
    err << "ovaruz-cli " << command << ": " << note.path << ": " << note.text << '\n';
  if (archives.archives.empty()) {
    err << "ovaruz-cli " << command << ": the project '" << project << "' has no archives\n";
    return false;
  }
  return true;
}

}  // namespace

std::string ListedProject(const core::GlobalSettings& settings, const std::string& wanted) {
  // Both sides are trimmed and compared without case, so " Docs " finds "docs"; the first listed
  // match wins.
  const std::string name = base::Trim(wanted);
  for (const std::string& listed : settings.projects)
    if (base::SameText(base::Trim(listed), name)) return listed;
  return {};
}

int VerifyCommand(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  Args args(argv, {}, {});
  if (args.Positional().size() != 1) throw UsageError("verify needs exactly one PROJECT");
  core::ProjectArchives archives;
  std::string project;
  if (!LoadArchives("verify", args.Positional()[0], archives, project, err)) return 1;
  bool allGood = true;
  for (const core::ProjectArchive& archive : archives.archives) {
    // A missing archive prints empty date and entries columns (three tabs), so its status lands in
    // the same column as the others.
    if (archive.missing) {
      out << archive.path << "\t\t\tmissing\n" << std::flush;
      allGood = false;
      continue;
    }
    // Every archive is checked with the one password the project listing gives.
    const core::ArchiveCheck check = core::CheckArchive(archive.path, archives.password);
    out << archive.path << '\t' << core::FormatDateAndTime(archive.date) << '\t' << check.entries
        << '\t' << check.Summary() << '\n'
        << std::flush;
    // A failed check does not stop the loop: every archive still gets its line, and only the
    // status records the failure.
    allGood = allGood && check.Ok();
  }
  return allGood ? 0 : 1;
}

int FindCommand(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  Args args(argv, {}, {});
  if (args.Positional().size() < 2) throw UsageError("find needs PROJECT and a PATTERN");
  const std::vector<std::string> patterns(args.Positional().begin() + 1, args.Positional().end());
  core::ProjectArchives archives;
  std::string project;
  if (!LoadArchives("find", args.Positional()[0], archives, project, err)) return 1;
  // Many archive directories read one after another: reusing the freed memory makes this about
  // three times faster over 50 directories of 20,000 entries.
  base::KeepFreedMemory();
  const core::FindResult result = core::FindEntries(archives.archives, patterns);
  for (const core::ArchiveNote& note : result.notes)
    err << "ovaruz-cli find: " << note.path << ": " << note.text << '\n';
  // The same archive date stands on many lines: formatted once per archive.
  std::string archive, date;
  for (const core::FoundEntry& e : result.found) {
    // The date is reformatted only when the archive changes, so found entries grouped by archive
    // format each archive's date once.
    if (e.archive != archive) {
      archive = e.archive;
      date = core::FormatDateAndTime(e.archiveDate);
    }
    out << e.archive << '\t' << date << '\t' << e.storedPath << '\t' << e.size << '\t'
        << core::FormatDateAndTime(e.modified) << '\n';
  }
  // Nothing found is status 1 after the notes; the count is never zero here, because LoadArchives
  // has already rejected a project without archives.
  if (result.found.empty()) {
    err << "ovaruz-cli find: nothing in the " << archives.archives.size() << " archive"
        << (archives.archives.size() == 1 ? "" : "s") << " of '" << project << "' matches\n";
    return 1;
  }
  return 0;
}

}  // namespace cli
