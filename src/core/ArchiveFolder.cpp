// The Restore tab's rows, the newest archive, sort, captions and default restore folder.
#include "core/ArchiveFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <tuple>
#include <utility>

#include "base/FileUtils.h"
#include "base/TDirSearch.h"
#include "base/Text.h"
#include "core/ArchiveFind.h"
#include "core/DateText.h"
#include "core/RestoreRun.h"

namespace core {

// Gives one row per *.zip file the directory search yields: its file name, its size in whole
// kilobytes as text (3000 bytes gives "2"), and its file date in the date-and-time text form.
std::vector<ArchiveFileRow> FindArchives(const std::string& folder) {
  std::vector<ArchiveFileRow> rows;
  // An empty folder text names no folder; it must not become the root.
  if (folder.empty()) return rows;
  base::TDirSearch search(folder, false, "*.zip");
  std::int64_t size = 0;
  for (std::string path = search.NextFile(size); !path.empty(); path = search.NextFile(size)) {
    rows.push_back({base::ExtractFileName(path), std::to_string(size / 1024),
                    FormatDateTime(base::FileDateTime(path))});
  }
  return rows;
}

// Returns the name of the row whose file was written last, comparing seconds then nanoseconds; on
// equal times the greater name wins. Rows with an empty name, or whose file stat cannot reach, are
// passed over. When no row is left the result is empty text.
std::string NewestArchiveName(const std::string& folder, const std::vector<ArchiveFileRow>& rows) {
  std::string newest;
  std::pair<time_t, long> newestTime{};
  for (const ArchiveFileRow& row : rows) {
    if (row.name.empty()) continue;
    struct stat st {};
    if (::stat(RestoreArchivePath(folder, row.name).c_str(), &st) != 0) continue;
    const std::pair<time_t, long> written{st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    if (newest.empty() || std::tie(written, row.name) > std::tie(newestTime, newest)) {
      newest = row.name;
      newestTime = written;
    }
  }
  return newest;
}

namespace {

// True when row a is greater than row b in field.
bool Greater(const ArchiveFileRow& a, const ArchiveFileRow& b, ArchiveSortField field) {
  switch (field) {
    case ArchiveSortField::BySize:
      return a.sizeKb > b.sizeKb;
    case ArchiveSortField::ByDate: {
      // Both sides parse the same way, so an unreadable date sorts as the earliest.
      const base::DateTime none;
      return TryParseDateTime(a.date).value_or(none) > TryParseDateTime(b.date).value_or(none);
    }
    default:
      return a.name > b.name;  // std::string compares bytes as unsigned char
  }
}

}  // namespace

// An exchange sort: for each position q from the last down to 1, every earlier row greater than
// row q (not greater, when descending) is swapped into q. So q ends holding the largest (or
// smallest) of rows 0..q. A list whose first row has an empty name is left as it is.
void SortArchiveRows(std::vector<ArchiveFileRow>& rows, ArchiveSortField field, bool descending) {
  if (rows.empty() || rows.front().name.empty()) return;
  for (std::size_t q = rows.size() - 1; q >= 1; --q) {
    for (std::size_t r = 0; r < q; ++r) {
      const bool greater = Greater(rows[r], rows[q], field);
      if (descending ? !greater : greater) std::swap(rows[r], rows[q]);
    }
  }
}

std::vector<ArchiveEntryRow> ListArchiveEntries(zip::TZipReader& reader,
                                                const std::string& archivePath) {
  // The directory is loaded sorted by name, so the rows come in that order.
  reader.SortMode = zip::TZipSortMode::ByName;
  reader.SetZipName(archivePath);
  reader.LoadZipDirectory();
  std::vector<ArchiveEntryRow> rows;
  const int count = reader.EntryCount();
  rows.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // Sizes are whole kilobytes with a floor of 1: 500 bytes shows as 1, 3000 bytes as 2.
    const std::int64_t kb = reader.EntryUncompressedSize(i) / 1024;
    rows.push_back({reader.EntryFileName(i), std::to_string(kb == 0 ? 1 : kb),
                    reader.EntryDirectory(i), FormatDateTime(reader.EntryDateTime(i)),
                    StoredPath(reader.Entry(i))});
  }
  return rows;
}

// The copy goes to a temporary file in the target's folder, takes the source's modification time,
// and is renamed over the target. On any failure the temporary file is removed and false is
// returned. The target is replaced only after the copy has finished.
bool CopyArchiveFile(const std::string& source, const std::string& target) {
  namespace fs = std::filesystem;
  if (!base::FileExists(source) || base::SameFile(source, target)) return false;
  std::string temp;
  const std::string folder = base::ExtractFilePath(target);
  const int fd = base::CreateTempFile(folder.empty() ? std::string("./") : folder, temp);
  if (fd < 0) return false;
  ::close(fd);
  std::error_code ec;
  fs::copy_file(source, temp, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::last_write_time(temp, fs::last_write_time(source, ec), ec);
  if (ec || !base::RenameFile(temp, target)) {
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

std::string TotalFilesCaption(int count) {
  return "(Total " + std::to_string(count) + " files)";
}

// Trace with Windows paths and storePaths on: a first backup "C:\Data\a.txt" gives its drive root
// "C:\", and "\\srv\share\dir\a.txt" gives "\\srv\share", cut before the fourth backslash. Without
// storePaths, the trimmed folder of the first backup is returned as it is.
std::optional<std::string> DefaultRestoreFolder(const std::vector<std::string>& backups,
                                                bool storePaths, base::PathStyle style) {
  if (backups.empty()) return std::nullopt;
  const bool windows = style == base::PathStyle::Windows || base::kWindowsPaths;
  const base::PathStyle pathStyle = windows ? base::PathStyle::Windows : base::PathStyle::Native;
  const std::string p = base::Trim(base::ExtractFilePath(backups.front(), pathStyle));
  // An empty folder would make the restore extract into the working folder.
  if (p.empty()) return std::nullopt;
  if (!storePaths) return p;
  // On other systems only an absolute folder yields a root, "/"; a relative one gives none.
  if (!windows) {
    if (p.front() == '/') return std::string("/");
    return std::nullopt;
  }
  // A folder text of two characters or fewer, such as "C:", has no root to return.
  if (p.size() <= 2) return std::nullopt;
  if (!p.starts_with("\\\\")) return p.substr(0, 3);
  // "\\server\share\..." keeps the part before the fourth backslash.
  int seen = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] == '\\' && ++seen == 4) return p.substr(0, i);
  }
  return p;
}

}  // namespace core
