// The data-folder lock: a per-folder recursive mutex inside the process plus a flock on a lock
// file for other processes; opening lock files and handing files to the folder's owner.
#include "core/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "base/FileUtils.h"
#include "base/Paths.h"
#include "core/IniFileError.h"

namespace core {

// One per folder for the life of the process; depth and fd are guarded by mutex.
namespace detail {
struct FolderLockState {
  std::recursive_mutex mutex;
  int depth = 0;
  int fd = -1;
};
}  // namespace detail

namespace {

std::mutex registryMutex;
std::map<std::string, std::unique_ptr<detail::FolderLockState>>& Registry() {
  static std::map<std::string, std::unique_ptr<detail::FolderLockState>> registry;
  return registry;
}

}  // namespace

int GiveToFolderOwner(int fd, const std::string& folder) {
  const uid_t self = ::geteuid();
  if (self != 0) return 0;
  struct stat dir {};
  struct stat file {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &dir) != 0) return errno;
  if (::fstat(fd, &file) != 0) return errno;
  if (dir.st_uid == self) return 0;
  if (!S_ISREG(file.st_mode) || file.st_nlink != 1 || file.st_uid != self) return 0;
  return ::fchown(fd, dir.st_uid, dir.st_gid) == 0 ? 0 : errno;
}

int OpenLockFile(const std::string& path, const std::string& folder) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw EIniFileException(path, errno);
  struct stat st {};
  int err = ::fstat(fd, &st) != 0 ? errno : (S_ISREG(st.st_mode) ? 0 : EINVAL);
  if (err == 0) err = GiveToFolderOwner(fd, folder);
  if (err != 0) {
    ::close(fd);
    throw EIniFileException(path, err);
  }
  return fd;
}

DataFolderLock::DataFolderLock(const std::string& folder) {
  std::string dir = folder.empty() ? std::string(".") : folder;
  std::string lockPath = base::JoinPath(dir, kLockFileName);
  errno = 0;
  if (!base::ForceDirectories(dir)) throw EIniFileException(lockPath, errno);
  // The canonical path makes two spellings of one folder share one state; two states for one
  // lock file would make a thread wait for its own flock.
  std::error_code ec;
  std::string key = std::filesystem::weakly_canonical(dir, ec).string();
  if (ec) throw EIniFileException(lockPath, ec.value());
  {
    std::lock_guard<std::mutex> guard(registryMutex);
    auto& slot = Registry()[key];
    if (!slot) slot = std::make_unique<detail::FolderLockState>();
    state_ = slot.get();
  }
  state_->mutex.lock();
  if (state_->depth == 0) {
    int fd = -1;
    try {
      fd = OpenLockFile(lockPath, dir);
    } catch (...) {
      state_->mutex.unlock();
      throw;
    }
    int rc = 0;
    while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
      const int err = errno;
      ::close(fd);
      state_->mutex.unlock();
      throw EIniFileException(lockPath, err);
    }
    state_->fd = fd;
  }
  ++state_->depth;
}

DataFolderLock::~DataFolderLock() {
  if (--state_->depth == 0) {
    ::flock(state_->fd, LOCK_UN);
    ::close(state_->fd);
    state_->fd = -1;
  }
  state_->mutex.unlock();
}

}  // namespace core
