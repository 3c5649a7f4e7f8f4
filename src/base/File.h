// Files through the platform: an owned file handle, opening, reading and writing (whole buffers
// or one call's worth), positions, sizes, file facts, locks, links and names. Every function
// reports a failure as a std::error_code (the system's error number in std::generic_category());
// nothing here sets or reads errno for the caller. The platform's implementation lives in
// posix/FilePosix.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

namespace base {

// A value or the error that prevented it.
template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}     // NOLINT(google-explicit-constructor)
  Result(std::error_code error) : error_(error) {}  // NOLINT(google-explicit-constructor)
  explicit operator bool() const { return !error_; }
  const std::error_code& error() const { return error_; }
  T& value() { return value_; }
  const T& value() const { return value_; }
  T& operator*() { return value_; }
  const T& operator*() const { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }

 private:
  T value_{};
  std::error_code error_;
};

// The error code of a system error number (0 gives the empty code).
inline std::error_code SystemError(int err) {
  return err == 0 ? std::error_code() : std::error_code(err, std::generic_category());
}

// The platform's handle of an open file; kNoFile when none.
using FileHandle = int;
inline constexpr FileHandle kNoFile = -1;

// An open file handle, closed when it goes out of scope.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(FileHandle fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();
  FileHandle get() const { return fd_; }
  bool valid() const { return fd_ != kNoFile; }
  // Gives up ownership without closing.
  FileHandle release() { return std::exchange(fd_, kNoFile); }
  // Closes now; a write the file system could not complete may surface here.
  std::error_code Close();

 private:
  FileHandle fd_ = kNoFile;
};

// How to open a file: one access mode, or-ed with any of the options. Handles are never
// inherited by child processes.
enum OpenFlags : unsigned {
  kOpenRead = 0x0,
  kOpenWrite = 0x1,
  kOpenReadWrite = 0x2,
  kOpenCreate = 0x10,     // create when missing (mode as given, less the umask)
  kOpenTruncate = 0x20,   // empty an existing file
  kOpenNoFollow = 0x40,   // fail on a symbolic link instead of following it
  kOpenNonBlock = 0x80,   // do not wait on a pipe or device without a writer
  kOpenDirectory = 0x100  // fail unless it is a folder (to sync a folder)
};

Result<FileDescriptor> OpenFile(const std::string& path, unsigned flags, std::uint32_t mode = 0666);

// The bytes a read or write moved, and why it stopped short (empty when it did not, or when a
// read met the end of the file).
struct IoResult {
  std::int64_t bytes = 0;
  std::error_code error;
};

// One read or write call, again after a signal: it may move fewer bytes than asked.
IoResult ReadSome(FileHandle fd, void* buffer, std::size_t count);
IoResult WriteSome(FileHandle fd, const void* buffer, std::size_t count);
// The same at a position of the file, leaving the file's own position alone.
IoResult ReadSomeAt(FileHandle fd, void* buffer, std::size_t count, std::int64_t offset);
IoResult WriteSomeAt(FileHandle fd, const void* buffer, std::size_t count, std::int64_t offset);

// Reads until count bytes came or the file ended (bytes tells which).
IoResult ReadFull(FileHandle fd, void* buffer, std::size_t count);
// Writes all count bytes, however many calls that takes; a call that moves nothing is EIO.
IoResult WriteAll(FileHandle fd, const void* buffer, std::size_t count);

// All bytes of the file path.
Result<std::string> ReadWholeFile(const std::string& path);

enum class SeekFrom { Begin, Current, End };
// Moves the file position; the new position from the start.
Result<std::int64_t> SeekFile(FileHandle fd, std::int64_t offset, SeekFrom from);
// Truncates or extends the file to size bytes.
std::error_code ResizeFile(FileHandle fd, std::int64_t size);
// Flushes the file's data (or a folder's entries, opened with kOpenDirectory) to the disk.
std::error_code SyncFile(FileHandle fd);
// Gives the file the permission bits mode.
std::error_code SetFileMode(FileHandle fd, std::uint32_t mode);
// Sets the file's last access and write times to mtime (seconds since 1970 UTC).
std::error_code SetFileTimes(FileHandle fd, std::int64_t mtime);
// The same by name; a symbolic link gets its own times, its target is left alone.
std::error_code SetPathTimes(const std::string& path, std::int64_t mtime);
// Gives the file path (a link's target) the permission bits mode.
std::error_code SetPathMode(const std::string& path, std::uint32_t mode);
// The permission bits a new file does not get (the process's file-creation mask).
std::uint32_t CreationMask();
// A second handle of the same open file (sharing its position and locks).
Result<FileDescriptor> DuplicateFile(FileHandle fd);
// Takes an exclusive advisory lock on the open file without waiting; it lasts until every
// handle of that open file is closed. EWOULDBLOCK when another holds it.
std::error_code TryLockExclusive(FileHandle fd);

// What a name stands for.
enum class FileKind { Regular, Directory, Link, Pipe, Socket, Device, Other };

struct FileInfo {
  FileKind kind = FileKind::Other;
  std::int64_t size = 0;
  std::int64_t mtime = 0;       // last write, seconds since 1970 UTC
  std::int64_t mtimeNanos = 0;  // and nanoseconds past that second
  std::uint32_t mode = 0;       // permission bits
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t links = 0;  // 0 once the file was removed while open
};

// The facts of the file a name leads to (FileInfoOf follows links, LinkInfoOf does not) or of an
// open file.
Result<FileInfo> FileInfoOf(const std::string& path);
Result<FileInfo> LinkInfoOf(const std::string& path);
Result<FileInfo> FileInfoOf(FileHandle fd);

std::error_code RemoveFile(const std::string& path);
// Renames from to to, replacing a file to.
std::error_code RenamePath(const std::string& from, const std::string& to);
// Renames from to to; EEXIST when to exists.
std::error_code RenamePathNoReplace(const std::string& from, const std::string& to);
// The text a symbolic link holds.
Result<std::string> ReadLinkText(const std::string& path);
// Creates a symbolic link path holding target.
std::error_code MakeLink(const std::string& target, const std::string& path);
// True when this process may write to the existing file path.
bool CanWrite(const std::string& path);
// The absolute name of path with every link and "." or ".." resolved.
Result<std::string> CanonicalPath(const std::string& path);
// The process's current folder.
Result<std::string> CurrentFolder();
// Creates one folder (its parent must exist); EEXIST when the name is taken.
std::error_code MakeFolder(const std::string& path);

// Creates a new file from a pattern ending in "XXXXXX" followed by suffixLength more characters,
// the Xs replaced to make the name unique; the file is open for reading and writing, mode 0600.
// path receives the name made (empty on failure).
Result<FileDescriptor> CreateUniqueFile(const std::string& pattern, std::size_t suffixLength,
                                        std::string& path);
// The system's folder for temporary files ($TMPDIR when set).
std::string TemporaryFolder();

// The bytes available to the user on the file system holding path.
Result<std::int64_t> FreeSpace(const std::string& path);

}  // namespace base
