// FileLock: an advisory lock on a lock file, held by the object that owns the open file.
#pragma once

#include <string>
#include <system_error>

namespace base {

enum class LockMode { Exclusive, Shared };

// An open lock file and the advisory lock taken on it. The lock belongs to this open file: two
// FileLocks on one file exclude each other within one process as they do across processes, and
// the system drops the lock when the file is closed or the process ends, however it ends. A child
// process started while a lock is held would share it: do not fork while holding one.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock();
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Opens the lock file path, creating it readable and writable by its owner only when missing;
  // a file held before is released first. A symbolic link is refused (it is not followed), so is
  // anything that is not a regular file (std::errc::invalid_argument).
  std::error_code Open(const std::string& path);

  // Waits until the lock is held; a wait interrupted by a signal goes on.
  std::error_code Lock(LockMode mode = LockMode::Exclusive);

  // Takes the lock without waiting: std::errc::operation_would_block when another holder has a
  // lock that excludes it.
  std::error_code TryLock(LockMode mode = LockMode::Exclusive);

  // Releases the lock and closes the file; the file itself stays, so that a waiter never holds a
  // lock on a removed file while a newcomer locks a new one.
  void Close() noexcept;

  bool IsOpen() const { return handle_ >= 0; }

  // The open file's system handle, for calls on the file itself (such as giving it to another
  // owner); -1 when nothing is open.
  int Handle() const { return handle_; }

 private:
  int handle_ = -1;
};

}  // namespace base
