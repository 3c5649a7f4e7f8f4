// TZipWriter: options, gathering the file list, stored paths, the Zip core, adding and
// compressing one file, and handing the new archive over to the reader side.
#include "zip/TZipWriter.h"

#include "zip/TZipWriterRun.h"
#include "zip/TZipWriterWhole.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>
#include <unordered_map>

#include "base/DosDateTime.h"
#include "base/FileUtils.h"
#include "base/LittleEndian.h"
#include "base/MatchWildcard.h"
#include "base/Paths.h"
#include "base/ScopeExit.h"
#include "base/TDirSearch.h"
#include "base/Text.h"
#include "zip/AesEntry.h"
#include "zip/Exceptions.h"
#include "zip/SourceLine.h"
#include "zip/ZipFormat.h"
#include "zip/Zlib.h"

namespace zip {

namespace {
constexpr std::size_t kChunk = 32768;
// The size of each of the pieces of a large file deflated to judge whether it compresses at all.
constexpr std::size_t kSample = 65536;
constexpr std::size_t kIoBuffer = 1 << 18;  // input reads and output buffering
constexpr int kMostThreads = 64;
// Files this close to 4 GiB get a ZIP64 local header up front: their compressed size may pass
// the 32-bit field although the file itself does not.
constexpr std::int64_t kZip64Threshold = 0xFFFFFFFFLL - (1LL << 24);

// The DOS attribute bits of a file on this platform, with its mode in the upper 16 bits.
std::uint32_t ExternalAttributesOf(const std::string& name, const struct stat& st) {
  std::uint32_t dos = 0x20;  // every file counts as having the archive bit
  if (!(st.st_mode & S_IWUSR)) dos |= 0x01;
  std::string base = base::ExtractFileName(base::ExcludeTrailingPathDelimiter(name));
  if (!base.empty() && base[0] == '.') dos |= 0x02;
  return (static_cast<std::uint32_t>(st.st_mode & 0xFFFF) << 16) | dos;
}

std::uint32_t DosTimeOf(const struct stat& st) {
  return base::DateTimeToDos(base::DateTime::FromTimeT(st.st_mtim.tv_sec));
}

bool IsSymlink(const std::string& name) {
  const base::Result<base::FileInfo> info = base::LinkInfoOf(name);
  return info && info->kind == base::FileKind::Link;
}

// The target text of a symbolic link; false (errno set) when it cannot be read.
bool ReadLinkTarget(const std::string& name, std::string& target) {
  base::Result<std::string> text = base::ReadLinkText(name);
  if (!text) {
    errno = text.error().value();
    return false;
  }
  target = std::move(*text);
  return true;
}

// "." and ".." components would make entries that other tools refuse or that climb out of the
// destination when extracted: they are not stored (as other ZIP writers do); nor is a leading
// separator.
std::string CleanStoredFolder(const std::string& folder) {
  std::string clean;
  std::size_t start = 0;
  while (start < folder.size()) {
    std::size_t end = folder.find(base::kPathDelim, start);
    if (end == std::string::npos) end = folder.size();
    std::string part = folder.substr(start, end - start);
    if (!part.empty() && part != "." && part != "..") clean += part + base::kPathDelim;
    start = end + 1;
  }
  return clean;
}

// A listed file failed while it was read: the entry is taken out again and the file counted as
// skipped. Never leaves the writer.
class ESourceRead : public base::Exception {
 public:
  explicit ESourceRead(int err) : base::Exception(base::WithReason("read error", err), err) {}
};

// The write error of stream, with its reason.
[[noreturn]] void WriteFailed(const base::Stream& stream) {
  const int err = stream.LastError() != 0 ? stream.LastError() : EIO;
  throw ENotEnoughRoom(base::WithReason("Not enough room to write archive", err), err);
}

// The data descriptor that follows an entry whose sizes and CRC the local header could not know
// when its data began (bit 3 of the flags).
void WriteDataDescriptor(base::Stream& out, const TZipHeaderInfo& e) {
  base::ByteWriter d;
  d.U32(kDataDescriptorSignature);
  d.U32(e.CRC32);
  if (e.LocalZip64 || e.CompressedSize >= 0xFFFFFFFFLL || e.UncompressedSize >= 0xFFFFFFFFLL) {
    d.U64(static_cast<std::uint64_t>(e.CompressedSize));
    d.U64(static_cast<std::uint64_t>(e.UncompressedSize));
  } else {
    d.U32(static_cast<std::uint32_t>(e.CompressedSize));
    d.U32(static_cast<std::uint32_t>(e.UncompressedSize));
  }
  const auto n = static_cast<std::int64_t>(d.Size());
  if (out.Write(d.Data().data(), n) != n) WriteFailed(out);
}

// An AES entry's headers once its data is written: method 99 with the real method in the AES
// field; AE-2, without the CRC, for a file under 20 bytes (whose CRC could tell what it holds),
// else AE-1, whose CRC is one more check of the data after decryption.
void SealAesEntry(TZipHeaderInfo& e) {
  e.Aes->method = e.CompressionMethod;
  e.CompressionMethod = kMethodAes;
  e.Aes->version = e.UncompressedSize < 20 ? 2 : 1;
  if (e.Aes->version == 2) e.CRC32 = 0;
}

}  // namespace

// The writer's own making, unmaking and copying still handle the members kept deprecated for the
// documented interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
TZipWriter::TZipWriter() = default;
TZipWriter::~TZipWriter() = default;

void TZipWriter::Assign(const TZipWriter& s) {
  if (&s == this) return;
  TZipReader::Assign(s);
  PackLevel = s.PackLevel;
  recurse_ = s.recurse_;
  Dispose = s.Dispose;
  storePaths_ = s.storePaths_;
  relativePaths_ = s.relativePaths_;
  storeVolumes_ = s.storeVolumes_;
  ZipAction = s.ZipAction;
  MultiZipInfo = s.MultiZipInfo;
  store83Names_ = s.store83Names_;
  tempPath_ = s.tempPath_;
  skipIfArchiveBitNotSet_ = s.skipIfArchiveBitNotSet_;
  resetArchiveBitOnZip_ = s.resetArchiveBitOnZip_;
  ExcludeList = s.ExcludeList;
  NoCompressList = s.NoCompressList;
  AddDirEntriesOnRecurse = s.AddDirEntriesOnRecurse;
  StoreSymlinks = s.StoreSymlinks;
  Encryption = s.Encryption;
  OnZipComplete = s.OnZipComplete;
  OnStartZipInfo = s.OnStartZipInfo;
  OnStartZip = s.OnStartZip;
  AcceptFile = s.AcceptFile;
  OnDisposeFile = s.OnDisposeFile;
  OnEndZip = s.OnEndZip;
  OnDeleteEntry = s.OnDeleteEntry;
  OnNoSuchFile = s.OnNoSuchFile;
  OnUpdate = s.OnUpdate;
  OnArchiveWritten = s.OnArchiveWritten;
  OnFinalEntries = s.OnFinalEntries;
}
#pragma GCC diagnostic pop

void TZipWriter::SetStorePaths(bool on) {
  storePaths_ = on;
  if (!on) storeVolumes_ = relativePaths_ = false;
}

void TZipWriter::SetRelativePaths(bool on) {
  relativePaths_ = on;
  if (on) storePaths_ = recurse_ = true;
}

void TZipWriter::SetStoreVolumes(bool on) {
  storeVolumes_ = on;
  if (on) storePaths_ = true;
}

void TZipWriter::SetZipName(const std::string& name) {
  if (base::SameFileName(name, zipName_)) return;
  if (endCentral_.CommentChanged && !base::Trim(zipName_).empty()) {
    FilesList.clear();
    ZipCore(false);
    endCentral_.CommentChanged = 0;
  }
  TZipReader::SetZipName(name);
}

bool TZipWriter::Excluded(const std::string& fullName) const {
  // A writer's temporary file is a half-written archive, never a user's file.
  if (base::IsWriterTempName(base::ExtractFileName(fullName))) return true;
  std::string full = base::LowerCase(fullName),
              base = base::LowerCase(base::ExtractFileName(fullName));
  for (const std::string& line : ExcludeList) {
    bool withFolder = line.find(base::kPathDelim) != std::string::npos;
    if (base::MatchWildcard(line, withFolder ? full : base)) return true;
  }
  return false;
}

bool TZipWriter::NoCompress(const std::string& fileName) const {
  std::string base = base::LowerCase(fileName);
  for (const std::string& line : NoCompressList)
    if (base::MatchWildcard(line, base)) return true;
  return false;
}

std::string TZipWriter::StoredPath(const std::string& fullName) const {
  if (!storePaths_) return {};
  std::string folder = base::ExtractFilePath(fullName);
  if (folder.empty()) return {};
  folder = base::IncludeTrailingPathDelimiter(folder);
  if (relativePaths_ && !rootDir_.empty() && folder.size() >= rootDir_.size() &&
      base::SameFileName(folder.substr(0, rootDir_.size()), rootDir_))
    folder.erase(0, rootDir_.size());
  // Drives exist only on Windows; a leading separator is never stored (an absolute name would
  // extract outside any destination with other tools).
  if (!folder.empty() && !storeVolumes_) folder.erase(0, base::ExtractFileDrive(folder).size());
  return CleanStoredFolder(folder);
}

std::string TZipWriter::StoredName(const std::string& fullName) const {
  const bool folder = !fullName.empty() && base::IsPathDelimiter(fullName.back());
  return StoredPath(fullName) + (folder ? std::string() : base::ExtractFileName(fullName));
}

void TZipWriter::OpenFreshenView(Run& run) {
  if (ZipAction != TZipAction::zaFreshen) return;
  // Freshening compares with the archive's entries: read them when they are not loaded yet.
  if (!directory_ && base::FileExists(zipName_)) OpenArchive();
  if (!directory_) return;
  run.freshenView = std::make_unique<TSortedZip>(TDuplicates::dupAccept, TZipSortMode::ByName,
                                                 TNameCompare::Exact);
  for (TZipHeaderInfo* e : *directory_) run.freshenView->Add(e);
}

bool TZipWriter::Qualifies(const Run& run, const std::string& fullName) const {
  if (ZipAction != TZipAction::zaFreshen) return true;
  if (!run.freshenView) return false;
  TZipHeaderInfo key;
  key.SetDirectory(StoredPath(fullName));
  key.SetFileName(base::ExtractFileName(fullName));
  int index;
  return run.freshenView->Find(&key, index);
}

bool TZipWriter::IsOwnArchive(const std::string& name) const {
  // A link to the archive, stored as a link, is only a link.
  return base::SameFileName(name, zipName_) ||
         (base::SameFile(name, zipName_) && !(StoreSymlinks && IsSymlink(name)));
}

bool TZipWriter::KeepListedFile(Run& run, std::string& name) {
  name = InRootDir(name, rootDir_);
  if (Excluded(name)) return false;
  base::Result<base::FileInfo> linkInfo = base::SystemError(ENOENT);
  if (StoreSymlinks) linkInfo = base::LinkInfoOf(name);
  const bool link = linkInfo && linkInfo->kind == base::FileKind::Link;
  if (IsOwnArchive(name)) return false;
  if (!link && !base::FileExists(name)) {
    if (OnNoSuchFile) OnNoSuchFile(*this, name);
    return false;
  }
  if (!Qualifies(run, name)) return false;
  run.totalBytes += link ? linkInfo->size : base::FileSizeOf(name);
  return true;
}

void TZipWriter::AddFolderLine(Run& run, const std::string& name) {
  if (!Excluded(name) && run.folderLines.insert(name).second) FilesList.push_back(name);
}

void TZipWriter::ExpandPattern(Run& run, const SourceLine& line) {
  const std::string folder = SearchFolder(line, rootDir_);
  if (folder.empty()) {
    if (OnNoSuchFile) OnNoSuchFile(*this, line.text);
    return;
  }
  const bool recurse = line.SearchesSubfolders(recurse_);
  // With folder entries, the searched folders are stored, the one the line names included; a
  // folder that the exclusions cover is left out with its files.
  const bool folderEntries = recurse && AddDirEntriesOnRecurse;
  if (folderEntries) AddFolderLine(run, base::IncludeTrailingPathDelimiter(folder));
  base::TDirSearch search(folder, recurse, line.mask);
  search.ReturnLinks = StoreSymlinks;
  // Folders the walk cannot open, links it does not follow and special files are named.
  search.OnSkipped = [this](const std::string& path, const std::string& reason) {
    if (!Excluded(path)) SkipFile(path, reason);
  };
  std::int64_t size = 0;
  for (std::string name = search.NextFile(size); !name.empty(); name = search.NextFile(size)) {
    if (OnRecursingFile) OnRecursingFile(*this, name);
    if (base::IsPathDelimiter(name.back())) {
      if (folderEntries) AddFolderLine(run, name);
      continue;
    }
    if (Excluded(name)) continue;
    Pump();
    if (IsOwnArchive(name) || !Qualifies(run, name)) continue;
    FilesList.push_back(name);
    run.totalBytes += size;
  }
}

void TZipWriter::Gather(Run& run) {
  run.totalBytes = run.doneBytes = 0;
  OpenFreshenView(run);
  // Folder entries and single files stay in their order; the files that patterns find follow
  // them, pattern by pattern. Each folder gets one entry, however many lines meet it.
  std::vector<std::string> kept;
  std::vector<SourceLine> patterns;
  for (const std::string& text : FilesList) {
    SourceLine line = ParseSourceLine(text);
    if (line.kind == SourceLine::Kind::Pattern) {
      patterns.push_back(std::move(line));
    } else if (line.kind == SourceLine::Kind::Folder) {
      run.folderLines.insert(text);
      kept.push_back(text);
    } else if (KeepListedFile(run, line.text)) {
      kept.push_back(line.text);
    }
  }
  FilesList = std::move(kept);
  for (const SourceLine& line : patterns) ExpandPattern(run, line);
  run.freshenView.reset();
}

bool TZipWriter::Encrypting() const {
  return !Password.empty() && Encryption != EncryptionMethod::None;
}

void TZipWriter::BeginAes(Run& run, const TZipHeaderInfo& e) {
  if (!run.aesKeys && Threads > 1) {
    try {
      run.aesKeys =
          std::make_unique<AesKeyPool>(Password, e.Aes->strength, std::min(Threads, kMostThreads));
    } catch (const std::system_error&) {
      // No thread to be had: every entry's keys are made here.
    }
  }
  run.aes = run.aesKeys ? run.aesKeys->Take()
                        : std::make_unique<AesEntryCipher>(Password, e.Aes->strength);
  const auto n = static_cast<std::int64_t>(run.aes->PrefixSize());
  if (run.sink->Write(run.aes->Prefix(), n) != n) WriteFailed(*run.sink);
}

void TZipWriter::EndAes(Run& run) {
  std::uint8_t mac[kAesMacSize];
  run.aes->FinishMac(mac);
  run.aes.reset();
  if (run.sink->Write(mac, kAesMacSize) != kAesMacSize) WriteFailed(*run.sink);
}

void TZipWriter::WriteOut(Run& run, std::uint8_t* data, std::size_t n) {
  if (run.aes)
    run.aes->Encrypt(data, n);
  else if (Encrypting())
    EncryptBuffer(data, n);
  if (run.sink->Write(data, static_cast<std::int64_t>(n)) != static_cast<std::int64_t>(n))
    WriteFailed(*run.sink);
  Pump();
}

std::size_t TZipWriter::ProgressRead(Run& run, int fd, std::uint8_t* buf, std::size_t n) {
  // A failed read is never taken for the end of the file: the entry would be stored short.
  base::HandleStream input(fd);
  const auto done = static_cast<std::size_t>(input.Read(buf, static_cast<std::int64_t>(n)));
  if (input.LastError() != 0) throw ESourceRead(input.LastError());
  if (done == 0) return 0;
  ReportProgress(run, static_cast<std::int64_t>(done));
  UpdateCrc(buf, done);
  return done;
}

void TZipWriter::ReportProgress(Run& run, std::int64_t bytes) {
  run.fileBytes += bytes;
  run.doneBytes += bytes;
  if (OnFilePercentDone) OnFilePercentDone(*this, base::Percent(run.fileBytes, run.fileSize));
  if (OnTotalPercentDone) OnTotalPercentDone(*this, base::Percent(run.doneBytes, run.totalBytes));
}

BufferDeflater& TZipWriter::WholeDeflater(Run& run) {
  if (!run.wholeDeflater) run.wholeDeflater = std::make_unique<BufferDeflater>(PackLevel);
  return *run.wholeDeflater;
}

bool TZipWriter::LooksIncompressible(Run& run, int fd, std::int64_t size) {
  // Pieces from the start, the middle and the end; compressed data (archives, media, random
  // bytes) does not get smaller in any of them, and is then stored without deflating it all.
  std::vector<std::uint8_t>& piece = run.inBuf;
  std::vector<std::uint8_t>& packed = run.outBuf;
  const std::int64_t last = std::max<std::int64_t>(size - static_cast<std::int64_t>(kSample), 0);
  for (std::int64_t at : {std::int64_t{0}, last / 2, last}) {
    const std::int64_t n = base::ReadSomeAt(fd, piece.data(), kSample, at).bytes;
    if (n <= 0) return false;
    const auto got = static_cast<std::size_t>(n);
    // Less than 1/128 saved counts as nothing saved.
    const std::size_t room = got - got / 128;
    if (WholeDeflater(run).Compress(piece.data(), got, packed.data(), room) != 0) return false;
  }
  return true;
}

void TZipWriter::WriteWhole(Run& run, TZipHeaderInfo& e, WholeFile& f, bool encrypted) {
  const bool deflated = f.compressTried && f.deflated;
  e.CompressionMethod = deflated ? kMethodDeflated : kMethodStored;
  // The level's flag bits go with every entry deflating was tried on, as other writers do.
  if (f.compressTried && PackLevel <= 2) e.Flag |= kFlagFast;
  if (f.compressTried && PackLevel >= 8) e.Flag |= kFlagMaximum;
  e.InternalAttributes = f.compressTried && f.text ? 1 : 0;
  e.CRC32 = f.crc;
  std::vector<std::uint8_t>& bytes = deflated ? f.packed : f.data;
  e.UncompressedSize = static_cast<std::int64_t>(f.data.size());
  const bool aes = encrypted && e.Aes;
  e.CompressedSize = static_cast<std::int64_t>(bytes.size()) + (aes ? AesOverhead(e.Aes->strength)
                                                                : encrypted ? kEncryptionHeaderSize
                                                                            : 0);
  if (aes) SealAesEntry(e);
  // Sizes and CRC are known before the data: the local header is written once, final.
  if (!run.multi) e.SaveLocalToStream(*run.out);
  if (aes) {
    BeginAes(run, e);
  } else if (encrypted) {
    std::uint8_t header[kEncryptionHeaderSize];
    MakeTimeCheckedHeader(Password, static_cast<std::uint16_t>(e.DateTime & 0xFFFF), header);
    if (run.sink->Write(header, kEncryptionHeaderSize) != kEncryptionHeaderSize)
      WriteFailed(*run.sink);
  }
  WriteOut(run, bytes.data(), bytes.size());
  ReportProgress(run, e.UncompressedSize);
  if (aes)
    EndAes(run);
  else if (encrypted)
    WriteDataDescriptor(*run.sink, e);
}

void TZipWriter::CompressFile(Run& run, int fd, TZipHeaderInfo& e) {
  // A file too large to be read whole: stored as it streams by, or deflated in blocks.
  std::vector<std::uint8_t>& in = run.inBuf;
  std::int64_t packed = 0, read = 0;
  Crc = 0xFFFFFFFFu;
  if (PackLevel == 0 || NoCompress(e.FileName()) || LooksIncompressible(run, fd, run.fileSize)) {
    for (;;) {
      std::size_t n = ProgressRead(run, fd, in.data(), in.size());
      if (n == 0) break;
      read += static_cast<std::int64_t>(n);
      WriteOut(run, in.data(), n);
      packed += static_cast<std::int64_t>(n);
    }
    e.CompressionMethod = kMethodStored;
    e.InternalAttributes = 0;
  } else {
    if (PackLevel <= 2) e.Flag |= kFlagFast;
    if (PackLevel >= 8) e.Flag |= kFlagMaximum;
    e.CompressionMethod = kMethodDeflated;
    // The first chunk decides text or binary.
    const std::size_t first = ProgressRead(run, fd, in.data(), kChunk);
    e.InternalAttributes = LooksLikeText(in.data(), first) ? 1 : 0;
    packed = DeflateBlocks(run, fd, first, read);
  }
  e.CompressedSize = packed;
  e.UncompressedSize = read;
}

void TZipWriter::StoreLinkTarget(Run& run, const std::string& target, TZipHeaderInfo& e) {
  // Stored as other tools store links: the target text as it is, neither compressed nor
  // encrypted.
  Crc = 0xFFFFFFFFu;
  UpdateCrc(target.data(), target.size());
  const auto n = static_cast<std::int64_t>(target.size());
  run.fileBytes += n;
  run.doneBytes += n;
  if (OnFilePercentDone) OnFilePercentDone(*this, base::Percent(run.fileBytes, run.fileSize));
  if (OnTotalPercentDone) OnTotalPercentDone(*this, base::Percent(run.doneBytes, run.totalBytes));
  if (run.sink->Write(target.data(), n) != n) WriteFailed(*run.sink);
  Pump();
  e.CompressionMethod = kMethodStored;
  e.InternalAttributes = 0;
  e.CompressedSize = e.UncompressedSize = n;
}

void TZipWriter::StartBlockPool(Run& run) {
  // Without worker threads the calling thread deflates the same blocks itself, into the same
  // bytes.
  if (run.blockPool) return;
  const int threads = Threads > 1 ? std::min(Threads, kMostThreads) : 0;
  try {
    run.blockPool = std::make_unique<BlockDeflatePool>(threads, PackLevel);
  } catch (const std::system_error&) {
    run.blockPool = std::make_unique<BlockDeflatePool>(0, PackLevel);  // no thread to be had
  }
}

std::int64_t TZipWriter::DeflateBlocks(Run& run, int fd, std::size_t first, std::int64_t& read) {
  using Block = BlockDeflatePool::Block;
  constexpr std::size_t kBlock = BlockDeflatePool::kBlockSize, kWindow = BlockDeflatePool::kWindow;
  StartBlockPool(run);
  BlockDeflatePool& pool = *run.blockPool;
  // However the entry ends, no worker still holds one of its blocks afterwards.
  const base::ScopeExit finish([&pool] { pool.Abandon(); });
  std::int64_t packed = 0;
  auto writeFront = [&] {
    Block& b = pool.Front();
    WriteOut(run, b.out.data(), b.packed);
    packed += static_cast<std::int64_t>(b.packed);
    pool.Release();
  };
  // Writing finished blocks makes room for the next one.
  auto take = [&] {
    Block* b;
    while (!(b = pool.Take())) writeFront();
    return b;
  };
  Block* cur = take();
  cur->window = 0;
  std::copy_n(run.inBuf.data(), first, cur->Data());
  cur->size = first + ProgressRead(run, fd, cur->Data() + first, kBlock - first);
  read = static_cast<std::int64_t>(cur->size);
  // A block is known to be the last when it is short or the read after it finds the end, so the
  // next block is read before the current one is submitted.
  for (;;) {
    Block* next = nullptr;
    if (cur->size == kBlock) {
      next = take();
      std::copy_n(cur->Data() + kBlock - kWindow, kWindow, next->in.data());
      next->window = kWindow;
      next->size = ProgressRead(run, fd, next->Data(), kBlock);
      read += static_cast<std::int64_t>(next->size);
      if (next->size == 0) next = nullptr;  // stays taken until Abandon frees every block
    }
    cur->last = next == nullptr;
    pool.Submit(cur);
    if (!next) break;
    cur = next;
    // Keep the output flowing while reading ahead.
    while (pool.Pending() && pool.Ready()) writeFront();
  }
  while (pool.Pending()) writeFront();
  return packed;
}

// A listed file, folder or link on its way into the archive: what the steps of AddFile find out
// and hand on to the next.
struct TZipWriter::Addition {
  std::string name;
  bool folderEntry = false;
  bool linkEntry = false;  // a symbolic link stored as a link (its target text as data)
  std::string linkTarget;
  WholeFile* ahead = nullptr;  // what the read-ahead pool read and packed, if it did
  std::unique_ptr<base::FileDescriptor> input;  // the open file, unless read ahead or a link
  struct stat st {};
  bool encrypted = false;
  int aesStrength = 0;  // 0 for traditional encryption or none
  std::unique_ptr<TZipHeaderInfo> entry = std::make_unique<TZipHeaderInfo>();
  // Multi-volume runs: the file that holds the entry's data until it is placed on the volumes.
  std::unique_ptr<base::BufferedFileStream> entryTemp;
  std::string entryTempName;
  bool wroteWhole = false;  // the data was written from memory, its local header final
};

bool TZipWriter::AddFile(Run& run, const std::string& name, WholeFile* ahead) {
  Addition a;
  a.name = name;
  a.folderEntry = !name.empty() && base::IsPathDelimiter(name.back());
  if (!a.folderEntry) {
    // The read-ahead pool asked the filter already when it looked at the file.
    const bool declined =
        ahead ? ahead->outcome == WholeFile::Outcome::Rejected : AcceptFile && !AcceptFile(name);
    if (declined) {
      run.totalBytes -= ahead ? ahead->st.st_size : base::FileSizeOf(name);
      return false;
    }
    if (ahead && ahead->outcome != WholeFile::Outcome::Packed) ahead = nullptr;
  }
  a.ahead = ahead;
  a.entry->VersionMadeBy = (kHostUnix << 8) | 20;
  if (!OpenSource(a)) return false;
  DescribeEntry(run, a);
  if (!MayStore(run, a)) return false;
  const base::ScopeExit removeTemp([&a] {
    a.entryTemp.reset();
    if (!a.entryTempName.empty()) base::DeleteFile(a.entryTempName);
  });
  OpenEntrySink(run, a);
  if (a.folderEntry) {
    if (run.multi) PlaceEntry(run, *a.entry, nullptr);
    if (OnEndZip) OnEndZip(*this, name, 0, 0, 0);
  } else {
    if (!WriteFileData(run, a)) return false;
    FinishFileEntry(run, a);
  }
  Register(run, std::move(a.entry));
  return true;
}

bool TZipWriter::OpenSource(Addition& a) {
  TZipHeaderInfo& e = *a.entry;
  const std::string& name = a.name;
  struct stat& st = a.st;
  // With links stored, a link is an entry of its own whose data is its target text.
  a.linkEntry = !a.folderEntry && !a.ahead && StoreSymlinks && ::lstat(name.c_str(), &st) == 0 &&
                S_ISLNK(st.st_mode);
  if (a.folderEntry) {
    std::string folder = base::ExcludeTrailingPathDelimiter(name);
    if (::stat(folder.c_str(), &st) == 0) {
      e.DateTime = DosTimeOf(st);
      e.UtcModTime = st.st_mtim.tv_sec;
      e.ExternalAttributes = (static_cast<std::uint32_t>(st.st_mode & 0xFFFF) << 16) | 0x20;
    } else {
      e.DateTime = base::DateTimeToDos(base::DateTime::Now());
    }
    e.CompressionMethod = kMethodStored;
    e.CRC32 = 0;
    e.InternalAttributes = 0;
    return true;
  }
  if (a.ahead) {
    st = a.ahead->st;
    return true;
  }
  if (a.linkEntry) {
    if (!ReadLinkTarget(name, a.linkTarget)) {
      SkipFile(name, std::strerror(errno));
      return false;
    }
    e.ExternalAttributes = ExternalAttributesOf(name, st);
    e.DateTime = DosTimeOf(st);
    e.UtcModTime = st.st_mtim.tv_sec;
    e.UncompressedSize = static_cast<std::int64_t>(a.linkTarget.size());
    return true;
  }
  // With links stored nothing follows one: a file that became a link meanwhile fails to open.
  const unsigned noFollow = StoreSymlinks ? base::kOpenNoFollow : 0u;
  for (;;) {
    base::Result<base::FileDescriptor> file =
        base::OpenFile(name, base::kOpenRead | base::kOpenNonBlock | noFollow);
    if (file) {
      a.input = std::make_unique<base::FileDescriptor>(std::move(*file));
      break;
    }
    const int err = file.error().value();
    bool retry = false;
    if (OnSkippingFile) OnSkippingFile(*this, TSkipReason::srOpenFailed, name, -1, retry);
    if (!retry) {
      SkipFile(name, std::strerror(err));
      return false;
    }
  }
  if (::fstat(a.input->get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    SkipFile(name, "not a regular file");
    return false;
  }
  return true;
}

void TZipWriter::DescribeEntry(Run& run, Addition& a) {
  TZipHeaderInfo& e = *a.entry;
  const struct stat& st = a.st;
  if (!a.folderEntry && !a.linkEntry) {
    e.ExternalAttributes = ExternalAttributesOf(a.name, st);
    e.DateTime = DosTimeOf(st);
    e.UtcModTime = st.st_mtim.tv_sec;
    e.UncompressedSize = st.st_size;
    e.LocalZip64 = st.st_size >= kZip64Threshold;
  }
  e.SetFileName(a.folderEntry ? std::string() : base::ExtractFileName(a.name));
  e.LocalHeaderOffset = run.multi ? 0 : run.out->Position();
  e.InternalAttributes = a.folderEntry ? 0 : 2;
  // Links are never encrypted, as folders are not: some tools would make a link of the
  // encrypted bytes.
  a.encrypted = !a.folderEntry && !a.linkEntry && Encrypting();
  // A traditional entry's check byte comes from the time, its CRC after the data in a data
  // descriptor; an AES entry needs neither, and its headers carry the final sizes and CRC.
  a.aesStrength = a.encrypted ? AesStrengthOf(Encryption) : 0;
  if (a.encrypted) e.Flag |= a.aesStrength ? kFlagEncrypted : kFlagEncrypted | kFlagDataDescriptor;
  if (a.aesStrength) {
    e.Aes = AesExtraField{};
    e.Aes->strength = static_cast<std::uint8_t>(a.aesStrength);
    e.CompressionMethod = kMethodAes;
  }
  e.DiskNumberStart = 0;
  e.SetDirectory(StoredPath(a.name));
}

bool TZipWriter::MayStore(Run& run, Addition& a) {
  TZipHeaderInfo& e = *a.entry;
  // A folder entry without a stored path would have an empty name, which other tools reject:
  // there is nothing to store for it.
  if (a.folderEntry && e.FullName().empty()) return false;
  int index;
  if (run.nameIndex->Find(&e, index)) {
    bool retry = false;
    if (OnSkippingFile) OnSkippingFile(*this, TSkipReason::srNotOverwritten, a.name, -1, retry);
    run.totalBytes -= e.UncompressedSize;
    // Two sources that give one stored name: the second is not in the archive, and says so.
    SkipFile(a.name, "same name as an entry stored before it");
    return false;
  }
  bool skip = false;
  if (OnStartZip) OnStartZip(*this, a.name, e, skip);
  if (skip) {
    run.totalBytes -= a.folderEntry ? 0 : a.st.st_size;
    return false;
  }
  return true;
}

void TZipWriter::OpenEntrySink(Run& run, Addition& a) {
  if (!run.multi) {
    // A folder's local header is written now; a file's once its data is ready to follow.
    if (a.folderEntry) a.entry->SaveLocalToStream(*run.out);
    run.sink = run.out.get();
    return;
  }
  // In multi-volume runs the data goes to a temporary file first and the header is written
  // with the final values when the entry is placed on the volumes.
  if (a.folderEntry) return;
  // The entry's data waits in a nameless file beside the archive: nothing to leave behind.
  const int fd = base::CreateWriterTempFile(base::FolderOrCurrent(zipName_), a.entryTempName);
  if (fd < 0) {
    const int err = errno;
    throw base::EFCreateError(base::WithReason("Cannot create a temporary file", err), err);
  }
  base::DeleteFile(a.entryTempName);
  a.entryTempName.clear();
  a.entryTemp = std::make_unique<base::BufferedFileStream>(
      std::make_unique<base::FileStream>(fd, std::string()), kIoBuffer, false);
  run.sink = a.entryTemp.get();
}

bool TZipWriter::WriteFileData(Run& run, Addition& a) {
  TZipHeaderInfo& e = *a.entry;
  const struct stat& st = a.st;
  run.fileBytes = 0;
  run.fileSize = st.st_size;
  const std::int64_t doneBefore = run.doneBytes;
  // A file small enough is read whole here when the pool has not read it already.
  std::unique_ptr<WholeFile> readHere;
  WholeFile* whole = a.ahead;
  try {
    if (!whole && !a.linkEntry && st.st_size <= kWholeFileLimit) {
      readHere = std::make_unique<WholeFile>();
      bool tooLarge = false;
      if (const int err = ReadWhole(a.input->get(), st.st_size, readHere->data, tooLarge))
        throw ESourceRead(err);
      if (tooLarge) {
        // It grew while it was read: streamed from its start instead.
        readHere.reset();
        const base::Result<std::int64_t> start =
            base::SeekFile(a.input->get(), 0, base::SeekFrom::Begin);
        if (!start) throw ESourceRead(start.error().value());
      }
      whole = readHere.get();
    }
    if (whole) {
      // A handler of OnStartZip may have renamed the entry, which can change the choice.
      const bool compress = PackLevel > 0 && !NoCompress(e.FileName());
      if (readHere || compress != whole->compressTried)
        PackWhole(compress ? &WholeDeflater(run) : nullptr, *whole);
      WriteWhole(run, e, *whole, a.encrypted);
    } else {
      WriteStreamed(run, a);
    }
  } catch (const ESourceRead& error) {
    run.aes.reset();
    // Nothing of the entry stays: the output goes back to where its header began.
    if (!run.multi) {
      run.out->Seek(e.LocalHeaderOffset, base::TSeekOrigin::soBeginning);
      run.out->SetSize(e.LocalHeaderOffset);
    }
    run.doneBytes = doneBefore;
    run.totalBytes -= st.st_size;
    SkipFile(a.name, std::strerror(error.Errno()));
    return false;
  }
  a.wroteWhole = whole != nullptr;
  return true;
}

void TZipWriter::WriteStreamed(Run& run, Addition& a) {
  TZipHeaderInfo& e = *a.entry;
  if (!run.multi) e.SaveLocalToStream(*run.out);
  if (a.aesStrength) {
    BeginAes(run, e);
  } else if (a.encrypted) {
    // The file is read once: its CRC is not known before the data is written, so the header's
    // check byte comes from the time and the CRC follows in a data descriptor.
    std::uint8_t header[kEncryptionHeaderSize];
    MakeTimeCheckedHeader(Password, static_cast<std::uint16_t>(e.DateTime & 0xFFFF), header);
    if (run.sink->Write(header, kEncryptionHeaderSize) != kEncryptionHeaderSize)
      WriteFailed(*run.sink);
  }
  if (a.linkEntry)
    StoreLinkTarget(run, a.linkTarget, e);
  else
    CompressFile(run, a.input->get(), e);
  e.CRC32 = ~Crc;
  if (a.aesStrength) {
    EndAes(run);
    e.CompressedSize += AesOverhead(a.aesStrength);
    SealAesEntry(e);
  } else if (a.encrypted) {
    e.CompressedSize += kEncryptionHeaderSize;
    WriteDataDescriptor(*run.sink, e);
  }
}

void TZipWriter::FinishFileEntry(Run& run, Addition& a) {
  TZipHeaderInfo& e = *a.entry;
  if (!e.LocalZip64 && (e.CompressedSize >= 0xFFFFFFFFLL || e.UncompressedSize >= 0xFFFFFFFFLL))
    throw base::Exception("File grew past 4 GiB while it was archived: " + a.name);
  a.input.reset();
  if (run.multi) {
    PlaceEntry(run, e, a.entryTemp.get());
  } else if (!a.wroteWhole) {
    // The streamed entry's local header is written again with its final sizes and CRC.
    std::int64_t end = run.out->Position();
    run.out->Seek(e.LocalHeaderOffset, base::TSeekOrigin::soBeginning);
    e.SaveLocalToStream(*run.out);
    run.out->Seek(end, base::TSeekOrigin::soBeginning);
  }
  if (OnEndZip) OnEndZip(*this, a.name, e.UncompressedSize, e.CompressedSize, run.out->Size());
}

void TZipWriter::SkipFile(const std::string& name, const std::string& reason) {
  skipped_.push_back({name, reason});
  if (OnFileSkipped) OnFileSkipped(*this, skipped_.back());
}

void TZipWriter::Register(Run& run, std::unique_ptr<TZipHeaderInfo> entry) {
  TZipHeaderInfo* e = entry.get();
  run.newDir->AddOwned(std::move(entry));
  run.nameIndex->Add(e);
  ++run.end.TotalEntries;
  ++run.end.EntriesThisDisk;
}

void TZipWriter::KeepEntry(Run& run, const TZipHeaderInfo& old) {
  auto entry = std::make_unique<TZipHeaderInfo>(old);
  TZipHeaderInfo& e = *entry;
  std::int64_t remaining = 0;
  if (!SeekToData(old, remaining)) throw EBadZipFile("Not a valid zip file!");
  // SeekToData skipped the old name and extra field; go back over the extra field to copy it.
  std::uint8_t raw[kLocalHeaderSize];
  archive_->Seek(old.LocalHeaderOffset, base::TSeekOrigin::soBeginning);
  archive_->ReadBuffer(raw, kLocalHeaderSize);
  std::uint16_t nameLen = static_cast<std::uint16_t>(raw[26] | (raw[27] << 8));
  std::uint16_t extraLen = static_cast<std::uint16_t>(raw[28] | (raw[29] << 8));
  archive_->Seek(old.LocalHeaderOffset + kLocalHeaderSize + nameLen,
                 base::TSeekOrigin::soBeginning);
  e.LocalExtraLength = extraLen;
  e.LocalZip64 = false;  // a ZIP64 field of the old header comes along in its extra bytes
  e.DiskNumberStart = 0;
  e.SaveLocalToStream(*run.out);
  std::int64_t left = extraLen + old.CompressedSize;
  std::vector<std::uint8_t>& buf = run.inBuf;
  while (left > 0) {
    std::int64_t n = std::min<std::int64_t>(left, static_cast<std::int64_t>(buf.size()));
    if (archive_->Read(buf.data(), n) != n) throw EFatalUnzipError("Premature end of file reached");
    if (run.out->Write(buf.data(), n) != n) WriteFailed(*run.out);
    left -= n;
  }
  // The sizes are in the header now, but a reader that honours the flag looks for the
  // descriptor after the data: write a fresh one.
  if (e.HasDataDescriptor()) WriteDataDescriptor(*run.out, e);
  Register(run, std::move(entry));
}

namespace {
// The first listed line for each stored name (names compare exactly), found in one pass.
std::unordered_map<std::string, std::size_t> FirstLineByStoredName(
    const TZipWriter& writer, const std::vector<std::string>& lines) {
  std::unordered_map<std::string, std::size_t> firstLine;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string& l = lines[k];
    const bool folder = !l.empty() && base::IsPathDelimiter(l.back());
    if (folder && !writer.StorePaths()) continue;
    firstLine.emplace(writer.StoredName(l), k);
  }
  return firstLine;
}
}  // namespace

void TZipWriter::AddCounted(Run& run, const std::string& name, WholeFile* ahead) {
  if (!AddFile(run, name, ahead)) return;
  ++run.count;
  if (Dispose) run.disposeList.push_back(name);
}

void TZipWriter::UpdateEntry(Run& run, int index, const TZipHeaderInfo& old,
                             const std::string& name) {
  const bool isFolderLine = !name.empty() && base::IsPathDelimiter(name.back());
  auto entryDate = base::DosToDateTime(old.DateTime);
  base::DateTime entryTime = entryDate ? *entryDate : base::DateTime::Now();
  bool fileNewer = !isFolderLine && entryTime < base::FileDateTime(name);
  if (ZipAction != TZipAction::zaReplace && !fileNewer) {
    if (Dispose) run.disposeList.push_back(name);
    if (OnUpdate) OnUpdate(*this, TUpdateAction::uaKeeping, index);
    KeepEntry(run, old);
    return;
  }
  if (OnUpdate) OnUpdate(*this, TUpdateAction::uaReplacing, index);
  AddCounted(run, name);
}

void TZipWriter::ProcessExistingEntries(Run& run) {
  const std::unordered_map<std::string, std::size_t> firstLine =
      FirstLineByStoredName(*this, FilesList);
  std::vector<bool> used(FilesList.size(), false);
  std::vector<TZipHeaderInfo*> entries(directory_->begin(), directory_->end());
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    TZipHeaderInfo old(*entries[static_cast<std::size_t>(i)]);
    if (old.HasComment() && !old.FileComment()) {
      // Loads the comment from the central header while the old archive is open.
      old.SetFileComment(EntryComment(i));
    }
    auto found = firstLine.find(old.FullName());
    if (found == firstLine.end() || used[found->second]) {
      KeepEntry(run, old);
      continue;
    }
    used[found->second] = true;
    const std::string name = FilesList[found->second];  // a handler may change the list
    UpdateEntry(run, i, old, name);
  }
  // The lines that named entries are done; the rest are added after the old entries.
  std::vector<std::string> rest;
  for (std::size_t k = 0; k < FilesList.size(); ++k)
    if (!used[k]) rest.push_back(FilesList[k]);
  FilesList = std::move(rest);
}

int TZipWriter::Zip() {
  return ZipCore(true);
}

int TZipWriter::ZipCore(bool raiseComplete) {
  if (base::Trim(zipName_).empty()) {
    FilesList.clear();
    if (raiseComplete && OnZipComplete) OnZipComplete(*this, 0);
    return 0;
  }
  busy_ = true;
  skipped_.clear();
  const TZipSortMode savedSort = SortMode;
  const bool savedKeep = KeepZipOpen;
  KeepZipOpen = true;
  Run run;
  run.finalEntries = raiseComplete;
  try {
    if (!FilesList.empty()) Gather(run);
    run.multi = MultiMode() != TMultiMode::mmNone;
    run.updating =
        ExistingArchive == TExistingArchive::Update && base::FileExists(zipName_) && !run.multi;
    run.nameIndex = std::make_unique<TSortedZip>(TDuplicates::dupError, TZipSortMode::ByName,
                                                 TNameCompare::Exact);
    run.newDir = std::make_unique<TSortedZip>(TDuplicates::dupError, TZipSortMode::ByNone);
    run.inBuf.resize(kIoBuffer);
    run.outBuf.resize(kIoBuffer + kIoBuffer / 8 + 64);
    if (run.multi)
      WriteVolumes(run);
    else
      WriteSingle(run);
    run.wholeDeflater.reset();
    run.blockPool.reset();
    for (const std::string& name : run.disposeList) {
      bool skip = false;
      if (OnDisposeFile) OnDisposeFile(*this, name, skip);
      if (!skip) base::DeleteFile(name);
    }
    // Hand over: the new archive becomes the loaded directory.
    CloseArchive();
    FreeDirectory();
    endCentral_.Assign(run.end);
    endCentral_.CommentChanged = 0;
    run.nameIndex.reset();
    directory_ = std::move(run.newDir);
    rebuilt_ = false;
    const base::Result<base::FileInfo> now = base::FileInfoOf(zipName_);
    archiveStamp_ = now ? now->mtime * 1000000000 + now->mtimeNanos : 0;
    BuildSortedView(savedSort);
  } catch (...) {
    SortMode = savedSort;
    KeepZipOpen = savedKeep;
    if (!KeepZipOpen) CloseArchive();
    busy_ = false;
    FilesList.clear();
    throw;
  }
  SortMode = savedSort;
  KeepZipOpen = savedKeep;
  if (!KeepZipOpen) CloseArchive();
  busy_ = false;
  FilesList.clear();
  if (raiseComplete && OnZipComplete) OnZipComplete(*this, run.count);
  return run.count;
}

void TZipWriter::StartEndRecord(Run& run) {
  if (run.updating) {
    // Load (or refresh) the old directory before its end record is taken over, so the old
    // archive comment is carried over.
    OpenArchive();
    BuildSortedView(TZipSortMode::ByNone);
  }
  if (run.updating || endCentral_.CommentChanged) {
    if (endCentral_.CommentLength != 0 && !endCentral_.Comment() && archive_) ArchiveComment();
    run.end.Assign(endCentral_);
  }
  run.end.TotalEntries = run.end.EntriesThisDisk = 0;
  run.end.CommentChanged = 0;
}

void TZipWriter::AddListedFiles(Run& run) {
  if (!FilesList.empty() && OnStartZipInfo) {
    bool stop = false;
    OnStartZipInfo(*this, static_cast<int>(FilesList.size()), run.totalBytes, run.end, stop);
    if (stop) throw EUserCanceled("User canceled Zip operation");
  }
  const std::vector<std::string> lines(FilesList);
  // With more than one thread, workers read and deflate the next files while this thread
  // writes the ones before them.
  std::unique_ptr<WholeFilePool> ahead;
  if (Threads > 1 && lines.size() > 1) {
    WholeFilePool::Options options;
    options.threads = std::min(Threads, kMostThreads);
    options.level = PackLevel;
    options.noFollow = StoreSymlinks;
    options.accept = AcceptFile;
    options.noCompress = [this](const std::string& fileName) { return NoCompress(fileName); };
    try {
      ahead = std::make_unique<WholeFilePool>(lines, std::move(options));
    } catch (const std::system_error&) {
      // No thread to be had: every file is read here, into the same bytes.
    }
  }
  for (const std::string& line : lines) {
    std::unique_ptr<WholeFile> read = ahead ? ahead->Next() : nullptr;
    AddCounted(run, line, read.get());
  }
}

void TZipWriter::AddMemoryEntry(Run& run, const TMemoryEntry& memory) {
  auto entry = std::make_unique<TZipHeaderInfo>();
  TZipHeaderInfo& e = *entry;
  const std::size_t slash = memory.name.rfind('/');
  const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  e.SetDirectory(memory.name.substr(0, nameAt));
  e.SetFileName(memory.name.substr(nameAt));
  int index;
  if (e.FullName().empty() || run.nameIndex->Find(&e, index)) return;
  const std::time_t now = std::time(nullptr);
  e.VersionMadeBy = (kHostUnix << 8) | 20;
  e.DateTime = base::DateTimeToDos(base::DateTime::FromTimeT(now));
  e.UtcModTime = static_cast<std::int64_t>(now);
  e.ExternalAttributes = static_cast<std::uint32_t>(S_IFREG | 0644) << 16;
  e.DiskNumberStart = 0;
  e.LocalHeaderOffset = run.out->Position();
  WholeFile whole;
  whole.data.assign(memory.data.begin(), memory.data.end());
  PackWhole(PackLevel > 0 ? &WholeDeflater(run) : nullptr, whole);
  const bool deflated = whole.compressTried && whole.deflated;
  const std::vector<std::uint8_t>& bytes = deflated ? whole.packed : whole.data;
  e.CompressionMethod = deflated ? kMethodDeflated : kMethodStored;
  e.InternalAttributes = whole.text ? 1 : 0;
  e.CRC32 = whole.crc;
  e.UncompressedSize = static_cast<std::int64_t>(whole.data.size());
  e.CompressedSize = static_cast<std::int64_t>(bytes.size());
  e.LocalZip64 = e.UncompressedSize >= kZip64Threshold;
  e.SaveLocalToStream(*run.out);
  // Written as it is: the run's cipher is for the files only.
  if (run.out->Write(bytes.data(), e.CompressedSize) != e.CompressedSize) WriteFailed(*run.out);
  Register(run, std::move(entry));
}

void TZipWriter::WriteSingle(Run& run) {
  // The new archive is written beside its final name, flushed to the disk and only then moved
  // into place: a failure, a cancel, a full disk or a kill never harms an archive of that name.
  const std::string folder = base::FolderOrCurrent(zipName_);
  base::RemoveStaleWriterTemps(folder);
  const int fd = base::CreateWriterTempFile(folder, run.outputName);
  if (fd < 0) {
    const int err = errno;
    throw base::EFCreateError("Cannot create file \"" + zipName_ + "\". " + std::strerror(err),
                              err);
  }
  const std::string finalName = zipName_;
  try {
    run.out = std::make_unique<base::BufferedFileStream>(
        std::make_unique<base::FileStream>(fd, run.outputName), kIoBuffer, false);
    run.sink = run.out.get();
    StartEndRecord(run);
    if (run.updating) ProcessExistingEntries(run);
    AddListedFiles(run);
    if (run.finalEntries && OnFinalEntries)
      for (const TMemoryEntry& memory : OnFinalEntries(*this)) AddMemoryEntry(run, memory);
    run.end.CentralDirectoryOffset = run.out->Position();
    run.end.CentralDirectoryDisk = 0;
    for (TZipHeaderInfo* e : *run.newDir) e->SaveCentralToStream(*run.out);
    run.end.CentralDirectorySize = run.out->Position() - run.end.CentralDirectoryOffset;
    run.end.ThisDisk = 0;
    run.end.SaveToStream(*run.out);
    if ((run.out->GetState() == base::BufferedStream::State::bsWriting &&
         !run.out->FlushBuffer()) ||
        run.out->Failed())
      WriteFailed(*run.out);
    // An entry taken out after a read error may have left bytes past the end.
    run.out->SetSize(run.out->Position());
    base::Result<base::FileInfo> old = base::SystemError(ENOENT);
    if (run.updating) old = base::FileInfoOf(zipName_);
    if (old)
      base::SetFileMode(run.out->Handle(), old->mode);
    else
      base::GiveNewFileMode(run.out->Handle());
    if (const std::error_code synced = base::SyncFile(run.out->Handle())) {
      const int err = synced.value();
      throw ENotEnoughRoom(base::WithReason("Not enough room to write archive", err), err);
    }
    if (OnArchiveWritten) OnArchiveWritten(*this, run.outputName);
    if (run.updating) {
      ForgetArchive();
      zipName_ = finalName;
    }
    // The temporary file stays open, and so locked, until it carries the final name.
    if (ExistingArchive == TExistingArchive::Keep) {
      if (!base::RenameNoReplace(run.outputName, finalName)) {
        const int err = errno;
        if (err == EEXIST) throw EArchiveExists(finalName + " exists");
        throw base::EFCreateError("Cannot create file \"" + finalName + "\". " + std::strerror(err),
                                  err);
      }
    } else if (!base::RenameFile(run.outputName, finalName)) {
      const int err = errno;
      throw base::EFCreateError("Cannot create file \"" + finalName + "\". " + std::strerror(err),
                                err);
    }
    run.outputName.clear();
    if (!base::SyncFolder(folder)) {
      const int err = errno;
      throw ENotEnoughRoom(base::WithReason("Cannot flush the folder " + folder, err), err);
    }
    run.out.reset();
  } catch (...) {
    run.out.reset();
    if (!run.outputName.empty()) base::DeleteFile(run.outputName);
    throw;
  }
}

}  // namespace zip
