// Restoring a project as it was at a moment: for each stored path that matches the patterns,
// the newest version kept in an archive dated at or before that moment, each taken from its own
// archive.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/DataFolder.h"
#include "core/ProjectArchives.h"
#include "core/RestoreRun.h"
#include "core/RunHooks.h"
#include "core/RunPrompts.h"
#include "zip/DateTime.h"
#include "zip/TZipReader.h"

namespace core {

// A pattern that selects the entry stored as name and, apart from the case of its letters, no
// other: "*", "?" and "<" are written as the sets "<*>", "<?>" and "<<>" that hold only them.
std::string ExactNamePattern(std::string_view name);

// What one archive gives an as-of restore.
struct AsOfSource {
  std::string archive;
  zip::DateTime date;
  std::vector<std::string> files;    // stored paths taken from it, in its directory's order
  std::vector<std::string> folders;  // folder entries taken from it
  // It holds another entry whose name differs from a chosen one only in the case of its letters
  // (or a leading "/"), which a pattern alone would select as well.
  bool caseTwins = false;
};

struct AsOfPlan {
  std::vector<AsOfSource> sources;     // newest archive first
  std::vector<std::string> unmatched;  // the user's patterns that select nothing in time
  std::vector<ArchiveNote> notes;      // archives missing or not read in full
  // The number of stored paths the plan restores.
  int Paths() const;
};

// Chooses, for every stored path that matches one of the patterns in an archive dated at or
// before asOf, the newest such archive (archives is newest first, as ListProjectArchives gives
// it; of equal dates the one listed first wins). Reads only directories; pump as FindEntries.
AsOfPlan PlanAsOfRestore(const std::vector<ProjectArchive>& archives,
                         const std::vector<std::string>& patterns, const zip::DateTime& asOf,
                         const std::function<void()>& pump = {});

struct AsOfResult {
  RestoreOutcome outcome = RestoreOutcome::NotStarted;
  int extracted = 0;
  int failedEntries = 0;
  std::vector<RestoreResult> runs;  // one per source, in the plan's order
};

// Restores the plan into options.extractTo (options.patterns and acceptEntry are set here): the
// files of every source first, each archive in one extraction limited to exactly its chosen
// paths, then the folder entries the same way (when folders are recreated), so that a folder's
// time and mode are set after the files written into it. Each source archive then ends as a
// restore does, with its message and log entry for project. Succeeded when every source did;
// NotStarted for an empty plan (nothing is shown or logged). Nothing throws out of it.
AsOfResult RunAsOfRestore(const DataFolder& folder, int logCount, const std::string& project,
                          const AsOfPlan& plan, const RestoreOptions& options,
                          zip::TZipReader& reader, RunPrompts& prompts, const RunHooks& hooks);

}  // namespace core
