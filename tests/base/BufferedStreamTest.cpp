// Tests of the buffered stream and the buffered file stream: round trips and a randomized
// comparison with a plain memory stream, seeking, put-back, failing writes, and flushing on
// destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/BufferedStream.h"
#include "base/Errors.h"
#include "base/Stream.h"

namespace base {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Deterministic pseudo-random bytes: the same size and seed always give the same data, so results
// can be compared across streams.
Bytes Pattern(std::size_t n, unsigned seed = 1) {
  Bytes out(n);
  std::mt19937 rng(seed);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

// A temporary folder removed at the end of the test.
class TempFolder {
 public:
  // mkdtemp replaces the XXXXXX in place, which is why it writes into the string's own buffer.
  TempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ovz-bufstream-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  // The error_code overload keeps the destructor from throwing if removal fails.
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

Bytes ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A memory stream that takes `budget` bytes in all and then refuses to write more.
class FailingStream : public base::MemoryStream {
 public:
  explicit FailingStream(std::int64_t budget) : budget_(budget) {}
  // Caps every write at what is left of the budget. With a budget of 4, writing 8 bytes stores 4
  // and leaves a budget of 0, so every later write stores nothing.
  std::int64_t Write(const void* buffer, std::int64_t count) override {
    std::int64_t n = std::min(count, budget_);
    budget_ -= n;
    return base::MemoryStream::Write(buffer, n);
  }

 private:
  std::int64_t budget_;
};

// Counts the buffer's fill and flush notifications.
struct Counters {
  int fills = 0;
  int flushes = 0;
  // Assigning the handlers replaces any earlier ones. The lambdas capture this, so the Counters
  // must outlive every notification from s.
  void Attach(base::BufferedStream& s) {
    s.OnFill = [this](base::BufferedStream&) { ++fills; };
    s.OnFlush = [this](base::BufferedStream&) { ++flushes; };
  }
};

// Writes data through `s` in chunks of varying size, checking position and size as it goes, then
// reads it back from the start in other chunk sizes.
void RoundTrip(base::BufferedStream& s, const Bytes& data) {
  // The chunk sizes cycle, so writes straddle the buffer boundaries for buffer sizes 1, 8 and 8192
  // alike.
  const std::size_t writeChunks[] = {1, 5, 13, 100, 3000};
  std::size_t done = 0;
  for (std::size_t i = 0; done < data.size(); ++i) {
    std::size_t n = std::min(writeChunks[i % 5], data.size() - done);
    ASSERT_EQ(s.Write(data.data() + done, static_cast<std::int64_t>(n)),
              static_cast<std::int64_t>(n));
    done += n;
    ASSERT_EQ(s.Position(), static_cast<std::int64_t>(done));
    ASSERT_EQ(s.Size(), static_cast<std::int64_t>(done));
  }
  ASSERT_EQ(s.Seek(0, base::TSeekOrigin::soBeginning), 0);
  const std::size_t readChunks[] = {7, 1, 4096, 2};
  // Ten spare bytes make the last read ask for more than remains. It must then come up short, and
  // a read of 0 ends the loop.
  Bytes back(data.size() + 10);
  std::size_t got = 0;
  for (std::size_t i = 0;; ++i) {
    std::int64_t n = s.Read(back.data() + got, static_cast<std::int64_t>(readChunks[i % 4]));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  back.resize(got);
  EXPECT_EQ(back, data);
  EXPECT_EQ(s.Position(), static_cast<std::int64_t>(data.size()));
}

TEST(BufferStream, RoundTripAcrossBufferSizes) {
  TempFolder dir;
  // The data sizes 7, 8 and 9 sit around the 8-byte buffer, and 20000 runs past the 8192-byte one.
  for (int bufferSize : {1, 8, 8192}) {
    for (std::size_t size : {1u, 7u, 8u, 9u, 4096u, 20000u}) {
      SCOPED_TRACE("buffer " + std::to_string(bufferSize) + ", data " + std::to_string(size));
      const Bytes data = Pattern(size, static_cast<unsigned>(size));
      base::MemoryStream memory;
      {
        base::BufferedStream s(&memory, bufferSize);
        RoundTrip(s, data);
      }
      EXPECT_EQ(memory.Data(), data);

      const std::string path = dir.File("round" + std::to_string(bufferSize));
      {
        base::BufferedFileStream f(path, bufferSize, false, base::fmCreate);
        RoundTrip(f, data);
      }
      EXPECT_EQ(ReadWholeFile(path), data);
    }
  }
}

// Random reads, writes and seeks on the buffered stream and on a plain memory stream must give the
// same results, positions, sizes and final contents. Writing straight after reading is included.
// finalData receives what the wrapped stream must hold once s is destroyed.
void CompareWithPlainStream(base::Stream& s, int bufferSize, unsigned seed, Bytes& finalData) {
  std::mt19937 rng(seed);
  base::MemoryStream model;
  // Single operations can span up to three buffers plus a few bytes, capped at 200 so large
  // buffers stay fast.
  const int maxLen = std::min(3 * bufferSize + 3, 200);
  for (int step = 0; step < 500; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const std::int64_t size = model.Size();
    const std::int64_t pos = model.Position();
    switch (rng() % 4) {
      case 0:
      case 1: {
        Bytes data = Pattern(rng() % maxLen, rng());
        auto n = static_cast<std::int64_t>(data.size());
        ASSERT_EQ(s.Write(data.data(), n), n);
        model.Write(data.data(), n);
        break;
      }
      case 2: {
        auto n = static_cast<std::int64_t>(rng() % maxLen);
        Bytes got(static_cast<std::size_t>(n)), want(static_cast<std::size_t>(n));
        ASSERT_EQ(s.Read(got.data(), n), model.Read(want.data(), n));
        ASSERT_EQ(got, want);
        break;
      }
      default: {
        const auto origin = static_cast<base::TSeekOrigin>(rng() % 3);
        std::int64_t target;
        if (origin == base::TSeekOrigin::soBeginning) {
          // Targets of up to three bytes past the current end are included.
          target = static_cast<std::int64_t>(rng() % (size + 4));
          ASSERT_EQ(s.Seek(target, base::TSeekOrigin::soBeginning), target);
        } else if (origin == base::TSeekOrigin::soCurrent) {
          target = static_cast<std::int64_t>(rng() % (size + 4));
          // The offset is relative to the model's position and may be negative. For example, at
          // position 50 with target 10 the offset is -40.
          ASSERT_EQ(s.Seek(target - pos, base::TSeekOrigin::soCurrent), target);
        } else {
          // The buffered stream gets back or -back at random, and both must land on size - back.
          // The model is moved with an absolute seek to the same target.
          std::int64_t back = static_cast<std::int64_t>(rng() % (size + 1));
          target = size - back;
          ASSERT_EQ(s.Seek(rng() % 2 ? back : -back, base::TSeekOrigin::soEnd), target);
        }
        model.Seek(target, base::TSeekOrigin::soBeginning);
      }
    }
    ASSERT_EQ(s.Position(), model.Position());
    ASSERT_EQ(s.Size(), model.Size());
  }
  // Everything reads back through the buffer as well.
  ASSERT_EQ(s.Seek(0, base::TSeekOrigin::soBeginning), 0);
  // One byte more than the data, so the read must come up short by exactly one.
  Bytes all(model.Data().size() + 1);
  ASSERT_EQ(s.Read(all.data(), static_cast<std::int64_t>(all.size())),
            static_cast<std::int64_t>(model.Data().size()));
  all.pop_back();
  EXPECT_EQ(all, model.Data());
  // Leave some bytes pending for the destructor.
  s.Seek(0, base::TSeekOrigin::soEnd);
  s.Write("tail", 4);
  model.Seek(0, base::TSeekOrigin::soEnd);
  model.Write("tail", 4);
  finalData = model.Data();
}

TEST(BufferStream, RandomOperationsMatchAPlainStream) {
  TempFolder dir;
  for (int bufferSize : {1, 3, 8, 64}) {
    for (unsigned seed : {1u, 2u, 3u}) {
      SCOPED_TRACE("buffer " + std::to_string(bufferSize) + ", seed " + std::to_string(seed));
      Bytes expected;
      base::MemoryStream memory;
      {
        base::BufferedStream s(&memory, bufferSize);
        CompareWithPlainStream(s, bufferSize, seed, expected);
      }
      EXPECT_EQ(memory.Data(), expected);

      const std::string path = dir.File("random");
      {
        base::BufferedFileStream f(path, bufferSize, false, base::fmCreate);
        CompareWithPlainStream(f, bufferSize, seed, expected);
      }
      EXPECT_EQ(ReadWholeFile(path), expected);
    }
  }
}

TEST(BufferStream, SeekFromEndCountsBackEitherSign) {
  const Bytes data = Pattern(100);
  struct Case {
    const char* what;
    std::int64_t seekFirst;  // -1: write all pending from the start
    std::int64_t writeLen;
    bool flush;
    // Worked through: 100 bytes pending give size 100 and target 78. Writing 5 bytes at 10 over
    // 100 wrapped bytes keeps size 100, so 78. Writing 20 bytes at 90 makes size 110, so 88.
    std::int64_t expected;  // 22 bytes before the logical end
  } cases[] = {
      {"all pending", -1, 100, false, 78},
      {"all flushed", -1, 100, true, 78},
      {"pending inside the wrapped data", 10, 5, false, 78},
      {"pending past the wrapped end", 90, 20, false, 88},
  };
  for (const Case& c : cases) {
    for (std::int64_t offset : {22, -22}) {
      SCOPED_TRACE(std::string(c.what) + ", offset " + std::to_string(offset));
      base::MemoryStream memory(c.seekFirst < 0 ? Bytes{} : data);
      base::BufferedStream s(&memory, 8192);
      if (c.seekFirst >= 0) s.Seek(c.seekFirst, base::TSeekOrigin::soBeginning);
      s.Write(data.data(), c.writeLen);
      if (c.flush) s.FlushBuffer();
      ASSERT_EQ(s.Seek(offset, base::TSeekOrigin::soEnd), c.expected);
      std::uint8_t b = 0;
      ASSERT_EQ(s.Read(&b, 1), 1);
      // The comparison relies on the seek having put the pending bytes into memory.
      EXPECT_EQ(b, memory.Data()[static_cast<std::size_t>(c.expected)]);
    }
  }
}

TEST(BufferStream, SeekToTheCurrentPositionKeepsTheBuffer) {
  const Bytes data = Pattern(100);
  base::MemoryStream memory(data);
  base::BufferedStream s(&memory, 16);
  Counters count;
  count.Attach(s);
  std::uint8_t buf[16];
  ASSERT_EQ(s.Read(buf, 3), 3);
  ASSERT_EQ(count.fills, 1);
  EXPECT_EQ(s.Seek(3, base::TSeekOrigin::soBeginning), 3);
  EXPECT_EQ(s.Seek(0, base::TSeekOrigin::soCurrent), 3);
  // With size 100, an offset of 97 from the end is position 3, the current one, so the buffer is
  // kept.
  EXPECT_EQ(s.Seek(97, base::TSeekOrigin::soEnd), 3);
  EXPECT_EQ(s.Position(), 3);
  ASSERT_EQ(s.Read(buf, 13), 13);
  // 3 + 13 = 16 bytes is exactly the 16-byte buffer filled once.
  EXPECT_EQ(count.fills, 1) << "the rest of the first buffer came from memory";
  EXPECT_EQ(buf[0], data[3]);
  ASSERT_EQ(s.Read(buf, 1), 1);
  // The 17th byte lies outside the first fill and needs a second one.
  EXPECT_EQ(count.fills, 2);
  // A different target drops the buffer and reads afresh.
  EXPECT_EQ(s.Seek(5, base::TSeekOrigin::soBeginning), 5);
  EXPECT_EQ(s.GetState(), base::BufferedStream::State::bsIdle);
  ASSERT_EQ(s.Read(buf, 1), 1);
  EXPECT_EQ(buf[0], data[5]);
  EXPECT_EQ(count.fills, 3);

  // While writing, seeking to the position neither flushes nor drops the pending bytes.
  base::MemoryStream out;
  base::BufferedStream w(&out, 16);
  count.Attach(w);
  w.Write("abcd", 4);
  // The pending "abcd" ends at 4. Seeking there, or to the end, changes nothing, whereas seeking
  // to 1 below must first flush "abcdef".
  EXPECT_EQ(w.Seek(4, base::TSeekOrigin::soBeginning), 4);
  EXPECT_EQ(w.Seek(0, base::TSeekOrigin::soEnd), 4);
  EXPECT_EQ(count.flushes, 0);
  EXPECT_TRUE(out.Data().empty());
  w.Write("ef", 2);
  EXPECT_EQ(w.Seek(1, base::TSeekOrigin::soBeginning), 1);
  EXPECT_EQ(count.flushes, 1);
  EXPECT_EQ(std::string(out.Data().begin(), out.Data().end()), "abcdef");
}

TEST(BufferStream, InvalidSeekOriginNamesTheValue) {
  base::MemoryStream memory(Pattern(10));
  base::BufferedStream s(&memory, 8);
  // Origins outside the three defined values, negative and large alike.
  for (int origin : {3, -1, 42}) {
    try {
      s.Seek(0, static_cast<base::TSeekOrigin>(origin));
      ADD_FAILURE() << "no error for origin " << origin;
    } catch (const base::Exception& e) {
      EXPECT_NE(std::string(e.what()).find(std::to_string(origin)), std::string::npos) << e.what();
    }
  }
}

TEST(BufferStream, PutBack) {
  base::MemoryStream memory(Bytes{'a', 'b', 'c', 'd'});
  base::BufferedStream s(&memory, 8);
  EXPECT_THROW(s.PutBack('x'), base::EStreamError) << "nothing read yet";
  char buf[4] = {};
  // After reading 2 bytes, two put-backs return to the buffer's start, and the read then sees the
  // put-back bytes in place of "ab".
  ASSERT_EQ(s.Read(buf, 2), 2);
  s.PutBack('Y');
  EXPECT_EQ(s.Position(), 1);
  s.PutBack('X');
  EXPECT_EQ(s.Position(), 0);
  EXPECT_THROW(s.PutBack('W'), base::EStreamError) << "back at the buffer's start";
  ASSERT_EQ(s.Read(buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "XYcd");
  s.Seek(1, base::TSeekOrigin::soBeginning);
  EXPECT_THROW(s.PutBack('x'), base::EStreamError) << "a seek unsets the buffer";
}

TEST(BufferStream, StatesNotificationsAndWritingAfterReading) {
  base::MemoryStream memory(Bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'});
  base::BufferedStream s(&memory, 4);
  Counters count;
  count.Attach(s);
  EXPECT_EQ(s.GetState(), base::BufferedStream::State::bsIdle);
  char buf[3];
  // A 4-byte buffer fills with "abcd", so the wrapped stream is at 4 while the logical position is
  // 3.
  ASSERT_EQ(s.Read(buf, 3), 3);
  EXPECT_EQ(s.GetState(), base::BufferedStream::State::bsReading);
  EXPECT_EQ(memory.Position(), 4);
  EXPECT_EQ(s.Position(), 3);
  // "XY" overwrites "de" at positions 3 and 4, which the flushed contents below show as
  // "abcXYfghij".
  ASSERT_EQ(s.Write("XY", 2), 2);  // lands at the logical position, not the wrapped one
  EXPECT_EQ(s.GetState(), base::BufferedStream::State::bsWriting);
  EXPECT_EQ(s.Position(), 5);
  EXPECT_EQ(s.Size(), 10);
  ASSERT_EQ(s.Read(buf, 1), 1);  // flushes first
  EXPECT_EQ(buf[0], 'f');
  EXPECT_EQ(count.flushes, 1);
  EXPECT_EQ(std::string(memory.Data().begin(), memory.Data().end()), "abcXYfghij");

  // Flushing while reading has nothing pending: the bytes read ahead are not written back.
  ASSERT_EQ(s.Read(buf, 1), 1);
  ASSERT_EQ(s.GetState(), base::BufferedStream::State::bsReading);
  EXPECT_TRUE(s.FlushBuffer());
  EXPECT_EQ(std::string(memory.Data().begin(), memory.Data().end()), "abcXYfghij");

  // At the end there is nothing to read, so FillBuffer fails and the stream goes back to idle.
  s.Seek(0, base::TSeekOrigin::soEnd);
  EXPECT_FALSE(s.FillBuffer());
  EXPECT_EQ(s.GetState(), base::BufferedStream::State::bsIdle);
  s.Write("k", 1);
  EXPECT_TRUE(s.FlushBuffer());
  EXPECT_EQ(s.GetState(), base::BufferedStream::State::bsIdle);
  EXPECT_EQ(memory.Data().size(), 11u);
}

TEST(BufferStream, FailingFlushShowsOnlyWhenTheWriteOverflowed) {
  const Bytes data = Pattern(40);
  struct Case {
    std::int64_t budget;
    std::int64_t count;
    std::int64_t result;
    // Traced with the 8-byte buffer: a budget of 8 and a count of 20 store the first 8 bytes,
    // buffer the next 8, fail flushing them and return 16. A budget of 100 stores 16 and keeps 4
    // pending, so it returns 20.
    std::size_t stored;
  } cases[] = {
      {0, 5, 5, 0},       // fits in the buffer: nothing flushed yet
      {0, 8, 8, 0},       // exactly fills it: the failed flush does not show
      {0, 9, 8, 0},       // more than fits: short
      {4, 9, 8, 4},       // a partial flush fails too
      {8, 20, 16, 8},     // the first flush succeeds, the second fails
      {100, 20, 20, 16},  // control: nothing fails
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("budget " + std::to_string(c.budget) + ", count " + std::to_string(c.count));
    FailingStream target(c.budget);
    base::BufferedStream s(&target, 8);
    EXPECT_EQ(s.Write(data.data(), c.count), c.result);
    EXPECT_EQ(target.Data().size(), c.stored);
  }

  // Pending bytes that cannot be flushed make a seek elsewhere fail.
  for (std::int64_t budget : {0, 2}) {
    FailingStream target(budget);
    base::BufferedStream s(&target, 8);
    ASSERT_EQ(s.Write(data.data(), 5), 5);
    EXPECT_EQ(s.Seek(0, base::TSeekOrigin::soCurrent), 5)
        << "no flush needed for the current position";
    EXPECT_THROW(s.Seek(0, base::TSeekOrigin::soBeginning), base::Exception) << "budget " << budget;
  }
}

TEST(BufferStream, DestroyingFlushesPendingBytes) {
  TempFolder dir;
  const Bytes data = Pattern(100);
  for (bool flushOnClose : {false, true}) {
    const std::string path = dir.File(flushOnClose ? "synced" : "plain");
    {
      base::BufferedFileStream f(path, 64, flushOnClose, base::fmCreate);
      ASSERT_EQ(f.Write(data.data(), 100), 100);
      EXPECT_EQ(std::filesystem::file_size(path), 64u) << "36 bytes still pending";
      EXPECT_EQ(f.Size(), 100);
      EXPECT_EQ(f.Position(), 100);
    }
    EXPECT_EQ(ReadWholeFile(path), data);

    // Overwrite a few bytes in place, then read the file back through the buffer.
    {
      // Reopened for reading and writing with a 16-byte buffer. The 3 bytes written at 10 are only
      // flushed on destruction.
      base::BufferedFileStream f(path, 16, flushOnClose, base::fmOpenReadWrite);
      f.Seek(10, base::TSeekOrigin::soBeginning);
      f.Write("XYZ", 3);
    }
    Bytes expected = data;
    // copy_n takes the three letters without the literal's terminating zero.
    std::copy_n("XYZ", 3, expected.begin() + 10);
    {
      base::BufferedFileStream f(path, 16, flushOnClose, base::fmOpenRead | base::fmShareDenyWrite);
      EXPECT_EQ(f.Size(), 100);
      Bytes back(120);
      // Asks for 120 bytes to check that the read stops at the 100-byte end of the file.
      ASSERT_EQ(f.Read(back.data(), 120), 100);
      back.resize(100);
      EXPECT_EQ(back, expected);
    }
  }

  // A buffer over a memory stream flushes into it as well.
  base::MemoryStream memory;
  {
    // A memory stream gets the same treatment: 10 bytes stay in the 64-byte buffer until the
    // destructor writes them.
    base::BufferedStream s(&memory, 64, true);
    s.Write(data.data(), 10);
    EXPECT_TRUE(memory.Data().empty());
  }
  EXPECT_EQ(memory.Data(), Bytes(data.begin(), data.begin() + 10));
}

TEST(BufferStream, OpeningAMissingFileFails) {
  TempFolder dir;
  const std::string path = dir.File("absent.zip");
  try {
    base::BufferedFileStream f(path, 0, false, base::fmOpenRead | base::fmShareDenyWrite);
    ADD_FAILURE() << "opened a missing file";
  } catch (const base::EFOpenError& e) {
    // Only the prefix is compared, so whatever text follows the quoted path may vary.
    const std::string prefix = "Cannot open file \"" + path + "\".";
    EXPECT_EQ(std::string(e.what()).substr(0, prefix.size()), prefix) << e.what();
  }
}

}  // namespace
}  // namespace base
