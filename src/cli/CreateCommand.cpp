// The create command: options map onto the writer's properties; items checked before anything is
// written; progress on a terminal; what was skipped and why; the entry count and archive size at
// the end; SIGINT and SIGTERM cancel the writer.
#include "cli/CreateCommand.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>

#include "base/FileUtils.h"
#include "base/MatchWildcard.h"
#include "base/Paths.h"
#include "base/Process.h"
#include "base/TDirSearch.h"
#include "cli/Args.h"
#include "cli/Signals.h"
#include "core/RunHooks.h"
#include "zip/Encryption.h"
#include "zip/Exceptions.h"
#include "zip/TZipWriter.h"

namespace cli {

namespace {

std::int64_t ParseSize(const std::string& text) {
  std::size_t used = 0;
  long long v = 0;
  try {
    v = std::stoll(text, &used);
  } catch (const std::exception&) {
    throw UsageError("invalid size '" + text + "'");
  }
  std::string unit = text.substr(used);
  std::int64_t mult = unit.empty()                 ? 1
                      : unit == "k" || unit == "K" ? 1024
                      : unit == "m" || unit == "M" ? 1024 * 1024
                      : unit == "g" || unit == "G" ? 1024LL * 1024 * 1024
                                                   : -1;
  if (mult < 0 || v <= 0) throw UsageError("invalid size '" + text + "'");
  return v * mult;
}

// A name as the writer takes it: one without a folder part lies in rootDir.
std::string InRoot(const std::string& name, const std::string& rootDir) {
  return base::ExtractFilePath(name).empty() ? rootDir + name : name;
}

// An existing folder named without a trailing separator stands for its files: "FOLDER/*", whose
// subfolders the writer's Recurse setting decides. Other items stay as they are; so does a link
// to a folder when links are stored (it is stored as the link).
std::vector<std::string> FoldersAsPatterns(std::vector<std::string> items,
                                           const std::string& rootDir, bool storeLinks) {
  for (std::string& item : items) {
    if (item.empty() || base::IsPathDelimiter(item.back()) || base::HasWildcard(item)) continue;
    const std::string name = InRoot(item, rootDir);
    struct stat st {};
    if (storeLinks && ::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) continue;
    if (base::DirectoryExists(name)) item = base::IncludeTrailingPathDelimiter(name) + "*";
  }
  return items;
}

// True when an item names something to store: an existing folder for a folder entry (which has a
// name only when paths are stored), an existing file, or a pattern that matches a file (or, when
// links are stored, a link). Items are read as the writer reads them ("|" or ">" before a
// pattern: without or with subfolders); the archive itself never counts.
bool AnythingToStore(const std::vector<std::string>& items, const zip::TZipWriter& writer,
                     const std::string& archive) {
  const std::string& rootDir = writer.RootDir();
  auto isArchive = [&](const std::string& name) {
    return base::SameFileName(name, archive) || base::SameFile(name, archive);
  };
  auto isLink = [&](const std::string& name) {
    struct stat st {};
    return writer.StoreSymlinks && ::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  };
  for (std::string item : items) {
    if (!item.empty() && base::IsPathDelimiter(item.back())) {
      if (writer.StorePaths() && base::DirectoryExists(base::ExcludeTrailingPathDelimiter(item)))
        return true;
      continue;
    }
    if (!base::HasWildcard(item)) {
      const std::string name = InRoot(item, rootDir);
      if (isLink(name) || (base::FileExists(name) && !isArchive(name))) return true;
      continue;
    }
    bool withSubfolders = writer.Recurse();
    auto takePrefix = [&](std::size_t at) {
      if (at < item.size() && (item[at] == '|' || item[at] == '>')) {
        withSubfolders = item[at] == '>';
        item.erase(at, 1);
      }
    };
    takePrefix(0);
    takePrefix(base::ExtractFilePath(item).size());
    std::string folder = base::ExtractFilePath(item);
    if (folder.empty()) folder = rootDir;
    if (folder.empty() || base::HasWildcard(folder) || !base::DirectoryExists(folder)) continue;
    std::string mask = base::ExtractFileName(item);
    if (mask == "*.*") mask = "*";
    base::TDirSearch search(folder, withSubfolders, mask);
    search.ReturnLinks = writer.StoreSymlinks;
    std::int64_t size = 0;
    for (std::string name = search.NextFile(size); !name.empty(); name = search.NextFile(size))
      if (!base::IsPathDelimiter(name.back()) && (isLink(name) || !isArchive(name))) return true;
  }
  return false;
}
}  // namespace

int CreateCommand(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  Args args(argv,
            {"--level", "--relative", "--exclude", "--store", "--password", "--password-file",
             "--comment", "--action", "--blocks", "--encryption"},
            {"--recurse", "--paths", "--volumes", "--dirs", "--symlinks"});
  if (args.Positional().empty()) throw UsageError("create needs ARCHIVE");
  const std::string archive = args.Positional()[0];
  zip::TZipWriter writer;
  writer.DoProcessMessages = false;
  if (auto level = args.Value("--level")) {
    if (level->size() != 1 || (*level)[0] < '0' || (*level)[0] > '9')
      throw UsageError("--level takes 0 to 9");
    writer.PackLevel = (*level)[0] - '0';
  }
  writer.SetRecurse(args.Flag("--recurse"));
  writer.SetStorePaths(args.Flag("--paths"));
  if (auto rel = args.Value("--relative")) {
    writer.SetRootDir(*rel);
    writer.SetRelativePaths(true);
    writer.SetRecurse(args.Flag("--recurse"));
  }
  if (args.Flag("--volumes")) writer.SetStoreVolumes(true);
  writer.ExcludeList = args.Values("--exclude");
  writer.NoCompressList = args.Values("--store");
  writer.AddDirEntriesOnRecurse = args.Flag("--dirs");
  writer.StoreSymlinks = args.Flag("--symlinks");
  static const std::map<std::string, zip::TZipAction> kActions = {
      {"update", zip::TZipAction::zaUpdate},
      {"replace", zip::TZipAction::zaReplace},
      {"freshen", zip::TZipAction::zaFreshen}};
  if (auto a = args.Value("--action")) {
    auto it = kActions.find(*a);
    if (it == kActions.end()) throw UsageError("unknown action '" + *a + "'");
    writer.ZipAction = it->second;
  }
  if (auto blocks = args.Value("--blocks")) {
    auto comma = blocks->find(',');
    writer.MultiZipInfo.BlockSize = ParseSize(blocks->substr(0, comma));
    writer.MultiZipInfo.FirstBlockSize = comma == std::string::npos
                                             ? writer.MultiZipInfo.BlockSize
                                             : ParseSize(blocks->substr(comma + 1));
    writer.SetMultiMode(zip::TMultiMode::mmBlocks);
  }
  std::string password = PasswordOf(args);
  // With a password, AES-256 unless the traditional cipher (or another key length) is asked for.
  writer.Encryption = zip::EncryptionMethod::Aes256;
  if (auto name = args.Value("--encryption")) {
    const auto method = zip::EncryptionFromName(*name);
    if (!method || *method == zip::EncryptionMethod::None)
      throw UsageError("unknown encryption '" + *name + "' (aes256, aes192, aes128 or zipcrypto)");
    if (password.empty()) throw UsageError("--encryption needs --password or --password-file");
    writer.Encryption = *method;
  }
  const std::vector<std::string> items =
      FoldersAsPatterns({args.Positional().begin() + 1, args.Positional().end()}, writer.RootDir(),
                        writer.StoreSymlinks);
  if (!AnythingToStore(items, writer, archive)) {
    err << "ovaruz-cli: nothing to do: no file matched (" << archive << ")\n";
    return 1;
  }

  StopSignals signals;
  core::RunHooks hooks;
  hooks.cancelRequested = [&] { return signals.StopAsked(); };
  writer.DoProcessMessages = true;
  writer.ProcessMessages = hooks.Pump();

  int missing = 0;
  const bool tty = base::IsTerminal(base::StandardStream::Error);
  int lastShown = -1;
  writer.OnTotalPercentDone = [&](zip::TZipReader&, int percent) {
    if (!tty || percent == lastShown) return;
    lastShown = percent;
    std::cerr << "\r" << percent << "% " << std::flush;
  };
  writer.OnNoSuchFile = [&](zip::TZipWriter&, const std::string& name) {
    err << "source not found: " << name << '\n' << std::flush;
    ++missing;
  };
  try {
    writer.SetZipName(archive);
    writer.Password = password;
    if (auto c = args.Value("--comment")) writer.SetArchiveComment(*c);
    writer.FilesList = items;
    int count = writer.Zip();
    if (tty && lastShown >= 0) std::cerr << "\r     \r" << std::flush;
    const std::size_t skipped = writer.Skipped().size();
    for (const zip::TSkippedFile& file : writer.Skipped())
      err << "skipped: " << file.name << " (" << file.reason << ")\n";
    out << "wrote " << count << (count == 1 ? " entry" : " entries") << " to " << writer.ZipName()
        << " (" << base::FileSizeOf(writer.ZipName()) << " bytes, " << writer.EntryCount()
        << " in the archive)\n";
    return skipped == 0 && missing == 0 ? 0 : 4;
  } catch (const base::Exception& e) {
    if (tty && lastShown >= 0) std::cerr << "\r     \r";
    err << "ovaruz-cli: " << e.what() << " (" << archive << ")\n";
    // A run that a signal cancelled ends as the signal would have ended it.
    return signals.StopAsked() ? signals.ExitStatus() : 1;
  }
}

}  // namespace cli
