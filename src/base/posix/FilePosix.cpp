// File access on POSIX calls: open, read/write, lseek, fstat, flock, rename, mkostemps, statvfs.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "base/File.h"
#include "base/FileIo.h"
#include "base/posix/PosixSupport.h"

namespace base {

namespace posix {

std::error_code LastError() {
  // An errno of 0 is mapped to EIO, so a failure is never reported as an empty error code.
  return SystemError(errno != 0 ? errno : EIO);
}

// O_CLOEXEC is always set, so descriptors are not inherited by programs started with exec.
int OpenFlagsOf(unsigned flags) {
  int result = O_CLOEXEC;
  // The low two bits choose the access mode; any value other than write or read-write, 3 included,
  // opens read-only.
  switch (flags & 3u) {
    case kOpenWrite:
      result |= O_WRONLY;
      break;
    case kOpenReadWrite:
      result |= O_RDWR;
      break;
    default:
      result |= O_RDONLY;
  }
  if (flags & kOpenCreate) result |= O_CREAT;
  if (flags & kOpenTruncate) result |= O_TRUNC;
  if (flags & kOpenNoFollow) result |= O_NOFOLLOW;
  if (flags & kOpenNonBlock) result |= O_NONBLOCK;
  if (flags & kOpenDirectory) result |= O_DIRECTORY;
  return result;
}

FileInfo InfoOf(const struct stat& st) {
  FileInfo info;
  // S_IFMT isolates the file type bits; character and block devices both become Device, and any
  // type not listed becomes Other.
  const mode_t type = st.st_mode & S_IFMT;
  info.kind = type == S_IFREG                      ? FileKind::Regular
              : type == S_IFDIR                    ? FileKind::Directory
              : type == S_IFLNK                    ? FileKind::Link
              : type == S_IFIFO                    ? FileKind::Pipe
              : type == S_IFSOCK                   ? FileKind::Socket
              : type == S_IFCHR || type == S_IFBLK ? FileKind::Device
                                                   : FileKind::Other;
  info.size = static_cast<std::int64_t>(st.st_size);
  info.mtime = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  info.mtimeNanos = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  // Only the permission, setuid, setgid and sticky bits are kept; the type bits are masked off.
  info.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
  info.device = static_cast<std::uint64_t>(st.st_dev);
  info.inode = static_cast<std::uint64_t>(st.st_ino);
  info.links = static_cast<std::uint64_t>(st.st_nlink);
  return info;
}

}  // namespace posix

namespace {

std::int64_t Returned(ssize_t n) {
  // One signed value carries both outcomes: a byte count of 0 or more on success, minus errno on
  // failure, so an interrupted read returns -EINTR.
  return n >= 0 ? static_cast<std::int64_t>(n) : -static_cast<std::int64_t>(errno);
}

std::int64_t PlatformRead(int fd, void* buffer, std::size_t count) {
  return Returned(::read(fd, buffer, count));
}
std::int64_t PlatformWrite(int fd, const void* buffer, std::size_t count) {
  return Returned(::write(fd, buffer, count));
}
std::int64_t PlatformReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) {
  return Returned(::pread(fd, buffer, count, static_cast<off_t>(offset)));
}
std::int64_t PlatformWriteAt(int fd, const void* buffer, std::size_t count, std::int64_t offset) {
  return Returned(::pwrite(fd, buffer, count, static_cast<off_t>(offset)));
}

std::error_code Done(int rc) {
  return rc == 0 ? std::error_code() : posix::LastError();
}
}  // namespace

const FileIo& PlatformFileIo() {
  // A function-local static is built once, with initialization that is thread-safe in C++11, and
  // lives until the program ends, so the reference returned stays valid.
  static const FileIo io{PlatformRead, PlatformWrite, PlatformReadAt, PlatformWriteAt};
  return io;
}

std::error_code FileDescriptor::Close() {
  // release detaches the descriptor first, so this object no longer owns it whatever close then
  // does.
  const FileHandle fd = release();
  // After a signal the descriptor is gone all the same; only the data's failure counts.
  if (fd == kNoFile || ::close(fd) == 0 || errno == EINTR) return {};
  return posix::LastError();
}

Result<FileDescriptor> OpenFile(const std::string& path, unsigned flags, std::uint32_t mode) {
  // The mode is only used when the flags ask for the file to be created, and it is reduced by the
  // umask.
  const int fd = ::open(path.c_str(), posix::OpenFlagsOf(flags), static_cast<mode_t>(mode));
  if (fd < 0) return posix::LastError();
  return FileDescriptor(fd);
}

Result<std::int64_t> SeekFile(FileHandle fd, std::int64_t offset, SeekFrom from) {
  // Begin maps to SEEK_SET, Current to SEEK_CUR, and any other value to SEEK_END.
  const int whence = from == SeekFrom::Begin     ? SEEK_SET
                     : from == SeekFrom::Current ? SEEK_CUR
                                                 : SEEK_END;
  const off_t r = ::lseek(fd, static_cast<off_t>(offset), whence);
  if (r < 0) return posix::LastError();
  return static_cast<std::int64_t>(r);
}

std::error_code ResizeFile(FileHandle fd, std::int64_t size) {
  return Done(::ftruncate(fd, static_cast<off_t>(size)));
}

std::error_code SyncFile(FileHandle fd) {
  return Done(::fsync(fd));
}

std::error_code SetFileMode(FileHandle fd, std::uint32_t mode) {
  return Done(::fchmod(fd, static_cast<mode_t>(mode)));
}

std::error_code SetFileTimes(FileHandle fd, std::int64_t mtime) {
  // Both entries start at zero, and then access time (entry 0) and modification time (entry 1) are
  // both set to mtime, so whole seconds are stored with no nanoseconds.
  struct timespec times[2] = {};
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(mtime);
  return Done(::futimens(fd, times));
}

std::error_code SetPathTimes(const std::string& path, std::int64_t mtime) {
  struct timespec times[2] = {};
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(mtime);
  // With AT_SYMLINK_NOFOLLOW, a symbolic link gets the times itself rather than its target.
  return Done(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW));
}

std::error_code SetPathMode(const std::string& path, std::uint32_t mode) {
  return Done(::chmod(path.c_str(), static_cast<mode_t>(mode)));
}

std::uint32_t CreationMask() {
  // umask can only be read by setting it, so it is set to 0 and the old value is put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<std::uint32_t>(mask);
}

Result<FileDescriptor> DuplicateFile(FileHandle fd) {
  // F_DUPFD_CLOEXEC returns the lowest free descriptor with close-on-exec already set in the same
  // call.
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return posix::LastError();
  return FileDescriptor(copy);
}

std::error_code TryLockExclusive(FileHandle fd) {
  // Returns an error at once, rather than waiting, when another open file description holds a
  // lock.
  return Done(::flock(fd, LOCK_EX | LOCK_NB));
}

Result<FileInfo> FileInfoOf(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links; LinkInfoOf below uses lstat to describe the link itself.
  if (::stat(path.c_str(), &st) != 0) return posix::LastError();
  return posix::InfoOf(st);
}

Result<FileInfo> LinkInfoOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return posix::LastError();
  return posix::InfoOf(st);
}

Result<FileInfo> FileInfoOf(FileHandle fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return posix::LastError();
  return posix::InfoOf(st);
}

std::error_code RemoveFile(const std::string& path) {
  return Done(::unlink(path.c_str()));
}

std::error_code RenamePath(const std::string& from, const std::string& to) {
  return Done(::rename(from.c_str(), to.c_str()));
}

std::error_code RenamePathNoReplace(const std::string& from, const std::string& to) {
  // RENAME_NOREPLACE fails with EEXIST when the target exists; EINVAL or ENOSYS mean the flag or
  // the call is unsupported, and only these lead to the fallback.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return posix::LastError();
  // File systems without the flag: a hard link fails on an existing name just the same.
  if (::link(from.c_str(), to.c_str()) != 0) return posix::LastError();
  ::unlink(from.c_str());
  return {};
}

Result<std::string> ReadLinkText(const std::string& path) {
  // readlink neither adds a terminator nor reports truncation, so a result that fills the buffer
  // may be cut short; the buffer then doubles from 256 to 512 and onward.
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return posix::LastError();
    if (static_cast<std::size_t>(n) < buffer.size())
      return std::string(buffer.data(), static_cast<std::size_t>(n));
    // Once a 65536-byte buffer is still filled, the text is given up as ENAMETOOLONG instead of
    // growing further.
    if (buffer.size() >= (std::size_t{1} << 16)) return SystemError(ENAMETOOLONG);
    buffer.resize(buffer.size() * 2);
  }
}

std::error_code MakeLink(const std::string& target, const std::string& path) {
  return Done(::symlink(target.c_str(), path.c_str()));
}

bool CanWrite(const std::string& path) {
  return ::access(path.c_str(), W_OK) == 0;
}

Result<std::string> CanonicalPath(const std::string& path) {
  // With a null buffer, realpath allocates the result; it is copied and then released with
  // std::free.
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return posix::LastError();
  std::string result = real;
  std::free(real);
  return result;
}

Result<std::string> CurrentFolder() {
  // The buffer is allocated by getcwd at the size needed, copied, and freed here.
  char* cwd = ::getcwd(nullptr, 0);
  if (cwd == nullptr) return posix::LastError();
  std::string result = cwd;
  std::free(cwd);
  return result;
}

std::error_code MakeFolder(const std::string& path) {
  // The 0777 permissions are further reduced by the process umask.
  return Done(::mkdir(path.c_str(), 0777));
}

Result<FileDescriptor> CreateUniqueFile(const std::string& pattern, std::size_t suffixLength,
                                        std::string& path) {
  // mkostemps rewrites the X characters of the template in place, so it needs a writable,
  // NUL-terminated copy; the last suffixLength characters stay after them, so "fileXXXXXX.tmp"
  // takes 4.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = ::mkostemps(buffer.data(), static_cast<int>(suffixLength), O_CLOEXEC);
  if (fd < 0) {
    // On failure the output name is cleared, so no name of a file that was never created is left
    // behind.
    path.clear();
    return posix::LastError();
  }
  path = buffer.data();
  return FileDescriptor(fd);
}

std::string TemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  // TMPDIR is used when it is set and not empty; otherwise the P_tmpdir folder from stdio is used.
  return tmp != nullptr && *tmp != '\0' ? tmp : P_tmpdir;
}

Result<std::int64_t> FreeSpace(const std::string& path) {
  struct statvfs sv {};
  if (::statvfs(path.c_str(), &sv) != 0) return posix::LastError();
  const unsigned long long bytes =
      static_cast<unsigned long long>(sv.f_bavail) * static_cast<unsigned long long>(sv.f_frsize);
  const auto max = static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(bytes < max ? bytes : max);
}

}  // namespace base
