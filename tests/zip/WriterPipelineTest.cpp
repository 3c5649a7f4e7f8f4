// The writer on several threads: the same archive, byte for byte, and the same events whatever
// the thread count; files the filter declines are never read; a cancel in the middle of many
// small files leaves nothing behind.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "WriterTestSupport.h"
#include "base/Stream.h"
#include "support/FaultyFiles.h"
#include "zip/Exceptions.h"
#include "zip/TZipWriter.h"

using namespace zip;
using testsupport::Noise;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::TextOf;
using testsupport::Unpack;
using testsupport::WriteFile;
using testsupport::WriterTempsIn;
namespace fs = std::filesystem;

namespace {
constexpr std::size_t kMiB = 1 << 20;

// A tree with every kind of file the writer treats differently: many small files, text and
// not, empty, mid-size (read whole), large text (deflated in blocks), large noise (stored after
// a sample), a file the store patterns name, a folder, a link.
void MakeMixedTree(const fs::path& root) {
  for (int i = 0; i < 150; ++i)
    WriteFile(root / ("small/t" + std::to_string(i) + ".txt"), TextOf(100 + 97 * i));
  for (int i = 0; i < 10; ++i)
    WriteFile(root / ("small/n" + std::to_string(i) + ".bin"), Noise(50 + 3000 * i, i + 1));
  WriteFile(root / "empty.txt", "");
  WriteFile(root / "mid/three.txt", TextOf(3 * kMiB + 7));
  WriteFile(root / "mid/photo.jpg", TextOf(200000));
  WriteFile(root / "large/log.txt", TextOf(9 * kMiB + 123));
  WriteFile(root / "large/noise.bin", Noise(9 * kMiB + 5, 99));
  fs::create_directories(root / "emptyfolder");
  fs::create_symlink("../empty.txt", root / "small/link");
}

struct Outcome {
  std::string bytes;
  std::vector<std::string> events;
};

Outcome ZipTree(const fs::path& root, const std::string& archive, int threads, int level) {
  Outcome o;
  fs::remove(archive);
  TZipWriter w;
  w.Threads = threads;
  w.PackLevel = level;
  w.SetZipName(archive);
  w.SetRootDir(root.string() + "/");
  w.SetRelativePaths(true);
  w.AddDirEntriesOnRecurse = true;
  w.StoreSymlinks = true;
  w.NoCompressList = {"*.jpg"};
  w.OnStartZip = [&](TZipWriter&, const std::string& name, TZipHeaderInfo&, bool&) {
    o.events.push_back("start " + name);
  };
  w.OnEndZip = [&](TZipWriter&, const std::string& name, std::int64_t size, std::int64_t packed,
                   std::int64_t) {
    o.events.push_back("end " + name + " " + std::to_string(size) + " " + std::to_string(packed));
  };
  int last = 0;
  w.OnTotalPercentDone = [&](TZipReader&, int p) {
    EXPECT_GE(p, last);
    last = p;
  };
  w.FilesList = {root.string() + "/*"};
  w.Zip();
  EXPECT_EQ(last, 100);
  o.bytes = ReadFile(archive);
  return o;
}
}  // namespace

TEST(WriterPipeline, TheArchiveAndItsEventsAreTheSameOnOneTwoAndFourThreads) {
  TempDir tmp;
  MakeMixedTree(tmp / "src");
  const auto tree = testsupport::ReadTree(tmp / "src");
  for (int level : {1, 6, 9}) {
    SCOPED_TRACE("level " + std::to_string(level));
    const Outcome one = ZipTree(tmp / "src", tmp / "one.zip", 1, level);
    for (int threads : {2, 4}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      const Outcome many = ZipTree(tmp / "src", tmp / "many.zip", threads, level);
      EXPECT_TRUE(many.bytes == one.bytes) << "archives differ";
      EXPECT_TRUE(many.events == one.events) << "events differ";
    }
    // Every file comes back, the link as a link.
    TempDir out;
    TZipReader r;
    r.SetZipName(tmp / "one.zip");
    r.SetDestDir(out.Path().string());
    r.RecreateDirs = true;
    r.OverwriteMode = TUZOverwriteMode::Always;
    r.DoAll = true;
    r.UnZip();
    EXPECT_TRUE(testsupport::ReadTree(out.Path()) == tree) << "the tree did not come back";
    EXPECT_TRUE(fs::is_symlink(out / "small/link"));
  }
  // Every peer at hand reads it through.
  const std::string arc = testsupport::ShellQuote(tmp / "one.zip");
  const std::pair<const char*, std::string> peers[] = {
      {"unzip", "unzip -tq " + arc},
      {"7zz", "7zz t " + arc},
      {"python3", "python3 -m zipfile -t " + arc},
      {"bsdtar", "bsdtar -xOf " + arc + " >/dev/null"},
  };
  for (const auto& [tool, command] : peers) {
    if (!testsupport::HaveTool(tool)) continue;
    auto r = testsupport::RunCommand(command);
    EXPECT_EQ(r.status, 0) << tool << ": " << r.output;
  }
}

// The filter is asked before a file is opened: a declined file is not read (a read of it would
// fail here and be named as skipped), raises no event and does not count in the progress.
TEST(WriterPipeline, DeclinedFilesAreNeverRead) {
  TempDir tmp;
  for (int i = 0; i < 40; ++i) {
    WriteFile(tmp / ("src/new" + std::to_string(i) + ".txt"), TextOf(1000 + i));
    WriteFile(tmp / ("src/old" + std::to_string(i) + ".txt"), TextOf(5000 + i));
  }
  for (int threads : {1, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    TZipWriter w;
    w.Threads = threads;
    w.SetZipName(tmp / ("t" + std::to_string(threads) + ".zip"));
    w.AcceptFile = [](const std::string& name) {
      return fs::path(name).filename().string().starts_with("new");
    };
    int starts = 0, last = 0;
    w.OnStartZip = [&](TZipWriter&, const std::string& name, TZipHeaderInfo&, bool&) {
      ++starts;
      EXPECT_TRUE(fs::path(name).filename().string().starts_with("new")) << name;
    };
    w.OnTotalPercentDone = [&](TZipReader&, int p) { last = p; };
    w.FilesList = {tmp / "src/old*.txt", tmp / "src/new*.txt"};
    struct Disarm {
      ~Disarm() { testsupport::fault::Disarm(); }
    } disarm;
    // Reads under the folder fail once the old files' share would have been read.
    testsupport::fault::FailReadsUnder(tmp / "src", 40 * 1100, EIO);
    EXPECT_EQ(w.Zip(), 40);
    testsupport::fault::Disarm();
    EXPECT_TRUE(w.Skipped().empty());
    EXPECT_EQ(starts, 40);
    EXPECT_EQ(last, 100);
    EXPECT_EQ(Unpack(w.ZipName()).size(), 40u);
  }
}

// A cancel from an event in the middle of many small files read ahead stops the workers and
// leaves neither archive nor temporary file; an archive of that name is left as it was.
TEST(WriterPipeline, ACancelAmongSmallFilesLeavesNothing) {
  TempDir tmp;
  for (int i = 0; i < 300; ++i)
    WriteFile(tmp / ("src/f" + std::to_string(i) + ".txt"), TextOf(20000 + i));
  WriteFile(tmp / "old.zip", "the archive of an earlier run");
  for (int threads : {1, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    TZipWriter w;
    w.Threads = threads;
    w.ExistingArchive = TExistingArchive::Replace;
    w.SetZipName(tmp / "old.zip");
    int ended = 0;
    w.OnEndZip = [&](TZipWriter&, const std::string&, std::int64_t, std::int64_t, std::int64_t) {
      if (++ended == 50) throw EUserCanceled("User canceled Zip operation");
    };
    w.FilesList = {tmp / "src/*"};
    EXPECT_THROW(w.Zip(), EUserCanceled);
    EXPECT_EQ(ReadFile(tmp / "old.zip"), "the archive of an earlier run");
    EXPECT_EQ(WriterTempsIn(tmp.Path()), std::vector<std::string>{});
  }
}
