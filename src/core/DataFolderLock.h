// DataFolderLock: exclusive access to a data folder across processes (the GUI and the CLI) and
// threads, held around a read-modify-write of its files.
#pragma once

#include <string>

#include "base/FileLock.h"

namespace core {

namespace detail {
struct FolderLockState;
}

// Name of the lock file that DataFolderLock creates in the folder.
inline constexpr const char* kLockFileName = ".ovaruz.lock";

// Gives the open file fd, which this process made in folder, to the folder's owner and group when
// the process runs as root and the folder belongs to another user: running the program as root
// on a user's data folder must leave files that user can still open. Only a regular file with a
// single link that belongs to the process is changed, so a planted link cannot redirect the
// change. Returns 0, or the errno of the call that failed.
int GiveToFolderOwner(int fd, const std::string& folder);

// Opens the lock file path inside folder, creating it with mode 0600 when missing, and gives it
// to the folder's owner (GiveToFolderOwner). Returns it open and not yet locked. Throws
// EIniFileException naming path, with the errno, when it cannot be opened, is a symbolic link or
// not a regular file, or cannot be given away.
base::FileLock OpenLockFile(const std::string& path, const std::string& folder);

// Holds an advisory file lock on <folder>/.ovaruz.lock for its lifetime. The lock is re-entrant
// within a thread: a thread that holds it may take it again (every IniFile write does), and the
// file lock is released when the outermost holder ends. Other threads of the process wait on an
// in-process mutex, other processes on the file lock. Do not fork while holding it.
class DataFolderLock {
 public:
  // Creates the folder when missing and blocks until the lock is held. Throws EIniFileException
  // naming the lock file, with the errno, when the folder or the lock file cannot be created or
  // locked (a lock file that is a symbolic link is refused). A lock file made by root in another
  // user's folder is given to that user (GiveToFolderOwner).
  explicit DataFolderLock(const std::string& folder);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

 private:
  detail::FolderLockState* state_;
};

}  // namespace core
