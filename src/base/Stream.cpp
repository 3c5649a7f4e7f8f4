// The stream classes on file handles (through base/File.h) and memory.
#include "base/Stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/Errors.h"
#include "base/File.h"

namespace base {

// Relies on seeking: it finds the end and then goes back to the old position. Seek failures
// propagate as exceptions.
std::int64_t Stream::Size() {
  std::int64_t pos = Seek(0, TSeekOrigin::soCurrent);
  std::int64_t size = Seek(0, TSeekOrigin::soEnd);
  Seek(pos, TSeekOrigin::soBeginning);
  return size;
}

void Stream::SetSize(std::int64_t) {
  throw EStreamError("Stream does not support resizing");
}

// A short read throws. A count of zero or less does nothing.
void Stream::ReadBuffer(void* buffer, std::int64_t count) {
  if (count > 0 && Read(buffer, count) != count) throw EStreamError("Stream read error");
}

void Stream::WriteBuffer(const void* buffer, std::int64_t count) {
  if (count > 0 && Write(buffer, count) != count) throw EStreamError("Stream write error");
}

// A count of 0 means the whole source from its start, so the source is rewound first. The buffer
// is at most 64 KiB: for 100000 bytes it copies 65536 and then 34464. Any short read or write
// throws, so the return value always equals count.
std::int64_t Stream::CopyFrom(Stream& source, std::int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(std::min<std::int64_t>(count, 65536)));
  std::int64_t done = 0;
  while (done < count) {
    std::int64_t n = std::min<std::int64_t>(count - done, static_cast<std::int64_t>(buf.size()));
    source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    done += n;
  }
  return done;
}

// Read and write errors are not thrown here. The bytes actually moved are returned and the error
// code is kept in lastError_, so callers compare the count.
std::int64_t HandleStream::Read(void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  const IoResult r = ReadFull(handle_, buffer, static_cast<std::size_t>(count));
  return Moved(r.bytes, r.error);
}

std::int64_t HandleStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  const IoResult r = WriteAll(handle_, buffer, static_cast<std::size_t>(count));
  return Moved(r.bytes, r.error);
}

std::int64_t HandleStream::Moved(std::int64_t done, const std::error_code& error) {
  if (error) lastError_ = error.value();
  // A pos_ of -1 means the position is unknown; it then stays unknown until the next real seek.
  if (pos_ >= 0) pos_ += done;
  return done;
}

std::int64_t HandleStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  // Asking for the position costs no system call once it is known.
  if (origin == TSeekOrigin::soCurrent && offset == 0 && pos_ >= 0) return pos_;
  const SeekFrom from = origin == TSeekOrigin::soBeginning ? SeekFrom::Begin
                        : origin == TSeekOrigin::soCurrent ? SeekFrom::Current
                                                           : SeekFrom::End;
  const Result<std::int64_t> r = SeekFile(handle_, offset, from);
  if (!r) {
    const int err = r.error().value();
    pos_ = -1;
    throw EStreamError(WithReason("Stream seek error", err), err);
  }
  pos_ = *r;
  return pos_;
}

// Regular files report their size without seeking. Pipes and other kinds fall back to the
// seek-based size.
std::int64_t HandleStream::Size() {
  const Result<FileInfo> info = FileInfoOf(handle_);
  if (info && info->kind == FileKind::Regular) return info->size;
  return Stream::Size();
}

void HandleStream::SetSize(std::int64_t size) {
  // Making the position unknown forces the next position query to ask the system. If the file
  // shrank below it, the stream is moved to the new end.
  pos_ = -1;
  if (const std::error_code error = ResizeFile(handle_, size)) {
    const int err = error.value();
    throw EStreamError(WithReason("Stream resize error", err), err);
  }
  if (Position() > size) Seek(size, TSeekOrigin::soBeginning);
}

FileStream::FileStream(const std::string& fileName, unsigned mode)
    : HandleStream(kNoFile), fileName_(fileName) {
  // fmCreate creates or truncates for reading and writing. Other modes pick access from their low
  // two bits, defaulting to read.
  if (mode == fmCreate) {
    Result<FileDescriptor> file = OpenFile(fileName, kOpenReadWrite | kOpenCreate | kOpenTruncate);
    if (!file) {
      const int err = file.error().value();
      throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(err), err);
    }
    handle_ = file->release();
    return;
  }
  const unsigned access = (mode & 3) == fmOpenWrite       ? kOpenWrite
                          : (mode & 3) == fmOpenReadWrite ? kOpenReadWrite
                                                          : kOpenRead;
  Result<FileDescriptor> file = OpenFile(fileName, access);
  std::error_code error = file.error();
  if (file) {
    const Result<FileInfo> info = FileInfoOf(file->get());
    // Opening a directory can succeed, so it is refused here as EISDIR.
    if (info && info->kind == FileKind::Directory) error = SystemError(EISDIR);
  }
  if (error) {
    const int err = error.value();
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(err), err);
  }
  handle_ = file->release();
}

FileStream::~FileStream() {
  FileDescriptor(handle_).Close();
}

std::int64_t MemoryStream::Read(void* buffer, std::int64_t count) {
  std::int64_t size = static_cast<std::int64_t>(data_.size());
  // At or past the end, it reads nothing and returns 0.
  if (count <= 0 || pos_ >= size) return 0;
  std::int64_t n = std::min(count, size - pos_);
  std::memcpy(buffer, data_.data() + pos_, static_cast<std::size_t>(n));
  pos_ += n;
  return n;
}

std::int64_t MemoryStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  // Grows the buffer to end exactly where the written bytes end. A gap left by seeking past the
  // end is filled by resize.
  if (pos_ + count > static_cast<std::int64_t>(data_.size()))
    data_.resize(static_cast<std::size_t>(pos_ + count));
  std::memcpy(data_.data() + pos_, buffer, static_cast<std::size_t>(count));
  pos_ += count;
  return count;
}

std::int64_t MemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = origin == TSeekOrigin::soBeginning ? 0
                      : origin == TSeekOrigin::soCurrent ? pos_
                                                         : static_cast<std::int64_t>(data_.size());
  // Only a negative target is refused; seeking past the end is allowed. With 10 bytes, Seek(-4,
  // soEnd) gives 6.
  if (base + offset < 0) throw EStreamError("Stream seek error");
  pos_ = base + offset;
  return pos_;
}

void MemoryStream::SetSize(std::int64_t size) {
  data_.resize(static_cast<std::size_t>(size));
  // Shrinking pulls the position back to the new end.
  if (pos_ > size) pos_ = size;
}

}  // namespace base
