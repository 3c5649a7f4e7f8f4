// libFuzzer target over the archive reader: each input is written out as an archive, its
// directory is read (rebuilt from the local headers when the end record is missing) in a sort
// order picked from the input's length, every accessor is read, every entry is tested and then
// extracted into a fresh temporary folder.
// Library errors (zip::Exception) are expected; crashes, sanitizer reports, hangs, unbounded
// allocations and files created outside the destination are findings.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzWork.h"
#include "zip/Exceptions.h"
#include "zip/TZipReader.h"

namespace fs = std::filesystem;

namespace {

// Above this total of declared uncompressed sizes the entries are not tested and the extraction
// run stops after selecting them, so one input cannot take minutes; the declared sizes are
// hostile, so this is only a work cap.
constexpr std::int64_t kMaxDeclaredTotal = std::int64_t{64} << 20;

struct Paths {
  fs::path root, archive, dest;
};

const Paths& WorkPaths() {
  static const Paths paths = [] {
    Paths p;
    p.root = fs::temp_directory_path() / ("ovaruz-fuzz-" + std::to_string(::getpid()));
    p.archive = p.root / "input.zip";
    p.dest = p.root / "out";
    fs::create_directories(p.root);
    return p;
  }();
  return paths;
}

void RemoveWorkFolder() {
  std::error_code ec;
  fs::remove_all(WorkPaths().root, ec);
}

// Everything the reader made must lie below the destination: the work folder may hold only the
// input and the destination itself.
void CheckNothingEscaped(const Paths& p) {
  for (const auto& item : fs::directory_iterator(p.root)) {
    if (item.path() != p.archive && item.path() != p.dest) {
      std::fprintf(stderr, "extraction created %s outside the destination\n", item.path().c_str());
      std::abort();
    }
  }
}

volatile std::size_t gSink;  // keeps the accessor results alive

void ReadAccessors(zip::TZipReader& reader) {
  std::size_t acc = 0;
  const int count = reader.EntryCount();
  for (int i = 0; i < count; ++i) {
    acc += reader.EntryFileName(i).size();
    acc += reader.EntryDirectory(i).size();
    acc += static_cast<std::size_t>(reader.EntryUncompressedSize(i));
    acc += static_cast<std::size_t>(reader.EntryDateTime(i).ToTimeT());
    acc += reader.EntryComment(i).size();
  }
  acc += reader.ArchiveComment().size();
  gSink = acc;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzwork::RemoveStaleWorkFolders("ovaruz-fuzz-");
  WorkPaths();
  std::atexit(RemoveWorkFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Paths& p = WorkPaths();
  std::error_code ec;
  fs::remove_all(p.dest, ec);
  fs::create_directories(p.dest, ec);
  if (!fuzzwork::WriteBytes(p.archive, data, size)) return 0;

  zip::TZipReader reader;
  reader.Prompts = fuzzwork::AnsweringPrompts();
  try {
    reader.SetZipName(p.archive.string());
    reader.IncompleteZipMode = zip::TIncompleteZipMode::izAssumeBad;
    reader.DoProcessMessages = false;
    reader.SortMode = static_cast<zip::TZipSortMode>(size % 8);
    reader.LoadZipDirectory();
    ReadAccessors(reader);

    std::int64_t declared = 0;
    bool tooMuchWork = false;
    for (int i = 0; i < reader.EntryCount() && !tooMuchWork; ++i) {
      // A negative declared size lets no byte out, so it adds no work.
      std::int64_t n = std::max<std::int64_t>(reader.EntryUncompressedSize(i), 0);
      tooMuchWork = n > kMaxDeclaredTotal - declared;
      declared += tooMuchWork ? 0 : n;
    }

    reader.Password = "pw";
    if (!tooMuchWork) {
      std::vector<zip::TEntryProblem> problems;
      reader.TestEntries(problems);
    }

    reader.SetDestDir(p.dest.string());
    reader.DoAll = true;
    reader.RecreateDirs = true;
    reader.OverwriteMode = zip::TUZOverwriteMode::Always;
    reader.OnFilePercentDone = [](zip::TZipReader&, int percent) { gSink = percent; };
    reader.OnTotalPercentDone = [](zip::TZipReader&, int percent) { gSink = percent; };
    // Over the cap the run still selects the entries and adds up their sizes, then stops.
    reader.OnStartUnZipInfo = [tooMuchWork](zip::TZipReader&, int, std::int64_t, bool& stop) {
      stop = tooMuchWork;
    };
    reader.UnZip();
  } catch (const base::Exception&) {
    // A rejected archive is an expected outcome.
  }
  CheckNothingEscaped(p);
  return 0;
}
