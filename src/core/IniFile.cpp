// Loading INI files and replacing them atomically under the data-folder lock, keeping the
// replaced file's owner, group and mode.
#include "core/IniFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

#include "base/File.h"
#include "base/FileUtils.h"
#include "base/Paths.h"
#include "core/DataFolderLock.h"
#include "zip/CodePage.h"

namespace core {

namespace {

// The file's bytes; an empty text when it does not exist. Throws EIniFileException ("Cannot
// read ...") with the errno for any other failure.
std::string ReadAll(const std::string& path) {
  base::Result<std::string> text = base::ReadWholeFile(path);
  if (text) return std::move(*text);
  if (text.error() == std::errc::no_such_file_or_directory) return std::string();
  throw EIniFileException::CannotRead(path, text.error().value());
}

// The document of a data file's bytes. Throws EIniFileException::NotIniText when they hold a NUL
// byte or another control character than tab, CR and LF, or have lines other than blank ones but
// no section header: a file of random bytes fails one of these, and reading it as INI text would
// show an empty file that the next write replaces. Bytes that are not UTF-8 are no fault: the
// files hold file names, which on this platform may be any bytes (an old Latin-1 system's).
IniDocument ParseDataFile(const std::string& path, const std::string& text) {
  const std::size_t nul = text.find('\0');
  if (nul != std::string::npos)
    throw EIniFileException::NotIniText(path, "a NUL byte at offset " + std::to_string(nul));
  const auto control = std::find_if(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t' && c != '\r' && c != '\n') || byte == 0x7F;
  });
  if (control != text.end())
    throw EIniFileException::NotIniText(
        path, "a control character at offset " + std::to_string(control - text.begin()));
  IniDocument doc = IniDocument::Parse(text);
  std::string_view body = text;
  if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  if (body.find_first_not_of(" \t\r\n") != std::string_view::npos && doc.SectionNames().empty())
    throw EIniFileException::NotIniText(path, "no [section] line");
  return doc;
}

// 0, or the errno of the failed write.
int WriteAllFd(int fd, const std::string& text) {
  return base::WriteAll(fd, text.data(), text.size()).error.value();
}

// Gives the new file fd the owner, group and mode of the file it replaces (old), or, for a new
// file, the folder's owner when running as root. 0, or the errno of the call that failed.
int TakeOverAttributes(int fd, const struct stat* old, const std::string& folder) {
  if (old == nullptr) return GiveToFolderOwner(fd, folder);
  if (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) {
    if (::fchown(fd, old->st_uid, old->st_gid) != 0) {
      // Only root may give a file away; anyone else keeps the group when a member of it.
      if (errno != EPERM || ::geteuid() == 0) return errno;
      if (::fchown(fd, static_cast<uid_t>(-1), old->st_gid) != 0 && errno != EPERM) return errno;
    }
  }
  // After fchown, which may clear the set-id bits.
  return ::fchmod(fd, old->st_mode & 07777) == 0 ? 0 : errno;
}

// Makes the rename that replaced a file in folder durable. 0, or the errno of the failed call;
// file systems that cannot sync a folder (EINVAL) count as done.
int SyncFolder(const std::string& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = (::fsync(fd) == 0 || errno == EINVAL) ? 0 : errno;
  ::close(fd);
  return err;
}

// Writes text to a temporary file beside target, flushes it and renames it over target, then
// flushes the folder. A target that is a symbolic link has its link's destination replaced, so
// the link stays. The file keeps its owner, group and mode; a new file gets 0600 (project.ini
// holds the scrambled passwords).
void ReplaceFile(const std::string& fileName, const std::string& text) {
  std::string target = fileName;
  if (char* real = ::realpath(fileName.c_str(), nullptr)) {
    target = real;
    ::free(real);
  }
  std::string folder = base::ExtractFilePath(target);
  errno = 0;
  if (!folder.empty() && !base::ForceDirectories(folder)) throw EIniFileException(fileName, errno);
  std::string pattern = folder + "." + base::ExtractFileName(target) + ".XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  int fd = ::mkstemp(buffer.data());
  if (fd < 0) throw EIniFileException(fileName, errno);
  std::string temp = buffer.data();
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  int err = TakeOverAttributes(fd, exists ? &st : nullptr, folder);
  if (err == 0) err = WriteAllFd(fd, text);
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && std::rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    throw EIniFileException(fileName, err);
  }
  if (int syncErr = SyncFolder(folder)) throw EIniFileException(fileName, syncErr);
}

}  // namespace

IniDocument IniFile::Load() const {
  return ParseDataFile(fileName_, ReadAll(fileName_));
}

void IniFile::Edit(const std::function<void(IniDocument&)>& change) {
  std::string folder = base::ExtractFilePath(fileName_);
  std::optional<DataFolderLock> lock;
  try {
    lock.emplace(folder);
  } catch (const EIniFileException& e) {
    throw EIniFileException(fileName_, e.Errno());
  }
  // Read under the lock; an unreadable file, or one that is not INI text, throws rather than being
  // replaced by one that holds only the new keys.
  IniDocument doc = ParseDataFile(fileName_, ReadAll(fileName_));
  const std::string unchanged = doc.Text();
  change(doc);
  std::string after = doc.Text();
  if (after == unchanged) return;
  ReplaceFile(fileName_, after);
}

void CheckDataFiles(const DataFolder& folder) {
  for (const std::string& file : folder.DataFiles()) IniFile(file).Load();
}

void CheckDataFolderWritable(const DataFolder& folder) {
  const std::string log = folder.LogFile();
  std::optional<DataFolderLock> lock;
  try {
    lock.emplace(folder.Path());
  } catch (const EIniFileException& e) {
    throw EIniFileException(log, e.Errno());
  }
  // A replacement needs room for a new copy of its file: the largest of the three, and a block.
  off_t room = 4096;
  off_t largest = 0;
  for (const std::string& file : folder.DataFiles()) {
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) largest = std::max(largest, st.st_size);
  }
  room += largest;
  std::string pattern = folder.Path() + ".ovaruz-room.XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = ::mkstemp(buffer.data());
  if (fd < 0) throw EIniFileException(log, errno);
  int err = ::posix_fallocate(fd, 0, room);
  // File systems without fallocate: a block written and flushed shows whether anything fits.
  if (err == EOPNOTSUPP || err == EINVAL) {
    err = WriteAllFd(fd, std::string(4096, '\0'));
    if (err == 0 && ::fsync(fd) != 0) err = errno;
  }
  ::close(fd);
  ::unlink(buffer.data());
  if (err != 0) throw EIniFileException(log, err);
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  Edit([&](IniDocument& doc) { doc.WriteString(section, key, value); });
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  Edit([&](IniDocument& doc) { doc.WriteInteger(section, key, value); });
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  Edit([&](IniDocument& doc) { doc.WriteBool(section, key, value); });
}

void IniFile::EraseSection(std::string_view section) {
  Edit([&](IniDocument& doc) { doc.EraseSection(section); });
}

}  // namespace core
