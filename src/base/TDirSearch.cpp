// Directory enumeration through the platform's folder reader, and the depth-first walk built on it.
#include "base/TDirSearch.h"

#include <cerrno>
#include <cstring>

#include "base/Dir.h"
#include "base/MatchWildcard.h"
#include "base/Paths.h"

namespace base {

struct TSearchData::Handle {
  FolderReader reader;
};

void TSearchData::HandleCloser::operator()(Handle* handle) const {
  delete handle;
}

namespace {
// What a directory record stands for, following a symbolic link to its target.
enum class EntryKind { Vanished, File, Directory, DirectoryLink, Link, Unusable };

struct EntryInfo {
  EntryKind kind = EntryKind::Vanished;
  std::int64_t size = 0;
  std::string reason;  // why it cannot be stored; empty for File and Directory
};

std::string SpecialKind(FileKind kind) {
  if (kind == FileKind::Pipe) return "not a regular file (named pipe)";
  if (kind == FileKind::Socket) return "not a regular file (socket)";
  if (kind == FileKind::Device) return "not a regular file (device)";
  return "not a regular file";
}

// With linksAsEntries a link stands for itself, never for its target.
EntryInfo Classify(const FolderReader& dir, const FolderEntry& entry, bool linksAsEntries) {
  if (entry.knownFolder) return {EntryKind::Directory, 0, {}};
  Result<FileInfo> info = dir.InfoOf(entry.name, false);
  if (!info) {
    // An entry removed since it was listed is simply gone; any other failure hides a file.
    if (info.error() == std::errc::no_such_file_or_directory) return {};
    return {EntryKind::Unusable, 0,
            std::string("cannot be examined: ") + std::strerror(info.error().value())};
  }
  if (info->kind == FileKind::Link && linksAsEntries) return {EntryKind::Link, info->size, {}};
  if (info->kind == FileKind::Link) {
    // A link counts as its target; links to directories are not followed, so the walk cannot
    // loop.
    info = dir.InfoOf(entry.name, true);
    if (!info) {
      const std::error_code& error = info.error();
      if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory ||
          error == std::errc::too_many_symbolic_link_levels)
        return {EntryKind::Unusable, 0, "broken symbolic link"};
      return {EntryKind::Unusable, 0,
              std::string("symbolic link: ") + std::strerror(error.value())};
    }
    if (info->kind == FileKind::Directory)
      return {EntryKind::DirectoryLink, 0, "symbolic link to a folder, not followed"};
  }
  if (info->kind == FileKind::Directory) return {EntryKind::Directory, 0, {}};
  if (info->kind != FileKind::Regular) return {EntryKind::Unusable, 0, SpecialKind(info->kind)};
  return {EntryKind::File, info->size, {}};
}

bool HasExtension(const std::string& name) {
  return name.find('.') != std::string::npos;
}

bool IsDotOrDotDot(const std::string& name) {
  return name == "." || name == "..";
}
}  // namespace

TSearchData::TSearchData(const std::string& directory, const std::string& mask, bool linksAsEntries)
    : directory_(IncludeTrailingPathDelimiter(directory)),
      mask_(mask),
      links_as_entries_(linksAsEntries) {
  dir_.reset(new Handle{FolderReader(directory_)});
  if (dir_->reader.OpenError()) {
    open_error_ = dir_->reader.OpenError().value();
    Finish(open_error_);
    return;
  }
  ReadNext();
}

void TSearchData::Advance() {
  if (find_result_ == 0) ReadNext();
}

void TSearchData::ReadNext() {
  for (;;) {
    FolderEntry entry;
    const Result<bool> more = dir_->reader.Next(entry);
    if (!more || !*more) {
      Finish(more ? ENOENT : more.error().value());
      return;
    }
    EntryInfo info = Classify(dir_->reader, entry, links_as_entries_);
    if (info.kind == EntryKind::Vanished) continue;
    name_ = std::move(entry.name);
    is_directory_ = info.kind == EntryKind::Directory;
    link_to_directory_ = info.kind == EntryKind::DirectoryLink;
    is_link_ = info.kind == EntryKind::Link;
    size_ = info.size;
    skip_reason_ = std::move(info.reason);
    return;
  }
}

void TSearchData::Finish(int result) {
  find_result_ = result;
  dir_.reset();
  name_.clear();
  is_directory_ = false;
  size_ = 0;
  skip_reason_.clear();
  link_to_directory_ = false;
  is_link_ = false;
}

TDirSearch::TDirSearch(const std::string& startDir, bool recurse, const std::string& mask)
    : start_(IncludeTrailingPathDelimiter(startDir)), recurse_(recurse), mask_(mask) {}

void TDirSearch::Skip(const std::string& path, const std::string& reason) {
  if (OnSkipped) OnSkipped(path, reason);
}

bool TDirSearch::Enter(const std::string& directory) {
  auto level = std::make_unique<TSearchData>(directory, mask_, ReturnLinks);
  if (level->OpenError() != 0) {
    Skip(level->Directory(),
         std::string("folder cannot be opened: ") + std::strerror(level->OpenError()));
    return false;
  }
  levels_.push_back(std::move(level));
  return true;
}

void TDirSearch::ReportBrokenListing(const TSearchData& level) {
  if (level.OpenError() == 0 && level.FindResult() != ENOENT)
    Skip(level.Directory(),
         std::string("folder cannot be read completely: ") + std::strerror(level.FindResult()));
}

bool TDirSearch::MaskMatches(const std::string& name) const {
  // A name without extension is matched with a "." appended, so "*." selects it.
  return MatchWildcard(mask_, HasExtension(name) ? name : name + '.');
}

std::string TDirSearch::NextFile(std::int64_t& size) {
  if (!started_) {
    started_ = true;
    Enter(start_);
  }
  while (!levels_.empty()) {
    TSearchData& s = *levels_.back();
    if (s.Exhausted()) {
      ReportBrokenListing(s);
      levels_.pop_back();
      if (levels_.empty()) return {};
      // Move the parent past the directory just finished.
      levels_.back()->Advance();
      continue;
    }
    const std::string& name = s.Name();
    if (!s.SkipReason().empty()) {
      // A link to a folder stands for a folder: it matters only where folders are entered.
      if (s.IsLinkToDirectory() ? recurse_ : MaskMatches(name))
        Skip(s.Directory() + name, s.SkipReason());
    } else if (s.IsDirectory()) {
      if (recurse_ && !IsDotOrDotDot(name)) {
        std::string dir = s.Directory() + name + kPathDelim;
        // The parent stays on this entry until the new level is finished.
        if (Enter(dir)) return dir;
      }
    } else if (MaskMatches(name)) {
      size = s.Size();
      std::string full = s.Directory() + name;
      s.Advance();
      return full;
    }
    s.Advance();
  }
  return {};
}

}  // namespace base
