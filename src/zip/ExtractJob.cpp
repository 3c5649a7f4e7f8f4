// Decoding and writing one small entry held in memory.
#include "zip/ExtractJob.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <span>

#include "base/FileUtils.h"
#include "zip/BufferDeflate.h"
#include "zip/Crc32.h"
#include "zip/Zlib.h"

namespace zip {

std::string SizeDiffersText(std::int64_t declared, std::int64_t decoded, bool more) {
  return "size differs: declared " + std::to_string(declared) + " bytes, decoded " +
         (more ? std::string("more") : std::to_string(decoded));
}

ExtractJob::~ExtractJob() {
  if (!temp.empty()) base::RemoveFile(temp);
}

void ExtractJob::Run(std::unique_ptr<BufferInflater>& inflater) noexcept {
  try {
    if (!write) {
      Decode(inflater);
      outcome = decoded && actualCrc == crc ? Outcome::Passed : Outcome::Bad;
      return;
    }
    // The temporary file comes first, as on the streaming path, so that an entry that cannot be
    // created fails as such even when its data is damaged too.
    base::FileDescriptor file(base::CreateTempFile(folder, temp));
    if (!file.valid()) {
      error = errno;
      outcome = Outcome::CreateFailed;
      return;
    }
    Decode(inflater);
    if (!decoded || actualCrc != crc) {
      file.Close();
      base::RemoveFile(temp);
      temp.clear();
      outcome = Outcome::Bad;
      return;
    }
    Write(file);
    if (outcome == Outcome::WriteFailed) {
      base::RemoveFile(temp);
      temp.clear();
    }
  } catch (...) {
    failure = std::current_exception();
  }
}

void ExtractJob::Decode(std::unique_ptr<BufferInflater>& inflater) {
  const std::uint8_t* out = buffer.get();
  bool more = false;
  if (!deflated) {
    // Stored data is its own output. Taken in the streaming path's pieces, so that a length
    // other than declared gives the same account of how much came out.
    for (std::size_t at = 0; at < packed; at += kExtractChunk) {
      const std::size_t n = std::min(kExtractChunk, packed - at);
      if (written + static_cast<std::int64_t>(n) > size) {
        more = true;
        break;
      }
      written += static_cast<std::int64_t>(n);
    }
  } else {
    std::uint8_t* room = buffer.get() + packed;
    out = room;
    try {
      if (!inflater) inflater = std::make_unique<BufferInflater>();
      std::size_t used = 0;
      if (inflater->Inflate(buffer.get(), packed, room, static_cast<std::size_t>(size), used) ==
          BufferInflater::Status::Ok)
        written = size;
      else
        more = InflateInChunks(room);
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
      problem = "out of memory";
      return;
    }
  }
  actualCrc = Crc32Of(out, static_cast<std::size_t>(written));
  if (!problem.empty()) return;
  if (more || written != size)
    problem = SizeDiffersText(size, written, more);
  else
    decoded = true;
}

bool ExtractJob::InflateInChunks(std::uint8_t* out) {
  written = 0;
  RawInflater inflater;
  std::size_t offset = 0;
  const auto input = [&]() {
    const std::size_t n = std::min(kExtractChunk, packed - offset);
    const std::span<const std::uint8_t> in(buffer.get() + offset, n);
    offset += n;
    return in;
  };
  const auto output = [&](const std::uint8_t* data, std::size_t n) {
    if (written + static_cast<std::int64_t>(n) > size) return false;
    std::memcpy(out + written, data, n);
    written += static_cast<std::int64_t>(n);
    return true;
  };
  const InflateEnd end = InflateStream(inflater, kExtractChunk, input, output);
  if (end == InflateEnd::DataError) problem = "invalid deflate data";
  return end == InflateEnd::OutputRefused;
}

void ExtractJob::Write(base::FileDescriptor& file) {
  const int fd = file.get();
  const std::uint8_t* data = deflated ? buffer.get() + packed : buffer.get();
  const auto total = static_cast<std::size_t>(size);
  std::error_code failed = base::WriteAll(fd, data, total).error;
  if (!failed) {
    base::SetFileMode(fd, mode);
    if (mtime) base::SetFileTimes(fd, *mtime);
    if (flush) failed = base::SyncFile(fd);
  }
  // A write the file system could not complete may only show when the file is closed.
  const std::error_code closed = file.Close();
  if (!failed) failed = closed;
  if (failed) error = failed.value();
  outcome = failed ? Outcome::WriteFailed : Outcome::Written;
}

}  // namespace zip
