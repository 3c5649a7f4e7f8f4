// TZipWriter's multi-volume output: numbered block files (name.001, name.002, ...) or volumes
// named by OnGetNextDisk; entries are compressed into a temporary file and then placed on the
// volumes, headers never split; the final names and the auxiliary ".zfc" directory file.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "base/FileUtils.h"
#include "base/Paths.h"
#include "base/ScopeExit.h"
#include "zip/Exceptions.h"
#include "zip/Prompts.h"
#include "zip/TZipWriter.h"
#include "zip/TZipWriterRun.h"
#include "zip/ZipFormat.h"

namespace zip {

namespace {
constexpr std::int64_t kPiece = 16384;
constexpr int kVolumeBuffer = 1 << 18;

std::string Bytes(base::MemoryStream& s) {
  return std::string(s.Data().begin(), s.Data().end());
}

[[noreturn]] void WriteFailed(const base::Stream& stream) {
  const int err = stream.LastError() != 0 ? stream.LastError() : EIO;
  throw ENotEnoughRoom(base::WithReason("Not enough room to write archive", err), err);
}

// The bytes of the end record (with the ZIP64 end record and locator when needed) to be placed
// at offset `at` of a volume. Built in memory, where the locator would name offset 0 for the
// ZIP64 end record; it names `at`, where that record will lie on the volume.
std::string EndRecordAt(const TEndCentral& end, std::int64_t at) {
  base::MemoryStream s;
  end.SaveToStream(s);
  std::string bytes = Bytes(s);
  if (end.NeedsZip64()) {
    const std::size_t field = kZip64EndSize + 8;  // locator: signature, disk, then the offset
    for (std::size_t i = 0; i < 8; ++i)
      bytes[field + i] = static_cast<char>(static_cast<std::uint64_t>(at) >> (8 * i));
  }
  return bytes;
}
}  // namespace

std::string TZipWriter::VolumeName(const Run& run, int volume) const {
  if (MultiMode() == TMultiMode::mmBlocks) {
    char ext[16];
    std::snprintf(ext, sizeof ext, ".%03d", volume + 1);
    return base::ChangeFileExt(zipName_, ext);
  }
  if (volume == 0) return zipName_;
  std::string name = run.volumeNames.back();
  TZipReader& self = const_cast<TZipWriter&>(*this);
  if (OnGetNextDisk) OnGetNextDisk(self, volume + 1, name);
  if (name.empty()) throw EUserCanceled("User canceled Zip operation");
  for (const std::string& used : run.volumeNames)
    if (used == name) throw base::Exception("The volume name " + name + " is already in use");
  return name;
}

void TZipWriter::OpenVolume(Run& run) {
  std::string name = VolumeName(run, run.volume);
  if (MultiMode() == TMultiMode::mmSpan) {
    base::DeleteFile(name);
    if (run.volume > 0 && OnPrepareNextDisk) OnPrepareNextDisk(*this, run.volume + 1);
  }
  if (MultiMode() == TMultiMode::mmBlocks) {
    std::string temp;
    const int fd = base::CreateWriterTempFile(base::FolderOrCurrent(zipName_), temp);
    if (fd < 0) {
      const int err = errno;
      throw base::EFCreateError("Cannot create file \"" + name + "\". " + std::strerror(err), err);
    }
    run.volumeTemps.push_back(temp);
    run.out = std::make_unique<base::BufferedFileStream>(
        std::make_unique<base::FileStream>(fd, temp), kVolumeBuffer, false);
  } else {
    run.out = std::make_unique<base::BufferedFileStream>(name, kVolumeBuffer, FlushFilesOnClose,
                                                         base::fmCreate);
  }
  run.volumeNames.push_back(name);
  std::int64_t capacity;
  if (MultiMode() == TMultiMode::mmBlocks) {
    capacity = run.volume == 0 ? MultiZipInfo.FirstBlockSize : MultiZipInfo.BlockSize;
  } else {
    std::string folder = base::ExtractFilePath(name);
    capacity = base::DiskFree(folder.empty() ? std::string(".") : folder) -
               (run.volume == 0 ? MultiZipInfo.SaveOnFirstDisk : 0);
  }
  run.room = capacity > 0 ? capacity : std::numeric_limits<std::int64_t>::max();
}

// Writes out the current volume and flushes it to the disk; a numbered block keeps its lock and
// takes the mode of a new file, as a single archive does.
static void CloseVolume(std::unique_ptr<base::BufferedFileStream>& out, std::vector<int>* locks) {
  if ((out->GetState() == base::BufferedStream::State::bsWriting && !out->FlushBuffer()) ||
      out->Failed())
    WriteFailed(*out);
  if (locks) base::GiveNewFileMode(out->Handle());
  if (const std::error_code synced = base::SyncFile(out->Handle())) {
    const int err = synced.value();
    throw ENotEnoughRoom(base::WithReason("Not enough room to write archive", err), err);
  }
  if (locks) {
    base::Result<base::FileDescriptor> lock = base::DuplicateFile(out->Handle());
    locks->push_back(lock ? lock->release() : base::kNoFile);
  }
  out.reset();
}

void TZipWriter::NextVolume(Run& run) {
  CloseVolume(run.out, MultiMode() == TMultiMode::mmBlocks ? &run.volumeLocks : nullptr);
  ++run.volume;
  OpenVolume(run);
}

void TZipWriter::PlaceBytes(Run& run, const void* data, std::int64_t n, bool whole) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (whole) {
    // A header that does not fit starts a new volume (unless this one is still empty).
    if (n > run.room && run.out->Position() > 0) NextVolume(run);
    if (run.out->Write(p, n) != n) WriteFailed(*run.out);
    run.room -= n;
    return;
  }
  while (n > 0) {
    if (run.room <= 0) NextVolume(run);
    std::int64_t k = std::min({n, run.room, kPiece});
    if (run.out->Write(p, k) != k) WriteFailed(*run.out);
    run.room -= k;
    p += k;
    n -= k;
    Pump();
  }
}

void TZipWriter::PlaceEntry(Run& run, TZipHeaderInfo& e, base::BufferedFileStream* data) {
  base::MemoryStream header;
  e.SaveLocalToStream(header);
  std::string bytes = Bytes(header);
  auto n = static_cast<std::int64_t>(bytes.size());
  if (n > run.room && run.out->Position() > 0) NextVolume(run);
  e.LocalHeaderOffset = run.out->Position();
  e.DiskNumberStart = static_cast<std::uint32_t>(run.volume);
  PlaceBytes(run, bytes.data(), n, true);
  if (!data) return;
  data->Seek(0, base::TSeekOrigin::soBeginning);
  if (data->Failed()) WriteFailed(*data);
  std::vector<std::uint8_t>& buf = run.inBuf;
  for (;;) {
    std::int64_t got = data->Read(buf.data(), static_cast<std::int64_t>(buf.size()));
    if (got <= 0) break;
    PlaceBytes(run, buf.data(), got, false);
    run.doneBytes += got;
    if (OnTotalPercentDone) OnTotalPercentDone(*this, base::Percent(run.doneBytes, run.totalBytes));
  }
}

std::string TZipWriter::PlaceCentralDirectory(Run& run) {
  std::string central;
  for (TZipHeaderInfo* e : *run.newDir) {
    base::MemoryStream s;
    e->SaveCentralToStream(s);
    std::string bytes = Bytes(s);
    auto n = static_cast<std::int64_t>(bytes.size());
    if (n > run.room && run.out->Position() > 0) NextVolume(run);
    if (!run.centralStarted) {
      run.end.CentralDirectoryDisk = static_cast<std::uint32_t>(run.volume);
      run.end.CentralDirectoryOffset = run.out->Position();
      run.centralStarted = true;
    }
    PlaceBytes(run, bytes.data(), n, true);
    if (run.volume != run.lastCentralVolume) {
      run.lastCentralVolume = run.volume;
      run.onLastCentralVolume = 0;
    }
    ++run.onLastCentralVolume;
    central += bytes;
  }
  run.end.CentralDirectorySize = static_cast<std::int64_t>(central.size());
  return central;
}

std::string TZipWriter::VolumeEndRecord(Run& run) {
  // An empty central directory lies where the end record does.
  if (!run.centralStarted) {
    run.end.CentralDirectoryDisk = static_cast<std::uint32_t>(run.volume);
    run.end.CentralDirectoryOffset = run.out->Position();
  }
  // The end record counts the central headers that lie on its own volume.
  run.end.ThisDisk = static_cast<std::uint32_t>(run.volume);
  run.end.EntriesThisDisk = run.volume == run.lastCentralVolume ? run.onLastCentralVolume : 0;
  return EndRecordAt(run.end, run.out->Position());
}

void TZipWriter::PlaceEndRecord(Run& run) {
  // The end record describes the volume it lands on; one that does not fit whole (ZIP64 records
  // included) goes to a new volume, which holds no central header.
  std::string recordBytes = VolumeEndRecord(run);
  if (static_cast<std::int64_t>(recordBytes.size()) > run.room && run.out->Position() > 0) {
    NextVolume(run);
    recordBytes = VolumeEndRecord(run);
  }
  PlaceBytes(run, recordBytes.data(), static_cast<std::int64_t>(recordBytes.size()), true);
}

void TZipWriter::SaveZipConfigFile(const Run& run, const std::string& central) {
  // The auxiliary directory file: every central header, then the end record, from offset 0.
  TEndCentral aux;
  aux.Assign(run.end);
  aux.CentralDirectoryOffset = 0;
  aux.CentralDirectoryDisk = 0;
  aux.ThisDisk = run.end.ThisDisk;
  aux.EntriesThisDisk = run.end.TotalEntries;  // every central header is in this one file
  std::string zfc = base::ChangeFileExt(zipName_, ".zfc");
  try {
    base::BufferedFileStream f(zfc, base::kZipBufferSize, FlushFilesOnClose, base::fmCreate);
    try {
      f.WriteBuffer(central.data(), static_cast<std::int64_t>(central.size()));
      aux.SaveToStream(f);
    } catch (const base::Exception&) {
      Prompts.ShowMessageBox("Unable to save Zip Configuration File to disk", "Error",
                             MsgKind::Error, MsgButtons::OK);
    }
  } catch (const base::Exception&) {
    Prompts.ShowMessageBox("Unable to create Zip Configuration File to disk", "Error",
                           MsgKind::Error, MsgButtons::OK);
  }
}

void TZipWriter::NameBlockVolumes(Run& run) {
  // The whole set is on the disk: the volumes take their names. A single block is the archive
  // itself.
  if (run.volumeNames.size() == 1) run.volumeNames[0] = zipName_;
  for (std::size_t i = 0; i < run.volumeTemps.size(); ++i) {
    if (!base::RenameFile(run.volumeTemps[i], run.volumeNames[i])) {
      const int err = errno;
      throw base::EFCreateError(
          "Cannot create file \"" + run.volumeNames[i] + "\". " + std::strerror(err), err);
    }
    run.volumeTemps[i].clear();
  }
  base::SyncFolder(base::FolderOrCurrent(zipName_));
  if (run.volumeNames.size() > 1) zipName_ = run.volumeNames.back();
}

void TZipWriter::DiscardVolumes(Run& run) {
  run.out.reset();
  if (MultiMode() == TMultiMode::mmBlocks) {
    for (const std::string& temp : run.volumeTemps)
      if (!temp.empty()) base::DeleteFile(temp);
  } else {
    for (const std::string& name : run.volumeNames) base::DeleteFile(name);
  }
}

void TZipWriter::WriteVolumes(Run& run) {
  const bool blocks = MultiMode() == TMultiMode::mmBlocks;
  if (blocks) base::RemoveStaleWriterTemps(base::FolderOrCurrent(zipName_));
  const base::ScopeExit unlock([&run] {
    for (int fd : run.volumeLocks) base::FileDescriptor{fd}.Close();
  });
  StartEndRecord(run);
  // Each file is read once into its temporary file and copied once onto the volumes.
  run.totalBytes *= 2;
  try {
    OpenVolume(run);
    if (MultiZipInfo.SaveZipInfoOnFirstDisk)
      run.room -= static_cast<std::int64_t>(FilesList.size()) * (storePaths_ ? 83 : 58) +
                  run.end.CommentLength + 2070;
    AddListedFiles(run);
    const std::string central = PlaceCentralDirectory(run);
    PlaceEndRecord(run);
    CloseVolume(run.out, blocks ? &run.volumeLocks : nullptr);
    if (MultiZipInfo.SaveZipInfoOnFirstDisk && run.volumeNames.size() > 1)
      SaveZipConfigFile(run, central);
    if (blocks) NameBlockVolumes(run);
  } catch (...) {
    DiscardVolumes(run);
    throw;
  }
  if (OnTotalPercentDone) OnTotalPercentDone(*this, 100);
}

}  // namespace zip
