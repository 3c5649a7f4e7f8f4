// TZipReader::UnZip: extraction of the selected entries, with the password check, overwrite
// modes, decoding, CRC check, dates and attributes; and TestEntries, which decodes without
// writing. Every entry is written to a temporary file beside its target and moved into place
// only after its CRC matched, and nothing is ever written outside the destination folder.
// Small entries are read whole and handed to worker threads that decode and write them; the
// calling thread takes them back in entry order and raises their events there, so that events,
// counters and problems come out as they would on one thread.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "base/DosDateTime.h"
#include "base/FileUtils.h"
#include "base/LittleEndian.h"
#include "base/MatchWildcard.h"
#include "base/Paths.h"
#include "base/ScopeExit.h"
#include "base/Text.h"
#include "zip/AesEntry.h"
#include "zip/BufferDeflate.h"
#include "zip/Exceptions.h"
#include "zip/ExtractJob.h"
#include "zip/ExtractPool.h"
#include "zip/LegacyDecoders.h"
#include "zip/Prompts.h"
#include "zip/TZipReader.h"
#include "zip/ZipFormat.h"
#include "zip/Zlib.h"

namespace zip {

namespace {
constexpr std::size_t kChunk = kExtractChunk;
// Entries up to this size, compressed and uncompressed, are read whole and decoded in memory
// (on a worker when there are workers); larger ones stream through zlib on the calling thread.
// One such entry takes at most 8 MiB. Measured on 500 MB of real files: 1, 2 and 4 MiB extract
// equally fast; 8 and 16 MiB are slower (fresh pages for every large buffer) and hold more.
constexpr std::int64_t kWholeEntryMax = 4 << 20;
// Per worker, the queue holds at most this many entries and this much memory, so that memory
// stays bounded whatever the entries (one entry larger than the bound still goes alone).
constexpr std::size_t kQueueJobsPerWorker = 64;
constexpr std::size_t kQueueBytesPerWorker = 8 << 20;
constexpr int kMostThreads = 64;
// Declared sizes are the archive's claims: their sum saturates instead of overflowing.
constexpr std::int64_t kMaxRunTotal = std::numeric_limits<std::int64_t>::max() / 2;

// An AES entry whose authentication code does not match its data.
constexpr const char* kAesDamaged = "damaged or altered entry (authentication failed)";

constexpr const char* kCantWrite = "Cant write uncompressed file";

// A write to an extracted file failed (a full disk): the error with the stream's reason.
[[noreturn]] void OutputFailed(const base::Stream& out) {
  const int err = out.LastError() != 0 ? out.LastError() : EIO;
  throw ECantWriteUCF(base::WithReason(kCantWrite, err), err);
}

// True when a stored path component is "..", which would climb out of the destination.
bool HasParentComponent(const std::string& path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of(base::kWindowsPaths ? "\\/" : "/", start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0 && end - start == 2) return true;
    start = end + 1;
  }
  return false;
}

// Why an entry's stored name cannot name a file, or empty: an empty name, or one holding a NUL
// byte (the file system would take it cut short at the NUL).
std::string UnusableName(const std::string& storedName) {
  if (storedName.empty()) return "empty name";
  if (storedName.find('\0') != std::string::npos) return "name holds a NUL byte";
  return {};
}

// An encrypted entry that fails the password check while the same password opens another
// entry whole: its encryption header (or AES verification value) is damaged, unless the entry
// has a password of its own, which the format cannot tell.
constexpr const char* kEncryptionHeaderDamaged =
    "encryption header damaged (or encrypted with another password)";

// Where an entry's local header disagrees with its central header, or empty: the name (the same
// bytes, or the same name once decoded with each header's Unicode path field), the method, the
// flags that decide how the data is read, and the CRC and sizes unless a data descriptor carries
// them.
std::string LocalHeaderDiffers(const TZipHeaderInfo& central, const TZipHeaderInfo& local) {
  // Encryption, strong encryption, masked headers; for imploded data also the dictionary and
  // tree bits. The data-descriptor bit only says where CRC and sizes are (they are compared
  // when neither header has it); the other bits only describe, and writers set them unevenly.
  std::uint16_t mask = 0x0001 | 0x0040 | 0x2000;
  if (central.CompressionMethod == 6) mask |= 0x0006;
  std::string fields;
  auto add = [&fields](const std::string& field) {
    fields += (fields.empty() ? "" : ", ") + field;
  };
  if (central.StoredNameCrc && local.StoredNameCrc &&
      *central.StoredNameCrc != *local.StoredNameCrc && central.FullName() != local.FullName())
    add("name \"" + local.FullName() + "\"");
  if (central.CompressionMethod != local.CompressionMethod)
    add("method " + std::to_string(local.CompressionMethod));
  if ((central.Flag & mask) != (local.Flag & mask)) {
    char flags[16];
    std::snprintf(flags, sizeof flags, "flags 0x%04x", local.Flag);
    add(flags);
  }
  if (!central.HasDataDescriptor() && !local.HasDataDescriptor()) {
    if (central.CRC32 != local.CRC32) add("CRC");
    if (central.CompressedSize != local.CompressedSize)
      add("compressed size " + std::to_string(local.CompressedSize));
    if (central.UncompressedSize != local.UncompressedSize)
      add("size " + std::to_string(local.UncompressedSize));
  }
  return fields.empty() ? fields : "local header differs from the central directory: " + fields;
}

// An entry that lies, at least in part, on a volume of the set that is not there.
constexpr const char* kOnMissingVolume = "lies on a missing volume";

// The entries a FilesList names: stored names matched against its lines as wildcards, without
// regard to case. The one selection by name of UnZip and TestEntries.
class NameSelection {
 public:
  explicit NameSelection(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) patterns_.push_back(base::LowerCase(line));
  }
  bool Empty() const { return patterns_.empty(); }
  bool Names(const TZipHeaderInfo& e) const {
    const std::string name = base::LowerCase(e.FullName());
    return std::any_of(patterns_.begin(), patterns_.end(),
                       [&](const std::string& p) { return base::MatchWildcard(p, name); });
  }

 private:
  std::vector<std::string> patterns_;
};

// Whether a decoded entry's CRC is to be checked: AE-2 stores none, its authentication code
// stands for it.
bool CrcStored(const std::optional<AesExtraField>& aesField) {
  return !aesField || aesField->version != 2;
}

// The entry as its data is decoded: an AES entry (aesField given) by the method its AES field
// names, held in scratch; any other as it is.
const TZipHeaderInfo& DecodedForm(const TZipHeaderInfo& e, const AesExtraField* aesField,
                                  TZipHeaderInfo& scratch) {
  if (!aesField) return e;
  scratch.Assign(e);
  scratch.CompressionMethod = aesField->method;
  return scratch;
}

// The canonical form of an existing folder, empty when it cannot be resolved.
// The folder itself when it exists, else its nearest existing ancestor ("" for the current
// folder).
std::string NearestExistingFolder(std::string folder) {
  while (!folder.empty() && !base::DirectoryExists(folder)) {
    std::string parent = base::ExtractFilePath(base::ExcludeTrailingPathDelimiter(folder));
    if (parent.size() >= folder.size()) return {};
    folder = parent;
  }
  return folder;
}

std::string RealFolder(const std::string& folder) {
  const base::Result<std::string> real = base::CanonicalPath(folder.empty() ? "." : folder);
  if (!real) return {};
  return base::IncludeTrailingPathDelimiter(*real);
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
    if (!path_.empty()) base::RemoveFile(path_);
    path_.clear();
  }
  void Release() { path_.clear(); }
  std::unique_ptr<base::BufferedFileStream> stream;

 private:
  std::string path_;
};

// The entry's time in seconds since the epoch: the UTC time of its extended-timestamp field when
// it has one, else its DOS time as local time; none when that is no real date.
std::optional<std::int64_t> EntryTime(const TZipHeaderInfo& e) {
  if (e.UtcModTime) return *e.UtcModTime;
  if (auto dt = base::DosToDateTime(base::NormalizeDosDateTime(e.DateTime))) return dt->ToTimeT();
  return std::nullopt;
}

// Sets the last-write time of a file, folder or link (the link itself) to the entry's time.
void SetEntryTime(const std::string& path, const TZipHeaderInfo& e) {
  const std::optional<std::int64_t> seconds = EntryTime(e);
  if (!seconds) return;
  base::SetPathTimes(path, *seconds);
}

mode_t CurrentUmask() {
  return static_cast<mode_t>(base::CreationMask());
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
  const base::Result<base::FileDescriptor> file = base::OpenFile(path, base::kOpenRead);
  if (!file) return {};
  const std::int64_t n = base::ReadSome(file->get(), target.data(), target.size()).bytes;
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

// A destination folder as an absolute path with its "." and ".." components applied as the
// system applies them: a ".." after a symbolic link leaves the folder the link points to, so the
// part of the path that exists is resolved, and the rest is applied to the text (from the current
// folder when it is relative). Unchanged when it is empty or the current folder cannot be named.
std::string AbsoluteFolder(const std::string& folder) {
  if (folder.empty()) return folder;
  std::string resolved = "/";
  if (folder[0] != '/') {
    const base::Result<std::string> cwd = base::CurrentFolder();
    if (!cwd) return folder;
    resolved = *cwd;
  }
  const auto parentOf = [](const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
  };
  bool exists = true;  // whether resolved names a place that is there (then it holds no link)
  std::size_t start = 0;
  while (start <= folder.size()) {
    std::size_t end = folder.find('/', start);
    if (end == std::string::npos) end = folder.size();
    const std::string part = folder.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      resolved = parentOf(resolved);
      continue;
    }
    const std::string next = (resolved == "/" ? std::string() : resolved) + "/" + part;
    if (exists) {
      if (const base::Result<std::string> real = base::CanonicalPath(next)) {
        resolved = *real;
        continue;
      }
      exists = false;
    }
    resolved = next;
  }
  return resolved;
}

// A path with its empty and "." components left out, for telling whether two paths name one
// place by their text.
std::string PathKey(const std::string& path) {
  std::string key;
  key.reserve(path.size());
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::size_t n = end - start;
    if (n != 0 && !(n == 1 && path[start] == '.')) {
      if (!key.empty() || (path[0] == '/')) key += '/';
      key.append(path, start, n);
    }
    start = end + 1;
  }
  return key;
}
}  // namespace

// The small entries of one UnZip run on their way through the workers. The calling thread reads
// an entry's compressed bytes, makes every decision about it and queues it; the workers decode,
// check and write it to a temporary file; the calling thread takes the jobs back in entry order
// and moves each file into place, raising the events and counting as the streaming path does.
// Anything that raises an event of a later entry, or that the queued files could change (a
// target already queued, or a folder where one is queued), first waits for the queue to empty.
struct TZipReader::ExtractRun {
  explicit ExtractRun(TZipReader& reader) : r(reader) {
    if (r.multiMode_ != TMultiMode::mmNone) return;
    archiveSize = r.archive_ ? r.archive_->Size() : -1;
    if (r.Threads <= 1) return;
    try {
      const int workers = std::min(r.Threads, kMostThreads);
      pool = std::make_unique<ExtractPool>(workers);
      maxJobs = kQueueJobsPerWorker * static_cast<std::size_t>(workers);
      maxBytes = kQueueBytesPerWorker * static_cast<std::size_t>(workers);
    } catch (const std::system_error&) {
      // No thread could be started: everything is done on this one.
    }
  }

  // Whether entry e is read whole and decoded in memory rather than streamed.
  bool Takes(const TZipHeaderInfo& e) const {
    return r.multiMode_ == TMultiMode::mmNone && !e.IsEncrypted() &&
           (e.CompressionMethod == kMethodStored || e.CompressionMethod == kMethodDeflated) &&
           !IsFolderEntry(e) && !IsLinkEntry(e) && e.UncompressedSize >= 0 &&
           e.UncompressedSize <= kWholeEntryMax && e.CompressedSize >= 0 &&
           e.CompressedSize <= kWholeEntryMax;
  }

  // Whether path, or a folder above it, is the target of a queued job.
  bool Conflicts(const std::string& path) const {
    if (targets.empty()) return false;
    const std::string key = PathKey(path);
    if (targets.count(key)) return true;
    for (std::size_t at = key.find('/', 1); at != std::string::npos; at = key.find('/', at + 1))
      if (targets.count(key.substr(0, at))) return true;
    return false;
  }

  // Takes back every queued job.
  void Settle() {
    while (pool && pool->Jobs() > 0) Complete(pool->TakeFront());
  }
  // Takes back the queued jobs that are finished, up to the first that is not.
  void Collect() {
    while (pool && pool->Jobs() > 0 && pool->FrontDone()) Complete(pool->TakeFront());
  }
  // Drops the queue after an error: the jobs' temporary files go, nothing more is counted.
  void Abandon() noexcept {
    if (pool) pool->Abandon();
    targets.clear();
    queuedKeys.clear();
  }

  // A job for entry i (one that Takes) with what it needs to decode and check.
  static std::unique_ptr<ExtractJob> NewJob(int i, const TZipHeaderInfo& e) {
    auto job = std::make_unique<ExtractJob>();
    job->index = i;
    job->storedName = e.FullName();
    job->deflated = e.CompressionMethod == kMethodDeflated;
    job->size = e.UncompressedSize;
    job->crc = e.CRC32;
    job->packed = static_cast<std::size_t>(e.CompressedSize);
    return job;
  }

  // Extracts entry i to target fname in outFolder (resolved: fname with its folder resolved):
  // see Send.
  bool Queue(int i, const TZipHeaderInfo& e, const std::string& fname, const std::string& outFolder,
             const std::string& resolved, std::int64_t dataStart) {
    std::unique_ptr<ExtractJob> job = NewJob(i, e);
    job->target = fname;
    job->folder = outFolder.empty() ? std::string(".") : outFolder;
    job->mode = r.RetainAttributes ? EntryPermissions(e, false) : (0666 & ~CurrentUmask());
    job->mtime = EntryTime(e);
    job->flush = r.FlushFilesOnClose;
    return Send(std::move(job), dataStart, {PathKey(fname), PathKey(resolved)});
  }

  // Reads the job's data (at dataStart in the archive) and queues it, its target known by keys,
  // or runs it at once without workers. False, with nothing done, when the archive holds fewer
  // bytes than the entry claims: the streaming path then reports it.
  bool Send(std::unique_ptr<ExtractJob> job, std::int64_t dataStart,
            std::array<std::string, 2> keys) {
    // Room first, so that the memory queued stays within its bound.
    while (pool && pool->Jobs() > 0 &&
           (pool->Jobs() >= maxJobs || pool->Bytes() + job->Bytes() > maxBytes))
      Complete(pool->TakeFront());
    job->buffer =
        std::make_unique_for_overwrite<std::uint8_t[]>(std::max<std::size_t>(1, job->Bytes()));
    r.Pump();
    r.archive_->Seek(dataStart, base::TSeekOrigin::soBeginning);
    const auto packed = static_cast<std::int64_t>(job->packed);
    if (r.archive_->Read(job->buffer.get(), packed) != packed) {
      r.archive_->Seek(dataStart, base::TSeekOrigin::soBeginning);
      return false;
    }
    if (!pool) {
      job->Run(inflater);
      Complete(std::move(job));
      return true;
    }
    for (const std::string& key : keys) targets.insert(key);
    queuedKeys.push_back(std::move(keys));
    pool->Submit(std::move(job));
    return true;
  }

  // Finishes a job that ran: events, counters and problems as the streaming path has them; for a
  // test, the problem found.
  void Complete(std::unique_ptr<ExtractJob> job) {
    if (pool) {
      for (const std::string& key : queuedKeys.front()) targets.erase(targets.find(key));
      queuedKeys.pop_front();
    }
    if (job->failure) std::rethrow_exception(job->failure);
    if (tested)
      CompleteTest(*job);
    else
      CompleteExtraction(*job);
  }

  void CompleteTest(const ExtractJob& job) {
    if (job.outOfMemory)
      r.Prompts.ShowMessageBox("*** inflate out of memory ***", "Error", MsgKind::Error,
                               MsgButtons::OK);
    if (job.outcome == ExtractJob::Outcome::Bad)
      tested->push_back({job.index, job.storedName, job.decoded ? "CRC error" : job.problem});
  }

  void CompleteExtraction(ExtractJob& job) {
    const int i = job.index;
    if (job.outcome == ExtractJob::Outcome::CreateFailed) {
      r.SkipEntryOf(job.size, job.storedName, TSkipReason::srCreateFailed, job.target, i);
      return;
    }
    if (job.outcome == ExtractJob::Outcome::WriteFailed) {
      // The error ends the run; the entry it stopped at counts as failed.
      const ECantWriteUCF error(base::WithReason(kCantWrite, job.error), job.error);
      r.EntryFailed(i, job.storedName, error.what());
      throw error;
    }
    ReportProgress(job);
    if (job.outcome == ExtractJob::Outcome::Bad) {
      if (job.outOfMemory)
        r.Prompts.ShowMessageBox("*** inflate out of memory ***", "Error", MsgKind::Error,
                                 MsgButtons::OK);
      r.EntryFailed(i, job.storedName, job.decoded ? "CRC error" : job.problem);
      if (r.OnBadCRC) r.OnBadCRC(r, job.actualCrc, job.crc, i);
      return;
    }
    if (!base::RenameFile(job.temp, job.target)) {
      r.SkipEntryOf(job.size, job.storedName, TSkipReason::srCreateFailed, job.target, i);
      return;
    }
    job.Release();
    if (r.OnEndUnZip) r.OnEndUnZip(r, i, job.target);
    ++r.runCount_;
  }

  // Progress as the streaming path reports it, piece by piece.
  void ReportProgress(const ExtractJob& job) {
    std::int64_t done = 0;
    while (done < job.written) {
      const std::int64_t n = std::min<std::int64_t>(kChunk, job.written - done);
      done += n;
      r.runDone_ += n;
      if (r.OnFilePercentDone) r.OnFilePercentDone(r, std::min(100, base::Percent(done, job.size)));
      if (r.OnTotalPercentDone)
        r.OnTotalPercentDone(r, std::min(100, base::Percent(r.runDone_, r.runTotal_)));
    }
  }

  TZipReader& r;
  // The size of a single-volume archive, taken once: every entry's header is checked against it.
  std::int64_t archiveSize = -1;
  std::unique_ptr<ExtractPool> pool;             // none: every job runs on the calling thread
  std::size_t maxJobs = 0, maxBytes = 0;         // bounds of its queue
  std::unique_ptr<BufferInflater> inflater;      // the calling thread's
  std::vector<TEntryProblem>* tested = nullptr;  // a test's problems; null when extracting
  // Targets of the queued jobs, as written and as resolved (see PathKey), oldest first, and all
  // of them for looking up.
  std::deque<std::array<std::string, 2>> queuedKeys;
  std::unordered_multiset<std::string> targets;
};

std::string TZipReader::DestinationFolder(const TZipHeaderInfo& e) const {
  std::string d = e.Directory();
  // No destination means the current folder, never the file system's root.
  if (!RecreateDirs || d.empty())
    return runDestDir_.empty() ? std::string() : base::IncludeTrailingPathDelimiter(runDestDir_);
  if (!rootDir_.empty() && d.size() >= rootDir_.size() &&
      base::SameText(d.substr(0, rootDir_.size()), rootDir_))
    d.erase(0, rootDir_.size());
  bool leadingSeparator = !d.empty() && base::IsPathDelimiter(d[0], base::PathStyle::Windows);
  bool drive = d.size() >= 2 && d[1] == ':' &&
               ((d[0] >= 'A' && d[0] <= 'Z') || (d[0] >= 'a' && d[0] <= 'z'));
  if (d.empty() || (!leadingSeparator && !drive))
    return d.empty() ? base::IncludeTrailingPathDelimiter(runDestDir_)
                     : base::JoinPath(runDestDir_, d);
  if (runDestDir_.empty()) return d;
  if (leadingSeparator) return base::JoinPath(runDestDir_, d);
  return base::JoinPath(runDestDir_, d.substr(2));
}

void TZipReader::SkipEntry(TSkipReason reason, const std::string& name, int i,
                           const std::string& why) {
  // The queued entries before this one come first.
  if (run_) run_->Settle();
  SkipEntryOf(current_.UncompressedSize, current_.FullName(), reason, name, i, why);
}

void TZipReader::SkipEntryOf(std::int64_t size, const std::string& storedName, TSkipReason reason,
                             const std::string& name, int i, const std::string& why) {
  bool retry = false;
  if (OnSkippingFile) OnSkippingFile(*this, reason, name, i, retry);
  runTotal_ -= size;
  --selectedCount_;
  if (reason == TSkipReason::srNotOverwritten) {
    ++unzipCounts_.skipped;
    return;
  }
  static const char* const kWhy[] = {"wrong password", "exists, not overwritten",
                                     "cannot be opened",
                                     "cannot be created or lies outside the destination"};
  std::string text = !why.empty() ? why
                     : reason == TSkipReason::srBadPassword && Password.empty()
                         ? "encrypted, no password given"
                         : kWhy[static_cast<int>(reason)];
  EntryFailed(i, storedName, text);
}

void TZipReader::NoteMissingVolume(const EMissingVolume& missing) {
  const std::string finding = missing.what();
  if (std::find(damage_.findings.begin(), damage_.findings.end(), finding) ==
      damage_.findings.end())
    damage_.findings.push_back(finding);
}

void TZipReader::EntryOnMissingVolume(int i, const EMissingVolume& missing) {
  retry_ = false;
  NoteMissingVolume(missing);
  SkipEntry(TSkipReason::srOpenFailed, current_.FullName(), i, kOnMissingVolume);
}

void TZipReader::EntryFailed(int i, const std::string& name, const std::string& why) {
  unzipProblems_.push_back({i, name, why});
  ++unzipCounts_.failed;
}

bool TZipReader::SeekToData(const TZipHeaderInfo& e, std::int64_t& remaining,
                            TZipHeaderInfo* local) {
  if (e.DiskNumberStart >= static_cast<std::uint32_t>(volumeCount_)) return false;
  if (multiMode_ != TMultiMode::mmNone && currentVolume_ != static_cast<int>(e.DiskNumberStart))
    SwitchToVolume(static_cast<int>(e.DiskNumberStart) + 1);
  std::uint8_t raw[kLocalHeaderSize];
  const std::int64_t size = run_ && run_->archiveSize >= 0 ? run_->archiveSize : archive_->Size();
  if (e.LocalHeaderOffset < 0 || e.LocalHeaderOffset > size - kLocalHeaderSize) return false;
  archive_->Seek(e.LocalHeaderOffset, base::TSeekOrigin::soBeginning);
  if (local) {
    if (!local->ReadLocalFromStream(*archive_)) return false;
    archive_->Seek(local->LocalExtraLength, base::TSeekOrigin::soCurrent);
    remaining = e.CompressedSize;
    return true;
  }
  if (archive_->Read(raw, kLocalHeaderSize) != kLocalHeaderSize ||
      base::ReadU32LE(raw) != kLocalHeaderSignature)
    return false;
  base::ByteReader r(raw + 26, 4);
  std::uint16_t nameLen = r.U16(), extraLen = r.U16();
  archive_->Seek(nameLen + extraLen, base::TSeekOrigin::soCurrent);
  remaining = e.CompressedSize;
  return true;
}

TZipReader::AesOpening TZipReader::OpenAesEntry(const AesExtraField& field, std::int64_t& remaining,
                                                std::unique_ptr<AesEntryCipher>& aes) {
  aes.reset();
  if (remaining < AesOverhead(field.strength)) return AesOpening::Damaged;
  const auto prefix = static_cast<std::int64_t>(AesSaltSize(field.strength) + kAesVerifierSize);
  std::uint8_t stored[16 + kAesVerifierSize];
  if (archive_->Read(stored, prefix) != prefix)
    throw EFatalUnzipError("Premature end of file reached");
  auto cipher = std::make_unique<AesEntryCipher>(Password, field.strength, stored);
  if (!cipher->VerifierMatches(stored + prefix - kAesVerifierSize)) return AesOpening::BadPassword;
  remaining -= AesOverhead(field.strength);
  aes = std::move(cipher);
  return AesOpening::Ok;
}

TZipReader::AesOpening TZipReader::CheckPassword(const TZipHeaderInfo& e,
                                                 const std::optional<AesExtraField>& aesField,
                                                 std::int64_t& remaining,
                                                 std::unique_ptr<AesEntryCipher>& aes) {
  if (aesField) return OpenAesEntry(*aesField, remaining, aes);
  return ReadEncryptionHeader(Password, *archive_, remaining) ==
                 ExpectedCheckByte(e.Flag, e.CRC32, e.DateTime)
             ? AesOpening::Ok
             : AesOpening::BadPassword;
}

// One entry's data on its way through DecodeData: its compressed bytes still to read, decrypted
// as they are read, and its decoded bytes counted against the declared size.
struct TZipReader::DataDecoding {
  DataDecoding(TZipReader& reader, const TZipHeaderInfo& entry, std::int64_t bytes,
               const BlockSink& to, AesEntryCipher* keys)
      : r(reader), e(entry), remaining(bytes), sink(to), aes(keys) {}

  TZipReader& r;
  const TZipHeaderInfo& e;
  std::int64_t remaining;
  const BlockSink& sink;
  AesEntryCipher* aes;
  std::vector<std::uint8_t> inBuf = std::vector<std::uint8_t>(kChunk);
  std::int64_t written = 0;
  bool tooBig = false;  // more came out than declared
  std::string problem;

  // Reads n bytes of the entry, going on to the next volume where one ends.
  void ReadRaw(std::uint8_t* buf, std::size_t n) {
    std::int64_t got = r.archive_->Read(buf, static_cast<std::int64_t>(n));
    while (got < static_cast<std::int64_t>(n) && r.multiMode_ != TMultiMode::mmNone &&
           r.OnGetNextDisk && r.currentVolume_ + 1 < r.volumeCount_) {
      r.SwitchToVolume(r.currentVolume_ + 2);
      r.archive_->Seek(0, base::TSeekOrigin::soBeginning);
      got += r.archive_->Read(buf + got, static_cast<std::int64_t>(n) - got);
    }
    if (got < static_cast<std::int64_t>(n)) throw EFatalUnzipError("Premature end of file reached");
  }

  // Reads up to want of the entry's compressed bytes, decrypted; 0 at their end.
  std::size_t ReadChunk(std::uint8_t* buf, std::size_t want) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(want), std::max<std::int64_t>(remaining, 0)));
    if (n == 0) return 0;
    r.Pump();
    ReadRaw(buf, n);
    if (aes)
      aes->Decrypt(buf, n);
    else if (e.IsEncrypted())
      r.DecryptBuffer(buf, n);
    remaining -= static_cast<std::int64_t>(n);
    return n;
  }

  // Hands decoded bytes to the sink; false (and tooBig) when they go past the declared size.
  bool Emit(const std::uint8_t* data, std::size_t n) {
    if (written + static_cast<std::int64_t>(n) > e.UncompressedSize) {
      tooBig = true;
      return false;
    }
    sink(data, n);
    written += static_cast<std::int64_t>(n);
    return true;
  }

  bool Fail(std::string why) {
    problem = std::move(why);
    return false;
  }

  bool OutOfMemory() {
    r.Prompts.ShowMessageBox("*** inflate out of memory ***", "Error", MsgKind::Error,
                             MsgButtons::OK);
    return Fail("out of memory");
  }

  void CopyStored() {
    while (const std::size_t n = ReadChunk(inBuf.data(), kChunk))
      if (!Emit(inBuf.data(), n)) return;
  }

  bool Inflate() {
    std::unique_ptr<RawInflater> inflater;
    try {
      inflater = std::make_unique<RawInflater>();
    } catch (const std::bad_alloc&) {
      return OutOfMemory();
    }
    const auto input = [this]() {
      return std::span<const std::uint8_t>(inBuf.data(), ReadChunk(inBuf.data(), kChunk));
    };
    const auto output = [this](const std::uint8_t* data, std::size_t n) { return Emit(data, n); };
    if (InflateStream(*inflater, kChunk, input, output) == InflateEnd::DataError)
      return Fail("invalid deflate data");
    return true;
  }

  // Shrunk (1), reduced (2 to 5) or imploded (6) data.
  bool DecodeLegacy() {
    DecoderInput in = [this](std::uint8_t* buf, std::size_t n) { return ReadChunk(buf, n); };
    DecoderOutput out = [this](const std::uint8_t* data, std::size_t n) { return Emit(data, n); };
    DecodeStatus st;
    try {
      if (e.CompressionMethod == 1)
        st = Unshrink(in, out, e.UncompressedSize);
      else if (e.CompressionMethod == 6)
        st = Explode(in, out, e.UncompressedSize, e.Flag & 0x0002, e.Flag & 0x0004);
      else
        st = Unreduce(in, out, e.UncompressedSize, e.CompressionMethod - 1);
    } catch (const std::bad_alloc&) {
      return OutOfMemory();
    }
    if (st == DecodeStatus::DataError) return Fail("invalid compressed data");
    return true;
  }

  bool Decode() {
    const int method = e.CompressionMethod;
    if (method == kMethodStored) {
      CopyStored();
    } else if (method == kMethodDeflated) {
      if (!Inflate()) return false;
    } else if (method >= 1 && method <= 6) {
      if (!DecodeLegacy()) return false;
    } else {
      r.Prompts.ShowMessageBox("Unknown Compression Method", "Zip Error", MsgKind::Error,
                               MsgButtons::OK);
      return Fail(r.UnsupportedReason(e));
    }
    // Less data than declared is as wrong as more, even when the CRC matches what there is.
    if (tooBig || written != e.UncompressedSize)
      return Fail(SizeDiffersText(e.UncompressedSize, written, tooBig));
    return true;
  }

  // The authentication code covers every encrypted byte, also those the decoder left.
  bool MacMatches() {
    while (ReadChunk(inBuf.data(), kChunk) != 0) {
    }
    std::uint8_t mac[kAesMacSize];
    ReadRaw(mac, kAesMacSize);
    return aes->MacMatches(mac);
  }
};

bool TZipReader::DecodeData(const TZipHeaderInfo& e, std::int64_t remaining, const BlockSink& sink,
                            std::string* problem, AesEntryCipher* aes) {
  DataDecoding d(*this, e, remaining, sink, aes);
  const bool decoded = d.Decode();
  // A mismatched authentication code says more than any decoding problem it caused.
  if (aes && !d.MacMatches()) d.problem = kAesDamaged;
  if (!d.problem.empty() && problem) *problem = d.problem;
  return decoded && d.problem.empty();
}

void TZipReader::ApplyFolderAttributes() {
  // Deepest first, so a folder made read-only does not stop the times of those inside it.
  std::sort(pendingFolders_.begin(), pendingFolders_.end(),
            [](const PendingFolder& a, const PendingFolder& b) { return a.path > b.path; });
  for (const PendingFolder& f : pendingFolders_) {
    const base::Result<base::FileInfo> info = base::LinkInfoOf(f.path);
    if (!info || info->kind != base::FileKind::Directory) continue;
    if (RetainAttributes) base::SetPathMode(f.path, EntryPermissions(*f.entry, true));
    SetEntryTime(f.path, *f.entry);
  }
  pendingFolders_.clear();
}

bool TZipReader::Withheld(const TZipHeaderInfo& e) const {
  return std::find(WithheldNames.begin(), WithheldNames.end(), e.FullName()) != WithheldNames.end();
}

void TZipReader::MarkEntriesToExtract(TSortedZip& view) {
  const NameSelection named(FilesList);
  runTotal_ = runDone_ = 0;
  selectedCount_ = EntryCount();
  for (TZipHeaderInfo* e : view) {
    // A folder entry whose folders are not recreated has nothing to extract.
    const bool eligible = (!e->FileName().empty() || RecreateDirs) && !Withheld(*e);
    e->ExtractMark = eligible && (DoAll || named.Names(*e)) ? 1 : 0;
    if (e->ExtractMark && !e->FileName().empty())
      runTotal_ += std::min(e->UncompressedSize, kMaxRunTotal - runTotal_);
    else
      --selectedCount_;
  }
}

bool TZipReader::FoldersToMake(const TSortedZip& view) const {
  return RecreateDirs && std::any_of(view.begin(), view.end(), [](const TZipHeaderInfo* e) {
           return e->ExtractMark && IsFolderEntry(*e);
         });
}

void TZipReader::ExtractMarkedEntries(const TSortedZip& view) {
  for (int i = 0; i < view.Count(); ++i) {
    if (!view.Items(i)->ExtractMark) continue;
    ++unzipCounts_.selected;
    do {
      try {
        ExtractEntry(i);
      } catch (const EMissingVolume& missing) {
        // The entries on the volumes that are there are still extracted.
        EntryOnMissingVolume(i, missing);
      }
    } while (retry_);
  }
}

void TZipReader::RunUnZip(std::optional<ExtractRun>& run, bool& resorted) {
  if (!runDestDir_.empty() && !base::DirectoryExists(runDestDir_))
    base::ForceDirectories(runDestDir_);
  // A multi-volume set is extracted in file order, volume after volume.
  if (endCentral_.ThisDisk != 0 && SortMode != TZipSortMode::ByNone) {
    BuildSortedView(TZipSortMode::ByNone);
    resorted = true;
  }
  TSortedZip& view = View();
  MarkEntriesToExtract(view);
  bool stop = false;
  if (OnStartUnZipInfo) OnStartUnZipInfo(*this, selectedCount_, runTotal_, stop);
  runCount_ = 0;
  run.emplace(*this);
  run_ = &*run;
  // An archive of folders alone still has folders to make.
  if ((selectedCount_ > 0 || FoldersToMake(view)) && !stop) ExtractMarkedEntries(view);
  run->Settle();
}

void TZipReader::FinishUnZip(std::optional<ExtractRun>& run, bool resorted, bool keepOpen) {
  run_ = nullptr;
  run.reset();
  ApplyFolderAttributes();
  unzipCounts_.extracted = runCount_;
  FilesList.clear();
  if (resorted) BuildSortedView(SortMode);
  if (OnUnZipComplete) OnUnZipComplete(*this, runCount_);
  KeepZipOpen = keepOpen;
  if (!KeepZipOpen) CloseArchive();
}

int TZipReader::UnZip() {
  busy_ = true;
  const base::ScopeExit notBusy([this] { busy_ = false; });
  runCount_ = 0;
  unzipProblems_.clear();
  unzipCounts_ = {};
  realDestFor_ = realOutFor_ = "?";
  if (destDir_ == "?") return 0;
  // Stored names are checked for ".." on their own: the destination's own "." and ".." are
  // applied first.
  runDestDir_ = AbsoluteFolder(destDir_);
  LoadZipDirectory();
  OpenArchive();

  const bool keepOpen = KeepZipOpen;
  KeepZipOpen = true;
  pendingFolders_.clear();
  std::optional<ExtractRun> run;
  bool resorted = false;
  try {
    RunUnZip(run, resorted);
  } catch (...) {
    if (run) run->Abandon();
    FinishUnZip(run, resorted, keepOpen);
    throw;
  }
  FinishUnZip(run, resorted, keepOpen);
  return runCount_;
}

// One entry of an UnZip run on its way out of the archive: what the steps of ExtractEntry find
// out and hand on to the next.
struct TZipReader::EntryExtraction {
  int index = 0;
  std::string storedName;
  // Read whole and decoded on the workers (see ExtractRun::Takes) rather than streamed.
  bool whole = false;
  std::int64_t dataStart = 0;  // where its data (or its encryption header) begins
  std::int64_t remaining = 0;  // its compressed bytes still to read
  std::string fname;           // the file to write, as OnStartUnZip left it
  std::string outFolder;       // fname's folder
  std::string resolved;        // fname with its folder resolved (links included)
  std::optional<AesExtraField> aesField;
  std::unique_ptr<AesEntryCipher> aes;  // the keys of an AES entry, once its password matched
  TempOutput out;                       // the temporary file the data goes to
};

void TZipReader::ExtractEntry(int i) {
  retry_ = false;
  current_.Assign(*View().Items(i));
  const TZipHeaderInfo& e = current_;
  EntryExtraction x;
  x.index = i;
  x.storedName = e.FullName();
  // An entry that streams raises its events as it goes: the queued ones before it finish first.
  x.whole = run_ && run_->Takes(e);
  if (run_ && (x.whole || IsFolderEntry(e)))
    run_->Collect();
  else if (run_)
    run_->Settle();

  if (!LocateEntryData(x)) return;
  const std::string folder = DestinationFolder(e);
  if (realDestFor_ != runDestDir_) {
    realDestFor_ = runDestDir_;
    realDest_ = RealFolder(runDestDir_);
  }
  if (IsFolderEntry(e)) {
    ExtractFolderEntry(x, folder);
    return;
  }
  if (!ChooseTarget(x, folder)) return;
  if (!OpenEncryptedEntry(x)) return;
  if (!MayReplaceTarget(x)) return;
  if (x.whole) {
    if (run_->Queue(i, e, x.fname, x.outFolder, x.resolved, x.dataStart)) return;
    // Fewer bytes than claimed: streamed as ever, which reports it.
    run_->Settle();
  }
  StreamEntry(x);
}

bool TZipReader::LocateEntryData(EntryExtraction& x) {
  const TZipHeaderInfo& e = current_;
  // A name that cannot be a file's is refused, never written under what is left of it.
  if (const std::string unusable = UnusableName(x.storedName); !unusable.empty()) {
    SkipEntry(TSkipReason::srCreateFailed, x.storedName, x.index, unusable);
    return false;
  }
  if (!e.FileName().empty() && !SeekToData(e, x.remaining)) {
    // A local header that cannot be found cannot be extracted.
    SkipEntry(TSkipReason::srCreateFailed, x.storedName, x.index, "local header not found");
    return false;
  }
  // A folder entry is not sought: after a failed volume switch no volume is open for it.
  if (!archive_) {
    SkipEntry(TSkipReason::srCreateFailed, x.storedName, x.index, "local header not found");
    return false;
  }
  // Taken now: event handlers below may use the archive.
  x.dataStart = archive_->Position();
  // Nothing may land outside the destination: no ".." components, no absolute escape.
  if (HasParentComponent(x.storedName)) {
    SkipEntry(TSkipReason::srCreateFailed, x.storedName, x.index);
    return false;
  }
  return true;
}

bool TZipReader::MakeFolderInside(const std::string& folder) {
  // Made only where the part that already exists resolves inside the destination, so that a
  // symbolic link cannot lead the creation elsewhere.
  const std::string nearest = NearestExistingFolder(folder);
  // The output folder of the entries in a row is resolved once.
  const std::string nearestReal = nearest == realOutFor_ ? realOut_ : RealFolder(nearest);
  if (realDest_.empty() || nearestReal.empty() || !nearestReal.starts_with(realDest_)) return false;
  const std::string dir = base::ExcludeTrailingPathDelimiter(folder);
  if (base::MakeFolder(dir)) {
    base::ForceDirectories(folder);
    return true;
  }
  // Only its last level was missing: it resolves to its parent's resolved form plus its name,
  // kept as the output folder resolved.
  if (base::ExtractFilePath(dir) == nearest) {
    realOutFor_ = dir + "/";
    realOut_ = nearestReal + base::ExtractFileName(dir) + "/";
  }
  return true;
}

void TZipReader::ExtractFolderEntry(EntryExtraction& x, const std::string& folder) {
  const TZipHeaderInfo& e = current_;
  if (!RecreateDirs) return;
  const std::string path =
      e.FileName().empty() ? folder : base::IncludeTrailingPathDelimiter(folder + e.FileName());
  if (run_ && run_->Conflicts(path)) run_->Settle();
  if (!base::DirectoryExists(path) && !MakeFolderInside(path)) {
    SkipEntry(TSkipReason::srCreateFailed, x.storedName, x.index);
    return;
  }
  pendingFolders_.push_back({base::ExcludeTrailingPathDelimiter(path), View().Items(x.index)});
  ++runCount_;
}

bool TZipReader::ChooseTarget(EntryExtraction& x, const std::string& folder) {
  const int i = x.index;
  x.fname = folder + current_.FileName();
  bool skip = false;
  if (OnStartUnZip) {
    if (run_) run_->Settle();
    OnStartUnZip(*this, i, x.fname, skip);
  }
  if (skip) {
    ++unzipCounts_.skipped;
    return false;
  }
  const std::string& fname = x.fname;
  x.outFolder = base::ExtractFilePath(fname);
  const std::string& outFolder = x.outFolder;
  // A target queued already, or a folder to make where a file is queued, waits for the queue.
  if (x.whole && run_->Conflicts(fname)) run_->Settle();
  // The output folder of the entry before, resolved already, is there.
  if (!outFolder.empty() && !(outFolder == realOutFor_ && !realOut_.empty()) &&
      !base::DirectoryExists(outFolder) && !MakeFolderInside(outFolder)) {
    SkipEntry(TSkipReason::srCreateFailed, fname, i);
    return false;
  }
  // The resolved output folder must lie inside the resolved destination (symbolic links
  // included). Resolved once per run for the destination and once per output folder in a row.
  if (realOutFor_ != outFolder) {
    realOutFor_ = outFolder;
    realOut_ = RealFolder(outFolder);
  }
  if (realDest_.empty() || realOut_.empty() || !realOut_.starts_with(realDest_) ||
      HasParentComponent(fname)) {
    SkipEntry(TSkipReason::srCreateFailed, fname, i);
    return false;
  }
  // The same test for the target as its folder resolves (links included).
  x.resolved = realOut_ + base::ExtractFileName(fname);
  if (x.whole && run_->Conflicts(x.resolved)) run_->Settle();
  return true;
}

bool TZipReader::OpenEncryptedEntry(EntryExtraction& x) {
  const TZipHeaderInfo& e = current_;
  const int i = x.index;
  // Encryption we cannot read, or an encrypted entry in a method we cannot decode, fails as
  // such, never as a wrong password.
  const std::string unsupported = e.IsEncrypted() ? UnsupportedReason(e) : std::string();
  if (!unsupported.empty()) {
    EntryFailed(i, x.storedName, unsupported);
    if (OnBadCRC) OnBadCRC(*this, 0, e.CRC32, i);
    return false;
  }
  if (!e.IsEncrypted()) return true;
  // An AES entry checks the password by its verification value, a traditional one by the check
  // byte of its encryption header.
  if (e.CompressionMethod == kMethodAes) x.aesField = AesFieldFor(e);
  for (;;) {
    archive_->Seek(x.dataStart, base::TSeekOrigin::soBeginning);
    std::int64_t left = x.remaining;
    const AesOpening opening = CheckPassword(e, x.aesField, left, x.aes);
    if (opening == AesOpening::Ok) {
      x.remaining = left;
      return true;
    }
    if (opening == AesOpening::Damaged) {
      EntryFailed(i, x.storedName, kAesDamaged);
      if (OnBadCRC) OnBadCRC(*this, 0, e.CRC32, i);
      return false;
    }
    std::string newPassword = Password;
    if (OnBadPassword) OnBadPassword(*this, i, newPassword);
    if (!OnBadPassword || newPassword == Password) {
      SkipEntry(TSkipReason::srBadPassword, x.storedName, i);
      return false;
    }
    Password = newPassword;
  }
}

bool TZipReader::MayReplaceTarget(EntryExtraction& x) {
  const TZipHeaderInfo& e = current_;
  const int i = x.index;
  const std::string& fname = x.fname;
  const base::Result<base::FileInfo> st = base::LinkInfoOf(fname);
  if (!st) return true;
  bool replace = false;
  switch (OverwriteMode) {
    case TUZOverwriteMode::Always:
      replace = true;
      break;
    case TUZOverwriteMode::Never:
      replace = false;
      break;
    case TUZOverwriteMode::Prompt:
      if (run_) run_->Settle();
      if (OnPromptForOverwrite) {
        OnPromptForOverwrite(*this, replace, i, x.fname);
      } else {
        replace = Prompts.ShowMessageBox("Replace existing file " + EntryFileName(i) + "?",
                                         "File Exists Alert", MsgKind::Confirmation,
                                         MsgButtons::YesNo) == MsgResult::Yes;
      }
      break;
    case TUZOverwriteMode::ifNewer:
    case TUZOverwriteMode::ifOlder: {
      auto entryDate = base::DosToDateTime(e.DateTime);
      base::DateTime fileDate = base::FileDateTime(fname);
      if (entryDate)
        replace = OverwriteMode == TUZOverwriteMode::ifNewer ? *entryDate > fileDate
                                                             : *entryDate < fileDate;
      break;
    }
  }
  if (!replace) {
    SkipEntry(TSkipReason::srNotOverwritten, fname, i);
    return false;
  }
  // A read-only file blocks replacing unless ReplaceReadOnly lifts its read-only state.
  if (st->kind == base::FileKind::Regular && !base::CanWrite(fname)) {
    if (!ReplaceReadOnly || base::SetPathMode(fname, st->mode | S_IWUSR)) {
      SkipEntry(TSkipReason::srCreateFailed, fname, i);
      return false;
    }
  }
  if (st->kind == base::FileKind::Directory) {
    SkipEntry(TSkipReason::srCreateFailed, fname, i);
    return false;
  }
  return true;
}

void TZipReader::StreamEntry(EntryExtraction& x) {
  const TZipHeaderInfo& e = current_;
  std::string temp;
  const int fd = base::CreateTempFile(x.outFolder.empty() ? std::string(".") : x.outFolder, temp);
  if (fd < 0) {
    SkipEntry(TSkipReason::srCreateFailed, x.fname, x.index);
    return;
  }
  x.out.Set(temp);
  x.out.stream = std::make_unique<base::BufferedFileStream>(
      std::make_unique<base::FileStream>(fd, temp), base::kOutputBufferSize, FlushFilesOnClose);
  std::string problem;
  const bool decoded = DecodeToOutput(x, problem);
  const std::uint32_t crc = ~Crc;
  if (decoded && (!CrcStored(x.aesField) || crc == e.CRC32)) {
    InstallEntry(x);
    return;
  }
  x.out.Discard();
  // Past its verification value, what goes wrong with an AES entry is damage, not the password.
  if (e.IsEncrypted() && !x.aes) {
    if (OnBadPassword) {
      std::string newPassword = Password;
      OnBadPassword(*this, x.index, newPassword);
      if (newPassword != Password) {
        Password = newPassword;
        retry_ = true;
      }
    }
    if (!retry_) SkipEntry(TSkipReason::srBadPassword, x.storedName, x.index);
  } else {
    EntryFailed(x.index, x.storedName, decoded ? "CRC error" : problem);
    if (OnBadCRC) OnBadCRC(*this, crc, e.CRC32, x.index);
  }
}

bool TZipReader::DecodeToOutput(EntryExtraction& x, std::string& problem) {
  const TZipHeaderInfo& e = current_;
  base::BufferedFileStream& out = *x.out.stream;
  Crc = 0xFFFFFFFFu;
  std::int64_t entryWritten = 0;
  BlockSink sink = [&](const std::uint8_t* data, std::size_t n) {
    if (out.Write(data, static_cast<std::int64_t>(n)) != static_cast<std::int64_t>(n))
      OutputFailed(out);
    UpdateCrc(data, n);
    entryWritten += static_cast<std::int64_t>(n);
    runDone_ += static_cast<std::int64_t>(n);
    if (OnFilePercentDone)
      OnFilePercentDone(*this, std::min(100, base::Percent(entryWritten, e.UncompressedSize)));
    if (OnTotalPercentDone)
      OnTotalPercentDone(*this, std::min(100, base::Percent(runDone_, runTotal_)));
  };
  archive_->Seek(x.dataStart + (x.aes             ? static_cast<std::int64_t>(x.aes->PrefixSize())
                                : e.IsEncrypted() ? kEncryptionHeaderSize
                                                  : 0),
                 base::TSeekOrigin::soBeginning);
  TZipHeaderInfo realMethod;
  const TZipHeaderInfo& decodedAs = DecodedForm(e, x.aes ? &*x.aesField : nullptr, realMethod);
  bool decoded;
  try {
    decoded = DecodeData(decodedAs, x.remaining, sink, &problem, x.aes.get());
  } catch (const EAbort&) {
    throw;
  } catch (const EMissingVolume&) {
    throw;  // UnZip records the entry and goes on
  } catch (const base::Exception& err) {
    // The error ends the run; the entry it stopped at counts as failed.
    EntryFailed(x.index, x.storedName, err.what());
    throw;
  }
  if ((out.GetState() == base::BufferedStream::State::bsWriting && !out.FlushBuffer()) ||
      out.Failed())
    OutputFailed(out);
  x.out.stream.reset();
  return decoded;
}

void TZipReader::InstallEntry(EntryExtraction& x) {
  const TZipHeaderInfo& e = current_;
  const int i = x.index;
  const std::string temp = x.out.Path();
  if (IsLinkEntry(e)) {
    // A link comes back as a link, and only when what it names lies inside the destination;
    // it replaces what had its name and is never written through.
    const std::string target = ReadLinkTarget(temp);
    const std::string resolved =
        LexicalTarget(base::ExcludeTrailingPathDelimiter(realOut_), target);
    const std::string dest = base::ExcludeTrailingPathDelimiter(realDest_);
    if (target.empty() || target.find('\0') != std::string::npos ||
        (resolved != dest && !resolved.starts_with(dest + "/"))) {
      x.out.Discard();
      SkipEntry(TSkipReason::srCreateFailed, x.fname, i,
                "link leads outside the destination: " + target);
      return;
    }
    base::DeleteFile(temp);
    if (base::MakeLink(target, temp)) {
      SkipEntry(TSkipReason::srCreateFailed, x.fname, i);
      return;
    }
    SetEntryTime(temp, e);
  } else {
    SetEntryTime(temp, e);
    base::SetPathMode(temp,
                      RetainAttributes ? EntryPermissions(e, false) : (0666 & ~CurrentUmask()));
  }
  if (!base::RenameFile(temp, x.fname)) {
    SkipEntry(TSkipReason::srCreateFailed, x.fname, i);
    return;
  }
  x.out.Release();
  if (OnEndUnZip) OnEndUnZip(*this, i, x.fname);
  ++runCount_;
}

// What a TestEntries run keeps as it goes: the problems found; the encrypted entries that
// failed the password check (their places in problems), and whether the password opened one
// whole: then those are damaged rather than the password wrong.
struct TZipReader::EntryTest {
  EntryTest(ExtractRun& r, std::vector<TEntryProblem>& found) : run(r), problems(found) {}

  ExtractRun& run;
  std::vector<TEntryProblem>& problems;
  std::vector<std::size_t> refused;
  bool passwordOpens = false;

  // Lists a problem of entry i, after those of the queued entries before it.
  void Problem(int i, const TZipHeaderInfo& e, const std::string& why) {
    run.Settle();
    problems.push_back({i, e.FullName(), why});
  }
};

int TZipReader::TestEntries(std::vector<TEntryProblem>& problems) {
  busy_ = true;
  const base::ScopeExit notBusy([this] { busy_ = false; });
  LoadZipDirectory();
  OpenArchive();
  const NameSelection named(FilesList);
  FilesList.clear();
  // Small entries are checked as extraction decodes them, on the workers; the problems found
  // are listed in entry order all the same.
  ExtractRun run(*this);
  run.tested = &problems;
  run_ = &run;
  const base::ScopeExit endRun([this] {
    if (run_) run_->Abandon();
    run_ = nullptr;
  });
  EntryTest test(run, problems);
  int tested = 0;
  for (int i = 0; i < EntryCount(); ++i) {
    const TZipHeaderInfo& e = Entry(i);
    if (!named.Empty() && !named.Names(e)) continue;
    // Folder entries count as extraction counts them; their local headers are checked too.
    ++tested;
    try {
      TestEntry(test, i, e);
    } catch (const EMissingVolume& missing) {
      // The entries on the volumes that are there are still tested.
      NoteMissingVolume(missing);
      test.Problem(i, e, kOnMissingVolume);
    }
  }
  run.Settle();
  if (test.passwordOpens)
    for (std::size_t k : test.refused) problems[k].reason = kEncryptionHeaderDamaged;
  if (!KeepZipOpen) CloseArchive();
  return tested;
}

void TZipReader::TestEntry(EntryTest& test, int i, const TZipHeaderInfo& e) {
  const bool whole = test.run.Takes(e);
  if (whole)
    test.run.Collect();
  else
    test.run.Settle();
  std::int64_t remaining = 0;
  if (const std::string why = EntryHeaderProblem(e, remaining); !why.empty()) {
    test.Problem(i, e, why);
    return;
  }
  if (e.FileName().empty()) return;
  if (whole) {
    std::unique_ptr<ExtractJob> job = ExtractRun::NewJob(i, e);
    job->write = false;
    if (test.run.Send(std::move(job), archive_->Position(), {})) return;
    test.run.Settle();
  }
  if (const std::string unsupported = UnsupportedReason(e); !unsupported.empty()) {
    test.Problem(i, e, unsupported);
    return;
  }
  std::optional<AesExtraField> aesField;
  std::unique_ptr<AesEntryCipher> aes;
  if (e.IsEncrypted() && !TestPassword(test, i, e, aesField, remaining, aes)) return;
  if (const std::string why = TestDecoding(e, aesField, aes.get(), remaining); !why.empty())
    test.Problem(i, e, why);
  else if (e.IsEncrypted())
    test.passwordOpens = true;
}

std::string TZipReader::EntryHeaderProblem(const TZipHeaderInfo& e, std::int64_t& remaining) {
  if (std::string unusable = UnusableName(e.FullName()); !unusable.empty()) return unusable;
  TZipHeaderInfo local;
  if (!SeekToData(e, remaining, &local)) return "local header not found";
  return LocalHeaderDiffers(e, local);
}

bool TZipReader::TestPassword(EntryTest& test, int i, const TZipHeaderInfo& e,
                              std::optional<AesExtraField>& aesField, std::int64_t& remaining,
                              std::unique_ptr<AesEntryCipher>& aes) {
  if (e.CompressionMethod == kMethodAes) aesField = AesFieldFor(e);
  const AesOpening opening = CheckPassword(e, aesField, remaining, aes);
  if (opening == AesOpening::BadPassword) {
    test.run.Settle();
    if (!Password.empty()) test.refused.push_back(test.problems.size());
    test.Problem(i, e, Password.empty() ? "encrypted, no password given" : "wrong password");
    return false;
  }
  if (opening == AesOpening::Damaged) {
    test.Problem(i, e, kAesDamaged);
    return false;
  }
  return true;
}

std::string TZipReader::TestDecoding(const TZipHeaderInfo& e,
                                     const std::optional<AesExtraField>& aesField,
                                     AesEntryCipher* aes, std::int64_t remaining) {
  TZipHeaderInfo realMethod;
  const TZipHeaderInfo& decodedAs = DecodedForm(e, aes ? &*aesField : nullptr, realMethod);
  Crc = 0xFFFFFFFFu;
  std::string problem;
  try {
    if (!DecodeData(
            decodedAs, remaining, [this](const std::uint8_t* d, std::size_t n) { UpdateCrc(d, n); },
            &problem, aes))
      return problem;
  } catch (const EFatalUnzipError& err) {
    // This entry's data ends early; the others may still be whole.
    return err.what();
  }
  if (CrcStored(aesField) && ~Crc != e.CRC32)
    return e.IsEncrypted() && !aes ? "CRC error (wrong password?)" : "CRC error";
  return {};
}

}  // namespace zip
