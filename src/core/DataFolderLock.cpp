// The data-folder lock: a per-folder recursive mutex inside the process plus a file lock on a
// lock file for other processes; opening lock files and handing files to the folder's owner.
#include "core/DataFolderLock.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "base/FileLock.h"
#include "base/FileUtils.h"
#include "base/Paths.h"
#include "core/IniFileError.h"

namespace core {

// One per folder for the life of the process; depth and file are guarded by mutex.
namespace detail {
struct FolderLockState {
  std::recursive_mutex mutex;
  int depth = 0;
  base::FileLock file;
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

base::FileLock OpenLockFile(const std::string& path, const std::string& folder) {
  base::FileLock file;
  const std::error_code ec = file.Open(path);
  const int err = ec ? ec.value() : GiveToFolderOwner(file.Handle(), folder);
  if (err != 0) throw EIniFileException(path, err);
  return file;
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
    try {
      base::FileLock file = OpenLockFile(lockPath, dir);
      if (const std::error_code ec = file.Lock()) throw EIniFileException(lockPath, ec.value());
      state_->file = std::move(file);
    } catch (...) {
      state_->mutex.unlock();
      throw;
    }
  }
  ++state_->depth;
}

DataFolderLock::~DataFolderLock() {
  if (--state_->depth == 0) state_->file.Close();
  state_->mutex.unlock();
}

}  // namespace core
