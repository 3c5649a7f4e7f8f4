// libFuzzer target over the writer's update path: the input after its first byte is written out
// as an archive (or, when the first byte says so, as the volumes of a split set cut at a marker),
// opened with the writer, and updated twice, in an order the first byte picks: one run adds a new
// file and updates an entry the archive already holds, the other freshens that entry (and lists a
// file the archive lacks, which freshening must leave out). The first byte also picks the
// encryption of the new entries (none, traditional, AES-128 or AES-256, with a password), the
// compression level, the number of threads and whether the archive comment changes.
// After each run that succeeds, the archive is read again with a fresh reader: it must load
// without a rebuild or damage, hold the names it held before plus the added file (none lost, none
// doubled), and the entries the run wrote must pass their test with the password. Library errors
// (zip::Exception) are expected outcomes; any other exception, a failed check, a crash, a sanitizer
// report or a leak is a finding.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "FuzzWork.h"
#include "zip/CodePage.h"
#include "zip/Encryption.h"
#include "zip/Exceptions.h"
#include "zip/TZipReader.h"
#include "zip/TZipWriter.h"

namespace fs = std::filesystem;

namespace {

// Longer inputs are not tried: the archive and its copies stay small in the temporary folder.
constexpr std::size_t kMaxInput = std::size_t{1} << 20;
// Between the volumes of a split set in the input.
constexpr std::string_view kVolumeMarker = "\nOVZ-NEXT-VOLUME\n";
constexpr std::size_t kMaxVolumes = 8;
// The source files' times: 2030-01-01, newer than the entries of most archives, and two days later
// for the second run, so that it replaces what the first one wrote.
constexpr std::time_t kFirstTime = 1893456000;
constexpr std::time_t kSecondTime = kFirstTime + 2 * 86400;
constexpr const char* kPassword = "pw";

const std::string kPrefix = "ovaruz-fuzz-update-";

// The options the first byte of an input picks.
struct Options {
  zip::EncryptionMethod encryption;
  bool split;          // the rest of the input holds the volumes of a split set
  int packLevel;       // 0 (store) or 6
  int threads;         // 1, or 3 (workers read and deflate ahead)
  bool freshenFirst;   // the freshening run comes before the adding one
  bool changeComment;  // a new archive comment is set before the first run
};

Options ReadOptions(std::uint8_t b) {
  static constexpr zip::EncryptionMethod kMethods[] = {
      zip::EncryptionMethod::None, zip::EncryptionMethod::ZipCrypto, zip::EncryptionMethod::Aes128,
      zip::EncryptionMethod::Aes256};
  return {kMethods[b & 3],  (b & 4) != 0,  (b & 8) ? 0 : 6,
          (b & 16) ? 3 : 1, (b & 32) != 0, (b & 64) != 0};
}

const fs::path& WorkRoot() {
  static const fs::path root = [] {
    fs::path p = fs::temp_directory_path() / (kPrefix + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
  }();
  return root;
}

void RemoveWorkRoot() {
  std::error_code ec;
  fs::remove_all(WorkRoot(), ec);
}

[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "update fuzzer finding: %s\n", what.c_str());
  std::abort();
}

// Writes the archive (or its volumes: name.z01, name.z02, ..., then name.zip) and returns the
// name to open; empty when the files cannot be written.
std::string WriteArchive(const fs::path& dir, const Options& o, std::string_view bytes) {
  std::vector<std::string_view> volumes;
  while (o.split && volumes.size() + 1 < kMaxVolumes) {
    const std::size_t at = bytes.find(kVolumeMarker);
    if (at == std::string_view::npos) break;
    volumes.push_back(bytes.substr(0, at));
    bytes.remove_prefix(at + kVolumeMarker.size());
  }
  volumes.push_back(bytes);
  for (std::size_t i = 0; i + 1 < volumes.size(); ++i) {
    char ext[8];
    std::snprintf(ext, sizeof ext, ".z%02zu", i + 1);
    const auto* data = reinterpret_cast<const std::uint8_t*>(volumes[i].data());
    if (!fuzzwork::WriteBytes(dir / ("archive" + std::string(ext)), data, volumes[i].size()))
      return {};
  }
  const fs::path last = dir / "archive.zip";
  const auto* data = reinterpret_cast<const std::uint8_t*>(volumes.back().data());
  return fuzzwork::WriteBytes(last, data, volumes.back().size()) ? last.string() : std::string();
}

// A stored name that can be made as a file below the source folder: letters, digits, ".", "_",
// "-", folders split by "/", no "." or ".." part, at most 3 levels and 64 characters.
bool PlainName(const std::string& name) {
  if (name.empty() || name.size() > 64 || name.front() == '/' || name.back() == '/') return false;
  int parts = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part(name.data() + start, end - start);
    if (part.empty() || part == "." || part == ".." || ++parts > 3) return false;
    for (char c : part) {
      const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '_' || c == '-';
      if (!ok) return false;
    }
    if (end == name.size()) return true;
    start = end + 1;
  }
}

int CountNamed(const zip::TZipReader& reader, const std::string& name) {
  int n = 0;
  for (int i = 0; i < reader.EntryCount(); ++i) n += reader.Entry(i).FullName() == name ? 1 : 0;
  return n;
}

// A name the archive does not hold yet, from base.
std::string UnusedName(const zip::TZipReader& reader, const std::string& base) {
  std::string name = base;
  for (int i = 1; CountNamed(reader, name) != 0; ++i) name = std::to_string(i) + "-" + base;
  return name;
}

void MakeSource(const fs::path& src, const std::string& name, const std::string& text,
                std::time_t time) {
  const fs::path file = src / name;
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (!fuzzwork::WriteBytes(file, reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))
    Finding("cannot write the source file " + file.string());
  const struct timespec times[2] = {{time, 0}, {time, 0}};
  ::utimensat(AT_FDCWD, file.c_str(), times, 0);
}

// The names of the entries, each as often as it occurs, as a reader of the written archive sees
// them: a name that is not UTF-8 is written as its raw bytes without the UTF-8 flag, and read back
// as code page 437.
std::multiset<std::string> Names(const zip::TZipReader& reader) {
  std::multiset<std::string> names;
  for (int i = 0; i < reader.EntryCount(); ++i) {
    const std::string name = reader.Entry(i).FullName();
    names.insert(zip::IsValidUtf8(name) ? name : zip::Cp437ToUtf8(name));
  }
  return names;
}

// " [name] [name] ...", for the text of a finding; bytes outside printable ASCII as \xNN.
std::string NameList(const std::multiset<std::string>& names) {
  std::string text;
  for (const std::string& n : names) {
    text += " [";
    for (unsigned char c : n) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      text += c >= 0x20 && c < 0x7f ? std::string(1, static_cast<char>(c)) : std::string(hex);
    }
    text += "]";
  }
  return text;
}

// The archive as written: it loads without a rebuild or damage, holds the entries the writer
// says and exactly the names `expected` (an update loses no entry and adds only what it was
// given), and the entries named in `tested` pass their test with the password.
void CheckWritten(const zip::TZipWriter& writer, const std::string& name, const Options& o,
                  const std::multiset<std::string>& expected, const std::set<std::string>& tested) {
  zip::TZipReader reader;
  reader.Prompts = fuzzwork::AnsweringPrompts();
  try {
    reader.SetZipName(name);
    reader.IncompleteZipMode = zip::TIncompleteZipMode::izAssumeNotAZip;
    reader.DoProcessMessages = false;
    reader.LoadZipDirectory();
    if (reader.Rebuilt()) Finding("the written archive needed a rebuild of its directory");
    if (!reader.Damage().Empty())
      Finding("the written archive is damaged: " + reader.Damage().Text());
    const auto names = Names(reader);
    if (names != Names(writer))
      Finding("the written archive lists" + NameList(names) + ", the writer" +
              NameList(Names(writer)));
    if (names != expected)
      Finding("the written archive lists" + NameList(names) + ", expected" + NameList(expected));
    if (tested.empty()) return;
    reader.Password = o.encryption == zip::EncryptionMethod::None ? "" : kPassword;
    reader.FilesList.assign(tested.begin(), tested.end());
    std::vector<zip::TEntryProblem> problems;
    reader.TestEntries(problems);
    for (const zip::TEntryProblem& p : problems)
      if (tested.contains(p.name))
        Finding("written entry " + p.name + " fails its test: " + p.reason);
  } catch (const base::Exception& e) {
    Finding(std::string("the written archive cannot be read: ") + e.what());
  }
}

// One update run: the listed source files (stored names below src) with the action; returns the
// stored names of the entries it replaced.
std::set<std::string> RunWriter(zip::TZipWriter& w, const fs::path& src, zip::TZipAction action,
                                const std::vector<std::string>& names) {
  std::set<std::string> replaced;
  w.ZipAction = action;
  w.OnUpdate = [&replaced](zip::TZipWriter& z, zip::TUpdateAction what, int index) {
    if (what == zip::TUpdateAction::uaReplacing) replaced.insert(z.Entry(index).FullName());
  };
  w.FilesList.clear();
  for (const std::string& n : names) w.FilesList.push_back((src / n).string());
  w.Zip();
  w.OnUpdate = nullptr;
  return replaced;
}

void UpdateArchive(const fs::path& dir, const Options& o, std::string_view bytes) {
  const std::string archive = WriteArchive(dir, o, bytes);
  if (archive.empty()) return;
  const fs::path src = dir / "src";

  zip::TZipWriter w;
  w.Prompts = fuzzwork::AnsweringPrompts();
  w.SetZipName(archive);
  w.IncompleteZipMode = zip::TIncompleteZipMode::izAssumeBad;
  w.DoProcessMessages = false;
  w.Threads = o.threads;
  w.PackLevel = o.packLevel;
  w.Encryption = o.encryption;
  if (o.encryption != zip::EncryptionMethod::None) w.Password = kPassword;
  w.SetRootDir(src.string());
  w.SetRelativePaths(true);
  w.LoadZipDirectory();

  // The entry both runs update: the first plain name the archive holds once, else the added file.
  const std::string added = UnusedName(w, "added.txt");
  const std::string absent = UnusedName(w, "absent.txt");
  std::string existing;
  for (int i = 0; i < w.EntryCount() && existing.empty(); ++i) {
    const std::string n = w.Entry(i).FullName();
    const std::string top = n.substr(0, n.find('/'));
    if (top != added && top != absent && PlainName(n) && CountNamed(w, n) == 1) existing = n;
  }
  if (o.changeComment) w.SetArchiveComment("comment set by the update fuzzer");

  for (int step = 0; step < 2; ++step) {
    const std::time_t time = step == 0 ? kFirstTime : kSecondTime;
    const bool freshen = (step == 0) == o.freshenFirst;
    if (freshen) {
      // Freshening replaces the entry when its file is newer, and adds nothing.
      const std::string target = existing.empty() ? added : existing;
      MakeSource(src, target, "freshened " + std::to_string(step), time);
      MakeSource(src, absent, "never stored", time);
      const auto expected = Names(w);
      const auto replaced = RunWriter(w, src, zip::TZipAction::zaFreshen, {target, absent});
      CheckWritten(w, archive, o, expected, replaced);
    } else {
      MakeSource(src, added, "added " + std::to_string(step), time);
      std::vector<std::string> names = {added};
      if (!existing.empty()) {
        MakeSource(src, existing, "updated " + std::to_string(step), time);
        names.push_back(existing);
      }
      auto expected = Names(w);
      const bool addedIsNew = expected.count(added) == 0;
      if (addedIsNew) expected.insert(added);
      auto replaced = RunWriter(w, src, zip::TZipAction::zaUpdate, names);
      // Entries the run wrote are tested: the added file when it is new, and what it replaced.
      // A kept entry holds bytes of the input and is not.
      if (addedIsNew) replaced.insert(added);
      CheckWritten(w, archive, o, expected, replaced);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzwork::RemoveStaleWorkFolders(kPrefix);
  WorkRoot();
  std::atexit(RemoveWorkRoot);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > kMaxInput) return 0;
  const Options o = ReadOptions(data[0]);
  const fs::path dir = WorkRoot() / "case";
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir / "src", ec);
  try {
    UpdateArchive(dir, o, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  } catch (const base::Exception&) {
    // A rejected archive is an expected outcome.
  } catch (const std::exception& e) {
    Finding(std::string("an error that is not the library's: ") + e.what());
  }
  fs::remove_all(dir, ec);
  return 0;
}
