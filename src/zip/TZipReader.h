// TZipReader: the archive reader component. Opens an archive, reads its central directory (or
// rebuilds it from the local headers), keeps the entries in a sorted view, answers questions about
// them, and extracts them (UnZip). The writer derives from it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/BufferedStream.h"
#include "base/DateTime.h"
#include "base/Processors.h"
#include "zip/Prompts.h"
#include "zip/TEndCentral.h"
#include "zip/TSortedZip.h"
#include "zip/TZipCipher.h"
#include "zip/TZipHeaderInfo.h"

namespace zip {

class AesEntryCipher;
class EMissingVolume;

enum class TUZOverwriteMode : int { Prompt = 0, Always = 1, Never = 2, ifNewer = 3, ifOlder = 4 };
enum class TIncompleteZipMode : int { izAssumeMulti = 0, izAssumeBad = 1, izAssumeNotAZip = 2 };
enum class TSkipReason : int {
  srBadPassword = 0,
  srNotOverwritten = 1,
  srOpenFailed = 2,
  srCreateFailed = 3
};
enum class TMultiMode : int { mmNone = 0, mmSpan = 1, mmBlocks = 2 };

class TZipReader;

// Events; the first parameter is always the component. An empty function is "no handler".
using TStartUnZipInfoEvent =
    std::function<void(TZipReader&, int NumFiles, std::int64_t TotalBytes, bool& StopNow)>;
using TStartUnZipEvent =
    std::function<void(TZipReader&, int FileIndex, std::string& FName, bool& Skip)>;
using TEndUnZipEvent = std::function<void(TZipReader&, int FileIndex, const std::string& FName)>;
using TPromptForOverwriteEvent =
    std::function<void(TZipReader&, bool& OverWriteIt, int FileIndex, std::string& FName)>;
using TSkippingFileEvent = std::function<void(
    TZipReader&, TSkipReason Reason, const std::string& FName, int FileIndex, bool& Retry)>;
using TBadPasswordEvent = std::function<void(TZipReader&, int FileIndex, std::string& NewPassword)>;
using TBadCRCEvent =
    std::function<void(TZipReader&, std::uint32_t CalcCRC, std::uint32_t StoredCRC, int FileIndex)>;
using TInCompleteZipEvent = std::function<void(TZipReader&, TIncompleteZipMode& IncompleteMode)>;
using TGetNextDiskEvent = std::function<void(TZipReader&, int NextDisk, std::string& FName)>;
using TUnZipCompleteEvent = std::function<void(TZipReader&, int FileCount)>;
using TPercentDoneEvent = std::function<void(TZipReader&, int Percent)>;
using TGetNextBufferEvent = std::function<void(TZipReader&, char*& Buffer, const std::string& FName,
                                               int AmountUsed, int BufferNum, bool& Quit)>;

// What `TestEntries` reports for one entry that failed, and what `UnZip` keeps for each entry it
// could not extract.
struct TEntryProblem {
  int index;
  std::string name;
  std::string reason;
};

// What was wrong with the archive as a whole when its directory was read: each finding is one
// short text ("central directory missing, 12 entries recovered from local headers"). Empty for an
// intact archive.
struct TArchiveDamage {
  std::vector<std::string> findings;
  bool Empty() const { return findings.empty(); }
  // The findings joined by "; ".
  std::string Text() const;
};

// The outcome of the last `UnZip` run, entry by entry: every selected entry ends up extracted,
// skipped (left alone by the overwrite mode or by OnStartUnZip) or failed, unless an error ended
// the run early.
struct TUnZipCounts {
  int selected = 0;
  int extracted = 0;
  int skipped = 0;
  int failed = 0;
};

class TZipReader : public TZipCipher {
 public:
  static constexpr int kVersion = 100;

  TZipReader();
  virtual ~TZipReader();
  TZipReader(const TZipReader&) = delete;
  TZipReader& operator=(const TZipReader&) = delete;

  // Copies from source: the archive name (only the name: this reader's loaded directory and
  // open archive stay as they are), DestDir, RootDir, SortMode, Threads, RecreateDirs,
  // OverwriteMode, FilesList, DoAll, WithheldNames, IncompleteZipMode, KeepZipOpen,
  // DoProcessMessages, RetainAttributes, ReplaceReadOnly, FlushFilesOnClose, every On... handler
  // the ProcessMessages and SetBusyCursor hooks and Prompts. Not copied: Password, MultiMode and
  // CheckDiskLabels, and the results of the last run. Part of the component's documented
  // interface, kept for callers written against it; this program never copies a reader.
  [[deprecated("nothing in this program copies a reader's settings; set them directly")]] void
  Assign(const TZipReader& source);

  // --- Published properties ---
  const std::string& ZipName() const { return zipName_; }
  // A name naming the current file (SameFileName) changes nothing; a name ending with "?"
  // asks for the archive through the file dialog (EUserCanceled "User canceled setting zip file
  // name." when cancelled); any other name forgets the loaded directory.
  virtual void SetZipName(const std::string& name);
  const std::string& DestDir() const { return destDir_; }
  // "?" asks for a folder (EUserCanceled "User canceled Set Desination Directory" when
  // cancelled). One trailing separator is removed.
  void SetDestDir(const std::string& dir);
  const std::string& RootDir() const { return rootDir_; }
  // A non-empty value always ends with a separator.
  void SetRootDir(const std::string& dir);
  TZipSortMode SortMode = TZipSortMode::ByNone;  // takes effect the next time the directory is read
  bool RecreateDirs = false;
  TUZOverwriteMode OverwriteMode = TUZOverwriteMode::Prompt;
  std::vector<std::string> FilesList;
  bool DoAll = false;
  // Stored names (compared exactly) that UnZip never selects, also with DoAll: entries an
  // archive keeps for the program that wrote it rather than for its user.
  std::vector<std::string> WithheldNames;
  TIncompleteZipMode IncompleteZipMode = TIncompleteZipMode::izAssumeMulti;
  bool KeepZipOpen = false;
  bool DoProcessMessages = true;
  bool RetainAttributes = true;
  bool ReplaceReadOnly = false;
  bool FlushFilesOnClose = false;
  // Worker threads besides the calling thread, which raises every event in order, as one thread
  // alone would. UnZip and TestEntries decode (and write) small entries on them; the writer reads
  // and deflates the next files on them. The default is the number of processors this process
  // may run on; 1 or less does everything on the calling thread. What is extracted, and the
  // bytes of a written archive, are the same whatever the number.
  int Threads = base::UsableProcessors();
  int ThisVersion() const { return kVersion; }
  // The version is fixed: assigning any value leaves it at kVersion, as the documented
  // interface has it.
  [[deprecated("the version is fixed at kVersion; assigning it changes nothing")]] void
  SetThisVersion(int) {}

  // --- Events ---
  TStartUnZipInfoEvent OnStartUnZipInfo;
  TStartUnZipEvent OnStartUnZip;
  TEndUnZipEvent OnEndUnZip;
  TPromptForOverwriteEvent OnPromptForOverwrite;
  TSkippingFileEvent OnSkippingFile;
  TBadPasswordEvent OnBadPassword;
  TBadCRCEvent OnBadCRC;
  TInCompleteZipEvent OnInCompleteZip;
  TGetNextDiskEvent OnGetNextDisk;  // a default handler is installed at construction
  TUnZipCompleteEvent OnUnZipComplete;
  TPercentDoneEvent OnFilePercentDone;
  TPercentDoneEvent OnTotalPercentDone;
  // Part of the documented interface, which says no operation raises it; kept so that code
  // written against that interface still builds.
  [[deprecated("never raised: reading and extraction hand out no buffers")]] TGetNextBufferEvent
      OnGetNextBuffer;

  // Optional platform hooks: the window message pump (called while long work goes on, when
  // DoProcessMessages is on) and the busy cursor (true: hourglass, false: normal).
  std::function<void()> ProcessMessages;
  std::function<void(bool busy)> SetBusyCursor;
  // The message boxes (decoder messages, "insert disk", the overwrite question, the writer's
  // messages) and the file dialogs of SetZipName("...?") and SetDestDir("?"), set by the owner.
  TPrompts Prompts;

  // --- Public members ---
  std::string Password;

  // Opens the archive and reads (or, when it changed, rereads) its directory. Throws
  // EBadZipFile, ENotAZipFile, EUserCanceled, or the file-open error; on any of them the archive
  // is forgotten. Returns normally with no entries when the end record is missing in
  // izAssumeMulti mode without an OnInCompleteZip handler.
  void LoadZipDirectory();
  // Number of entries, 0 when no directory is loaded.
  int EntryCount() const;
  // Accessors over the sorted view; i counts from 0. Throw EListError "Index %d is out of range".
  std::string EntryFileName(int i) const;
  std::string EntryDirectory(int i) const;
  std::int64_t EntryUncompressedSize(int i) const;
  // The entry's DOS date-time as a date-time; the current date-time when it is not a real date.
  base::DateTime EntryDateTime(int i) const;
  std::string EntryComment(int i);
  void SetEntryComment(int i, const std::string& text);
  // The whole entry record of view position i.
  const TZipHeaderInfo& Entry(int i) const;
  std::string ArchiveComment();
  void SetArchiveComment(const std::string& text);
  // True when a comment was set that no archive written since holds.
  bool CommentChanged() const { return endCentral_.CommentChanged != 0; }
  // True when the directory was rebuilt from local headers.
  bool Rebuilt() const { return rebuilt_; }
  // What reading the directory found wrong with the archive (an empty file, a rebuilt directory,
  // a last entry cut short, an entry count that disagrees with the directory, entries the
  // directory names but the archive lacks), and the missing volumes UnZip and TestEntries met;
  // empty for an intact archive. Kept until the directory is read again.
  const TArchiveDamage& Damage() const { return damage_; }
  bool Busy() const { return busy_; }

  // Extracts the selected entries below DestDir (taken as an absolute path with its "." and ".."
  // applied: only the stored names are checked for ".."); returns how many were extracted (a
  // folder entry counts when folders are recreated). A failed entry raises OnSkippingFile or
  // OnBadCRC (also for an entry whose method or encryption is not supported) and is kept in
  // EntryProblems with why; an entry with an empty name or a NUL byte in it is refused. An entry
  // on a missing volume fails as such (the volume named once in Damage), and the others are
  // extracted.
  int UnZip();
  // The entries the last UnZip run could not extract, with the reason for each
  // ("unsupported encryption: AES-256", "CRC error", "size differs: ...").
  const std::vector<TEntryProblem>& EntryProblems() const { return unzipProblems_; }
  // Selected, extracted, skipped and failed entries of the last UnZip run.
  const TUnZipCounts& UnZipCounts() const { return unzipCounts_; }
  // Checks every entry (or those matching FilesList when it is not empty) without writing: its
  // name, its local header against its central header, and for a file its decoded size and CRC.
  // Returns the number of entries tested (folder entries included, as UnZip counts them) and
  // fills problems with each failure. An entry whose data ends early, or that lies on a missing
  // volume (named once in Damage), is a problem of its own and testing goes on. An encrypted
  // entry the password does not open is "wrong password", unless the password opens another
  // entry whole: then its encryption header is taken for damaged.
  int TestEntries(std::vector<TEntryProblem>& problems);

  virtual TMultiMode MultiMode() const { return multiMode_; }
  virtual void SetMultiMode(TMultiMode mode) { multiMode_ = mode; }
  virtual bool CheckDiskLabels() const { return checkDiskLabels_; }
  virtual void SetCheckDiskLabels(bool check) { checkDiskLabels_ = check; }

  // Drops the archive: closes it, frees the directory, empties ZipName.
  void ForgetArchive();

 protected:
  void CheckIndex(int i) const;
  void Pump();
  void OpenArchive();
  void CloseArchive();
  void ReadDirectory();
  // Rebuilds the directory from the local headers. False when it was already rebuilt or no local
  // header is found. An entry whose header or data runs past the end of the file ends the walk
  // and is noted in cutShort_ and cutEntry_.
  bool RebuildFromLocalHeaders();
  // Checks that the central directory starts where the end record says; when it does not but
  // starts where the end record's position and the directory's size put it, takes that place.
  // Returns the shift to apply to local header offsets.
  std::int64_t LocateCentralDirectory();
  // Opens volume n (counted from 1) as named by OnGetNextDisk. Throws EMissingVolume when the
  // volume is not there, EUserCanceled when the handler gives no name.
  void SwitchToVolume(int n);
  // The file of volume disk (counted from 1) of the loaded set: name.z01, name.z02, ... and the
  // set's last volume for a split set (the last volume named .zip), else current with its
  // extension replaced by the three-digit number.
  std::string VolumeFileName(int disk, const std::string& current) const;
  // For an archive without an end record named as an earlier volume of a set (name.z01,
  // name.001): the set's last volume to read instead. Empty when the name is no volume name;
  // throws EMissingVolume naming the first volume that is not there.
  std::string LastVolumeOfSet() const;
  // Why entry e cannot be decoded here, or empty: "unsupported encryption: PKWARE strong
  // encryption", an AES entry without a known key strength, "unsupported method: 9 (Deflate64)"
  // (for an AES entry, the method its AES field names).
  std::string UnsupportedReason(const TZipHeaderInfo& e);
  // The AES field of an entry: from its central header, else from its local header (when it lies
  // on the open volume; the archive position is kept).
  std::optional<AesExtraField> AesFieldFor(const TZipHeaderInfo& e);
  // With the archive at an AES entry's data: reads its salt and verification value and derives
  // the keys from Password into aes, lowering remaining to the encrypted bytes alone. BadPassword
  // when the verification value differs; Damaged when the entry is too short to be one.
  enum class AesOpening { Ok, BadPassword, Damaged };
  // With the archive at an encrypted entry's data: checks Password by the AES verification value
  // (aesField given; the keys go to aes) or by the check byte of the traditional encryption
  // header, lowering remaining by what was read. The one password check of UnZip and
  // TestEntries.
  AesOpening CheckPassword(const TZipHeaderInfo& e, const std::optional<AesExtraField>& aesField,
                           std::int64_t& remaining, std::unique_ptr<AesEntryCipher>& aes);
  AesOpening OpenAesEntry(const AesExtraField& field, std::int64_t& remaining,
                          std::unique_ptr<AesEntryCipher>& aes);
  void BuildSortedView(TZipSortMode mode);
  void FreeDirectory();
  std::string ReadCommentAt(std::int64_t offset, std::size_t length);

  // Extracts the entry at view position i; UnZip calls it again while it sets retry_ (a new
  // password to try).
  void ExtractEntry(int i);
  std::string DestinationFolder(const TZipHeaderInfo& e) const;
  // Gives up entry i: raises OnSkippingFile; an entry not overwritten counts as skipped, any
  // other as failed, with why (or a text for the reason) kept in EntryProblems.
  void SkipEntry(TSkipReason reason, const std::string& name, int i, const std::string& why = {});
  // Records entry i as failed with why.
  void EntryFailed(int i, const std::string& name, const std::string& why);
  // Names a volume of the set that is not there in Damage, once.
  void NoteMissingVolume(const EMissingVolume& missing);
  // Records entry i, which lies (at least in part) on a volume that is not there, as failed, and
  // the volume in Damage.
  void EntryOnMissingVolume(int i, const EMissingVolume& missing);
  // Positions the archive at entry's data and sets `remaining` to its compressed bytes;
  // false when the local header cannot be read. local, when given, receives the local header.
  bool SeekToData(const TZipHeaderInfo& e, std::int64_t& remaining,
                  TZipHeaderInfo* local = nullptr);
  // Decodes the current entry's data (archive positioned at its data, keys ready when
  // encrypted; for an AES entry, e names the real method, aes holds the keys and remaining counts
  // the encrypted bytes alone, and the authentication code after them is checked) into sink.
  // Returns false when the data was not decoded (unknown method, invalid data, a size other than
  // declared, or a method without a decoder: problem says which); throws EFatalUnzipError when the
  // archive ends early.
  using BlockSink = std::function<void(const std::uint8_t* data, std::size_t n)>;
  bool DecodeData(const TZipHeaderInfo& e, std::int64_t remaining, const BlockSink& sink,
                  std::string* problem, AesEntryCipher* aes = nullptr);
  // The reading, decrypting and decoding steps of DecodeData.
  struct DataDecoding;

  std::string zipName_;
  std::string destDir_;
  std::string rootDir_;
  TMultiMode multiMode_ = TMultiMode::mmNone;
  bool checkDiskLabels_ = true;

  std::unique_ptr<base::BufferedFileStream> archive_;
  std::unique_ptr<TSortedZip> directory_;
  std::unique_ptr<TSortedZip> sortedView_;  // absent while the view is the directory itself
  TEndCentral endCentral_;
  std::int64_t archiveStamp_ = 0;  // last-write time of the archive when it was read
  int currentVolume_ = 0;
  int volumeCount_ = 1;
  // A split set (name.z01, ..., name.zip) rather than numbered blocks; its last volume's name.
  bool splitNaming_ = false;
  std::string lastVolumeName_;
  bool rebuilt_ = false;
  // The rebuild found the last entry cut short; its name when its header could be read.
  bool cutShort_ = false;
  std::string cutEntry_;
  TArchiveDamage damage_;
  bool busy_ = false;
  TZipHeaderInfo current_;

  // Extraction run state.
  int runCount_ = 0;
  std::int64_t runTotal_ = 0;
  std::int64_t runDone_ = 0;
  int selectedCount_ = 0;
  bool retry_ = false;
  std::vector<TEntryProblem> unzipProblems_;
  TUnZipCounts unzipCounts_;
  // The destination of the run, absolute with its "." and ".." applied.
  std::string runDestDir_;
  // Resolved destination and output folders, kept while they stay the same.
  std::string realDestFor_, realDest_, realOutFor_, realOut_;
  // Folders made or met for folder entries in this run: their modes and times are applied after
  // the files (writing a file into a folder changes its time; a read-only folder takes no file).
  struct PendingFolder {
    std::string path;
    const TZipHeaderInfo* entry;
  };
  std::vector<PendingFolder> pendingFolders_;
  void ApplyFolderAttributes();

 private:
  TSortedZip& View() const;

  // The steps of ReadDirectory, in order.
  struct DirectoryRead;
  // Finds the end record in the archive, else in the set's ".zfc" file (kept in d).
  bool FindEndRecord(DirectoryRead& d);
  // Takes the volume layout from the end record and positions d.source at the first central
  // header. Throws EBadZipFile for volume numbers no set can have.
  void PositionAtCentralDirectory(DirectoryRead& d);
  // No end record: asks OnInCompleteZip what to assume, then reads the set from its last volume
  // (true: the directory is read) or rebuilds the directory from the local headers.
  bool ReadWithoutEndRecord(DirectoryRead& d);
  // Reads the central headers into the directory; a damaged one leads to a rebuild.
  void ReadCentralHeaders(DirectoryRead& d);
  // Whether another central header is to be read after `read` of them.
  bool MoreCentralHeaders(DirectoryRead& d, std::uint64_t read);
  // Completes the rebuilt entry of the same name with a central header's fields.
  void CompleteRebuiltEntry(DirectoryRead& d, const TZipHeaderInfo& central);
  // Adds a central header's entry; false when it shares its place with another, and the
  // directory was rebuilt from the local headers instead.
  bool AddCentralEntry(DirectoryRead& d, std::unique_ptr<TZipHeaderInfo> entry);
  void RereadAfterRebuild(DirectoryRead& d);
  // Notes in damage_ what the reading found wrong.
  void NoteDirectoryDamage(DirectoryRead& d);
  // Reads the archive comment of a multi-volume set.
  void ReadSetComment(DirectoryRead& d);

  // The queue of small entries of an UnZip run (defined with UnZip); null outside a run.
  struct ExtractRun;
  ExtractRun* run_ = nullptr;
  // SkipEntry for an entry given by its declared size and stored name rather than current_.
  void SkipEntryOf(std::int64_t size, const std::string& storedName, TSkipReason reason,
                   const std::string& name, int i, const std::string& why = {});

  // The steps of ExtractEntry, in order, on current_. Each that returns bool gives false when
  // the entry ends there, its skip or failure recorded.
  struct EntryExtraction;
  // Finds the entry's data; refuses a stored path that climbs out of the destination.
  bool LocateEntryData(EntryExtraction& x);
  // A folder entry: makes the folder (when folders are recreated) and notes its attributes.
  void ExtractFolderEntry(EntryExtraction& x, const std::string& folder);
  // Raises OnStartUnZip, makes the output folder and checks that the target lies inside the
  // destination.
  bool ChooseTarget(EntryExtraction& x, const std::string& folder);
  // Refuses encryption that cannot be read and checks the password (asking OnBadPassword again
  // while it gives a new one).
  bool OpenEncryptedEntry(EntryExtraction& x);
  // Applies the overwrite mode to an existing target; a read-only file or a folder blocks it.
  bool MayReplaceTarget(EntryExtraction& x);
  // Decodes the entry on this thread into a temporary file and installs it, or reports why not.
  void StreamEntry(EntryExtraction& x);
  // Decodes into x.out, raising the progress events; whether the data was decoded.
  bool DecodeToOutput(EntryExtraction& x, std::string& problem);
  // Gives the decoded file (or link) its time and mode and moves it onto its target.
  void InstallEntry(EntryExtraction& x);
  // Makes folder (inside the destination only: false when its nearest existing ancestor
  // resolves elsewhere).
  bool MakeFolderInside(const std::string& folder);

  // The steps of UnZip, in order.
  // Makes the destination, marks the entries to extract and extracts them; resorted tells
  // whether the view was put in file order for the run.
  void RunUnZip(std::optional<ExtractRun>& run, bool& resorted);
  // Whether e is one of WithheldNames.
  bool Withheld(const TZipHeaderInfo& e) const;
  // Sets ExtractMark on the entries UnZip extracts (DoAll or named by FilesList; never a
  // withheld one, nor a folder entry whose folders are not recreated) and counts them and their
  // bytes.
  void MarkEntriesToExtract(TSortedZip& view);
  // Whether a marked folder entry has a folder to make.
  bool FoldersToMake(const TSortedZip& view) const;
  // Extracts every marked entry; an entry on a missing volume fails as such.
  void ExtractMarkedEntries(const TSortedZip& view);
  // Ends the run, also when an error ends it: folder attributes, counts, the view's own order,
  // OnUnZipComplete, and the archive closed unless it is kept open.
  void FinishUnZip(std::optional<ExtractRun>& run, bool resorted, bool keepOpen);

  // The steps of TestEntries, on one entry at a time.
  struct EntryTest;
  // Tests entry i: its name, its headers and its data, each failure a problem of its own.
  void TestEntry(EntryTest& test, int i, const TZipHeaderInfo& e);
  // Why the entry's name or local header fails, or empty; positions the archive at its data.
  std::string EntryHeaderProblem(const TZipHeaderInfo& e, std::int64_t& remaining);
  // Checks the password of an encrypted entry; false, with the problem listed, when it fails.
  bool TestPassword(EntryTest& test, int i, const TZipHeaderInfo& e,
                    std::optional<AesExtraField>& aesField, std::int64_t& remaining,
                    std::unique_ptr<AesEntryCipher>& aes);
  // Decodes the entry's data without writing it; why it fails, or empty.
  std::string TestDecoding(const TZipHeaderInfo& e, const std::optional<AesExtraField>& aesField,
                           AesEntryCipher* aes, std::int64_t remaining);
};

}  // namespace zip
