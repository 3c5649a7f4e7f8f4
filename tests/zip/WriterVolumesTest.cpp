// Multi-volume writing: numbered block files read back by the reader, headers never split across
// volumes, the final names, and the auxiliary directory file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "WriterTestSupport.h"
#include "base/FileUtils.h"
#include "base/LittleEndian.h"
#include "zip/TZipWriter.h"

using namespace zip;
namespace fs = std::filesystem;

namespace {
using testsupport::Noise;

struct VolumeCase {
  std::int64_t first, block;
  bool zfc;
};

// What the last volume of a set says about itself: the end record's (or, with ZIP64, the ZIP64
// end record's) disk and entry counts, and the central headers that really lie on it.
struct LastVolume {
  std::uint32_t thisDisk = 0;
  std::uint64_t entriesThisDisk = 0, totalEntries = 0;
  int centralHeaders = 0;
  bool zip64 = false;
};

LastVolume ReadLastVolume(const std::string& path) {
  const std::string d = testsupport::ReadFile(path);
  const auto* p = reinterpret_cast<const std::uint8_t*>(d.data());
  LastVolume v;
  const std::size_t eocd = d.size() - 22;  // no archive comment
  base::ByteReader end(p + eocd, 22);
  EXPECT_EQ(end.U32(), 0x06054B50u) << path;
  v.thisDisk = end.U16();
  const std::uint32_t centralDisk = end.U16();
  v.entriesThisDisk = end.U16();
  v.totalEntries = end.U16();
  end.Skip(4);
  std::size_t pos = centralDisk == v.thisDisk ? end.U32() : 0;
  std::size_t stop = eocd;
  if (v.totalEntries == 0xFFFF) {
    // The locator just before the end record names where the ZIP64 end record lies.
    base::ByteReader loc(p + eocd - 20, 20);
    EXPECT_EQ(loc.U32(), 0x07064B50u);
    EXPECT_EQ(loc.U32(), v.thisDisk);
    const std::uint64_t at = loc.U64();
    EXPECT_EQ(loc.U32(), v.thisDisk + 1);
    EXPECT_EQ(at, eocd - 20 - 56) << "the locator must point at the ZIP64 end record";
    base::ByteReader z(p + eocd - 20 - 56, 56);
    EXPECT_EQ(z.U32(), 0x06064B50u);
    z.Skip(12);
    EXPECT_EQ(z.U32(), v.thisDisk);
    z.Skip(4);
    v.entriesThisDisk = z.U64();
    v.totalEntries = z.U64();
    v.zip64 = true;
    stop = eocd - 20 - 56;
  }
  while (pos + 46 <= stop && base::ReadU32LE(p + pos) == 0x02014B50u) {
    base::ByteReader h(p + pos + 28, 6);
    const std::size_t name = h.U16(), extra = h.U16(), comment = h.U16();
    pos += 46 + name + extra + comment;
    ++v.centralHeaders;
  }
  EXPECT_EQ(pos, stop) << "central headers must run up to the end record";
  return v;
}
}  // namespace

TEST(WriterVolumes, BlockFilesRoundTripThroughTheReader) {
  const VolumeCase cases[] = {
      {40000, 60000, false}, {1000, 1000, true}, {10000000, 10000000, false}};
  for (const auto& c : cases) {
    testsupport::TempDir tmp;
    testsupport::WriteFile(tmp / "src/a.bin", Noise(150000, 1));
    testsupport::WriteFile(tmp / "src/b.txt", std::string(70000, 'b'));
    testsupport::WriteFile(tmp / "src/empty.txt", "");
    TZipWriter w;
    w.SetMultiMode(TMultiMode::mmBlocks);
    w.MultiZipInfo.FirstBlockSize = c.first;
    w.MultiZipInfo.BlockSize = c.block;
    w.MultiZipInfo.SaveZipInfoOnFirstDisk = c.zfc;
    w.SetZipName(tmp / "out/set.zip");
    fs::create_directories(tmp / "out");
    w.SetArchiveComment("spanning comment");
    w.FilesList = {tmp / "src/*"};
    ASSERT_EQ(w.Zip(), 3);

    std::vector<std::string> files;
    for (auto& f : fs::directory_iterator(tmp / "out")) files.push_back(f.path().filename());
    std::sort(files.begin(), files.end());
    if (c.first >= 1000000) {
      // One block: it takes the archive's own name.
      EXPECT_EQ(files, std::vector<std::string>{"set.zip"});
      EXPECT_EQ(w.ZipName(), tmp / "out/set.zip");
    } else {
      ASSERT_GT(files.size(), 2u);
      EXPECT_EQ(files[0], "set.001");
      EXPECT_EQ(w.ZipName(), tmp / ("out/" + files[files.size() - (c.zfc ? 2 : 1)]));
      EXPECT_EQ(c.zfc, fs::exists(tmp / "out/set.zfc"));
      EXPECT_LE(base::FileSizeOf(tmp / "out/set.001"), c.first);
      EXPECT_LE(base::FileSizeOf(tmp / "out/set.002"), c.block);
    }
    // Every volume has the mode a single archive has: that of a new file, umask applied.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (const auto& f : fs::directory_iterator(tmp / "out")) {
      struct stat st {};
      ASSERT_EQ(::stat(f.path().c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << f.path();
    }
    // The reader, opening the last volume, lists and extracts everything.
    TZipReader r;
    r.SetZipName(w.ZipName());
    r.LoadZipDirectory();
    ASSERT_EQ(r.EntryCount(), 3);
    EXPECT_EQ(r.ArchiveComment(), "spanning comment");
    r.SetDestDir(tmp / "back");
    r.DoAll = true;
    EXPECT_EQ(r.UnZip(), 3);
    for (const char* name : {"a.bin", "b.txt", "empty.txt"})
      EXPECT_EQ(testsupport::ReadFile(tmp / ("back/" + std::string(name))),
                testsupport::ReadFile(tmp / ("src/" + std::string(name))))
          << name;
  }
}

// The end record counts the central headers on its own (the last) volume, not all of them: for a
// central directory spread over several volumes, and for an end record that had to go alone to a
// new volume (0). The ZIP64 end record, written from 65,535 entries on, says the same, and its
// locator points at it on that volume (Info-ZIP's zip refuses the set otherwise).
TEST(WriterVolumes, EndRecordCountsTheCentralHeadersOnItsVolume) {
  struct Case {
    int files;
    std::int64_t fromBlock, toBlock;
  } cases[] = {{40, 1200, 1300}, {65535, 1000000, 1000000}};
  for (const Case& c : cases) {
    testsupport::TempDir tmp;
    for (int i = 0; i < c.files; ++i)
      testsupport::WriteFile(tmp / ("src/file-" + std::to_string(i) + ".txt"),
                             c.files < 1000 ? "entry " + std::to_string(i) + "\n" : "");
    bool sawShared = false, sawAlone = false;
    for (std::int64_t block = c.fromBlock; block <= c.toBlock; block += 10) {
      SCOPED_TRACE(::testing::Message() << c.files << " files, blocks of " << block);
      fs::remove_all(tmp / "out");
      fs::create_directories(tmp / "out");
      TZipWriter w;
      w.SetMultiMode(TMultiMode::mmBlocks);
      w.MultiZipInfo.FirstBlockSize = w.MultiZipInfo.BlockSize = block;
      w.SetZipName(tmp / "out/set.zip");
      w.FilesList = {tmp / "src/*"};
      ASSERT_EQ(w.Zip(), c.files);
      const LastVolume last = ReadLastVolume(w.ZipName());
      EXPECT_EQ(last.zip64, c.files >= 0xFFFF);
      EXPECT_EQ(last.totalEntries, static_cast<std::uint64_t>(c.files));
      ASSERT_LT(last.centralHeaders, c.files) << "the central directory must span volumes";
      EXPECT_EQ(last.entriesThisDisk, static_cast<std::uint64_t>(last.centralHeaders));
      (last.centralHeaders > 0 ? sawShared : sawAlone) = true;
      if (block == c.fromBlock) {
        TZipReader r;
        r.SetZipName(w.ZipName());
        r.LoadZipDirectory();
        EXPECT_EQ(r.EntryCount(), c.files);
      }
    }
    EXPECT_TRUE(sawShared);
    if (c.fromBlock != c.toBlock) {
      EXPECT_TRUE(sawAlone) << "no block size left the end record alone";
    }
  }
}
