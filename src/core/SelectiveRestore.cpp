// The as-of restore: choosing each path's newest version up to a moment, then restoring every
// choice from its own archive.
#include "core/SelectiveRestore.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "base/Text.h"
#include "core/ArchiveFind.h"
#include "core/RunTree.h"
#include "zip/Exceptions.h"

namespace core {

namespace {

// How a pattern sees a stored path: letters in one case, a leading "/" left out.
std::string MatchKey(std::string_view path) {
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return base::LowerCase(path);
}

// The results of several extractions of one archive as one restore.
void Merge(RestoreResult& into, RestoreResult&& run) {
  // NotStarted without an error: nothing ran yet. A run whose reader could not be set up
  // (NotStarted with its error) fails the archive once anything else is merged with it.
  const bool first = into.outcome == RestoreOutcome::NotStarted && into.message.empty();
  const bool bothGood =
      into.outcome == RestoreOutcome::Succeeded && run.outcome == RestoreOutcome::Succeeded;
  into.outcome = first      ? run.outcome
                 : bothGood ? RestoreOutcome::Succeeded
                            : RestoreOutcome::Failed;
  into.extracted += run.extracted;
  into.skipped += run.skipped;
  into.failedEntries += run.failedEntries;
  if (into.destination.empty()) into.destination = std::move(run.destination);
  into.badPassword = into.badPassword || run.badPassword;
  if (into.message.empty()) into.message = std::move(run.message);
  for (std::string& finding : run.damage)
    if (std::find(into.damage.begin(), into.damage.end(), finding) == into.damage.end())
      into.damage.push_back(std::move(finding));
  for (zip::TEntryProblem& problem : run.problems) into.problems.push_back(std::move(problem));
}

}  // namespace

std::string ExactNamePattern(std::string_view name) {
  std::string pattern;
  for (char c : name) {
    if (c == '*' || c == '?' || c == '<') {
      pattern += '<';
      pattern += c;
      pattern += '>';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

int AsOfPlan::Paths() const {
  int paths = 0;
  for (const AsOfSource& source : sources)
    paths += static_cast<int>(source.files.size() + source.folders.size());
  return paths;
}

AsOfPlan PlanAsOfRestore(const std::vector<ProjectArchive>& archives,
                         const std::vector<std::string>& patterns, const base::DateTime& asOf,
                         AsOfTree tree, const std::function<void()>& pump) {
  AsOfPlan plan;
  std::vector<ProjectArchive> inTime;
  for (const ProjectArchive& archive : archives)
    if (archive.missing || archive.date <= asOf) inTime.push_back(archive);
  FindResult found = FindEntries(inTime, patterns, pump);
  plan.notes = std::move(found.notes);

  // The newest archive in time stands for the tree: the list it records, whatever the project's
  // setting is today; else its entries, when the project stores every file.
  const auto newest = std::find_if(inTime.begin(), inTime.end(),
                                   [](const ProjectArchive& a) { return !a.missing; });
  if (newest != inTime.end()) {
    std::optional<std::vector<std::string>> listed;
    try {
      listed = ReadRunTree(newest->path);
    } catch (const zip::EUserCanceled&) {
      throw;
    } catch (const base::Exception& e) {
      // Without its list the tree is unknown: any other rule could bring back deleted files.
      plan.treeUnknown = newest->path + ": the list of paths cannot be read: " + e.what();
      return plan;
    }
    if (listed) {
      const std::set<std::string> existed(listed->begin(), listed->end());
      std::erase_if(found.found,
                    [&](const FoundEntry& entry) { return !existed.count(entry.storedPath); });
      std::set<std::string> held;
      for (const FoundEntry& entry : found.found) held.insert(entry.storedPath);
      const std::vector<std::string> selecting = EntryPatterns(patterns);
      for (const std::string& path : *listed)
        if (!held.count(path) && MatchesAnyPattern(selecting, path)) plan.unheld.push_back(path);
    } else if (tree == AsOfTree::WholeArchive) {
      std::erase_if(found.found,
                    [&](const FoundEntry& entry) { return entry.archive != newest->path; });
    }
  }

  std::vector<std::vector<std::string>> selecting;  // each pattern's own selecting patterns
  for (const std::string& pattern : patterns) selecting.push_back(EntryPatterns({pattern}));
  std::vector<bool> used(patterns.size(), false);
  std::set<std::string> chosen;                 // stored paths already taken
  std::map<std::string, std::size_t> sourceOf;  // archive path -> index in plan.sources
  struct Taken {
    std::set<std::string> paths;  // stored paths taken from the archive
    std::set<std::string> keys;   // the same as a pattern sees them
  };
  std::unordered_map<std::string, Taken> takenFrom;
  for (const FoundEntry& entry : found.found) {
    for (std::size_t i = 0; i < patterns.size(); ++i)
      if (!used[i]) used[i] = MatchesAnyPattern(selecting[i], entry.storedPath);
    // Archives come newest first: the first archive that holds a path gives its version.
    if (!chosen.insert(entry.storedPath).second) continue;
    auto [it, added] = sourceOf.emplace(entry.archive, plan.sources.size());
    if (added) plan.sources.push_back({entry.archive, entry.archiveDate, {}, {}, false});
    AsOfSource& source = plan.sources[it->second];
    Taken& taken = takenFrom[entry.archive];
    taken.paths.insert(entry.storedPath);
    taken.keys.insert(MatchKey(entry.storedPath));
    (entry.folder ? source.folders : source.files).push_back(entry.storedPath);
  }
  // A second look at the paths left in each source: one that a taken path's exact pattern
  // selects too (it differs only in case) must be told apart by its name.
  for (const FoundEntry& entry : found.found) {
    auto it = sourceOf.find(entry.archive);
    if (it == sourceOf.end() || entry.folder) continue;
    const Taken& taken = takenFrom[entry.archive];
    if (!taken.paths.count(entry.storedPath) && taken.keys.count(MatchKey(entry.storedPath)))
      plan.sources[it->second].caseTwins = true;
  }
  for (const std::string& path : plan.unheld)
    for (std::size_t i = 0; i < patterns.size(); ++i)
      if (!used[i]) used[i] = MatchesAnyPattern(selecting[i], path);
  for (std::size_t i = 0; i < patterns.size(); ++i)
    if (!used[i]) plan.unmatched.push_back(patterns[i]);
  return plan;
}

AsOfResult RunAsOfRestore(const DataFolder& folder, int logCount, const std::string& project,
                          const AsOfPlan& plan, const RestoreOptions& options,
                          zip::TZipReader& reader, RunPrompts& prompts, const RunHooks& hooks) {
  AsOfResult result;
  if (plan.sources.empty()) return result;
  result.runs.resize(plan.sources.size());

  // One extraction of exactly names from the source's archive.
  auto extract = [&](const AsOfSource& source, const std::vector<std::string>& names,
                     RestoreResult& into) {
    if (names.empty()) return;
    RestoreOptions run = options;
    run.patterns.clear();
    for (const std::string& name : names) run.patterns.push_back(ExactNamePattern(name));
    run.acceptEntry = nullptr;
    if (source.caseTwins) {
      // A pattern ignores the case of letters: the names decide which twin is restored.
      run.acceptEntry = [wanted = std::set<std::string>(names.begin(), names.end())](
                            const std::string& path) { return wanted.count(path) != 0; };
    }
    Merge(into, ExtractForRestore(source.archive, run, reader, prompts, hooks));
  };
  for (std::size_t i = 0; i < plan.sources.size(); ++i)
    extract(plan.sources[i], plan.sources[i].files, result.runs[i]);
  if (options.useOriginalFolder)
    for (std::size_t i = 0; i < plan.sources.size(); ++i)
      if (!result.runs[i].badPassword)
        extract(plan.sources[i], plan.sources[i].folders, result.runs[i]);

  bool failed = false;
  for (std::size_t i = 0; i < plan.sources.size(); ++i) {
    RestoreResult& run = result.runs[i];
    // A source of folder entries alone has nothing to extract in a flat restore.
    if (run.outcome == RestoreOutcome::NotStarted && run.message.empty()) continue;
    if (run.outcome == RestoreOutcome::NotStarted) {
      // Its reader could not be set up: already reported, nothing to log.
      failed = true;
      continue;
    }
    ReportRestore(folder, logCount, project, plan.sources[i].archive, run, prompts, hooks);
    failed = failed || run.outcome != RestoreOutcome::Succeeded;
    result.extracted += run.extracted;
    result.failedEntries += run.failedEntries;
  }
  result.outcome = failed ? RestoreOutcome::Failed : RestoreOutcome::Succeeded;
  return result;
}

}  // namespace core
