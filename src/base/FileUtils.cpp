// File-system helpers on the platform seam of base/File.h and base/Dir.h.
#include "base/FileUtils.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <optional>
#include <vector>

#include "base/Dir.h"
#include "base/DosDateTime.h"
#include "base/Paths.h"

namespace base {

namespace {

constexpr std::size_t kCopyBufferSize = 64 * 1024;

// Keeps the errno contract of the helpers that report failure as false or -1.
bool Failed(const std::error_code& error) {
  errno = error.value();
  return false;
}

// Copies source's bytes into a newly created (or truncated) target; copied counts the bytes
// written. A target left incomplete by a failure is removed.
bool CopyBytes(const std::string& source, const std::string& target, std::int64_t& copied) {
  copied = 0;
  Result<FileDescriptor> in = OpenFile(source, kOpenRead);
  if (!in) return false;
  Result<FileInfo> info = FileInfoOf(in->get());
  if (!info || info->kind == FileKind::Directory) return false;
  Result<FileDescriptor> out = OpenFile(target, kOpenWrite | kOpenCreate | kOpenTruncate);
  if (!out) return false;
  std::vector<char> buffer(kCopyBufferSize);
  bool ok = true;
  for (;;) {
    const IoResult n = ReadSome(in->get(), buffer.data(), buffer.size());
    if (n.error || n.bytes == 0) {
      ok = !n.error;
      break;
    }
    if (WriteAll(out->get(), buffer.data(), static_cast<std::size_t>(n.bytes)).error) {
      ok = false;
      break;
    }
    copied += n.bytes;
  }
  ok = !out->Close() && ok;
  if (!ok) RemoveFile(target);
  return ok;
}

bool SameFileSystem(const std::string& source, const std::string& target) {
  Result<FileInfo> src = FileInfoOf(source);
  Result<FileInfo> dst = FileInfoOf(FolderOrCurrent(target));
  return src && dst && src->device == dst->device;
}

// Renames source to target, moving an existing target aside to target + "$$$" first and deleting
// it once the rename worked. Stops at the first failure, leaving things as they are.
bool RenameOver(const std::string& source, const std::string& target) {
  std::string aside;
  if (FileExists(target)) {
    aside = target + "$$$";
    if (RenamePath(target, aside)) return false;
  }
  if (RenamePath(source, target)) return false;
  if (!aside.empty()) RemoveFile(aside);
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
  Result<FileInfo> info = FileInfoOf(name);
  if (info && info->kind != FileKind::Directory)
    dos = DateTimeToDos(DateTime::FromTimeT(static_cast<std::time_t>(info->mtime)));
  std::optional<DateTime> result = DosToDateTime(NormalizeDosDateTime(dos));
  return result ? *result : DateTime::Now();
}

bool DirectoryExists(const std::string& name) {
  if (name.empty()) return false;
  Result<FileInfo> info = FileInfoOf(name);
  return info && info->kind == FileKind::Directory;
}

bool ForceDirectories(const std::string& path) {
  if (path.empty()) return false;
  std::string dir = path;
  while (dir.size() > 1 && IsPathDelimiter(dir.back())) dir.pop_back();
  if (DirectoryExists(dir)) return true;
  // Each level is created in turn, a prefix of the path up to each separator, so a very deep
  // path costs no deep recursion.
  for (std::size_t i = 1; i <= dir.size(); ++i) {
    if (i < dir.size() && !IsPathDelimiter(dir[i])) continue;
    if (IsPathDelimiter(dir[i - 1])) continue;
    const std::error_code error = MakeFolder(dir.substr(0, i));
    if (error && error != std::errc::file_exists) return Failed(error);
  }
  return DirectoryExists(dir);
}

int CreateTempFile(const std::string& directory, std::string& path) {
  const std::string folder = directory.empty() ? TemporaryFolder() : directory;
  Result<FileDescriptor> file =
      CreateUniqueFile(IncludeTrailingPathDelimiter(folder) + "OVZXXXXXX", 0, path);
  if (!file) {
    Failed(file.error());
    return kNoFile;
  }
  return file->release();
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
  const std::error_code error = SetFileMode(fd, 0666 & ~CreationMask());
  return !error || Failed(error);
}

int CreateWriterTempFile(const std::string& folder, std::string& path) {
  const std::string suffix = kWriterTempSuffix;
  const std::string pattern =
      IncludeTrailingPathDelimiter(folder.empty() ? std::string(".") : folder) + kWriterTempPrefix +
      "XXXXXX" + suffix;
  for (int attempt = 0; attempt < 8; ++attempt) {
    Result<FileDescriptor> file = CreateUniqueFile(pattern, suffix.size(), path);
    if (!file) {
      Failed(file.error());
      return kNoFile;
    }
    // A cleaner of another run may have taken the file for a stale one between its creation and
    // the lock: then it is gone, and a new one is made.
    if (!TryLockExclusive(file->get())) {
      Result<FileInfo> info = FileInfoOf(file->get());
      if (info && info->links > 0) return file->release();
    }
  }
  path.clear();
  errno = EAGAIN;
  return kNoFile;
}

int RemoveStaleWriterTemps(const std::string& folder) {
  FolderReader dir(folder.empty() ? std::string(".") : folder);
  if (dir.OpenError()) return 0;
  int removed = 0;
  FolderEntry entry;
  for (Result<bool> more = dir.Next(entry); more && *more; more = dir.Next(entry)) {
    if (!IsWriterTempName(entry.name)) continue;
    Result<FileDescriptor> fd =
        dir.OpenEntry(entry.name, kOpenRead | kOpenNoFollow | kOpenNonBlock);
    if (!fd) continue;
    Result<FileInfo> info = FileInfoOf(fd->get());
    if (!info || info->kind != FileKind::Regular) continue;
    // A writer at work holds its lock; a killed one's lock went with its process.
    if (TryLockExclusive(fd->get())) continue;
    if (!dir.RemoveEntry(entry.name)) ++removed;
  }
  return removed;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
  const std::error_code error = RenamePathNoReplace(from, to);
  return !error || Failed(error);
}

bool SyncFolder(const std::string& folder) {
  Result<FileDescriptor> fd = OpenFile(folder.empty() ? "." : folder, kOpenRead | kOpenDirectory);
  if (!fd) return Failed(fd.error());
  // Some file systems cannot sync a folder; that is no failure of the data.
  const std::error_code error = SyncFile(fd->get());
  if (!error || error == std::errc::invalid_argument || error == std::errc::read_only_file_system)
    return true;
  return Failed(error);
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
  Result<FileInfo> ia = FileInfoOf(a);
  Result<FileInfo> ib = FileInfoOf(b);
  return ia && ib && ia->device == ib->device && ia->inode == ib->inode;
}

bool FileExists(const std::string& name) {
  return FileSizeOf(name) >= 0;
}

std::int64_t FileSizeOf(const std::string& name) {
  if (name.empty()) return -1;
  Result<FileInfo> info = FileInfoOf(name);
  return info && info->kind == FileKind::Regular ? info->size : -1;
}

bool DeleteFile(const std::string& name) {
  const std::error_code error = RemoveFile(name);
  return !error || Failed(error);
}

bool RenameFile(const std::string& from, const std::string& to) {
  const std::error_code error = RenamePath(from, to);
  return !error || Failed(error);
}

std::int64_t DiskFree(const std::string& path) {
  Result<std::int64_t> free = FreeSpace(path);
  return free ? *free : -1;
}

}  // namespace base
