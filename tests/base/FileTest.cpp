// Tests of the file seam: whole-buffer reads and writes over calls that move little at a time or
// are interrupted, errors as codes, and the faulty-files double the other tests rely on.
#include "base/File.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "base/Errors.h"
#include "base/FileIo.h"
#include "base/FileUtils.h"
#include "base/ScopeExit.h"
#include "base/Stream.h"
#include "support/FaultyFiles.h"

namespace base {
namespace {

// Entry points that move at most `piece` bytes per call and fail every other call with EINTR,
// or, with stalled, write nothing at all.
struct StingyIo {
  // Static inline so the plain function pointers in io can read settings the tests change between
  // cases.
  static inline std::size_t piece = 1;
  static inline bool stalled = false;
  // Shared by Read and Write: odd-numbered calls fail with EINTR, so every other call through
  // either one is interrupted.
  static inline int calls = 0;
  static std::int64_t Interrupted() { return ++calls % 2 == 1 ? -EINTR : 0; }
  // Caps a call at piece bytes; with piece 333 a 10000-byte write takes 31 calls that move data,
  // the last moving only 10.
  static std::size_t Cut(std::size_t n) { return n < piece ? n : piece; }
  static std::int64_t Read(int fd, void* b, std::size_t n) {
    if (Interrupted() != 0) return -EINTR;
    return PlatformFileIo().read(fd, b, Cut(n));
  }
  static std::int64_t Write(int fd, const void* b, std::size_t n) {
    if (Interrupted() != 0) return -EINTR;
    return stalled ? 0 : PlatformFileIo().write(fd, b, Cut(n));
  }
  // The positioned calls are only shortened, never interrupted.
  static std::int64_t ReadAt(int fd, void* b, std::size_t n, std::int64_t at) {
    return PlatformFileIo().readAt(fd, b, Cut(n), at);
  }
  static std::int64_t WriteAt(int fd, const void* b, std::size_t n, std::int64_t at) {
    return PlatformFileIo().writeAt(fd, b, Cut(n), at);
  }
  // Entries in the order read, write, readAt, writeAt; installed with InstallFileIo and removed by
  // passing nullptr.
  static inline const FileIo io{Read, Write, ReadAt, WriteAt};
};

class FileSeamTest : public testing::Test {
 protected:
  // Reinstalls the platform calls even when an assertion ends a test early, so later tests do not
  // run on the stingy table.
  void TearDown() override { InstallFileIo(nullptr); }
  testsupport::TempDir dir;
};

TEST_F(FileSeamTest, WholeBufferLoopsSurviveShortAndInterruptedCalls) {
  std::string data(10000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  // 1 byte per call, 333 bytes that do not divide 10000, and a piece larger than the whole buffer.
  for (std::size_t piece : {std::size_t{1}, std::size_t{333}, std::size_t{1} << 20}) {
    SCOPED_TRACE(piece);
    StingyIo::piece = piece;
    InstallFileIo(&StingyIo::io);
    const std::string name = dir / ("f" + std::to_string(piece));
    {
      Result<FileDescriptor> out = OpenFile(name, kOpenWrite | kOpenCreate | kOpenTruncate);
      ASSERT_TRUE(out) << out.error().message();
      const IoResult w = WriteAll(out->get(), data.data(), data.size());
      EXPECT_FALSE(w.error);
      EXPECT_EQ(w.bytes, static_cast<std::int64_t>(data.size()));
    }
    Result<FileDescriptor> in = OpenFile(name, kOpenRead);
    ASSERT_TRUE(in);
    // Ten bytes more than the file holds, so ReadFull reaches the end and still returns the 10000
    // bytes with no error.
    std::vector<char> back(data.size() + 10);
    const IoResult r = ReadFull(in->get(), back.data(), back.size());
    EXPECT_FALSE(r.error);  // the end of the file is no error
    EXPECT_EQ(r.bytes, static_cast<std::int64_t>(data.size()));
    EXPECT_EQ(std::string(back.data(), data.size()), data);
    // The platform calls are back, so the whole-file read checks the contents apart from the
    // stingy table.
    InstallFileIo(nullptr);
    Result<std::string> whole = ReadWholeFile(name);
    ASSERT_TRUE(whole);
    EXPECT_EQ(*whole, data);
  }
}

TEST_F(FileSeamTest, AWriteThatMovesNothingIsAnError) {
  Result<FileDescriptor> out = OpenFile(dir / "f", kOpenWrite | kOpenCreate);
  ASSERT_TRUE(out);
  // Stalled writes return 0 after each interrupt; the file is opened before the table is
  // installed, so only WriteAll sees it.
  StingyIo::stalled = true;
  const ScopeExit restore([] { StingyIo::stalled = false; });
  InstallFileIo(&StingyIo::io);
  const IoResult w = WriteAll(out->get(), "abc", 3);
  EXPECT_EQ(w.bytes, 0);
  EXPECT_EQ(w.error, std::errc::io_error);
}

TEST_F(FileSeamTest, FailuresComeAsErrorCodes) {
  EXPECT_EQ(OpenFile(dir / "absent", kOpenRead).error(), std::errc::no_such_file_or_directory);
  EXPECT_EQ(ReadWholeFile(dir / "absent").error(), std::errc::no_such_file_or_directory);
  EXPECT_EQ(FileInfoOf(dir / "absent").error(), std::errc::no_such_file_or_directory);
  testsupport::WriteFile(dir / "f", "x");
  // Renaming a file onto itself counts as an existing target.
  EXPECT_EQ(RenamePathNoReplace(dir / "f", dir / "f"), std::errc::file_exists);
  EXPECT_EQ(MakeFolder(dir / "f"), std::errc::file_exists);
  Result<FileDescriptor> in = OpenFile(dir / "f", kOpenRead);
  ASSERT_TRUE(in);
  // The descriptor was opened for reading only, so writing through it fails with a bad descriptor.
  EXPECT_EQ(WriteAll(in->get(), "y", 1).error, std::errc::bad_file_descriptor);
  // Close yields an error code, empty on success, and leaves the descriptor invalid.
  EXPECT_FALSE(in->Close());
  EXPECT_FALSE(in->valid());
}

// The double fails files under its folder only, after the given bytes, with its error number;
// Disarm restores normal writing.
TEST_F(FileSeamTest, FaultyFilesFailUnderTheirFolderAfterTheGivenBytes) {
  testsupport::WriteFile(dir / "bad/placeholder", "");
  testsupport::WriteFile(dir / "good/placeholder", "");
  const ScopeExit disarm([] { testsupport::fault::Disarm(); });
  // After 1500 bytes under bad: the first 1000 pass, the next write stops at 500, later writes
  // move nothing and WriteBuffer throws; after Disarm, 1000 more make 1000 + 500 + 1000 = 2500.
  testsupport::fault::FailWritesUnder(dir / "bad", 1500, ENOSPC);
  const std::string block(1000, 'b');
  FileStream good(dir / "good/out", fmCreate);
  FileStream bad(dir / "bad/out", fmCreate);
  EXPECT_EQ(bad.Write(block.data(), 1000), 1000);
  EXPECT_EQ(good.Write(block.data(), 1000), 1000);
  EXPECT_EQ(bad.Write(block.data(), 1000), 500);
  EXPECT_EQ(bad.LastError(), ENOSPC);
  EXPECT_EQ(bad.Write(block.data(), 1), 0);
  EXPECT_THROW(bad.WriteBuffer(block.data(), 1), EStreamError);
  EXPECT_EQ(good.Write(block.data(), 1000), 1000);
  EXPECT_EQ(good.LastError(), 0);
  testsupport::fault::Disarm();
  EXPECT_EQ(bad.Write(block.data(), 1000), 1000);
  EXPECT_EQ(FileSizeOf(dir / "bad/out"), 2500);
}

TEST_F(FileSeamTest, FaultyFilesFailReadsToo) {
  testsupport::WriteFile(dir / "bad/in", std::string(3000, 'r'));
  const ScopeExit disarm([] { testsupport::fault::Disarm(); });
  // Reads under bad stop at 2000 of the 3000 bytes; a new descriptor on the same file then fails
  // at once, even at offset 0, with EIO seen as io_error.
  testsupport::fault::FailReadsUnder(dir / "bad", 2000, EIO);
  FileStream in(dir / "bad/in", fmOpenRead);
  std::vector<char> buffer(3000);
  EXPECT_EQ(in.Read(buffer.data(), 3000), 2000);
  EXPECT_EQ(in.LastError(), EIO);
  Result<FileDescriptor> again = OpenFile(dir / "bad/in", kOpenRead);
  ASSERT_TRUE(again);
  EXPECT_EQ(ReadSomeAt(again->get(), buffer.data(), 10, 0).error, std::errc::io_error);
}

}  // namespace
}  // namespace base
