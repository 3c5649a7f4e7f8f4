// The stream classes on file descriptors and memory.
#include "base/Stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "base/Errors.h"

namespace base {

std::int64_t Stream::Size() {
  std::int64_t pos = Seek(0, TSeekOrigin::soCurrent);
  std::int64_t size = Seek(0, TSeekOrigin::soEnd);
  Seek(pos, TSeekOrigin::soBeginning);
  return size;
}

void Stream::SetSize(std::int64_t) {
  throw EStreamError("Stream does not support resizing");
}

void Stream::ReadBuffer(void* buffer, std::int64_t count) {
  if (count > 0 && Read(buffer, count) != count) throw EStreamError("Stream read error");
}

void Stream::WriteBuffer(const void* buffer, std::int64_t count) {
  if (count > 0 && Write(buffer, count) != count) throw EStreamError("Stream write error");
}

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

namespace {
// An armed fault of reads or writes, if any.
struct IoFault {
  std::mutex lock;
  std::atomic<bool> armed{false};
  std::string folder;
  std::int64_t left = 0;
  int err = 0;
};
IoFault& Fault(bool reads) {
  static IoFault readFault, writeFault;
  return reads ? readFault : writeFault;
}

// How many of count bytes a read or write on fd may move before the armed fault strikes; sets
// err when the fault strikes on this call.
std::int64_t FaultAllowance(bool reads, int fd, std::int64_t count, int& err) {
  IoFault& f = Fault(reads);
  if (!f.armed.load(std::memory_order_relaxed)) return count;
  char path[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
  if (n <= 0) return count;
  const std::string name(path, static_cast<std::size_t>(n));
  std::lock_guard<std::mutex> hold(f.lock);
  if (name.compare(0, f.folder.size(), f.folder) != 0) return count;
  if (f.left >= count) {
    f.left -= count;
    return count;
  }
  const std::int64_t allowed = f.left;
  f.left = 0;
  err = f.err;
  return allowed;
}
}  // namespace

namespace fault {
namespace {
void Arm(bool reads, const std::string& folder, std::int64_t afterBytes, int err) {
  IoFault& f = Fault(reads);
  std::lock_guard<std::mutex> hold(f.lock);
  f.folder = folder;
  f.left = afterBytes;
  f.err = err;
  f.armed = true;
}
}  // namespace
void FailWritesUnder(const std::string& folder, std::int64_t afterBytes, int err) {
  Arm(false, folder, afterBytes, err);
}
void FailReadsUnder(const std::string& folder, std::int64_t afterBytes, int err) {
  Arm(true, folder, afterBytes, err);
}
void Disarm() {
  for (bool reads : {false, true}) {
    IoFault& f = Fault(reads);
    std::lock_guard<std::mutex> hold(f.lock);
    f.armed = false;
  }
}
}  // namespace fault

namespace {
// Moves up to allowed bytes with call(offset, length) (a read or a write), again after a signal
// and until the call moves nothing; the errno of a failed call goes to error.
template <class Call>
std::int64_t Transfer(std::int64_t allowed, int& error, Call call) {
  std::int64_t done = 0;
  while (done < allowed) {
    const ssize_t n = call(done, static_cast<std::size_t>(allowed - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    done += n;
  }
  return done;
}
}  // namespace

std::int64_t HandleStream::Read(void* buffer, std::int64_t count) {
  auto* p = static_cast<char*>(buffer);
  int faultErr = 0;
  const std::int64_t allowed = FaultAllowance(true, handle_, count, faultErr);
  const std::int64_t done = Transfer(allowed, lastError_, [&](std::int64_t at, std::size_t n) {
    return ::read(handle_, p + at, n);
  });
  return Moved(done, allowed, count, faultErr);
}

std::int64_t HandleStream::Write(const void* buffer, std::int64_t count) {
  const auto* p = static_cast<const char*>(buffer);
  int faultErr = 0;
  const std::int64_t allowed = FaultAllowance(false, handle_, count, faultErr);
  const std::int64_t done = Transfer(allowed, lastError_, [&](std::int64_t at, std::size_t n) {
    return ::write(handle_, p + at, n);
  });
  return Moved(done, allowed, count, faultErr);
}

std::int64_t HandleStream::Moved(std::int64_t done, std::int64_t allowed, std::int64_t count,
                                 int faultErr) {
  if (done == allowed && allowed < count) lastError_ = faultErr;
  if (pos_ >= 0) pos_ += done;
  return done;
}

std::int64_t HandleStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  // Asking for the position costs no system call once it is known.
  if (origin == TSeekOrigin::soCurrent && offset == 0 && pos_ >= 0) return pos_;
  int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
               : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                  : SEEK_END;
  off_t r = ::lseek(handle_, static_cast<off_t>(offset), whence);
  if (r < 0) {
    const int err = errno;
    pos_ = -1;
    throw EStreamError(WithReason("Stream seek error", err), err);
  }
  pos_ = r;
  return r;
}

std::int64_t HandleStream::Size() {
  struct stat st {};
  if (::fstat(handle_, &st) == 0 && S_ISREG(st.st_mode)) return st.st_size;
  return Stream::Size();
}

void HandleStream::SetSize(std::int64_t size) {
  pos_ = -1;
  if (::ftruncate(handle_, static_cast<off_t>(size)) != 0) {
    const int err = errno;
    throw EStreamError(WithReason("Stream resize error", err), err);
  }
  if (Position() > size) Seek(size, TSeekOrigin::soBeginning);
}

FileStream::FileStream(const std::string& fileName, unsigned mode)
    : HandleStream(-1), fileName_(fileName) {
  if (mode == fmCreate) {
    handle_ = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (handle_ < 0) {
      const int err = errno;
      throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(err), err);
    }
    return;
  }
  int flags = (mode & 3) == fmOpenWrite       ? O_WRONLY
              : (mode & 3) == fmOpenReadWrite ? O_RDWR
                                              : O_RDONLY;
  handle_ = ::open(fileName.c_str(), flags | O_CLOEXEC);
  if (handle_ >= 0) {
    struct stat st {};
    if (::fstat(handle_, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(handle_);
      handle_ = -1;
      errno = EISDIR;
    }
  }
  if (handle_ < 0) {
    const int err = errno;
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(err), err);
  }
}

FileStream::~FileStream() {
  if (handle_ >= 0) ::close(handle_);
}

std::int64_t MemoryStream::Read(void* buffer, std::int64_t count) {
  std::int64_t size = static_cast<std::int64_t>(data_.size());
  if (count <= 0 || pos_ >= size) return 0;
  std::int64_t n = std::min(count, size - pos_);
  std::memcpy(buffer, data_.data() + pos_, static_cast<std::size_t>(n));
  pos_ += n;
  return n;
}

std::int64_t MemoryStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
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
  if (base + offset < 0) throw EStreamError("Stream seek error");
  pos_ = base + offset;
  return pos_;
}

void MemoryStream::SetSize(std::int64_t size) {
  data_.resize(static_cast<std::size_t>(size));
  if (pos_ > size) pos_ = size;
}

}  // namespace base
