// Decoding and writing one small entry held in memory.
#include "zip/ExtractJob.h"

#include <sys/stat.h>
#include <unistd.h>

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
  if (!temp.empty()) ::unlink(temp.c_str());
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
      ::unlink(temp.c_str());
      temp.clear();
      outcome = Outcome::Bad;
      return;
    }
    Write(file);
    if (outcome == Outcome::WriteFailed) {
      ::unlink(temp.c_str());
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
  bool ok = true;
  for (std::size_t done = 0; ok && done < total;) {
    const ssize_t n = ::write(fd, data + done, std::min<std::size_t>(total - done, 1u << 30));
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      error = n == 0 ? EIO : errno;
      ok = false;
    }
  }
  if (ok) {
    ::fchmod(fd, mode);
    if (mtime) {
      struct timespec times[2];
      times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(*mtime);
      times[0].tv_nsec = times[1].tv_nsec = 0;
      ::futimens(fd, times);
    }
    if (flush && ::fsync(fd) != 0) {
      error = errno;
      ok = false;
    }
  }
  // A write the file system could not complete may only show when the file is closed.
  if (!file.Close() && ok && errno != EINTR) {
    error = errno;
    ok = false;
  }
  outcome = ok ? Outcome::Written : Outcome::WriteFailed;
}

}  // namespace zip
