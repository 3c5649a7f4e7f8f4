// FileLock on POSIX systems: open(2) with O_NOFOLLOW and flock(2).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/FileLock.h"

namespace base {

namespace {

std::error_code LastError() {
  return std::error_code(errno, std::generic_category());
}

std::error_code Flock(int handle, int operation) {
  int rc = 0;
  // A flock interrupted by a signal is retried; the loop ends on success or on any other error.
  while ((rc = ::flock(handle, operation)) != 0 && errno == EINTR) {
  }
  return rc == 0 ? std::error_code() : LastError();
}

int LockOperation(LockMode mode) {
  // Shared maps to a shared lock; any other mode takes an exclusive one.
  return mode == LockMode::Shared ? LOCK_SH : LOCK_EX;
}

}  // namespace

FileLock::~FileLock() {
  Close();
}

// The moved-from lock is left at -1, so its destructor closes nothing and only one object owns the
// descriptor.
FileLock::FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  // Guarding self-assignment keeps Close from closing the very descriptor about to be taken;
  // otherwise the lock held so far is released first.
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

std::error_code FileLock::Open(const std::string& path) {
  Close();
  // Any file held before is closed first. O_NOFOLLOW refuses a symbolic link as the last path
  // component; a missing file is created with mode 0600 before the umask.
  const int handle = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (handle < 0) return LastError();
  struct stat st {};
  std::error_code error;
  if (::fstat(handle, &st) != 0)
    error = LastError();
  else if (!S_ISREG(st.st_mode))
    error = std::make_error_code(std::errc::invalid_argument);
  // A directory, pipe or any other non-regular file is refused with invalid_argument, and its
  // descriptor is closed so handle_ stays -1.
  if (error) {
    ::close(handle);
    return error;
  }
  handle_ = handle;
  return {};
}

std::error_code FileLock::Lock(LockMode mode) {
  // Without an open file, both lock calls return bad_file_descriptor instead of calling flock.
  if (handle_ < 0) return std::make_error_code(std::errc::bad_file_descriptor);
  return Flock(handle_, LockOperation(mode));
}

std::error_code FileLock::TryLock(LockMode mode) {
  if (handle_ < 0) return std::make_error_code(std::errc::bad_file_descriptor);
  // LOCK_NB makes the call return at once with an error when a conflicting lock is held elsewhere,
  // instead of waiting.
  return Flock(handle_, LockOperation(mode) | LOCK_NB);
}

void FileLock::Close() noexcept {
  if (handle_ < 0) return;
  ::flock(handle_, LOCK_UN);
  ::close(handle_);
  // The lock is released before the close; -1 makes further Close calls, including the
  // destructor's, do nothing.
  handle_ = -1;
}

}  // namespace base
