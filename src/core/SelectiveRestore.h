// Restoring a project as it was at a moment: the tree of the newest archive dated at or before
// it (its entries, or the list of paths it records), each path in its newest version kept by
// then, each taken from its own archive.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/DateTime.h"
#include "core/DataFolder.h"
#include "core/ProjectArchives.h"
#include "core/RestoreRun.h"
#include "core/RunHooks.h"
#include "core/RunPrompts.h"
#include "zip/TZipReader.h"

namespace core {

// A pattern that selects the entry stored as name and, apart from the case of its letters, no
// other: "*", "?" and "<" are written as the sets "<*>", "<?>" and "<<>" that hold only them.
std::string ExactNamePattern(std::string_view name);

// What one archive gives an as-of restore.
struct AsOfSource {
  std::string archive;
  base::DateTime date;
  std::vector<std::string> files;    // stored paths taken from it, in its directory's order
  std::vector<std::string> folders;  // folder entries taken from it
  // It holds another entry whose name differs from a chosen one only in the case of its letters
  // (or a leading "/"), which a pattern alone would select as well.
  bool caseTwins = false;
};

// What a project's archives tell of its tree at a moment, for an archive that records no list of
// its run's paths (an archive that records one is read by its list, whatever the setting).
enum class AsOfTree {
  // Each archive holds every file of its run: the tree is the newest archive in time, exactly.
  WholeArchive,
  // Archives store only files newer than a threshold and record the list of every path their
  // run found: the tree is the list of the newest archive in time, each path in its newest
  // version kept by then. An archive without a list (made before lists were kept) gives every
  // path that any archive in time holds, in its newest version.
  RecordedList,
};

struct AsOfPlan {
  std::vector<AsOfSource> sources;     // newest archive first
  std::vector<std::string> unmatched;  // the user's patterns that select nothing in time
  // Paths of the tree that match but that no archive in time holds (the run could not read
  // them, or the archive that stored them is gone): not restored.
  std::vector<std::string> unheld;
  std::vector<ArchiveNote> notes;  // archives missing or not read in full
  // Why the tree at the moment cannot be told (the list of the newest archive in time cannot be
  // read), or empty. The plan then holds no source: restoring by another rule could bring back
  // files deleted before the moment.
  std::string treeUnknown;
  // The number of stored paths the plan restores.
  int Paths() const;
};

// Chooses, for every path of the project's tree at asOf (as tree says) that matches one of the
// patterns, the newest archive dated at or before asOf that holds it (archives is newest first,
// as ListProjectArchives gives it; of equal dates the one listed first is the newer). Reads
// only directories, and the list of the newest archive in time; pump as FindEntries. An
// archive that cannot be read is noted; a list that cannot be read sets treeUnknown.
AsOfPlan PlanAsOfRestore(const std::vector<ProjectArchive>& archives,
                         const std::vector<std::string>& patterns, const base::DateTime& asOf,
                         AsOfTree tree, const std::function<void()>& pump = {});

struct AsOfResult : RunResult {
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
