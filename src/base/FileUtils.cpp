// File-system helpers on POSIX calls: stat, mkdir, mkstemp, rename, read/write, statvfs.
#include "base/FileUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

#include "base/DosDateTime.h"
#include "base/Paths.h"

namespace base {

namespace {

constexpr std::size_t kCopyBufferSize = 64 * 1024;

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Copies source's bytes into a newly created (or truncated) target; copied counts the bytes
// written. A target left incomplete by a failure is removed.
bool CopyBytes(const std::string& source, const std::string& target, std::int64_t& copied) {
  copied = 0;
  FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.valid()) return false;
  struct stat st {};
  if (::fstat(in.get(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  FileDescriptor out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!out.valid()) return false;
  std::vector<char> buffer(kCopyBufferSize);
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    if (!WriteAll(out.get(), buffer.data(), static_cast<std::size_t>(n))) {
      ok = false;
      break;
    }
    copied += n;
  }
  ok = out.Close() && ok;
  if (!ok) ::unlink(target.c_str());
  return ok;
}

bool SameFileSystem(const std::string& source, const std::string& target) {
  struct stat src {};
  struct stat dst {};
  std::string folder = ExtractFilePath(target);
  if (folder.empty()) folder = ".";
  return ::stat(source.c_str(), &src) == 0 && ::stat(folder.c_str(), &dst) == 0 &&
         src.st_dev == dst.st_dev;
}

// Renames source to target, moving an existing target aside to target + "$$$" first and deleting
// it once the rename worked. Stops at the first failure, leaving things as they are.
bool RenameOver(const std::string& source, const std::string& target) {
  std::string aside;
  if (FileExists(target)) {
    aside = target + "$$$";
    if (std::rename(target.c_str(), aside.c_str()) != 0) return false;
  }
  if (std::rename(source.c_str(), target.c_str()) != 0) return false;
  if (!aside.empty()) ::unlink(aside.c_str());
  return true;
}
}  // namespace

int Percent(std::int64_t part, std::int64_t whole) {
  if (whole <= 0) return 0;
  const bool negative = part < 0;
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(part) : static_cast<std::uint64_t>(part);
  const std::uint64_t w = static_cast<std::uint64_t>(whole);
  const std::uint64_t multiples = magnitude / w;
  if (!negative && multiples > 0) return 100;
  const std::uint64_t x = magnitude % w;
  // 100 * x = q * w + r by shift-and-add over the bits of 100; r stays below w, so no
  // intermediate exceeds 2 * w and nothing overflows 64 bits.
  std::uint64_t q = 0, r = 0;
  for (int bit = 6; bit >= 0; --bit) {
    q <<= 1;
    r <<= 1;
    if (r >= w) r -= w, ++q;
    if ((100 >> bit) & 1) {
      r += x;
      if (r >= w) r -= w, ++q;
    }
  }
  if (2 * r > w || (2 * r == w && (q & 1) != 0)) ++q;  // nearest, halves to even
  if (!negative) return static_cast<int>(q < 100 ? q : 100);
  const std::uint64_t limit = static_cast<std::uint64_t>(INT_MAX);
  if (multiples > (limit - q) / 100) return INT_MIN;
  return -static_cast<int>(multiples * 100 + q);
}

DateTime FileDateTime(const std::string& name) {
  std::uint32_t dos = 0xFFFFFFFFu;
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
    dos = DateTimeToDos(DateTime::FromTimeT(st.st_mtime));
  std::optional<DateTime> result = DosToDateTime(NormalizeDosDateTime(dos));
  return result ? *result : DateTime::Now();
}

bool DirectoryExists(const std::string& name) {
  struct stat st {};
  return !name.empty() && ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& path) {
  if (path.empty()) return false;
  std::string dir = path;
  while (dir.size() > 1 && IsPathDelimiter(dir.back())) dir.pop_back();
  if (DirectoryExists(dir)) return true;
  // Each level is created in turn in one buffer (cut short at each separator), so a very deep
  // path costs neither deep recursion nor a copy per level.
  for (std::size_t i = 1; i <= dir.size(); ++i) {
    if (i < dir.size() && !IsPathDelimiter(dir[i])) continue;
    if (IsPathDelimiter(dir[i - 1])) continue;
    char saved = dir[i];  // the terminating zero when i == size()
    dir[i] = '\0';
    int rc = ::mkdir(dir.c_str(), 0777);
    int err = errno;
    dir[i] = saved;
    if (rc != 0 && err != EEXIST) return false;
  }
  return DirectoryExists(dir);
}

int CreateTempFile(const std::string& directory, std::string& path) {
  std::string folder = directory;
  if (folder.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    folder = tmp != nullptr && *tmp != '\0' ? tmp : P_tmpdir;
  }
  std::string pattern = IncludeTrailingPathDelimiter(folder) + "OVZXXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
  path = fd >= 0 ? std::string(buffer.data()) : std::string();
  return fd;
}

std::string TempFileName(const std::string& directory) {
  std::string path;
  FileDescriptor fd(CreateTempFile(directory, path));
  return path;
}

bool IsWriterTempName(const std::string& fileName) {
  const std::string prefix = kWriterTempPrefix, suffix = kWriterTempSuffix;
  return fileName.size() == prefix.size() + 6 + suffix.size() &&
         fileName.compare(0, prefix.size(), prefix) == 0 &&
         fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool GiveNewFileMode(int fd) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return ::fchmod(fd, 0666 & ~mask) == 0;
}

int CreateWriterTempFile(const std::string& folder, std::string& path) {
  const std::string suffix = kWriterTempSuffix;
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string pattern = IncludeTrailingPathDelimiter(folder.empty() ? std::string(".") : folder) +
                          kWriterTempPrefix + "XXXXXX" + suffix;
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkostemps(buffer.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (fd < 0) {
      path.clear();
      return -1;
    }
    // A cleaner of another run may have taken the file for a stale one between its creation and
    // the lock: then it is gone, and a new one is made.
    struct stat st {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
      path = buffer.data();
      return fd;
    }
    ::close(fd);
  }
  path.clear();
  errno = EAGAIN;
  return -1;
}

int RemoveStaleWriterTemps(const std::string& folder) {
  const std::string dirName = folder.empty() ? std::string(".") : folder;
  DIR* dir = ::opendir(dirName.c_str());
  if (dir == nullptr) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsWriterTempName(entry->d_name)) continue;
    FileDescriptor fd(
        ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // A writer at work holds its lock; a killed one's lock went with its process.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the flag: a hard link fails on an existing name just the same.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

bool SyncFolder(const std::string& folder) {
  FileDescriptor fd(
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return false;
  // Some file systems cannot sync a folder; that is no failure of the data.
  return ::fsync(fd.get()) == 0 || errno == EINVAL || errno == EROFS;
}

std::string FolderOrCurrent(const std::string& fileName) {
  const std::string folder = ExtractFilePath(fileName);
  return folder.empty() ? std::string(".") : folder;
}

bool MoveOrCopyFile(const std::string& source, const std::string& target, std::int64_t& copied) {
  copied = -1;
  if (SameFileSystem(source, target) && RenameOver(source, target)) return true;
  return CopyBytes(source, target, copied);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool FileExists(const std::string& name) {
  struct stat st {};
  return !name.empty() && ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::int64_t FileSizeOf(const std::string& name) {
  struct stat st {};
  if (name.empty() || ::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

bool DeleteFile(const std::string& name) {
  return ::unlink(name.c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

std::int64_t DiskFree(const std::string& path) {
  struct statvfs sv {};
  if (::statvfs(path.c_str(), &sv) != 0) return -1;
  const unsigned long long bytes =
      static_cast<unsigned long long>(sv.f_bavail) * static_cast<unsigned long long>(sv.f_frsize);
  const auto max = static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(bytes < max ? bytes : max);
}

}  // namespace base
