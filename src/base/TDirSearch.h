// Depth-first directory walk: TSearchData enumerates one directory level, TDirSearch stacks levels
// to walk a whole tree, returning directories (with a trailing separator) before their contents.
//
// Symbolic links: by default a link to a file is reported as a file with the size of its target;
// a link to a directory is not entered, so the walk cannot loop. With ReturnLinks, every link (to
// a file, to a directory, or broken) is returned as a name of its own and never followed. Nothing
// the walk leaves out is dropped silently: folders that cannot be opened or read, links to
// folders, broken links and special files (pipes, sockets, devices) go to OnSkipped with the
// reason.
// There is no fixed depth limit. Each open level keeps one directory handle, so a tree deeper
// than the process's descriptor limit has its deepest folders reported as skipped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace base {

// One level of a walk: the enumeration of a single directory, positioned on one entry at a time.
// All entries are reported, "." and ".." included, in the platform's order; an entry that is
// neither a file (or a link to one) nor a directory is reported with a SkipReason.
class TSearchData {
 public:
  // Opens the directory and moves to its first entry; a directory that cannot be opened, or has
  // no entries, leaves the level exhausted. The directory gets a trailing separator if missing.
  // The mask is kept for the caller and not used for matching. With linksAsEntries, a symbolic
  // link is reported as itself (IsLink, the size of its target text) instead of its target.
  TSearchData(const std::string& directory, const std::string& mask, bool linksAsEntries = false);
  TSearchData(const TSearchData&) = delete;
  TSearchData& operator=(const TSearchData&) = delete;

  // The directory enumerated, always ending with the separator.
  const std::string& Directory() const { return directory_; }
  const std::string& Mask() const { return mask_; }
  // The current entry: its name (no folder part), whether it is a directory, its size in bytes
  // (0 for directories). Meaningful only while FindResult() is 0.
  const std::string& Name() const { return name_; }
  bool IsDirectory() const { return is_directory_; }
  std::int64_t Size() const { return size_; }
  // Empty for a file or directory; otherwise why the current entry cannot be stored ("symbolic
  // link to a folder, not followed", "broken symbolic link", a special file, or the error of
  // examining it).
  const std::string& SkipReason() const { return skip_reason_; }
  // True when the current entry is a symbolic link to a directory (it has a SkipReason).
  bool IsLinkToDirectory() const { return link_to_directory_; }
  // True when links are reported as themselves and the current entry is one.
  bool IsLink() const { return is_link_; }
  // 0 while an entry is current; otherwise the error number that ended the enumeration (ENOENT
  // once all entries have been seen).
  int FindResult() const { return find_result_; }
  bool Exhausted() const { return find_result_ != 0; }
  // The error number of opening the directory; 0 when it was opened.
  int OpenError() const { return open_error_; }
  // True once the directory handle has been released (the level is exhausted).
  bool Closed() const { return !dir_; }

  // Moves to the next entry when one is current; the level becomes exhausted when there is none.
  void Advance();

 private:
  // The platform's open directory handle, released by its deleter.
  struct Handle;
  struct HandleCloser {
    void operator()(Handle* handle) const;
  };

  // Reads entries until one can be reported or the directory ends.
  void ReadNext();
  // Ends the enumeration with the given nonzero result and releases the handle.
  void Finish(int result);

  std::string directory_;
  std::string mask_;
  bool links_as_entries_;
  std::unique_ptr<Handle, HandleCloser> dir_;
  std::string name_;
  bool is_directory_ = false;
  std::int64_t size_ = 0;
  std::string skip_reason_;
  bool link_to_directory_ = false;
  bool is_link_ = false;
  int find_result_ = 0;
  int open_error_ = 0;
};

// Depth-first walk of a directory tree. Entries come in the order the platform enumerates them;
// a directory is returned before its contents and its whole subtree before the rest of its
// parent. Every directory is entered, those whose names begin with "." included; "." and ".."
// are neither returned nor entered, and the start directory itself is never returned.
class TDirSearch {
 public:
  // Prepares a walk of startDir (a separator is added if missing); the start directory is opened
  // by the first NextFile. When recurse is false only the files directly in startDir are
  // returned. Files are returned when mask matches their name (a name without extension is
  // matched with a "." appended, so "*." selects files without an extension and "*.*" selects
  // every file); directories are returned regardless of the mask.
  TDirSearch(const std::string& startDir, bool recurse, const std::string& mask);
  TDirSearch(const TDirSearch&) = delete;
  TDirSearch& operator=(const TDirSearch&) = delete;

  // The full name of the next entry, or an empty string once the walk is over (at once when the
  // start directory cannot be enumerated). Directories end with the separator. For a file, size
  // is set to its size in bytes; it is left unchanged otherwise.
  std::string NextFile(std::int64_t& size);

  // When on (set it before the first NextFile), every symbolic link whose name matches the mask
  // is returned like a file, whatever it points to, and none is followed; size is the length of
  // its target text. Off: a link counts as its target, and links to folders and broken links
  // are skipped.
  bool ReturnLinks = false;

  // Raised for each item the walk would have returned or entered but leaves out, with the
  // reason: a directory that cannot be opened (the start directory included; the name ends with
  // the separator and the directory is not returned) or whose listing broke off with an error;
  // when recursing, a symbolic link to a directory; a broken link or special file whose name
  // matches the mask; an entry that cannot be examined.
  std::function<void(const std::string& path, const std::string& reason)> OnSkipped;

 private:
  // Opens a level; false (after reporting it) when the directory cannot be opened.
  bool Enter(const std::string& directory);
  // Reports a level whose listing ended with an error rather than at its end.
  void ReportBrokenListing(const TSearchData& level);
  void Skip(const std::string& path, const std::string& reason);
  bool MaskMatches(const std::string& name) const;

  std::vector<std::unique_ptr<TSearchData>> levels_;
  std::string start_;
  bool started_ = false;
  bool recurse_;
  std::string mask_;
};

}  // namespace base
