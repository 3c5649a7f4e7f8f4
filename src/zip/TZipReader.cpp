// TZipReader: properties, opening the archive, reading or rebuilding its directory, the sorted
// view and the accessors.
#include "zip/TZipReader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "base/DosDateTime.h"
#include "base/Environment.h"
#include "base/FileUtils.h"
#include "base/LittleEndian.h"
#include "base/Paths.h"
#include "base/ScopeExit.h"
#include "base/Text.h"
#include "zip/AesEntry.h"
#include "zip/Exceptions.h"
#include "zip/Prompts.h"
#include "zip/ZipFormat.h"

namespace zip {

namespace {
// Last-write time of an open file in nanoseconds, so any change of the archive is seen.
std::int64_t FileStamp(int handle) {
  const base::Result<base::FileInfo> info = base::FileInfoOf(handle);
  return info ? info->mtime * 1000000000 + info->mtimeNanos : 0;
}

// The comment of the central header at offset, read from the header's own length fields.
std::string ReadEntryComment(base::Stream& s, std::int64_t offset) {
  s.Seek(offset, base::TSeekOrigin::soBeginning);
  std::uint8_t raw[kCentralHeaderSize];
  if (s.Read(raw, kCentralHeaderSize) != kCentralHeaderSize) return {};
  base::ByteReader r(raw, sizeof raw);
  r.Skip(28);
  std::uint16_t nameLen = r.U16(), extraLen = r.U16(), commentLen = r.U16();
  s.Seek(nameLen + extraLen, base::TSeekOrigin::soCurrent);
  std::string text(commentLen, '\0');
  std::int64_t got = s.Read(text.data(), commentLen);
  text.resize(static_cast<std::size_t>(got < 0 ? 0 : got));
  return text;
}

std::string ThreeDigits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%03d", n);
  return buf;
}

// "1 entry", "3 entries".
std::string Entries(std::uint64_t n) {
  return std::to_string(n) + (n == 1 ? " entry" : " entries");
}

// True when text from position from on is one or more decimal digits.
bool DigitsFrom(const std::string& text, std::size_t from) {
  return text.size() > from && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from),
                                           text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A numbered block volume: name.001, name.002, ...
bool IsNumberedVolume(const std::string& name) {
  const std::string ext = base::ExtractFileExt(name);
  return ext.size() == 4 && DigitsFrom(ext, 1);
}

// "9 (Deflate64)": a compression method number with its name when it has a known one.
std::string MethodText(int method) {
  static const struct {
    int method;
    const char* name;
  } kNames[] = {{7, "Tokenizing"}, {9, "Deflate64"}, {10, "PKWARE DCL Implode"},
                {12, "BZip2"},     {14, "LZMA"},     {16, "IBM z/OS CMPSC"},
                {18, "IBM TERSE"}, {19, "IBM LZ77"}, {20, "Zstandard"},
                {93, "Zstandard"}, {94, "MP3"},      {95, "XZ"},
                {96, "JPEG"},      {97, "WavPack"},  {98, "PPMd"},
                {99, "AES"}};
  for (const auto& k : kNames)
    if (k.method == method) return std::to_string(method) + " (" + k.name + ")";
  return std::to_string(method);
}

// The AES extra field (0x9901) of the local header at offset; nothing when it cannot be read.
// The stream position is kept.
std::optional<AesExtraField> LocalAesFieldAt(base::Stream& s, std::int64_t offset) {
  const std::int64_t back = s.Position();
  std::optional<AesExtraField> field;
  std::uint8_t raw[kLocalHeaderSize];
  if (offset >= 0 && offset <= s.Size() - kLocalHeaderSize) {
    s.Seek(offset, base::TSeekOrigin::soBeginning);
    if (s.Read(raw, kLocalHeaderSize) == kLocalHeaderSize &&
        base::ReadU32LE(raw) == kLocalHeaderSignature) {
      base::ByteReader h(raw + 26, 4);
      const std::uint16_t nameLen = h.U16(), extraLen = h.U16();
      std::string extra(extraLen, '\0');
      s.Seek(nameLen, base::TSeekOrigin::soCurrent);
      if (s.Read(extra.data(), extraLen) == extraLen) {
        // Vendor version (2), vendor "AE" (2), key strength (1), the real method (2).
        const auto body = base::FindExtraField(extra, kAesExtraId);
        if (body && body->size() >= 7) {
          base::ByteReader f(body->data(), body->size());
          field.emplace();
          field->version = f.U16();
          f.Skip(2);
          field->strength = f.U8();
          field->method = f.U16();
        }
      }
    }
  }
  s.Seek(back, base::TSeekOrigin::soBeginning);
  return field;
}

// Shows the busy cursor for a scope.
class BusyCursor {
 public:
  explicit BusyCursor(const std::function<void(bool)>& set) : set_(set) {
    if (set_) set_(true);
  }
  ~BusyCursor() {
    if (set_) set_(false);
  }

 private:
  const std::function<void(bool)>& set_;
};
// For an entry whose sizes follow its data: finds the data descriptor after dataStart (with or
// without its signature, the compressed size agreeing with its position), takes CRC and sizes
// from it and returns the offset just after it; -1 when none is found.
std::int64_t FindDataDescriptor(base::Stream& s, std::int64_t dataStart, std::int64_t size,
                                TZipHeaderInfo& e) {
  const std::int64_t kWindow = 1 << 16;
  std::vector<std::uint8_t> buf;
  // Each window also holds the 12 bytes before it and the 16 after it.
  for (std::int64_t base = dataStart; base < size; base += kWindow) {
    std::int64_t from = std::max(dataStart, base - 12);
    std::int64_t n = std::min<std::int64_t>(size, base + kWindow + 24) - from;
    buf.resize(static_cast<std::size_t>(n));
    s.Seek(from, base::TSeekOrigin::soBeginning);
    if (s.Read(buf.data(), n) != n) return -1;
    auto at = [&](std::int64_t pos) { return &buf[static_cast<std::size_t>(pos - from)]; };
    std::int64_t last = std::min(base + kWindow, size - 4);
    for (std::int64_t pos = base; pos <= last; ++pos) {
      if (*at(pos) != 0x50) continue;
      std::uint32_t sig = base::ReadU32LE(at(pos));
      if (sig == kDataDescriptorSignature && pos + 16 <= from + n) {
        base::ByteReader r(at(pos + 4), 12);
        std::uint32_t crc = r.U32(), csize = r.U32(), usize = r.U32();
        if (csize == pos - dataStart) {
          e.CRC32 = crc, e.CompressedSize = csize, e.UncompressedSize = usize;
          return pos + 16;
        }
        // The ZIP64 form carries 8-byte sizes.
        if (pos + 24 <= from + n) {
          base::ByteReader r64(at(pos + 4), 20);
          crc = r64.U32();
          auto csize64 = static_cast<std::int64_t>(r64.U64());
          auto usize64 = static_cast<std::int64_t>(r64.U64());
          if (csize64 == pos - dataStart) {
            e.CRC32 = crc, e.CompressedSize = csize64, e.UncompressedSize = usize64;
            return pos + 24;
          }
        }
      }
      if ((sig == kLocalHeaderSignature || sig == kCentralHeaderSignature) &&
          pos - 12 >= dataStart) {
        base::ByteReader r(at(pos - 12), 12);
        std::uint32_t crc = r.U32(), csize = r.U32(), usize = r.U32();
        if (csize == pos - 12 - dataStart) {
          e.CRC32 = crc, e.CompressedSize = csize, e.UncompressedSize = usize;
          return pos;
        }
      }
    }
  }
  return -1;
}
}  // namespace

// The members kept only for the documented interface are still made, copied and destroyed here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

TZipReader::TZipReader() {
  // The default next-volume handler: numbered block files name.001, name.002, ...; spanned
  // disks are asked for.
  OnGetNextDisk = [](TZipReader& reader, int nextDisk, std::string& name) {
    if (reader.MultiMode() == TMultiMode::mmSpan) {
      if (reader.SetBusyCursor) reader.SetBusyCursor(false);
      MsgResult r = reader.Prompts.ShowMessageBox(
          "Please insert disk " + std::to_string(nextDisk) + " of the multi-disk set.",
          "Confirmation", MsgKind::Confirmation, MsgButtons::OKCancel);
      if (reader.SetBusyCursor) reader.SetBusyCursor(true);
      if (r != MsgResult::OK) name.clear();
    } else {
      name = reader.VolumeFileName(nextDisk, name);
    }
  };
}

std::string TArchiveDamage::Text() const {
  std::string text;
  for (const std::string& f : findings) text += (text.empty() ? "" : "; ") + f;
  return text;
}

TZipReader::~TZipReader() {
  sortedView_.reset();
  directory_.reset();
}

void TZipReader::Assign(const TZipReader& s) {
  if (&s == this) return;
  zipName_ = s.zipName_;
  destDir_ = s.destDir_;
  rootDir_ = s.rootDir_;
  SortMode = s.SortMode;
  Threads = s.Threads;
  RecreateDirs = s.RecreateDirs;
  OverwriteMode = s.OverwriteMode;
  FilesList = s.FilesList;
  DoAll = s.DoAll;
  WithheldNames = s.WithheldNames;
  IncompleteZipMode = s.IncompleteZipMode;
  KeepZipOpen = s.KeepZipOpen;
  DoProcessMessages = s.DoProcessMessages;
  RetainAttributes = s.RetainAttributes;
  ReplaceReadOnly = s.ReplaceReadOnly;
  FlushFilesOnClose = s.FlushFilesOnClose;
  OnStartUnZipInfo = s.OnStartUnZipInfo;
  OnStartUnZip = s.OnStartUnZip;
  OnEndUnZip = s.OnEndUnZip;
  OnPromptForOverwrite = s.OnPromptForOverwrite;
  OnSkippingFile = s.OnSkippingFile;
  OnBadPassword = s.OnBadPassword;
  OnBadCRC = s.OnBadCRC;
  OnInCompleteZip = s.OnInCompleteZip;
  OnGetNextDisk = s.OnGetNextDisk;
  OnUnZipComplete = s.OnUnZipComplete;
  OnFilePercentDone = s.OnFilePercentDone;
  OnTotalPercentDone = s.OnTotalPercentDone;
  OnGetNextBuffer = s.OnGetNextBuffer;
  ProcessMessages = s.ProcessMessages;
  SetBusyCursor = s.SetBusyCursor;
  Prompts = s.Prompts;
}

#pragma GCC diagnostic pop

void TZipReader::SetZipName(const std::string& value) {
  if (base::SameFileName(value, zipName_)) return;
  std::string name = value;
  if (name.ends_with("?")) {
    std::string folder = base::ExtractFilePath(name.substr(0, name.size() - 1));
    FileDialogRequest request;
    request.title = "Open a Zip File";
    request.filter =
        "Zip Files (*.ZIP)|*.zip|SFX Files (*.EXE)|*.exe|Jar Files (*.JAR)|*.jar|All Files "
        "(*.*)|*.*";
    request.initialDir = base::DirectoryExists(folder)
                             ? folder
                             : base::IncludeTrailingPathDelimiter(base::HomeFolder());
    auto chosen = Prompts.AskForPath(request);
    if (!chosen) throw EUserCanceled("User canceled setting zip file name.");
    name = *chosen;
  }
  zipName_ = name;
  CloseArchive();
  FreeDirectory();
  archiveStamp_ = 0;
  endCentral_.Clear();
  rebuilt_ = false;
  damage_.findings.clear();
  splitNaming_ = false;
  lastVolumeName_.clear();
}

void TZipReader::SetDestDir(const std::string& value) {
  std::string dir = value;
  if (dir == "?") {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Folder;
    request.initialDir = base::DirectoryExists(destDir_) ? destDir_ : std::string(".");
    auto chosen = Prompts.AskForPath(request);
    if (!chosen) throw EUserCanceled("User canceled Set Desination Directory");
    dir = *chosen;
  }
  if (!dir.empty() && base::IsPathDelimiter(dir.back()) && dir.size() > 1) dir.pop_back();
  destDir_ = dir;
}

void TZipReader::SetRootDir(const std::string& value) {
  rootDir_ = value.empty() ? value : base::IncludeTrailingPathDelimiter(value);
}

void TZipReader::Pump() {
  if (DoProcessMessages && ProcessMessages) ProcessMessages();
}

TSortedZip& TZipReader::View() const {
  return sortedView_ ? *sortedView_ : *directory_;
}

int TZipReader::EntryCount() const {
  return directory_ ? directory_->Count() : 0;
}

void TZipReader::CheckIndex(int i) const {
  if (i < 0 || i >= EntryCount())
    throw base::EListError("Index " + std::to_string(i) + " is out of range");
}

const TZipHeaderInfo& TZipReader::Entry(int i) const {
  CheckIndex(i);
  return *View().Items(i);
}

std::string TZipReader::EntryFileName(int i) const {
  return Entry(i).FileName();
}
std::string TZipReader::EntryDirectory(int i) const {
  return Entry(i).Directory();
}
std::int64_t TZipReader::EntryUncompressedSize(int i) const {
  return Entry(i).UncompressedSize;
}

base::DateTime TZipReader::EntryDateTime(int i) const {
  auto dt = base::DosToDateTime(Entry(i).DateTime);
  return dt ? *dt : base::DateTime::Now();
}

std::string TZipReader::ReadCommentAt(std::int64_t offset, std::size_t length) {
  std::string text(length, '\0');
  archive_->Seek(offset, base::TSeekOrigin::soBeginning);
  std::int64_t got = archive_->Read(text.data(), static_cast<std::int64_t>(length));
  text.resize(static_cast<std::size_t>(got < 0 ? 0 : got));
  return text;
}

std::string TZipReader::EntryComment(int i) {
  CheckIndex(i);
  TZipHeaderInfo& e = *View().Items(i);
  if (!e.HasComment()) return {};
  if (e.FileComment()) return *e.FileComment();
  OpenArchive();
  TZipHeaderInfo& entry = *View().Items(i);  // the directory may have been reread
  std::string text = ReadEntryComment(*archive_, entry.CentralHeaderOffset);
  entry.SetFileComment(text);
  if (endCentral_.ThisDisk == 0 && !KeepZipOpen) CloseArchive();
  return text;
}

void TZipReader::SetEntryComment(int i, const std::string& text) {
  if (EntryComment(i) == text) return;
  View().Items(i)->SetFileComment(text);
  endCentral_.CommentChanged = 1;
}

std::string TZipReader::ArchiveComment() {
  if (endCentral_.CommentLength == 0) return {};
  if (endCentral_.Comment()) return *endCentral_.Comment();
  OpenArchive();
  std::string text = ReadCommentAt(endCentral_.CommentOffset, endCentral_.CommentLength);
  std::uint8_t changed = endCentral_.CommentChanged;
  endCentral_.SetComment(text);
  endCentral_.CommentChanged = changed;
  if (!KeepZipOpen) CloseArchive();
  return text;
}

void TZipReader::SetArchiveComment(const std::string& text) {
  if (ArchiveComment() == text) return;
  endCentral_.SetComment(text);
  endCentral_.CommentChanged = 1;
}

void TZipReader::CloseArchive() {
  archive_.reset();
}

void TZipReader::FreeDirectory() {
  sortedView_.reset();
  directory_.reset();
}

void TZipReader::ForgetArchive() {
  CloseArchive();
  FreeDirectory();
  endCentral_.Clear();
  rebuilt_ = false;
  damage_.findings.clear();
  archiveStamp_ = 0;
  volumeCount_ = 1;
  currentVolume_ = 0;
  multiMode_ = TMultiMode::mmNone;
  splitNaming_ = false;
  lastVolumeName_.clear();
  zipName_.clear();
}

void TZipReader::LoadZipDirectory() {
  for (;;) {
    BusyCursor cursor(SetBusyCursor);
    try {
      OpenArchive();
    } catch (const EIncompleteZip&) {
      CloseArchive();
      if (OnInCompleteZip) continue;
      return;
    } catch (...) {
      ForgetArchive();
      throw;
    }
    if (!KeepZipOpen) CloseArchive();
    return;
  }
}

void TZipReader::OpenArchive() {
  if (!archive_)
    archive_ = std::make_unique<base::BufferedFileStream>(
        zipName_, base::kArchiveBufferSize, FlushFilesOnClose,
        base::fmOpenRead | base::fmShareDenyWrite);
  if (directory_ && FileStamp(archive_->Handle()) == archiveStamp_) return;
  ReadDirectory();
}

void TZipReader::SwitchToVolume(int n) {
  CloseArchive();
  // No volume is open until the next one is.
  currentVolume_ = -1;
  std::string name = zipName_;
  for (;;) {
    std::string asked = name;
    if (OnGetNextDisk) OnGetNextDisk(*this, n, name);
    if (name.empty()) throw EUserCanceled("User canceled loading new disk.");
    if (base::FileExists(name)) break;
    // A volume that is missing and that the handler names again unchanged will not appear:
    // asking on would never end.
    if (!OnGetNextDisk || name == asked) throw EMissingVolume(name);
  }
  archive_ = std::make_unique<base::BufferedFileStream>(name, base::kArchiveBufferSize, false,
                                                        base::fmOpenRead | base::fmShareDenyWrite);
  currentVolume_ = n - 1;
  archiveStamp_ = FileStamp(archive_->Handle());
  zipName_ = name;
}

std::string TZipReader::VolumeFileName(int disk, const std::string& current) const {
  if (!splitNaming_) return base::ChangeFileExt(current, "." + ThreeDigits(disk));
  if (disk >= volumeCount_) return lastVolumeName_;
  const std::string ext = base::ExtractFileExt(lastVolumeName_);
  char buf[16];
  std::snprintf(buf, sizeof buf, ".%c%02d", ext.size() > 1 && ext[1] == 'Z' ? 'Z' : 'z', disk);
  return base::ChangeFileExt(lastVolumeName_, buf);
}

namespace {

// Whether the file ends with an end-of-directory record; false when it cannot be read.
bool HoldsEndRecord(const std::string& path) {
  try {
    base::FileStream stream(path, base::fmOpenRead | base::fmShareDenyWrite);
    TEndCentral end;
    return stream.Size() > 0 && end.FindInStream(stream);
  } catch (const base::Exception&) {
    return false;
  }
}

}  // namespace

std::string TZipReader::LastVolumeOfSet() const {
  const std::string ext = base::ExtractFileExt(zipName_);
  if (ext.size() >= 3 && (ext[1] == 'z' || ext[1] == 'Z') && DigitsFrom(ext, 2)) {
    // A split set keeps its directory on the last volume, name.zip.
    const std::string last = base::ChangeFileExt(zipName_, ext[1] == 'Z' ? ".ZIP" : ".zip");
    if (!base::FileExists(last)) throw EMissingVolume(last);
    return last;
  }
  if (!IsNumberedVolume(zipName_)) return {};
  // Numbered blocks keep it on the last block. The search goes past a missing block (the entries
  // on the blocks that are there can still be read) only while the blocks found so far end
  // without an end record: a stale block of an older set beyond a gap is never taken for this
  // set's end.
  std::string last;
  std::string checked;
  const int first = std::stoi(ext.substr(1)) + 1;
  for (int k = first; k <= 999; ++k) {
    const std::string next = base::ChangeFileExt(zipName_, "." + ThreeDigits(k));
    if (base::FileExists(next)) {
      last = next;
      continue;
    }
    if (last.empty() || last == checked) continue;
    checked = last;
    if (HoldsEndRecord(last)) break;
  }
  if (last.empty()) throw EMissingVolume(base::ChangeFileExt(zipName_, "." + ThreeDigits(first)));
  return last;
}

std::optional<AesExtraField> TZipReader::AesFieldFor(const TZipHeaderInfo& e) {
  if (e.Aes) return e.Aes;
  if (!archive_ ||
      (multiMode_ != TMultiMode::mmNone && currentVolume_ != static_cast<int>(e.DiskNumberStart)))
    return std::nullopt;
  return LocalAesFieldAt(*archive_, e.LocalHeaderOffset);
}

std::string TZipReader::UnsupportedReason(const TZipHeaderInfo& e) {
  if (e.IsEncrypted() && (e.Flag & 0x0040))
    return "unsupported encryption: PKWARE strong encryption";
  std::uint16_t method = e.CompressionMethod;
  if (e.IsEncrypted() && method == kMethodAes) {
    const std::optional<AesExtraField> aes = AesFieldFor(e);
    if (!aes || AesKeySize(aes->strength) == 0)
      return "unsupported encryption: AES" +
             (aes ? " of key strength " + std::to_string(aes->strength) : std::string());
    method = aes->method;
  }
  switch (method) {
    case kMethodStored:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case kMethodDeflated:
      return {};
    default:
      return "unsupported method: " + MethodText(method);
  }
}

void TZipReader::BuildSortedView(TZipSortMode mode) {
  sortedView_.reset();
  if (mode == TZipSortMode::ByNone || !directory_) return;
  sortedView_ = std::make_unique<TSortedZip>(TDuplicates::dupAccept, mode);
  for (TZipHeaderInfo* e : *directory_) sortedView_->Add(e);
}

// One reading of the central directory: what the steps of ReadDirectory share.
struct TZipReader::DirectoryRead {
  // The ".zfc" file beside a set's volumes, when the directory is read from it.
  std::unique_ptr<base::BufferedFileStream> auxiliary;
  base::Stream* source = nullptr;  // where the central headers are read from
  std::int64_t localShift = 0;     // added to every local header offset
  const char* rebuildCause = "central directory damaged";
  std::uint64_t total = 0;  // central headers to read, as the end record counts them
  // The end record's count is checked against the directory itself when both are on the one
  // volume that is read.
  bool checkCount = false;
  bool countDiffers = false;
  std::uint64_t headersRead = 0;
  // Names of central headers of a rebuilt directory that match no local header.
  std::vector<std::string> unmatched;
};

void TZipReader::ReadDirectory() {
  archiveStamp_ = FileStamp(archive_->Handle());
  FreeDirectory();
  rebuilt_ = false;
  cutShort_ = false;
  cutEntry_.clear();
  damage_.findings.clear();
  // A comment set but not yet written survives rereading the directory.
  const bool commentPending = endCentral_.CommentChanged != 0;
  const std::string pendingComment = endCentral_.Comment().value_or("");
  const base::ScopeExit restoreComment([&] {
    if (!commentPending) return;
    endCentral_.SetComment(pendingComment);
    endCentral_.CommentChanged = 1;
  });
  endCentral_.Clear();

  DirectoryRead d;
  d.source = archive_.get();
  if (FindEndRecord(d)) {
    // An empty file is where the writer starts an archive, but to a reader it is one cut to
    // nothing: no entries, and damaged.
    if (!d.auxiliary && archive_->Size() == 0)
      damage_.findings.push_back("empty file (0 bytes), no end record");
    PositionAtCentralDirectory(d);
  } else if (ReadWithoutEndRecord(d)) {
    return;
  }
  if (!directory_)
    directory_ = std::make_unique<TSortedZip>(TDuplicates::dupError, TZipSortMode::ByNone);
  ReadCentralHeaders(d);
  NoteDirectoryDamage(d);
  if (endCentral_.ThisDisk != 0 && endCentral_.CommentLength != 0) ReadSetComment(d);
  volumeCount_ = static_cast<int>(endCentral_.ThisDisk) + 1;
  currentVolume_ = d.auxiliary ? 0 : static_cast<int>(endCentral_.ThisDisk);
  BuildSortedView(SortMode);
}

bool TZipReader::FindEndRecord(DirectoryRead& d) {
  if (endCentral_.FindInStream(*archive_)) return true;
  // A multi-volume set may keep its directory in a ".zfc" file beside the archive.
  const std::string zfc = base::ChangeFileExt(zipName_, ".zfc");
  if (!base::FileExists(zfc)) return false;
  d.auxiliary = std::make_unique<base::BufferedFileStream>(
      zfc, base::kZipBufferSize, false, base::fmOpenRead | base::fmShareDenyWrite);
  if (endCentral_.FindInStream(*d.auxiliary)) return true;
  d.auxiliary.reset();
  return false;
}

void TZipReader::PositionAtCentralDirectory(DirectoryRead& d) {
  // Volume numbers beyond what 16-bit fields and numbered names can hold are damage.
  if (endCentral_.ThisDisk > 0xFFFF || endCentral_.CentralDirectoryDisk > 0xFFFF ||
      endCentral_.CentralDirectoryDisk > endCentral_.ThisDisk)
    throw EBadZipFile("Not a valid zip file!");
  currentVolume_ = d.auxiliary ? 0 : static_cast<int>(endCentral_.ThisDisk);
  // Drive letters and removable drives do not exist here: a volume number means block files.
  multiMode_ = endCentral_.ThisDisk == 0 ? TMultiMode::mmNone : TMultiMode::mmBlocks;
  volumeCount_ = static_cast<int>(endCentral_.ThisDisk) + 1;
  // Info-ZIP's split sets name the earlier volumes name.z01, name.z02, ... after the last one,
  // name.zip; our block sets number every volume.
  splitNaming_ = multiMode_ != TMultiMode::mmNone && !d.auxiliary && !IsNumberedVolume(zipName_);
  lastVolumeName_ = zipName_;
  // A single-volume directory is also read when the end record counts no entry, so that
  // headers it holds all the same are found.
  if (endCentral_.TotalEntries == 0 &&
      (multiMode_ != TMultiMode::mmNone || d.auxiliary || endCentral_.CentralDirectorySize <= 0))
    return;
  if (d.auxiliary) {
    d.source = d.auxiliary.get();
    d.source->Seek(0, base::TSeekOrigin::soBeginning);
    return;
  }
  if (multiMode_ != TMultiMode::mmNone &&
      static_cast<int>(endCentral_.CentralDirectoryDisk) != currentVolume_) {
    SwitchToVolume(static_cast<int>(endCentral_.CentralDirectoryDisk) + 1);
  }
  d.source = archive_.get();
  if (multiMode_ == TMultiMode::mmNone) d.localShift = LocateCentralDirectory();
  d.source->Seek(endCentral_.CentralDirectoryOffset, base::TSeekOrigin::soBeginning);
}

bool TZipReader::ReadWithoutEndRecord(DirectoryRead& d) {
  TIncompleteZipMode mode = IncompleteZipMode;
  if (OnInCompleteZip) OnInCompleteZip(*this, mode);
  if (mode != TIncompleteZipMode::izAssumeMulti) {
    // An earlier volume of a set has no end record: read the set from its last volume.
    const std::string last = LastVolumeOfSet();
    if (!last.empty()) {
      CloseArchive();
      zipName_ = last;
      archive_ = std::make_unique<base::BufferedFileStream>(
          zipName_, base::kArchiveBufferSize, FlushFilesOnClose,
          base::fmOpenRead | base::fmShareDenyWrite);
      ReadDirectory();
      return true;
    }
  }
  if (mode == TIncompleteZipMode::izAssumeNotAZip) throw ENotAZipFile("Not a valid zip file!");
  if (mode == TIncompleteZipMode::izAssumeMulti) throw EIncompleteZip("Incomplete Zip File");
  d.rebuildCause = "central directory missing";
  if (!RebuildFromLocalHeaders()) throw EBadZipFile("Not a valid zip file!");
  // What remains of a central directory after the local headers completes their entries.
  archive_->Seek(endCentral_.CentralDirectoryOffset, base::TSeekOrigin::soBeginning);
  return false;
}

bool TZipReader::MoreCentralHeaders(DirectoryRead& d, std::uint64_t read) {
  // Up to the end record's count, and past it while headers still follow before the end
  // records (a count too low).
  if (read < d.total) return true;
  if (rebuilt_ || !d.checkCount) return false;
  const std::int64_t at = d.source->Position();
  if (at + 4 > endCentral_.CentralDirectoryEnd) return false;
  std::uint8_t sig[4];
  const bool more = d.source->Read(sig, 4) == 4 && base::ReadU32LE(sig) == kCentralHeaderSignature;
  d.source->Seek(at, base::TSeekOrigin::soBeginning);
  d.countDiffers = d.countDiffers || more;
  return more;
}

void TZipReader::ReadCentralHeaders(DirectoryRead& d) {
  auto nextVolume = [this](base::Stream*& stream) {
    SwitchToVolume(currentVolume_ + 2);
    stream = archive_.get();
  };
  const bool multi = multiMode_ != TMultiMode::mmNone && !d.auxiliary;
  d.total = endCentral_.TotalEntries;
  d.checkCount = multiMode_ == TMultiMode::mmNone && !d.auxiliary;
  for (std::uint64_t r = 0; MoreCentralHeaders(d, r); ++r) {
    if (r % 256 == 0) Pump();
    auto entry = std::make_unique<TZipHeaderInfo>();
    const bool ok = entry->ReadCentralFromStream(
        d.source, (!rebuilt_ && multi) ? TNextVolumeFunc(nextVolume) : TNextVolumeFunc());
    if (ok && rebuilt_) {
      CompleteRebuiltEntry(d, *entry);
      continue;
    }
    if (ok) {
      if (!AddCentralEntry(d, std::move(entry))) {
        RereadAfterRebuild(d);
        r = static_cast<std::uint64_t>(-1);
      }
      continue;
    }
    if (rebuilt_) break;
    // Every header there is was read and the end records follow: the count was too high.
    if (d.checkCount && d.source->Position() == endCentral_.CentralDirectoryEnd) {
      d.countDiffers = true;
      break;
    }
    if (multiMode_ != TMultiMode::mmNone || !RebuildFromLocalHeaders()) {
      ForgetArchive();
      throw EBadZipFile("Not a valid zip file!");
    }
    RereadAfterRebuild(d);
    r = static_cast<std::uint64_t>(-1);
  }
}

void TZipReader::CompleteRebuiltEntry(DirectoryRead& d, const TZipHeaderInfo& central) {
  int index;
  if (!directory_->Find(&central, index)) {
    d.unmatched.push_back(central.FullName());
    return;
  }
  // The central header's fields, with the place the local header was found at.
  TZipHeaderInfo* target = directory_->Items(index);
  const std::int64_t offset = target->LocalHeaderOffset;
  const std::uint16_t localExtra = target->LocalExtraLength;
  target->Assign(central);
  target->LocalHeaderOffset = offset;
  target->LocalExtraLength = localExtra;
}

bool TZipReader::AddCentralEntry(DirectoryRead& d, std::unique_ptr<TZipHeaderInfo> entry) {
  ++d.headersRead;
  entry->LocalHeaderOffset += d.localShift;
  TZipHeaderInfo* added = entry.get();
  bool duplicate = false;
  try {
    directory_->AddOwned(std::move(entry));
  } catch (const base::EListError&) {
    duplicate = true;
  }
  if (duplicate) {
    d.rebuildCause = "central directory damaged (two entries at one place)";
    if (!RebuildFromLocalHeaders()) {
      ForgetArchive();
      throw EBadZipFile("Not a valid zip file!");
    }
    return false;
  }
  if (endCentral_.ThisDisk != 0 && added->HasComment()) {
    const std::int64_t back = d.source->Position();
    added->SetFileComment(ReadEntryComment(*d.source, added->CentralHeaderOffset));
    d.source->Seek(back, base::TSeekOrigin::soBeginning);
  }
  return true;
}

void TZipReader::RereadAfterRebuild(DirectoryRead& d) {
  // The central headers are read again from where the local headers ended, completing the
  // rebuilt entries.
  d.source = archive_.get();
  d.source->Seek(endCentral_.CentralDirectoryOffset, base::TSeekOrigin::soBeginning);
  d.total = endCentral_.TotalEntries;
}

void TZipReader::NoteDirectoryDamage(DirectoryRead& d) {
  if (!rebuilt_) {
    if (d.countDiffers)
      damage_.findings.push_back("end record counts " + Entries(endCentral_.TotalEntries) +
                                 ", central directory holds " + std::to_string(d.headersRead));
    return;
  }
  damage_.findings.push_back(std::string(d.rebuildCause) + ", " +
                             Entries(static_cast<std::uint64_t>(directory_->Count())) +
                             " recovered from local headers");
  if (cutShort_)
    damage_.findings.push_back("last entry cut short" +
                               (cutEntry_.empty() ? std::string() : ": " + cutEntry_));
  // An entry found under its name at another place (offsets shifted by data before the
  // archive) is not missing.
  std::set<std::string> found;
  for (const TZipHeaderInfo* e : *directory_) found.insert(e->FullName());
  std::vector<std::string>& unmatched = d.unmatched;
  std::erase_if(unmatched, [&](const std::string& name) { return found.count(name) != 0; });
  if (unmatched.empty()) return;
  std::string names;
  for (std::size_t k = 0; k < unmatched.size() && k < 5; ++k)
    names += (k == 0 ? "" : ", ") + unmatched[k];
  damage_.findings.push_back(Entries(unmatched.size()) + " of the central directory not found: " +
                             names + (unmatched.size() > 5 ? ", ..." : ""));
}

void TZipReader::ReadSetComment(DirectoryRead& d) {
  // A multi-volume set's comment lies after its end record, on the last volume or in the
  // ".zfc" file.
  std::string text;
  if (d.auxiliary) {
    d.auxiliary->Seek(endCentral_.CommentOffset, base::TSeekOrigin::soBeginning);
    text.resize(endCentral_.CommentLength);
    text.resize(static_cast<std::size_t>(
        std::max<std::int64_t>(0, d.auxiliary->Read(text.data(), endCentral_.CommentLength))));
  } else {
    if (currentVolume_ != static_cast<int>(endCentral_.ThisDisk))
      SwitchToVolume(static_cast<int>(endCentral_.ThisDisk) + 1);
    text = ReadCommentAt(endCentral_.CommentOffset, endCentral_.CommentLength);
  }
  const std::uint8_t changed = endCentral_.CommentChanged;
  endCentral_.SetComment(text);
  endCentral_.CommentChanged = changed;
}

std::int64_t TZipReader::LocateCentralDirectory() {
  auto centralAt = [this](std::int64_t pos) {
    std::uint8_t sig[4];
    if (pos < 0) return false;
    archive_->Seek(pos, base::TSeekOrigin::soBeginning);
    return archive_->Read(sig, 4) == 4 && base::ReadU32LE(sig) == kCentralHeaderSignature;
  };
  std::int64_t claimed = endCentral_.CentralDirectoryOffset;
  if (centralAt(claimed)) return 0;
  std::int64_t actual = endCentral_.CentralDirectoryEnd - endCentral_.CentralDirectorySize;
  if (actual == claimed || !centralAt(actual)) return 0;
  endCentral_.CentralDirectoryOffset = actual;
  // Bytes before the archive (a stub, or data it was appended to) move every offset alike; an
  // offset field holding only the ZIP64 marker says nothing about them.
  return claimed == kZip64Marker32 || actual < claimed ? 0 : actual - claimed;
}

bool TZipReader::RebuildFromLocalHeaders() {
  if (rebuilt_) return false;
  rebuilt_ = true;
  FreeDirectory();
  base::Stream& s = *archive_;
  std::int64_t size = s.Size();
  std::int64_t pos = base::SameText(base::ExtractFileExt(zipName_), ".exe") ? 14000 : 0;
  if (pos > size) return false;
  s.Seek(pos, base::TSeekOrigin::soBeginning);

  // Scan for the first local header signature whose version field looks real.
  const std::uint8_t sig[4] = {0x50, 0x4B, 0x03, 0x04};
  int matched = 0;
  std::int64_t scanned = 0;
  for (;;) {
    std::uint8_t b;
    if (s.Read(&b, 1) != 1) return false;
    if (++scanned % 10240 == 0) Pump();
    if (b == sig[matched]) {
      if (++matched < 4) continue;
      std::uint8_t version[2];
      if (s.Read(version, 2) != 2) return false;
      if (version[1] < 10) {
        s.Seek(-6, base::TSeekOrigin::soCurrent);
        break;
      }
      s.Seek(-2, base::TSeekOrigin::soCurrent);
      matched = 0;
    } else {
      matched = (b == sig[0]) ? 1 : 0;
    }
  }

  directory_ = std::make_unique<TSortedZip>(TDuplicates::dupError, TZipSortMode::ByNone);
  std::int64_t stop = s.Position();
  // The walk ends at the first place that holds no local header; an entry whose header, data or
  // data descriptor runs past the end of the file ends it as cut short.
  auto cut = [this](const std::string& name) {
    cutShort_ = true;
    cutEntry_ = name;
  };
  for (;;) {
    auto entry = std::make_unique<TZipHeaderInfo>();
    if (!entry->ReadLocalFromStream(s)) {
      // A signature that could not be read as a header: the file ends inside it.
      std::uint8_t sig[4];
      if (s.Read(sig, 4) == 4 && base::ReadU32LE(sig) == kLocalHeaderSignature) cut({});
      break;
    }
    std::int64_t dataStart = s.Position() + entry->LocalExtraLength;
    // Sizes from the archive are checked against the file before any arithmetic.
    if (entry->CompressedSize < 0 || dataStart > size || entry->CompressedSize > size - dataStart) {
      cut(entry->FullName());
      break;
    }
    std::int64_t next = dataStart + entry->CompressedSize;
    if (entry->HasDataDescriptor()) {
      next =
          entry->CompressedSize == 0 ? FindDataDescriptor(s, dataStart, size, *entry) : next + 16;
      if (next < 0 || next > size) {
        cut(entry->FullName());
        break;
      }
    }
    if (entry->CompressedSize < 0 || dataStart > size || next > size) break;
    if (!directory_->AddOwned(std::move(entry))) break;
    s.Seek(next, base::TSeekOrigin::soBeginning);
    stop = next;
    Pump();
  }
  endCentral_.ThisDisk = endCentral_.CentralDirectoryDisk = 0;
  endCentral_.CentralDirectoryOffset = stop;
  endCentral_.TotalEntries = endCentral_.EntriesThisDisk =
      static_cast<std::uint64_t>(directory_->Count());
  currentVolume_ = 0;
  volumeCount_ = 1;
  return true;
}

}  // namespace zip
