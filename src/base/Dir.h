// Reading a folder's entries one at a time, and examining, opening or removing an entry by its
// name in that folder. Failures are std::error_code values, as in base/File.h. The platform's
// implementation lives in posix/DirPosix.cpp.
#pragma once

#include <memory>
#include <string>
#include <system_error>

#include "base/File.h"

namespace base {

struct FolderEntry {
  std::string name;
  // True when the listing already tells the entry is a folder (not a link to one); false when it
  // tells otherwise or does not know.
  bool knownFolder = false;
};

class FolderReader {
 public:
  // Opens the folder; OpenError tells whether that worked.
  explicit FolderReader(const std::string& path);
  ~FolderReader();
  FolderReader(const FolderReader&) = delete;
  FolderReader& operator=(const FolderReader&) = delete;

  const std::error_code& OpenError() const { return openError_; }
  // The next entry ("." and ".." included, in the platform's order): true when one came, false
  // at the end of the listing, an error when the listing broke off.
  Result<bool> Next(FolderEntry& entry);
  // The facts of an entry of this folder, following a link when followLinks.
  Result<FileInfo> InfoOf(const std::string& name, bool followLinks) const;
  // Opens an entry of this folder (flags as for OpenFile).
  Result<FileDescriptor> OpenEntry(const std::string& name, unsigned flags) const;
  std::error_code RemoveEntry(const std::string& name) const;

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
  std::error_code openError_;
};

}  // namespace base
