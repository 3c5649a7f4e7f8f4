// The create command: options map onto the writer's properties; items checked before anything is
// written; progress on a terminal; what was skipped and why; the entry count and archive size at
// the end; SIGINT and SIGTERM cancel the writer.
#include "cli/CreateCommand.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>

#include "base/Errors.h"
#include "base/FileUtils.h"
#include "base/Paths.h"
#include "base/Process.h"
#include "base/TDirSearch.h"
#include "cli/Args.h"
#include "cli/Signals.h"
#include "core/RunHooks.h"
#include "zip/Encryption.h"
#include "zip/SourceLine.h"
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

// An existing folder named without a trailing separator stands for its files: "FOLDER/*", whose
// subfolders the writer's Recurse setting decides. Other items stay as they are; so does a link
// to a folder when links are stored (it is stored as the link).
std::vector<std::string> FoldersAsPatterns(std::vector<std::string> items,
                                           const std::string& rootDir, bool storeLinks) {
  for (std::string& item : items) {
    if (item.empty() || zip::ParseSourceLine(item).kind != zip::SourceLine::Kind::File) continue;
    const std::string name = zip::InRootDir(item, rootDir);
    struct stat st {};
    if (storeLinks && ::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) continue;
    if (base::DirectoryExists(name)) item = base::IncludeTrailingPathDelimiter(name) + "*";
  }
  return items;
}

// What AnythingToStore asks of one item: whether it names something the writer would store.
class StoreCheck {
 public:
  StoreCheck(const zip::TZipWriter& writer, const std::string& archive)
      : writer_(writer), archive_(archive) {}

  bool Finds(const zip::SourceLine& line) const {
    switch (line.kind) {
      case zip::SourceLine::Kind::Folder:
        // A folder entry has a name only when paths are stored.
        return writer_.StorePaths() &&
               base::DirectoryExists(base::ExcludeTrailingPathDelimiter(line.text));
      case zip::SourceLine::Kind::File: {
        const std::string name = zip::InRootDir(line.text, writer_.RootDir());
        return IsLink(name) || (base::FileExists(name) && !IsArchive(name));
      }
      case zip::SourceLine::Kind::Pattern:
        return PatternFinds(line);
    }
    return false;
  }

 private:
  bool PatternFinds(const zip::SourceLine& line) const {
    const std::string folder = zip::SearchFolder(line, writer_.RootDir());
    if (folder.empty()) return false;
    base::TDirSearch search(folder, line.SearchesSubfolders(writer_.Recurse()), line.mask);
    search.ReturnLinks = writer_.StoreSymlinks;
    std::int64_t size = 0;
    for (std::string name = search.NextFile(size); !name.empty(); name = search.NextFile(size))
      if (!base::IsPathDelimiter(name.back()) && (IsLink(name) || !IsArchive(name))) return true;
    return false;
  }
  bool IsArchive(const std::string& name) const {
    return base::SameFileName(name, archive_) || base::SameFile(name, archive_);
  }
  bool IsLink(const std::string& name) const {
    struct stat st {};
    return writer_.StoreSymlinks && ::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }

  const zip::TZipWriter& writer_;
  const std::string& archive_;
};

// True when an item names something to store: an existing folder for a folder entry (which has a
// name only when paths are stored), an existing file, or a pattern that matches a file (or, when
// links are stored, a link). Items are read as the writer reads them; the archive itself never
// counts.
bool AnythingToStore(const std::vector<std::string>& items, const zip::TZipWriter& writer,
                     const std::string& archive) {
  const StoreCheck check(writer, archive);
  for (const std::string& item : items)
    if (check.Finds(zip::ParseSourceLine(item))) return true;
  return false;
}
int LevelOf(const std::string& level) {
  if (level.size() != 1 || level[0] < '0' || level[0] > '9')
    throw UsageError("--level takes 0 to 9");
  return level[0] - '0';
}

zip::TZipAction ActionOf(const std::string& name) {
  static const std::map<std::string, zip::TZipAction> kActions = {
      {"update", zip::TZipAction::zaUpdate},
      {"replace", zip::TZipAction::zaReplace},
      {"freshen", zip::TZipAction::zaFreshen}};
  auto it = kActions.find(name);
  if (it == kActions.end()) throw UsageError("unknown action '" + name + "'");
  return it->second;
}

// "--blocks SIZE[,FIRST]": numbered blocks of SIZE bytes, the first one FIRST.
void SetBlocks(const std::string& blocks, zip::TZipWriter& writer) {
  auto comma = blocks.find(',');
  writer.MultiZipInfo.BlockSize = ParseSize(blocks.substr(0, comma));
  writer.MultiZipInfo.FirstBlockSize = comma == std::string::npos
                                           ? writer.MultiZipInfo.BlockSize
                                           : ParseSize(blocks.substr(comma + 1));
  writer.SetMultiMode(zip::TMultiMode::mmBlocks);
}

// With a password, AES-256 unless the traditional cipher (or another key length) is asked for.
zip::EncryptionMethod EncryptionOf(const Args& args, const std::string& password) {
  auto name = args.Value("--encryption");
  if (!name) return zip::EncryptionMethod::Aes256;
  const auto method = zip::EncryptionFromName(*name);
  if (!method || *method == zip::EncryptionMethod::None)
    throw UsageError("unknown encryption '" + *name + "' (aes256, aes192, aes128 or zipcrypto)");
  if (password.empty()) throw UsageError("--encryption needs --password or --password-file");
  return *method;
}

// The options onto the writer's properties, but for the cipher; the password and comment are set
// once the archive is named.
void ApplyOptions(const Args& args, zip::TZipWriter& writer) {
  if (auto level = args.Value("--level")) writer.PackLevel = LevelOf(*level);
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
  if (auto a = args.Value("--action")) writer.ZipAction = ActionOf(*a);
  if (auto blocks = args.Value("--blocks")) SetBlocks(*blocks, writer);
}

// Writes the archive with progress on a terminal, then says what was skipped and what was
// written; SIGINT and SIGTERM cancel the run.
int WriteArchive(const Args& args, const std::string& archive, const std::string& password,
                 const std::vector<std::string>& items, zip::TZipWriter& writer, std::ostream& out,
                 std::ostream& err) {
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
  ApplyOptions(args, writer);
  const std::string password = PasswordOf(args);
  writer.Encryption = EncryptionOf(args, password);
  const std::vector<std::string> items =
      FoldersAsPatterns({args.Positional().begin() + 1, args.Positional().end()}, writer.RootDir(),
                        writer.StoreSymlinks);
  if (!AnythingToStore(items, writer, archive)) {
    err << "ovaruz-cli: nothing to do: no file matched (" << archive << ")\n";
    return 1;
  }
  return WriteArchive(args, archive, password, items, writer, out, err);
}

}  // namespace cli
