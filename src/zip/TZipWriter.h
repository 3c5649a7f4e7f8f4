// TZipWriter: the archive writer component. Extends the reader with Zip: expands a list of
// files, folders and wildcard patterns, and writes them as entries of a new archive, or updates
// an existing one through a temporary file; with deflate at a chosen level, traditional or AES
// encryption, comments, and multi-volume output.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zip/TZipReader.h"

namespace zip {

class AesEntryCipher;
class BufferDeflater;
struct SourceLine;
struct WholeFile;

enum class TZipAction : int { zaUpdate = 0, zaReplace = 1, zaFreshen = 2 };
enum class TUpdateAction : int { uaReplacing = 0, uaKeeping = 1 };

// What a single-volume run does with an archive that already has the final name.
enum class TExistingArchive {
  Update,   // its entries are merged with the listed files (the default)
  Replace,  // a fresh archive replaces it, and only once complete and on disk
  Keep,     // never replaced: the run ends with EArchiveExists, also when the name appears
            // while the run works
};

// A file or folder the run did not store, and why.
struct TSkippedFile {
  std::string name;
  std::string reason;
};

// An entry made from bytes in memory rather than from a file.
struct TMemoryEntry {
  std::string name;  // the stored name, "/" between folders
  std::string data;
};

// Multi-volume settings.
struct TMultiZipInfo {
  std::int64_t BlockSize = 1457600;
  std::int64_t FirstBlockSize = 1457600;
  std::int64_t SaveOnFirstDisk = 0;
  bool SaveZipInfoOnFirstDisk = false;
  TMultiMode MultiMode = TMultiMode::mmNone;
  bool CheckDiskLabels = true;

  // Kept for the documented API, which labels each spanned floppy disk: there are no volume
  // labels on this platform, so nothing is written whatever it says.
  [[deprecated("no volume labels on this platform: nothing is written")]] bool WriteDiskLabels()
      const {
    return writeDiskLabels_;
  }
  [[deprecated("no volume labels on this platform: nothing is written")]] void SetWriteDiskLabels(
      bool on) {
    writeDiskLabels_ = on;
  }

 private:
  bool writeDiskLabels_ = true;
};

class TZipWriter;
using TStartZipEvent = std::function<void(TZipWriter&, const std::string& FName,
                                          TZipHeaderInfo& ZipHeader, bool& Skip)>;
using TStartZipInfoEvent = std::function<void(TZipWriter&, int NumFiles, std::int64_t TotalBytes,
                                              TEndCentral& EndCentralRecord, bool& StopNow)>;
using TEndZipEvent =
    std::function<void(TZipWriter&, const std::string& FName, std::int64_t UncompressedSize,
                       std::int64_t CompressedSize, std::int64_t CurrentZipSize)>;
using TFileSkipEvent = std::function<void(TZipWriter&, const std::string& FName, bool& Skip)>;
using TNameEvent = std::function<void(TZipWriter&, const std::string& FName)>;
using TZipCompleteEvent = std::function<void(TZipWriter&, int FileCount)>;
using TUpdateEvent = std::function<void(TZipWriter&, TUpdateAction UDAction, int FileIndex)>;
using TPrepareNextDiskEvent = std::function<void(TZipWriter&, int DiskNum)>;

class TZipWriter : public TZipReader {
 public:
  TZipWriter();
  ~TZipWriter() override;

  // The reader's Assign, then every setting below and the handlers OnZipComplete, OnStartZipInfo,
  // OnStartZip, OnDisposeFile, OnEndZip, OnDeleteEntry, OnNoSuchFile, OnUpdate, OnArchiveWritten
  // and OnFinalEntries, AcceptFile included. Not copied: ExistingArchive, OnPrepareNextDisk,
  // OnRecursingFile, OnFileSkipped and the skipped files of the last run. Kept for the documented
  // API; nothing in this program copies a writer's settings: each writer is set up where it is
  // made.
  [[deprecated("set each writer up where it is made")]] void Assign(const TZipWriter& source);

  // --- Published properties; the setters keep the coupled options consistent ---
  int PackLevel = 6;  // 0: store every file; 1 to 9: deflate at that level
  bool Recurse() const { return recurse_; }
  void SetRecurse(bool on) { recurse_ = on; }
  bool Dispose = false;
  bool StorePaths() const { return storePaths_; }
  // Off also switches StoreVolumes and RelativePaths off.
  void SetStorePaths(bool on);
  bool RelativePaths() const { return relativePaths_; }
  // On also switches StorePaths and Recurse on.
  void SetRelativePaths(bool on);
  bool StoreVolumes() const { return storeVolumes_; }
  // On also switches StorePaths on.
  void SetStoreVolumes(bool on);
  TZipAction ZipAction = TZipAction::zaUpdate;
  TMultiZipInfo MultiZipInfo;
  // Settings of the documented API that have no meaning on this platform. They keep what is set
  // and are marked, so that a caller learns that they change nothing.
  // There are no short (8.3) names: names are stored as they are.
  [[deprecated("no short names on this platform: names are stored as they are")]] bool
  Store83Names() const {
    return store83Names_;
  }
  [[deprecated("no short names on this platform: names are stored as they are")]] void
  SetStore83Names(bool on) {
    store83Names_ = on;
  }
  // The new archive is written beside its final name, so that taking that name is one rename on
  // the same file system, never a copy from a temporary folder elsewhere.
  [[deprecated("the new archive is written beside its final name")]] const std::string& TempPath()
      const {
    return tempPath_;
  }
  [[deprecated("the new archive is written beside its final name")]] void SetTempPath(
      const std::string& folder) {
    tempPath_ = folder;
  }
  // There is no archive attribute: every file counts as having it set, so none is skipped for
  // lacking it and none has it cleared.
  [[deprecated("no archive attribute on this platform: no file is skipped")]] bool
  SkipIfArchiveBitNotSet() const {
    return skipIfArchiveBitNotSet_;
  }
  [[deprecated("no archive attribute on this platform: no file is skipped")]] void
  SetSkipIfArchiveBitNotSet(bool on) {
    skipIfArchiveBitNotSet_ = on;
  }
  [[deprecated("no archive attribute on this platform: nothing is cleared")]] bool
  ResetArchiveBitOnZip() const {
    return resetArchiveBitOnZip_;
  }
  [[deprecated("no archive attribute on this platform: nothing is cleared")]] void
  SetResetArchiveBitOnZip(bool on) {
    resetArchiveBitOnZip_ = on;
  }
  std::vector<std::string> ExcludeList;
  std::vector<std::string> NoCompressList;
  bool AddDirEntriesOnRecurse = false;
  // Symbolic links, found by the walk or listed, are stored as links (the link's own mode and
  // time, its target text as stored data) and never followed. Off: a link to a file is stored
  // as that file; links to folders and broken links are skipped.
  bool StoreSymlinks = false;
  TExistingArchive ExistingArchive = TExistingArchive::Update;
  // How files are encrypted when a Password is set: ZipCrypto (the traditional cipher, which
  // every tool reads), Aes128, Aes192 or Aes256 (method 99 with the AES field; AE-1, or AE-2
  // without the CRC for files under 20 bytes); None stores them unencrypted. Folder entries and
  // links are never encrypted. Entries kept by an update keep their bytes whatever this says.
  EncryptionMethod Encryption = EncryptionMethod::ZipCrypto;
  // Decides, before a listed or found file is opened, whether it is stored; a file it declines is
  // left out silently, as a skip in OnStartZip would leave it. Not asked for folder entries. It
  // may be called on a worker thread ahead of the file's turn, so it must only read what stays
  // the same during the run. Empty: every file is stored.
  std::function<bool(const std::string& FName)> AcceptFile;

  // --- Events ---
  TStartZipEvent OnStartZip;
  TStartZipInfoEvent OnStartZipInfo;
  TEndZipEvent OnEndZip;
  TFileSkipEvent OnDisposeFile;
  // Part of the documented interface, which says no operation raises it; kept so that code
  // written against that interface still builds.
  [[deprecated(
      "never raised: the writer deletes no entry on its own")]] TFileSkipEvent OnDeleteEntry;
  TNameEvent OnNoSuchFile;
  TZipCompleteEvent OnZipComplete;
  TUpdateEvent OnUpdate;
  TPrepareNextDiskEvent OnPrepareNextDisk;
  TNameEvent OnRecursingFile;
  // Raised by a single-volume run once the new archive is complete and on the disk under its
  // temporary name (WrittenName), before it takes the final name: a check of the archive
  // belongs here. What the handler throws ends the run with the archive of the final name as it
  // was; the temporary file is removed unless the handler moved it.
  std::function<void(TZipWriter&, const std::string& WrittenName)> OnArchiveWritten;
  // Asked once a single-volume run of Zip has written every listed file: the entries it returns
  // follow them, each deflated when PackLevel is above 0 and that makes it smaller, never
  // encrypted, dated now, mode 0644. They are not counted among the entries written from files.
  // One whose name an entry of the run has already is left out.
  std::function<std::vector<TMemoryEntry>(TZipWriter&)> OnFinalEntries;

  // The name under which a run stores the listed or found file or folder fullName (a folder ends
  // with a separator), as StorePaths, RelativePaths and StoreVolumes say; "/" between folders
  // on POSIX.
  std::string StoredName(const std::string& fullName) const;

  // Writes the archive; returns the number of entries written from files in this run. Raises
  // OnZipComplete unless an error is raised. FilesList is empty afterwards in every case. On an
  // error the output is deleted and an existing archive stays as it was.
  int Zip();

  // Before a different name is taken, comment changes not yet written go into the current
  // archive.
  void SetZipName(const std::string& name) override;

  TMultiMode MultiMode() const override { return MultiZipInfo.MultiMode; }
  void SetMultiMode(TMultiMode mode) override { MultiZipInfo.MultiMode = mode; }
  bool CheckDiskLabels() const override { return MultiZipInfo.CheckDiskLabels; }
  void SetCheckDiskLabels(bool check) override { MultiZipInfo.CheckDiskLabels = check; }

  // The files, folders and links the last run met (listed, or found by the walk) but did not
  // store, each with its reason: a folder that cannot be opened or read completely; unless
  // links are stored, a link to a folder or a broken link; a special file (pipe, socket,
  // device) or a listed name that is no regular file; a file or link that cannot be opened or
  // read (vanished, no permission, a read error: the system's text); a second file for a
  // stored name already taken. Not among them: what ExcludeList, AcceptFile or OnStartZip
  // leaves out, and listed names that do not exist (OnNoSuchFile). Emptied when a run starts,
  // also the one SetZipName makes to write a pending comment. SkippedFiles is their number.
  int SkippedFiles() const { return static_cast<int>(skipped_.size()); }
  const std::vector<TSkippedFile>& Skipped() const { return skipped_; }
  // Raised for each such file as it is skipped.
  std::function<void(TZipWriter&, const TSkippedFile&)> OnFileSkipped;

 private:
  struct Run;
  int ZipCore(bool raiseComplete);
  // Expands FilesList: folder entries and single files stay (those not stored are dropped),
  // then the files each pattern line finds; counts the bytes to store.
  void Gather(Run& run);
  // Under zaFreshen, a view of the archive's entries by name, read first when not loaded.
  void OpenFreshenView(Run& run);
  // Whether the file may go into this run: always, except under zaFreshen, where only a file
  // whose stored name the archive has qualifies.
  bool Qualifies(const Run& run, const std::string& fullName) const;
  // The archive being written is never packed into itself.
  bool IsOwnArchive(const std::string& name) const;
  // A listed single file (name gets RootDir in front when it has no folder): whether it stays.
  bool KeepListedFile(Run& run, std::string& name);
  void ExpandPattern(Run& run, const SourceLine& line);
  void AddFolderLine(Run& run, const std::string& name);
  bool Excluded(const std::string& fullName) const;
  bool NoCompress(const std::string& fileName) const;
  std::string StoredPath(const std::string& fullName) const;
  // Adds one listed line; ahead is what the read-ahead pool made of it, if anything.
  bool AddFile(Run& run, const std::string& name, WholeFile* ahead = nullptr);
  // The steps of AddFile, in order. Each that returns bool gives false when the file is not
  // stored (declined, skipped or counted as skipped).
  struct Addition;
  // Opens the file (asking OnSkippingFile while it cannot be opened), or reads a link's target,
  // or takes a folder's time; takes the read-ahead's status when there is one.
  bool OpenSource(Addition& a);
  // Fills in the entry's attributes, name, place and encryption.
  void DescribeEntry(Run& run, Addition& a);
  // Refuses a name stored before, then asks OnStartZip.
  bool MayStore(Run& run, Addition& a);
  // Points run.sink where the entry's data goes: the output, or a temporary file of its own in
  // multi-volume runs.
  void OpenEntrySink(Run& run, Addition& a);
  // Writes a file's data, whole or streamed; a read error takes the entry out again (false).
  bool WriteFileData(Run& run, Addition& a);
  void WriteStreamed(Run& run, Addition& a);
  // Final header values and placement of a file's entry; raises OnEndZip.
  void FinishFileEntry(Run& run, Addition& a);
  void WriteWhole(Run& run, TZipHeaderInfo& entry, WholeFile& file, bool encrypted);
  // Whether files of this run are encrypted (a Password, and Encryption other than None).
  bool Encrypting() const;
  // An AES entry's data begins: its keys (made ahead by worker threads when there are more than
  // one), then the salt and verification value written to the sink; WriteOut encrypts until
  // EndAes, which writes the authentication code.
  void BeginAes(Run& run, const TZipHeaderInfo& entry);
  void EndAes(Run& run);
  void ReportProgress(Run& run, std::int64_t bytes);
  bool LooksIncompressible(Run& run, int fd, std::int64_t size);
  BufferDeflater& WholeDeflater(Run& run);
  void KeepEntry(Run& run, const TZipHeaderInfo& old);
  // An update: each old entry is kept, or replaced by the first listed line of its name; the
  // other lines stay in FilesList.
  void ProcessExistingEntries(Run& run);
  // An old entry that a listed line names: kept unless the file is newer or the action replaces.
  void UpdateEntry(Run& run, int index, const TZipHeaderInfo& old, const std::string& name);
  // AddFile, counting the entry and noting the file for Dispose when it is stored.
  void AddCounted(Run& run, const std::string& name, WholeFile* ahead = nullptr);
  void WriteOut(Run& run, std::uint8_t* data, std::size_t n);
  std::size_t ProgressRead(Run& run, int fd, std::uint8_t* buf, std::size_t n);
  void CompressFile(Run& run, int fd, TZipHeaderInfo& entry);
  void StoreLinkTarget(Run& run, const std::string& target, TZipHeaderInfo& entry);
  void StartBlockPool(Run& run);
  std::int64_t DeflateBlocks(Run& run, int fd, std::size_t first, std::int64_t& read);
  void SkipFile(const std::string& name, const std::string& reason);
  void Register(Run& run, std::unique_ptr<TZipHeaderInfo> entry);
  void StartEndRecord(Run& run);
  void AddListedFiles(Run& run);
  void WriteSingle(Run& run);
  void AddMemoryEntry(Run& run, const TMemoryEntry& memory);
  // Multi-volume output: volumes, placing entries and headers, the final names, the ".zfc" file.
  void WriteVolumes(Run& run);
  // Places every central header on the volumes; returns their bytes, for the ".zfc" file.
  std::string PlaceCentralDirectory(Run& run);
  std::string VolumeEndRecord(Run& run);
  void PlaceEndRecord(Run& run);
  void SaveZipConfigFile(const Run& run, const std::string& central);
  // Numbered blocks take their final names once the whole set is on the disk.
  void NameBlockVolumes(Run& run);
  // After an error: the volumes written so far (their temporary files for blocks) are removed.
  void DiscardVolumes(Run& run);
  void OpenVolume(Run& run);
  void NextVolume(Run& run);
  void PlaceBytes(Run& run, const void* data, std::int64_t n, bool whole);
  void PlaceEntry(Run& run, TZipHeaderInfo& e, base::BufferedFileStream* data);
  std::string VolumeName(const Run& run, int volume) const;

  bool recurse_ = false;
  bool storePaths_ = false;
  bool relativePaths_ = false;
  bool storeVolumes_ = false;
  bool store83Names_ = false;
  std::string tempPath_;
  bool skipIfArchiveBitNotSet_ = false;
  bool resetArchiveBitOnZip_ = false;
  std::vector<TSkippedFile> skipped_;
};

}  // namespace zip
