// TZipReader::UnZip: extraction of the selected entries, with the password check, overwrite
// modes, decoding, CRC check, dates and attributes; and TestEntries, which decodes without
// writing. Every entry is written to a temporary file beside its target and moved into place
// only after its CRC matched, and nothing is ever written outside the destination folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <limits>
#include <cstdlib>
#include <new>
#include <vector>

#include "zip/DosDateTime.h"
#include "zip/Exceptions.h"
#include "zip/FileUtils.h"
#include "zip/LegacyDecoders.h"
#include "zip/LittleEndian.h"
#include "zip/MatchWildcard.h"
#include "zip/Paths.h"
#include "zip/Prompts.h"
#include "zip/TZipReader.h"
#include "zip/Text.h"
#include "zip/ZipFormat.h"
#include "zip/Zlib.h"

namespace zip {

namespace {
constexpr std::size_t kChunk = 32768;
// Declared sizes are the archive's claims: their sum saturates instead of overflowing.
constexpr std::int64_t kMaxRunTotal = std::numeric_limits<std::int64_t>::max() / 2;

// True when a stored path component is "..", which would climb out of the destination.
bool HasParentComponent(const std::string& path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of(kWindowsPaths ? "\\/" : "/", start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0 && end - start == 2) return true;
    start = end + 1;
  }
  return false;
}

// The canonical form of an existing folder, empty when it cannot be resolved.
// The folder itself when it exists, else its nearest existing ancestor ("" for the current
// folder).
std::string NearestExistingFolder(std::string folder) {
  while (!folder.empty() && !DirectoryExists(folder)) {
    std::string parent = ExtractFilePath(ExcludeTrailingPathDelimiter(folder));
    if (parent.size() >= folder.size()) return {};
    folder = parent;
  }
  return folder;
}

std::string RealFolder(const std::string& folder) {
  char* real = ::realpath(folder.empty() ? "." : folder.c_str(), nullptr);
  if (!real) return {};
  std::string r = IncludeTrailingPathDelimiter(real);
  std::free(real);
  return r;
}

// Removes a temporary output file unless it was handed over.
class TempOutput {
 public:
  TempOutput() = default;
  ~TempOutput() { Discard(); }
  TempOutput(const TempOutput&) = delete;
  TempOutput& operator=(const TempOutput&) = delete;
  void Set(std::string path) { path_ = std::move(path); }
  const std::string& Path() const { return path_; }
  void Discard() {
    stream.reset();
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
  }
  void Release() { path_.clear(); }
  std::unique_ptr<TLFNFileStream> stream;

 private:
  std::string path_;
};

// Sets the last-write time of a file, folder or link (the link itself) to the entry's time: the
// UTC time of its extended-timestamp field when it has one, else its DOS time as local time.
void SetEntryTime(const std::string& path, const TZipHeaderInfo& e) {
  std::int64_t seconds;
  if (e.UtcModTime) {
    seconds = *e.UtcModTime;
  } else if (auto dt = DosToDateTime(NormalizeDosDateTime(e.DateTime))) {
    seconds = dt->ToTimeT();
  } else {
    return;
  }
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// The Unix mode an entry made on a Unix system stores, when it is of the given file type (a mode
// without a type counts as any); 0 otherwise.
std::uint32_t StoredUnixMode(const TZipHeaderInfo& e, mode_t type) {
  const std::uint32_t mode = e.ExternalAttributes >> 16;
  if (e.Host() != kHostUnix || mode == 0) return 0;
  return ((mode & S_IFMT) == 0 || (mode & S_IFMT) == type) ? mode : 0;
}

// The permissions a restored file or folder gets: those stored by a Unix system (never set-uid,
// set-gid or sticky); else 0666 (folders 0777) less the umask, without write permission when
// the DOS read-only attribute is set.
mode_t EntryPermissions(const TZipHeaderInfo& e, bool folder) {
  if (const std::uint32_t mode = StoredUnixMode(e, folder ? S_IFDIR : S_IFREG))
    return static_cast<mode_t>(mode & 0777);
  mode_t mode = (folder ? 0777 : 0666) & ~CurrentUmask();
  if (e.ExternalAttributes & 0x01) mode &= ~static_cast<mode_t>(0222);
  return mode;
}

// True for an entry that stands for a symbolic link (made on a Unix system, S_IFLNK).
bool IsLinkEntry(const TZipHeaderInfo& e) {
  return e.Host() == kHostUnix && S_ISLNK(static_cast<mode_t>(e.ExternalAttributes >> 16));
}

// True for an entry that stands for a folder: a name ending with a separator, or an empty entry
// marked only by the DOS folder attribute.
bool IsFolderEntry(const TZipHeaderInfo& e) {
  return e.FileName().empty() ||
         ((e.ExternalAttributes & 0x10) && e.UncompressedSize == 0 && !IsLinkEntry(e));
}

// The text of a link entry's target, as decoded into path; empty when it is too long to be one.
std::string ReadLinkTarget(const std::string& path) {
  std::string target(PATH_MAX + 1, '\0');
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  const ssize_t n = ::read(fd, target.data(), target.size());
  ::close(fd);
  if (n <= 0 || n > PATH_MAX) return {};
  target.resize(static_cast<std::size_t>(n));
  return target;
}

// The folder a link's target names, resolved by its text alone from the link's own folder:
// "." and ".." components are applied, nothing is looked up. Empty for an empty target.
std::string LexicalTarget(const std::string& linkFolder, const std::string& target) {
  if (target.empty()) return {};
  std::string joined = !target.empty() && target[0] == '/' ? target : linkFolder + "/" + target;
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= joined.size()) {
    std::size_t end = joined.find('/', start);
    if (end == std::string::npos) end = joined.size();
    const std::string part = joined.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string result;
  for (const std::string& part : parts) result += "/" + part;
  return result.empty() ? std::string("/") : result;
}
}  // namespace

std::string TZipReader::DestinationFolder(const TZipHeaderInfo& e) const {
  std::string d = e.Directory();
  // No destination means the current folder, never the file system's root.
  if (!RecreateDirs || d.empty())
    return destDir_.empty() ? std::string() : IncludeTrailingPathDelimiter(destDir_);
  if (!rootDir_.empty() && d.size() >= rootDir_.size() &&
      SameText(d.substr(0, rootDir_.size()), rootDir_))
    d.erase(0, rootDir_.size());
  bool leadingSeparator = !d.empty() && IsPathDelimiter(d[0], PathStyle::Windows);
  bool drive = d.size() >= 2 && d[1] == ':' &&
               ((d[0] >= 'A' && d[0] <= 'Z') || (d[0] >= 'a' && d[0] <= 'z'));
  if (d.empty() || (!leadingSeparator && !drive))
    return d.empty() ? IncludeTrailingPathDelimiter(destDir_) : JoinPath(destDir_, d);
  if (destDir_.empty()) return d;
  if (leadingSeparator) return JoinPath(destDir_, d);
  return JoinPath(destDir_, d.substr(2));
}

void TZipReader::SkipEntry(TSkipReason reason, const std::string& name, int i,
                           const std::string& why) {
  bool retry = false;
  if (OnSkippingFile) OnSkippingFile(*this, reason, name, i, retry);
  runTotal_ -= current_.UncompressedSize;
  --selectedCount_;
  if (reason == srNotOverwritten) {
    ++unzipCounts_.skipped;
    return;
  }
  static const char* const kWhy[] = {"wrong password", "exists, not overwritten",
                                     "cannot be opened",
                                     "cannot be created or lies outside the destination"};
  std::string text = !why.empty()                                  ? why
                     : reason == srBadPassword && Password.empty() ? "encrypted, no password given"
                                                                   : kWhy[reason];
  EntryFailed(i, current_.FullName(), text);
}

void TZipReader::EntryFailed(int i, const std::string& name, const std::string& why) {
  unzipProblems_.push_back({i, name, why});
  ++unzipCounts_.failed;
}

bool TZipReader::SeekToData(const TZipHeaderInfo& e, std::int64_t& remaining) {
  if (e.DiskNumberStart >= static_cast<std::uint32_t>(volumeCount_)) return false;
  if (multiMode_ != mmNone && currentVolume_ != static_cast<int>(e.DiskNumberStart))
    SwitchToVolume(static_cast<int>(e.DiskNumberStart) + 1);
  std::uint8_t raw[kLocalHeaderSize];
  if (e.LocalHeaderOffset < 0 || e.LocalHeaderOffset > archive_->Size() - kLocalHeaderSize)
    return false;
  archive_->Seek(e.LocalHeaderOffset, soBeginning);
  if (archive_->Read(raw, kLocalHeaderSize) != kLocalHeaderSize ||
      ReadU32LE(raw) != kLocalHeaderSignature)
    return false;
  ByteReader r(raw + 26, 4);
  std::uint16_t nameLen = r.U16(), extraLen = r.U16();
  archive_->Seek(nameLen + extraLen, soCurrent);
  remaining = e.CompressedSize;
  return true;
}

bool TZipReader::DecodeData(const TZipHeaderInfo& e, std::int64_t remaining, const BlockSink& sink,
                            std::string* problem) {
  const bool encrypted = e.IsEncrypted();
  std::vector<std::uint8_t> inBuf(kChunk);
  // Hands out the entry's compressed bytes chunk by chunk, decrypted.
  auto readChunk = [&](std::uint8_t* buf, std::size_t want) -> std::size_t {
    std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(want), std::max<std::int64_t>(remaining, 0)));
    if (n == 0) return 0;
    Pump();
    std::int64_t got = archive_->Read(buf, static_cast<std::int64_t>(n));
    while (got < static_cast<std::int64_t>(n) && multiMode_ != mmNone && OnGetNextDisk &&
           currentVolume_ + 1 < volumeCount_) {
      SwitchToVolume(currentVolume_ + 2);
      archive_->Seek(0, soBeginning);
      got += archive_->Read(buf + got, static_cast<std::int64_t>(n) - got);
    }
    if (got < static_cast<std::int64_t>(n)) throw EFatalUnzipError("Premature end of file reached");
    if (encrypted) DecryptBuffer(buf, n);
    remaining -= static_cast<std::int64_t>(n);
    return n;
  };
  std::int64_t written = 0;
  bool tooBig = false;
  auto emit = [&](const std::uint8_t* data, std::size_t n) -> bool {
    if (written + static_cast<std::int64_t>(n) > e.UncompressedSize) {
      tooBig = true;
      return false;
    }
    sink(data, n);
    written += static_cast<std::int64_t>(n);
    return true;
  };
  auto fail = [&](const std::string& why) {
    if (problem) *problem = why;
    return false;
  };

  switch (e.CompressionMethod) {
    case kMethodStored: {
      for (;;) {
        std::size_t n = readChunk(inBuf.data(), kChunk);
        if (n == 0) break;
        if (!emit(inBuf.data(), n)) break;
      }
      break;
    }
    case kMethodDeflated: {
      std::unique_ptr<RawInflater> inflater;
      try {
        inflater = std::make_unique<RawInflater>();
      } catch (const std::bad_alloc&) {
        ShowMessageBox("*** inflate out of memory ***", "Error", MsgKind::Error, MsgButtons::OK);
        return fail("out of memory");
      }
      std::vector<std::uint8_t> outBuf(kChunk);
      std::size_t inPos = 0, inLen = 0;
      bool inputDone = false;
      for (;;) {
        if (inPos == inLen && !inputDone) {
          inLen = readChunk(inBuf.data(), kChunk);
          inPos = 0;
          inputDone = inLen == 0;
        }
        std::size_t used = 0, made = 0;
        auto st = inflater->Inflate(inBuf.data() + inPos, inLen - inPos, used, outBuf.data(),
                                    outBuf.size(), made);
        inPos += used;
        if (made && !emit(outBuf.data(), made)) break;
        if (st == RawInflater::Status::StreamEnd) break;
        if (st == RawInflater::Status::DataError) return fail("invalid deflate data");
        // Input used up and nothing more comes out: the data ended before the stream did.
        if (inputDone && made == 0) break;
      }
      break;
    }
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6: {
      DecoderInput in = [&](std::uint8_t* buf, std::size_t n) { return readChunk(buf, n); };
      DecoderOutput out = [&](const std::uint8_t* data, std::size_t n) { return emit(data, n); };
      DecodeStatus st;
      try {
        if (e.CompressionMethod == 1)
          st = Unshrink(in, out, e.UncompressedSize);
        else if (e.CompressionMethod == 6)
          st = Explode(in, out, e.UncompressedSize, e.Flag & 0x0002, e.Flag & 0x0004);
        else
          st = Unreduce(in, out, e.UncompressedSize, e.CompressionMethod - 1);
      } catch (const std::bad_alloc&) {
        ShowMessageBox("*** inflate out of memory ***", "Error", MsgKind::Error, MsgButtons::OK);
        return fail("out of memory");
      }
      if (st == DecodeStatus::DataError) return fail("invalid compressed data");
      break;
    }
    default:
      ShowMessageBox("Unknown Compression Method", "Zip Error", MsgKind::Error, MsgButtons::OK);
      return fail(UnsupportedReason(e));
  }
  if (tooBig)
    return fail("size differs: declared " + std::to_string(e.UncompressedSize) +
                " bytes, decoded more");
  // Less data than declared is as wrong as more, even when the CRC matches what there is.
  if (written != e.UncompressedSize)
    return fail("size differs: declared " + std::to_string(e.UncompressedSize) +
                " bytes, decoded " + std::to_string(written));
  return true;
}

void TZipReader::ApplyFolderAttributes() {
  // Deepest first, so a folder made read-only does not stop the times of those inside it.
  std::sort(pendingFolders_.begin(), pendingFolders_.end(),
            [](const PendingFolder& a, const PendingFolder& b) { return a.path > b.path; });
  for (const PendingFolder& f : pendingFolders_) {
    struct stat st {};
    if (::lstat(f.path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    if (RetainAttributes) ::chmod(f.path.c_str(), EntryPermissions(*f.entry, true));
    SetEntryTime(f.path, *f.entry);
  }
  pendingFolders_.clear();
}

int TZipReader::UnZip() {
  busy_ = true;
  struct BusyGuard {
    bool& flag;
    ~BusyGuard() { flag = false; }
  } guard{busy_};
  runCount_ = 0;
  unzipProblems_.clear();
  unzipCounts_ = {};
  realDestFor_ = realOutFor_ = "?";
  if (destDir_ == "?") return 0;
  LoadZipDirectory();
  OpenArchive();

  bool keep = KeepZipOpen;
  KeepZipOpen = true;
  bool resorted = false;
  // Runs at the end of the run, also when an error ends it.
  pendingFolders_.clear();
  auto finish = [&]() {
    ApplyFolderAttributes();
    unzipCounts_.extracted = runCount_;
    FilesList.clear();
    if (resorted) BuildSortedView(SortMode);
    if (OnUnZipComplete) OnUnZipComplete(*this, runCount_);
    KeepZipOpen = keep;
    if (!KeepZipOpen) CloseArchive();
  };
  try {
    if (!destDir_.empty() && !DirectoryExists(destDir_)) ForceDirectories(destDir_);
    if (endCentral_.ThisDisk != 0 && SortMode != ByNone) {
      BuildSortedView(ByNone);
      resorted = true;
    }
    runTotal_ = runDone_ = 0;
    selectedCount_ = EntryCount();
    TSortedZip& view = View();
    for (TZipHeaderInfo* e : view) {
      e->ExtractMark = DoAll;
      if (!e->FileName().empty() || RecreateDirs) {
        std::string name = LowerCase(e->FullName());
        for (const std::string& line : FilesList) {
          if (MatchWildcard(LowerCase(line), name)) {
            e->ExtractMark = 1;
            break;
          }
        }
        if (e->ExtractMark && !e->FileName().empty())
          runTotal_ += std::min(e->UncompressedSize, kMaxRunTotal - runTotal_);
        else
          --selectedCount_;
      } else {
        e->ExtractMark = 0;
        --selectedCount_;
      }
    }
    bool stop = false;
    if (OnStartUnZipInfo) OnStartUnZipInfo(*this, selectedCount_, runTotal_, stop);
    runCount_ = 0;
    // An archive of folders alone still has folders to make.
    bool folders = false;
    if (RecreateDirs)
      for (const TZipHeaderInfo* e : view) folders = folders || ((DoAll || e->ExtractMark) && IsFolderEntry(*e));
    if ((selectedCount_ > 0 || folders) && !stop) {
      for (int i = 0; i < view.Count(); ++i) {
        const TZipHeaderInfo& e = *view.Items(i);
        if (!DoAll && !e.ExtractMark) continue;
        // A folder entry whose folders are not recreated has nothing to extract.
        if (e.FileName().empty() && !RecreateDirs) continue;
        ++unzipCounts_.selected;
        do ExtractEntry(i);
        while (retry_);
      }
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return runCount_;
}

void TZipReader::ExtractEntry(int i) {
  retry_ = false;
  current_.Assign(*View().Items(i));
  const TZipHeaderInfo& e = current_;
  const std::string storedName = e.FullName();

  std::int64_t remaining = 0;
  if (!e.FileName().empty() && !SeekToData(e, remaining)) {
    // A local header that cannot be found cannot be extracted.
    SkipEntry(srCreateFailed, storedName, i, "local header not found");
    return;
  }
  // Nothing may land outside the destination: no ".." components, no absolute escape.
  if (HasParentComponent(storedName)) {
    SkipEntry(srCreateFailed, storedName, i);
    return;
  }
  std::string folder = DestinationFolder(e);
  if (realDestFor_ != destDir_) {
    realDestFor_ = destDir_;
    realDest_ = RealFolder(destDir_);
  }
  // Folders are created only where the part that already exists resolves inside the
  // destination, so a symbolic link cannot lead the creation elsewhere.
  auto leavesDestination = [&](const std::string& target) {
    const std::string real = RealFolder(NearestExistingFolder(target));
    return realDest_.empty() || real.empty() || !StartsWith(real, realDest_);
  };
  if (IsFolderEntry(e)) {
    if (!RecreateDirs) return;
    const std::string path =
        e.FileName().empty() ? folder : IncludeTrailingPathDelimiter(folder + e.FileName());
    if (!DirectoryExists(path)) {
      if (leavesDestination(path)) {
        SkipEntry(srCreateFailed, storedName, i);
        return;
      }
      ForceDirectories(path);
    }
    pendingFolders_.push_back({ExcludeTrailingPathDelimiter(path), View().Items(i)});
    ++runCount_;
    return;
  }

  std::string fname = folder + e.FileName();
  bool skip = false;
  if (OnStartUnZip) OnStartUnZip(*this, i, fname, skip);
  if (skip) {
    ++unzipCounts_.skipped;
    return;
  }
  std::string outFolder = ExtractFilePath(fname);
  if (!outFolder.empty() && !DirectoryExists(outFolder)) {
    if (leavesDestination(outFolder)) {
      SkipEntry(srCreateFailed, fname, i);
      return;
    }
    ForceDirectories(outFolder);
  }
  // The resolved output folder must lie inside the resolved destination (symbolic links
  // included).
  // Resolved once per run for the destination and once per output folder in a row.
  if (realOutFor_ != outFolder) {
    realOutFor_ = outFolder;
    realOut_ = RealFolder(outFolder);
  }
  const std::string& realDest = realDest_;
  const std::string& realOut = realOut_;
  if (realDest.empty() || realOut.empty() || !StartsWith(realOut, realDest) ||
      HasParentComponent(fname)) {
    SkipEntry(srCreateFailed, fname, i);
    return;
  }

  std::int64_t dataStart = archive_->Position();
  // Encryption we cannot read, or an encrypted entry in a method we cannot decode, fails as
  // such, never as a wrong password.
  const std::string unsupported = e.IsEncrypted() ? UnsupportedReason(e) : std::string();
  if (!unsupported.empty()) {
    EntryFailed(i, storedName, unsupported);
    if (OnBadCRC) OnBadCRC(*this, 0, e.CRC32, i);
    return;
  }
  if (e.IsEncrypted()) {
    std::uint8_t check = ExpectedCheckByte(e.Flag, e.CRC32, e.DateTime);
    for (;;) {
      archive_->Seek(dataStart, soBeginning);
      std::int64_t left = remaining;
      if (ReadEncryptionHeader(Password, *archive_, left) == check) {
        remaining = left;
        break;
      }
      std::string newPassword = Password;
      if (OnBadPassword) OnBadPassword(*this, i, newPassword);
      if (!OnBadPassword || newPassword == Password) {
        SkipEntry(srBadPassword, storedName, i);
        return;
      }
      Password = newPassword;
    }
  }

  struct stat st {};
  bool exists = ::lstat(fname.c_str(), &st) == 0;
  if (exists) {
    bool replace = false;
    switch (OverwriteMode) {
      case Always:
        replace = true;
        break;
      case Never:
        replace = false;
        break;
      case Prompt:
        if (OnPromptForOverwrite) {
          OnPromptForOverwrite(*this, replace, i, fname);
        } else {
          replace =
              ShowMessageBox("Replace existing file " + EntryFileName(i) + "?", "File Exists Alert",
                             MsgKind::Confirmation, MsgButtons::YesNo) == MsgResult::Yes;
        }
        break;
      case ifNewer:
      case ifOlder: {
        auto entryDate = DosToDateTime(e.DateTime);
        DateTime fileDate = FileDateTime(fname);
        if (entryDate)
          replace = OverwriteMode == ifNewer ? *entryDate > fileDate : *entryDate < fileDate;
        break;
      }
    }
    if (!replace) {
      SkipEntry(srNotOverwritten, fname, i);
      return;
    }
  }

  // A read-only file blocks replacing unless ReplaceReadOnly lifts its read-only state.
  if (exists && S_ISREG(st.st_mode) && ::access(fname.c_str(), W_OK) != 0) {
    if (!ReplaceReadOnly || ::chmod(fname.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0) {
      SkipEntry(srCreateFailed, fname, i);
      return;
    }
  }
  if (exists && S_ISDIR(st.st_mode)) {
    SkipEntry(srCreateFailed, fname, i);
    return;
  }

  TempOutput out;
  std::string temp;
  int fd = CreateTempFile(outFolder.empty() ? std::string(".") : outFolder, temp);
  if (fd < 0) {
    SkipEntry(srCreateFailed, fname, i);
    return;
  }
  out.Set(temp);
  out.stream = std::make_unique<TLFNFileStream>(std::make_unique<TFileStream>(fd, temp),
                                                kOutputBufferSize, FlushFilesOnClose);

  Crc = 0xFFFFFFFFu;
  std::int64_t entryWritten = 0;
  BlockSink sink = [&](const std::uint8_t* data, std::size_t n) {
    if (out.stream->Write(data, static_cast<std::int64_t>(n)) != static_cast<std::int64_t>(n))
      throw ECantWriteUCF("Cant write uncompressed file");
    UpdateCrc(data, n);
    entryWritten += static_cast<std::int64_t>(n);
    runDone_ += static_cast<std::int64_t>(n);
    if (OnFilePercentDone)
      OnFilePercentDone(*this, std::min(100, Percent(entryWritten, e.UncompressedSize)));
    if (OnTotalPercentDone) OnTotalPercentDone(*this, std::min(100, Percent(runDone_, runTotal_)));
  };
  archive_->Seek(dataStart + (e.IsEncrypted() ? kEncryptionHeaderSize : 0), soBeginning);
  std::string problem;
  bool decoded;
  try {
    decoded = DecodeData(e, remaining, sink, &problem);
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& err) {
    // The error ends the run; the entry it stopped at counts as failed.
    EntryFailed(i, storedName, err.what());
    throw;
  }
  if ((out.stream->GetState() == TS_BufferStream::bsWriting && !out.stream->FlushBuffer()) ||
      out.stream->Failed())
    throw ECantWriteUCF("Cant write uncompressed file");
  out.stream.reset();

  std::uint32_t crc = ~Crc;
  if (decoded && crc == e.CRC32) {
    if (IsLinkEntry(e)) {
      // A link comes back as a link, and only when what it names lies inside the destination;
      // it replaces what had its name and is never written through.
      const std::string target = ReadLinkTarget(temp);
      const std::string resolved = LexicalTarget(ExcludeTrailingPathDelimiter(realOut), target);
      const std::string dest = ExcludeTrailingPathDelimiter(realDest);
      if (target.empty() || target.find('\0') != std::string::npos ||
          (resolved != dest && !StartsWith(resolved, dest + "/"))) {
        out.Discard();
        SkipEntry(srCreateFailed, fname, i, "link leads outside the destination: " + target);
        return;
      }
      DeleteFile(temp);
      if (::symlink(target.c_str(), temp.c_str()) != 0) {
        SkipEntry(srCreateFailed, fname, i);
        return;
      }
      SetEntryTime(temp, e);
    } else {
      SetEntryTime(temp, e);
      ::chmod(temp.c_str(), RetainAttributes ? EntryPermissions(e, false)
                                             : (0666 & ~CurrentUmask()));
    }
    if (!RenameFile(temp, fname)) {
      SkipEntry(srCreateFailed, fname, i);
      return;
    }
    out.Release();
    if (OnEndUnZip) OnEndUnZip(*this, i, fname);
    ++runCount_;
    return;
  }
  out.Discard();
  if (e.IsEncrypted()) {
    if (OnBadPassword) {
      std::string newPassword = Password;
      OnBadPassword(*this, i, newPassword);
      if (newPassword != Password) {
        Password = newPassword;
        retry_ = true;
      }
    }
    if (!retry_) SkipEntry(srBadPassword, storedName, i);
  } else {
    EntryFailed(i, storedName, decoded ? "CRC error" : problem);
    if (OnBadCRC) OnBadCRC(*this, crc, e.CRC32, i);
  }
}

int TZipReader::TestEntries(std::vector<TEntryProblem>& problems) {
  busy_ = true;
  struct BusyGuard {
    bool& flag;
    ~BusyGuard() { flag = false; }
  } guard{busy_};
  LoadZipDirectory();
  OpenArchive();
  int tested = 0;
  std::vector<std::string> patterns = FilesList;
  FilesList.clear();
  for (int i = 0; i < EntryCount(); ++i) {
    const TZipHeaderInfo& e = Entry(i);
    if (e.FileName().empty()) continue;
    std::string name = LowerCase(e.FullName());
    if (!patterns.empty() &&
        std::none_of(patterns.begin(), patterns.end(),
                     [&](const std::string& p) { return MatchWildcard(LowerCase(p), name); }))
      continue;
    ++tested;
    std::int64_t remaining = 0;
    if (!SeekToData(e, remaining)) {
      problems.push_back({i, e.FullName(), "local header not found"});
      continue;
    }
    const std::string unsupported = UnsupportedReason(e);
    if (!unsupported.empty()) {
      problems.push_back({i, e.FullName(), unsupported});
      continue;
    }
    if (e.IsEncrypted()) {
      if (ReadEncryptionHeader(Password, *archive_, remaining) !=
          ExpectedCheckByte(e.Flag, e.CRC32, e.DateTime)) {
        problems.push_back({i, e.FullName(),
                            Password.empty() ? "encrypted, no password given" : "wrong password"});
        continue;
      }
    }
    Crc = 0xFFFFFFFFu;
    std::string problem;
    bool ok;
    try {
      ok = DecodeData(
          e, remaining, [this](const std::uint8_t* d, std::size_t n) { UpdateCrc(d, n); },
          &problem);
    } catch (const EFatalUnzipError& err) {
      // This entry's data ends early; the others may still be whole.
      ok = false;
      problem = err.what();
    }
    if (!ok) {
      problems.push_back({i, e.FullName(), problem});
    } else if (~Crc != e.CRC32) {
      problems.push_back(
          {i, e.FullName(), e.IsEncrypted() ? "CRC error (wrong password?)" : "CRC error"});
    }
  }
  if (!KeepZipOpen) CloseArchive();
  return tested;
}

}  // namespace zip
