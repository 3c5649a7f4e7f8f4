// The faulty file entry points: each call finds its file's name through /proc/self/fd and counts
// the bytes moved under the armed folder down to the fault.
#include "support/FaultyFiles.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "base/FileIo.h"

namespace testsupport::fault {

namespace {

// State of one armed fault: left is the byte budget still allowed under folder, and err is
// returned negated once that budget reaches zero.
struct Fault {
  bool armed = false;
  std::string folder;
  std::int64_t left = 0;
  int err = 0;
};

// Guards both faults, so concurrent calls take bytes from one shared budget without racing.
std::mutex lock;
Fault readFault, writeFault;

// Returns an empty string when readlink fails; an empty name matches only an empty folder.
std::string NameOf(int fd) {
  char path[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

// How many of count bytes a call on fd may move; -err once the fault has struck.
std::int64_t Allowance(Fault& f, int fd, std::size_t count) {
  const auto wanted = static_cast<std::int64_t>(count);
  std::lock_guard<std::mutex> hold(lock);
  if (!f.armed || count == 0) return wanted;
  if (NameOf(fd).compare(0, f.folder.size(), f.folder) != 0) return wanted;
  // Example: left 10, a 4-byte call gets 4 (left 6), an 8-byte call gets 6 (left 0), and the next
  // call gets -err. Zero-byte calls pass through without using the budget.
  if (f.left == 0) return -f.err;
  const std::int64_t allowed = std::min(f.left, wanted);
  f.left -= allowed;
  return allowed;
}

const base::FileIo& Platform() {
  return base::PlatformFileIo();
}

std::int64_t Read(int fd, void* buffer, std::size_t count) {
  const std::int64_t n = Allowance(readFault, fd, count);
  // A negative allowance is returned without calling the platform; otherwise the platform moves
  // the possibly shortened count, so the caller sees a short transfer before the failure.
  return n < 0 ? n : Platform().read(fd, buffer, static_cast<std::size_t>(n));
}
std::int64_t Write(int fd, const void* buffer, std::size_t count) {
  const std::int64_t n = Allowance(writeFault, fd, count);
  return n < 0 ? n : Platform().write(fd, buffer, static_cast<std::size_t>(n));
}
std::int64_t ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) {
  const std::int64_t n = Allowance(readFault, fd, count);
  return n < 0 ? n : Platform().readAt(fd, buffer, static_cast<std::size_t>(n), offset);
}
std::int64_t WriteAt(int fd, const void* buffer, std::size_t count, std::int64_t offset) {
  const std::int64_t n = Allowance(writeFault, fd, count);
  return n < 0 ? n : Platform().writeAt(fd, buffer, static_cast<std::size_t>(n), offset);
}

const base::FileIo faulty{Read, Write, ReadAt, WriteAt};

void Arm(Fault& f, const std::string& folder, std::int64_t afterBytes, int err) {
  {
    std::lock_guard<std::mutex> hold(lock);
    // Rearming replaces the whole fault, which resets the budget and the folder.
    f = Fault{true, folder, afterBytes, err};
  }
  base::InstallFileIo(&faulty);
}

}  // namespace

void FailWritesUnder(const std::string& folder, std::int64_t afterBytes, int err) {
  Arm(writeFault, folder, afterBytes, err);
}

void FailReadsUnder(const std::string& folder, std::int64_t afterBytes, int err) {
  Arm(readFault, folder, afterBytes, err);
}

void Disarm() {
  // Putting the platform entry points back comes before clearing the flags; the folder, budget and
  // error number stay but are unused until the next arming.
  base::InstallFileIo(nullptr);
  std::lock_guard<std::mutex> hold(lock);
  readFault.armed = writeFault.armed = false;
}

}  // namespace testsupport::fault
