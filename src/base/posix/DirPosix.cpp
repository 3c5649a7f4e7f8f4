// Folder listing on POSIX calls: opendir/readdir, fstatat, openat, unlinkat.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/Dir.h"
#include "base/posix/PosixSupport.h"

namespace base {

// Owns the DIR stream and closes it on destruction, so the directory is released with the reader;
// after a failed open dir stays null and nothing is closed.
struct FolderReader::Handle {
  DIR* dir = nullptr;
  ~Handle() {
    if (dir != nullptr) ::closedir(dir);
  }
};

FolderReader::FolderReader(const std::string& path) : handle_(std::make_unique<Handle>()) {
  handle_->dir = ::opendir(path.c_str());
  // A failed open is recorded rather than thrown; errno 0 is mapped to ENOENT so the stored error
  // is never empty, and Next hands this error back.
  if (handle_->dir == nullptr) openError_ = SystemError(errno != 0 ? errno : ENOENT);
}

FolderReader::~FolderReader() = default;

Result<bool> FolderReader::Next(FolderEntry& entry) {
  if (handle_->dir == nullptr) return openError_;
  // readdir returns null both at the end of the listing and on an error, so errno is cleared
  // first; a nonzero errno afterwards means an error, otherwise the end is reported as false.
  errno = 0;
  const dirent* found = ::readdir(handle_->dir);
  if (found == nullptr) {
    if (errno != 0) return SystemError(errno);
    return false;
  }
  entry.name = found->d_name;
#if defined(DT_DIR)
  // True only when the file system reports the type as a directory; an unknown type or a link
  // leaves it false, so the entry must be examined with InfoOf.
  entry.knownFolder = found->d_type == DT_DIR;
#else
  entry.knownFolder = false;
#endif
  return true;
}

Result<FileInfo> FolderReader::InfoOf(const std::string& name, bool followLinks) const {
  struct stat st {};
  // The name is resolved against the open directory's descriptor rather than by path; followLinks
  // chooses whether a symbolic link describes its target or itself.
  if (::fstatat(::dirfd(handle_->dir), name.c_str(), &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) !=
      0)
    return posix::LastError();
  return posix::InfoOf(st);
}

Result<FileDescriptor> FolderReader::OpenEntry(const std::string& name, unsigned flags) const {
  const int fd = ::openat(::dirfd(handle_->dir), name.c_str(), posix::OpenFlagsOf(flags));
  if (fd < 0) return posix::LastError();
  return FileDescriptor(fd);
}

std::error_code FolderReader::RemoveEntry(const std::string& name) const {
  if (::unlinkat(::dirfd(handle_->dir), name.c_str(), 0) != 0) return posix::LastError();
  return {};
}

}  // namespace base
