// One small entry's extraction as a unit of work that needs neither the archive nor the reader:
// its compressed bytes are already in memory, and Run decodes them, checks size and CRC, and
// writes a temporary file beside the target with the entry's mode and time (or, for a test, only
// checks). Moving that file into place, and every event and counter, stay with the reader's
// thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace base {
class FileDescriptor;
}  // namespace base

namespace zip {

class BufferInflater;

// The piece size of streaming decoding, and the step of the progress events of an entry.
inline constexpr std::size_t kExtractChunk = 32768;

// The reason an entry's decoded length is wrong: "size differs: declared N bytes, decoded more"
// (more than declared) or "... decoded M".
std::string SizeDiffersText(std::int64_t declared, std::int64_t decoded, bool more);

struct ExtractJob {
  enum class Outcome { NotRun, CreateFailed, Bad, WriteFailed, Written, Passed };

  ExtractJob() = default;
  // Removes the temporary file unless Release was called.
  ~ExtractJob();
  ExtractJob(const ExtractJob&) = delete;
  ExtractJob& operator=(const ExtractJob&) = delete;

  // Set by the reader's thread before Run.
  int index = 0;
  std::string storedName;  // the entry's name in the archive
  std::string target;      // the file to create
  std::string folder;      // where the temporary file goes: the target's folder
  bool deflated = false;   // else stored
  std::int64_t size = 0;   // declared uncompressed size
  std::uint32_t crc = 0;   // declared CRC-32
  std::size_t packed = 0;  // compressed bytes at the front of buffer
  // The compressed bytes, followed for a deflated entry by room for size bytes.
  std::unique_ptr<std::uint8_t[]> buffer;
  std::uint32_t mode = 0644;
  std::optional<std::int64_t> mtime;  // seconds since the epoch; none leaves the time alone
  bool flush = false;                 // sync the file to the disk before closing it
  bool write = true;                  // false: only decode and check (Passed or Bad)

  // Set by Run.
  Outcome outcome = Outcome::NotRun;
  std::string temp;          // the written temporary file (Written only)
  std::int64_t written = 0;  // bytes decoded before the data ended or failed
  std::uint32_t actualCrc = 0;
  bool decoded = false;        // the data decoded to exactly size bytes
  std::string problem;         // why not, when not
  bool outOfMemory = false;    // no working memory for the decoder
  int error = 0;               // errno of a failed create or write
  std::exception_ptr failure;  // anything else Run threw; rethrown by the reader's thread

  // The memory the job holds while queued.
  std::size_t Bytes() const { return packed + (deflated ? static_cast<std::size_t>(size) : 0); }
  // Decodes and, when size and CRC match, writes the temporary file; inflater is this thread's
  // own, made on first use. Never throws: anything unexpected lands in failure.
  void Run(std::unique_ptr<BufferInflater>& inflater) noexcept;
  // The temporary file was moved into place: it is no longer the job's to remove.
  void Release() { temp.clear(); }

 private:
  void Decode(std::unique_ptr<BufferInflater>& inflater);
  // Decodes again piece by piece with zlib, as the streaming path does, what the whole-buffer
  // decoder refused, so that the verdict and its reason are the same on either path (a stream
  // whose end is missing still passes when every declared byte came out, for one). True when
  // more came out than declared.
  bool InflateInChunks(std::uint8_t* out);
  // Writes the decoded bytes, sets mode and time, closes the file.
  void Write(base::FileDescriptor& file);
};

}  // namespace zip
