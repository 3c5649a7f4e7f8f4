// The platform-neutral parts of file access: the replaceable read and write entry points, and
// the loops that read or write a whole buffer on top of single calls.
#include "base/File.h"

#include <atomic>
#include <cerrno>

#include "base/FileIo.h"

namespace base {

namespace {
// nullptr means no table is installed and the platform's is used; the release store pairs with the
// acquire load so a reader that sees a new pointer also sees the table it points to.
std::atomic<const FileIo*> installedIo{nullptr};

IoResult Moved(std::int64_t result) {
  // A negative result is minus the error number, so -EIO gives no bytes and the EIO code.
  if (result < 0) return {0, SystemError(static_cast<int>(-result))};
  return {result, {}};
}
}  // namespace

const FileIo& CurrentFileIo() {
  const FileIo* io = installedIo.load(std::memory_order_acquire);
  return io != nullptr ? *io : PlatformFileIo();
}

void InstallFileIo(const FileIo* io) {
  installedIo.store(io, std::memory_order_release);
}

IoResult ReadSome(FileHandle fd, void* buffer, std::size_t count) {
  for (;;) {
    const std::int64_t n = CurrentFileIo().read(fd, buffer, count);
    // Only an interrupted call is retried; any other result, including 0 at the end of a file, is
    // returned as is.
    if (n != -EINTR) return Moved(n);
  }
}

IoResult WriteSome(FileHandle fd, const void* buffer, std::size_t count) {
  for (;;) {
    const std::int64_t n = CurrentFileIo().write(fd, buffer, count);
    if (n != -EINTR) return Moved(n);
  }
}

IoResult ReadSomeAt(FileHandle fd, void* buffer, std::size_t count, std::int64_t offset) {
  for (;;) {
    const std::int64_t n = CurrentFileIo().readAt(fd, buffer, count, offset);
    if (n != -EINTR) return Moved(n);
  }
}

IoResult WriteSomeAt(FileHandle fd, const void* buffer, std::size_t count, std::int64_t offset) {
  for (;;) {
    const std::int64_t n = CurrentFileIo().writeAt(fd, buffer, count, offset);
    if (n != -EINTR) return Moved(n);
  }
}

IoResult ReadFull(FileHandle fd, void* buffer, std::size_t count) {
  auto* p = static_cast<char*>(buffer);
  IoResult total;
  while (static_cast<std::size_t>(total.bytes) < count) {
    const IoResult r = ReadSome(fd, p + total.bytes, count - static_cast<std::size_t>(total.bytes));
    total.bytes += r.bytes;
    total.error = r.error;
    // Zero bytes with no error is the end of the file: the loop stops with an empty error, and
    // bytes below count tells the caller.
    if (r.error || r.bytes == 0) break;
  }
  return total;
}

IoResult WriteAll(FileHandle fd, const void* buffer, std::size_t count) {
  // Some systems refuse single writes above 2 GiB; such a buffer goes in pieces.
  constexpr std::size_t kMaxPiece = std::size_t{1} << 30;
  const auto* p = static_cast<const char*>(buffer);
  IoResult total;
  while (static_cast<std::size_t>(total.bytes) < count) {
    const std::size_t left = count - static_cast<std::size_t>(total.bytes);
    // Each call is limited to 1 GiB, so a 3 GiB buffer takes at least three calls.
    const IoResult r = WriteSome(fd, p + total.bytes, left < kMaxPiece ? left : kMaxPiece);
    total.bytes += r.bytes;
    if (r.error || r.bytes == 0) {
      // A write that moves nothing without an error is reported as EIO, since the loop would
      // otherwise spin forever.
      total.error = r.error ? r.error : SystemError(EIO);
      break;
    }
  }
  return total;
}

Result<std::string> ReadWholeFile(const std::string& path) {
  Result<FileDescriptor> file = OpenFile(path, kOpenRead);
  if (!file) return file.error();
  std::string text;
  char buffer[65536];
  for (;;) {
    const IoResult r = ReadSome(file->get(), buffer, sizeof buffer);
    if (r.error) return r.error;
    // The first zero-byte read ends the loop, so an empty file gives an empty string.
    if (r.bytes == 0) return text;
    text.append(buffer, static_cast<std::size_t>(r.bytes));
  }
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  // Without this check a self-move would close the very handle it is meant to keep.
  if (this != &other) {
    Close();
    fd_ = other.release();
  }
  return *this;
}

FileDescriptor::~FileDescriptor() {
  // Any error from closing is dropped here; a caller that needs it calls Close first.
  Close();
}

}  // namespace base
