// IniFile: the program's INI-file service over one data file. Every call opens the file, reads or
// writes it, and closes it again; nothing is cached between calls. Every write replaces the file
// atomically and runs under the DataFolderLock of the file's folder.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/DataFolder.h"
#include "core/IniDocument.h"
#include "core/IniFileError.h"

namespace core {

class IniFile {
 public:
  explicit IniFile(std::string fileName) : fileName_(std::move(fileName)) {}
  const std::string& FileName() const { return fileName_; }

  // The file's current content; a missing file reads as an empty document. Throws
  // EIniFileException ("Cannot read " + FileName() + ": " + reason, with the errno) when the file
  // exists but cannot be read, so that nothing mistakes it for an empty one, and
  // EIniFileException::NotIniText when its bytes are not INI text (a NUL byte, not UTF-8, or
  // non-blank lines without any section header): such a file is never read as empty, so no
  // write replaces it either. Take one snapshot for several reads that belong together.
  IniDocument Load() const;

  // Single reads: each loads the file once (see IniDocument for the rules) and throws as Load.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue = {}) const {
    return Load().ReadString(section, key, defaultValue);
  }
  int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
    return Load().ReadInteger(section, key, defaultValue);
  }
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    return Load().ReadBool(section, key, defaultValue);
  }
  bool SectionExists(std::string_view section) const { return Load().SectionExists(section); }

  // The batch writer: under the folder's lock, loads the file, lets change read and modify the
  // document, and writes the result back in one atomic replacement, creating the folder and the
  // file as needed. Nothing is written when the text did not change (a missing file stays
  // missing) or when change throws (the exception propagates). The new file is flushed before
  // it replaces the old one and takes over the old file's owner, group and mode; a new file gets
  // mode 0600 and, when written by root into another user's folder, that user as owner. Throws
  // EIniFileException as Load when the file exists but cannot be read, and ("Unable to write to "
  // + FileName(), with the errno) when the folder, its lock or the new file cannot be written or
  // given its owner; the old file is then left as it was (except when only the flush of the
  // folder after the replacement failed).
  void Edit(const std::function<void(IniDocument&)>& change);

  // Single writes: one Edit each.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);
  void WriteBool(std::string_view section, std::string_view key, bool value);
  void EraseSection(std::string_view section);

 private:
  std::string fileName_;
};

// Loads project.ini, log.txt and StoreNumber.txt of the folder once, so that a program stops
// before it runs anything when one of them cannot be read or is not INI text. Throws the first
// EIniFileException; missing and empty files are fine.
void CheckDataFiles(const DataFolder& folder);

// Makes sure the folder can take the writes of a run before the run makes anything: its lock can
// be taken and a file as large as its largest data file, plus a block, fits in it. Throws
// EIniFileException naming the folder's log.txt with the errno ("Unable to write to
// <folder>/log.txt: No space left on device", "...: Read-only file system") otherwise, so that a
// run never makes an archive whose log entry, ring and number cannot be recorded.
void CheckDataFolderWritable(const DataFolder& folder);

}  // namespace core
