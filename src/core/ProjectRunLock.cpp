// The per-project run lock: a non-blocking file lock on a lock file in the data folder.
#include "core/ProjectRunLock.h"

#include <cerrno>
#include <cstdint>
#include <utility>

#include "base/FileUtils.h"
#include "base/Text.h"
#include "core/DataFolderLock.h"
#include "core/IniFileError.h"

namespace core {

namespace {

// Room for the encoded name within a file name of 255 bytes, with the fixed parts around it.
constexpr std::size_t kMaxEncodedName = 200;

bool IsSafeByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

std::string Hex(std::uint64_t value, int digits) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4)
    text[static_cast<std::size_t>(i)] = kDigits[value & 15];
  return text;
}

// FNV-1a, 64 bits: a stable hash that tells long names apart.
std::uint64_t Hash(const std::string& text) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

std::string ProjectRunLockFileName(const std::string& project) {
  const std::string name = base::LowerCase(base::Trim(project));
  std::string encoded;
  for (unsigned char c : name) {
    if (IsSafeByte(c)) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += Hex(c, 2);
    }
  }
  if (encoded.size() > kMaxEncodedName) {
    encoded.resize(kMaxEncodedName - 17);
    encoded += '~';
    encoded += Hex(Hash(name), 16);
  }
  return ".ovaruz-run-" + encoded + ".lock";
}

std::optional<ProjectRunLock> ProjectRunLock::TryAcquire(const DataFolder& folder,
                                                         const std::string& project) {
  const std::string dir = folder.Path().empty() ? std::string("./") : folder.Path();
  std::string path = dir + ProjectRunLockFileName(project);
  errno = 0;
  if (!base::ForceDirectories(dir)) throw EIniFileException(path, errno);
  base::FileLock file = OpenLockFile(path, dir);
  if (const std::error_code ec = file.TryLock()) {
    if (ec == std::errc::operation_would_block) return std::nullopt;
    throw EIniFileException(path, ec.value());
  }
  return ProjectRunLock(std::move(file), std::move(path));
}

}  // namespace core
