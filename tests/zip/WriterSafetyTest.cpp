// What the writer guarantees when things go wrong: a full disk in the middle of a new archive, an
// update or a multi-volume set leaves the old archive as it was and no temporary file behind; an
// archive that appears under the final name is kept; temporary files of killed runs are cleaned
// up; a read error never stores a short entry; an encrypted file that grows while it is read stays
// decryptable by us and by the peers.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "WriterTestSupport.h"
#include "base/FileUtils.h"
#include "base/ScopeExit.h"
#include "base/Stream.h"
#include "support/FaultyFiles.h"
#include "zip/Exceptions.h"
#include "zip/TZipWriter.h"

using namespace zip;
using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;
using testsupport::Unpack;
using testsupport::WriteFile;
using testsupport::WriterTempsIn;
namespace fs = std::filesystem;

namespace {

using testsupport::Noise;

// Every file name of the folder, sorted.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// A full disk at several points of a new archive, an update and a multi-volume set: the old
// archive is byte for byte as it was, no temporary file is left, and the error names the reason.
TEST(WriterSafety, AFullDiskLeavesTheOldArchiveAndNoTrace) {
  struct Case {
    const char* what;
    TExistingArchive existing;
    bool volumes;
    std::int64_t failAfter;
  } cases[] = {
      {"new archive, first bytes", TExistingArchive::Replace, false, 0},
      {"new archive, mid-file", TExistingArchive::Replace, false, 300000},
      {"new archive, directory", TExistingArchive::Replace, false, 1100000},
      {"update", TExistingArchive::Update, false, 500000},
      {"multi-volume", TExistingArchive::Replace, true, 700000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir src, dst;
    WriteFile(src / "a.bin", Noise(600000, 1));
    WriteFile(src / "b.bin", Noise(500000, 2));
    WriteFile(src / "c.txt", "small");
    const std::string archive = dst / (c.volumes ? "set.zip" : "backup.zip");
    const std::string old = "an old archive that must survive";
    WriteFile(archive, old);
    if (c.existing == TExistingArchive::Update) {
      // An update needs a real archive to start from.
      TZipWriter first;
      first.SetZipName(archive);
      fs::remove(archive);
      first.FilesList = {src / "c.txt"};
      first.Zip();
    }
    if (c.volumes) WriteFile(dst / "set.001", old);
    const std::string before = ReadFile(archive);
    const std::vector<std::string> namesBefore = Names(dst.Path());

    TZipWriter w;
    w.SetZipName(archive);
    w.PackLevel = 0;  // stored: the byte counts above fall where the case says
    w.ExistingArchive = c.existing;
    if (c.volumes) {
      w.SetMultiMode(TMultiMode::mmBlocks);
      w.MultiZipInfo.BlockSize = w.MultiZipInfo.FirstBlockSize = 400000;
    }
    w.FilesList = {src / "a.bin", src / "b.bin", src / "c.txt"};
    const base::ScopeExit disarm([] { testsupport::fault::Disarm(); });
    testsupport::fault::FailWritesUnder(dst.Path().string(), c.failAfter, ENOSPC);
    try {
      w.Zip();
      ADD_FAILURE() << "the full disk went unnoticed";
    } catch (const base::Exception& e) {
      EXPECT_EQ(e.Errno(), ENOSPC) << e.what();
      EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos)
          << e.what();
    }
    testsupport::fault::Disarm();
    EXPECT_EQ(ReadFile(archive), before);
    if (c.volumes) {
      EXPECT_EQ(ReadFile(dst / "set.001"), old);
    }
    EXPECT_EQ(Names(dst.Path()), namesBefore) << "a temporary file or volume was left";
  }
}

TEST(WriterSafety, ReplaceWritesAFreshArchiveAndKeepNeverOverwrites) {
  TempDir src, dst;
  WriteFile(src / "new.txt", "new");
  WriteFile(src / "old.txt", "old");
  const std::string archive = dst / "b.zip";
  {
    TZipWriter w;
    w.SetZipName(archive);
    w.FilesList = {src / "old.txt"};
    w.Zip();
  }
  {
    TZipWriter w;
    w.SetZipName(archive);
    w.ExistingArchive = TExistingArchive::Replace;
    w.FilesList = {src / "new.txt"};
    w.Zip();
  }
  EXPECT_EQ(Unpack(archive), (std::map<std::string, std::string>{{"new.txt", "new"}}))
      << "the old entries went with the old archive";

  // An archive that appears under the name while the run works is never replaced.
  const std::string racing = dst / "race.zip";
  TZipWriter w;
  w.SetZipName(racing);
  w.ExistingArchive = TExistingArchive::Keep;
  w.FilesList = {src / "new.txt"};
  w.OnStartZip = [&](TZipWriter&, const std::string&, TZipHeaderInfo&, bool&) {
    WriteFile(racing, "made by someone else");
  };
  EXPECT_THROW(w.Zip(), EArchiveExists);
  EXPECT_EQ(ReadFile(racing), "made by someone else");
  EXPECT_TRUE(WriterTempsIn(dst.Path()).empty());
}

TEST(WriterSafety, TemporaryFilesOfKilledRunsAreRemovedButNotThoseInUse) {
  TempDir src, dst;
  WriteFile(src / "f.txt", "data");
  const std::string stale = dst / ".ovaruz-abc123.tmp";
  const std::string held = dst / ".ovaruz-xyz789.tmp";
  const std::string user = dst / ".ovaruz-notes.txt";
  WriteFile(stale, "left by a killed run");
  WriteFile(held, "a writer at work");
  WriteFile(user, "not ours");
  const int fd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);

  TZipWriter w;
  w.SetZipName(dst / "b.zip");
  w.FilesList = {src / "f.txt"};
  w.Zip();
  ::close(fd);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(held));
  EXPECT_TRUE(fs::exists(user));
  EXPECT_EQ(Unpack(dst / "b.zip").size(), 1u);
}

// A file that fails in the middle of its read is taken out again and named, whatever the path
// it took through the writer; the archive holds the others, whole.
TEST(WriterSafety, AReadErrorNeverStoresAShortEntry) {
  struct Case {
    const char* what;
    int level;
    int threads;
    bool volumes;
    std::string password;
  } cases[] = {
      {"stored", 0, 1, false, ""},
      {"deflated on one thread", 6, 1, false, ""},
      {"deflated in blocks", 6, 4, false, ""},
      {"encrypted", 6, 1, false, "pw"},
      {"multi-volume", 6, 1, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir good, bad, dst;
    WriteFile(good / "first.txt", std::string(1000, 'a'));
    WriteFile(bad / "broken.bin", Noise(900000, 3));
    WriteFile(good / "last.txt", std::string(2000, 'z'));
    TZipWriter w;
    w.SetZipName(dst / "b.zip");
    w.PackLevel = c.level;
    w.Threads = c.threads;
    w.Password = c.password;
    if (c.volumes) w.SetMultiMode(TMultiMode::mmBlocks);
    w.FilesList = {good / "first.txt", bad / "broken.bin", good / "last.txt"};
    const base::ScopeExit disarm([] { testsupport::fault::Disarm(); });
    testsupport::fault::FailReadsUnder(bad.Path().string(), 500000, EIO);
    w.Zip();
    testsupport::fault::Disarm();
    ASSERT_EQ(w.Skipped().size(), 1u);
    EXPECT_EQ(w.Skipped()[0].name, bad / "broken.bin");
    EXPECT_EQ(w.Skipped()[0].reason, "Input/output error");
    EXPECT_EQ(Unpack(w.ZipName(), c.password),
              (std::map<std::string, std::string>{{"first.txt", std::string(1000, 'a')},
                                                  {"last.txt", std::string(2000, 'z')}}));
    if (testsupport::HaveTool("unzip") && !c.volumes) {
      auto r = RunCommand("unzip -tq -P " + ShellQuote(c.password) + " " + ShellQuote(w.ZipName()));
      EXPECT_EQ(r.status, 0) << r.output;
    }
  }
}

// The file grows while it is read: the entry holds what was read, and its CRC, the header's check
// byte and the data agree for us and for the peers.
TEST(WriterSafety, AnEncryptedFileThatGrowsWhileReadStaysDecryptable) {
  TempDir src, dst;
  const std::string file = src / "growing.log";
  // Larger than what is read whole, so that it is read as it grows.
  WriteFile(file, Noise(9 << 20, 4));
  TZipWriter w;
  w.SetZipName(dst / "b.zip");
  w.Password = "secret";
  w.Threads = 1;
  w.FilesList = {file};
  bool grown = false;
  w.OnFilePercentDone = [&](TZipReader&, int) {
    if (grown) return;
    grown = true;
    std::ofstream(file, std::ios::app | std::ios::binary) << Noise(50000, 5);
  };
  w.Zip();
  ASSERT_TRUE(grown);
  EXPECT_EQ(Unpack(w.ZipName(), "secret")["growing.log"], ReadFile(file));
  TZipReader r;
  r.SetZipName(w.ZipName());
  r.Password = "secret";
  std::vector<TEntryProblem> problems;
  EXPECT_EQ(r.TestEntries(problems), 1);
  EXPECT_TRUE(problems.empty());
  if (testsupport::HaveTool("unzip")) {
    auto u = RunCommand("unzip -tq -P secret " + ShellQuote(w.ZipName()));
    EXPECT_EQ(u.status, 0) << u.output;
  }
  const std::string sevenZip = testsupport::HaveTool("7zz") ? "7zz" : "";
  if (!sevenZip.empty()) {
    auto s = RunCommand(sevenZip + " t -psecret " + ShellQuote(w.ZipName()));
    EXPECT_EQ(s.status, 0) << s.output;
  }
}
