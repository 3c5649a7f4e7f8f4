// Streams: the abstract stream, a stream on an open file descriptor, a file stream opened by name,
// and a memory stream. Positions and sizes are 64-bit.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace base {

enum class TSeekOrigin : int { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// File open modes: one access mode, optionally or-ed with one share mode. Share modes are
// advisory on POSIX and are not enforced.
inline constexpr unsigned fmOpenRead = 0x0000;
inline constexpr unsigned fmOpenWrite = 0x0001;
inline constexpr unsigned fmOpenReadWrite = 0x0002;
inline constexpr unsigned fmShareExclusive = 0x0010;
inline constexpr unsigned fmShareDenyWrite = 0x0020;
inline constexpr unsigned fmShareDenyRead = 0x0030;
inline constexpr unsigned fmShareDenyNone = 0x0040;
inline constexpr unsigned fmCreate =
    0xFFFF;  // create, or truncate an existing file, for reading and writing

class Stream {
 public:
  virtual ~Stream() = default;
  Stream() = default;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Reads up to count bytes; returns how many were read (fewer at the end of the data).
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  // Writes up to count bytes; returns how many were taken.
  virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
  // Moves the position; returns the new position. Throws EStreamError when that is impossible.
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
  virtual std::int64_t Size();
  // Truncates or extends the stream. Throws EStreamError on failure.
  virtual void SetSize(std::int64_t size);
  // The errno of the last failed read or write of a file underneath; 0 when none failed or the
  // stream has no file.
  virtual int LastError() const { return 0; }

  std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(std::int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }
  // Read or write exactly count bytes; throws EStreamError ("Stream read error" / "Stream write
  // error") otherwise.
  void ReadBuffer(void* buffer, std::int64_t count);
  void WriteBuffer(const void* buffer, std::int64_t count);
  // Copies count bytes from source's position (count 0: all of source from its start). Returns
  // the bytes copied; throws EStreamError on a short read or write.
  std::int64_t CopyFrom(Stream& source, std::int64_t count);
};

// A stream on a file descriptor it does not own.
class HandleStream : public Stream {
 public:
  explicit HandleStream(int handle) : handle_(handle) {}
  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override;
  void SetSize(std::int64_t size) override;
  int Handle() const { return handle_; }
  int LastError() const override { return lastError_; }

 protected:
  // Ends a read or write that moved done bytes: keeps its error, moves the known position on.
  std::int64_t Moved(std::int64_t done, const std::error_code& error);

  int handle_;
  int lastError_ = 0;
  std::int64_t pos_ = -1;  // the descriptor's position as this stream moved it; -1 unknown
};

// A file opened by name; closed on destruction. Throws EFOpenError ('Cannot open file "%s". %s')
// or EFCreateError ('Cannot create file "%s". %s') with the system's reason, carrying its errno.
class FileStream : public HandleStream {
 public:
  FileStream(const std::string& fileName, unsigned mode);
  // Takes over an open descriptor of the file fileName.
  FileStream(int handle, const std::string& fileName) : HandleStream(handle), fileName_(fileName) {}
  ~FileStream() override;
  const std::string& FileName() const { return fileName_; }

 private:
  std::string fileName_;
};

// A growable stream in memory.
class MemoryStream : public Stream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<std::uint8_t> data) : data_(std::move(data)) {}
  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  void SetSize(std::int64_t size) override;
  const std::vector<std::uint8_t>& Data() const { return data_; }
  std::vector<std::uint8_t>& Data() { return data_; }

 private:
  std::vector<std::uint8_t> data_;
  std::int64_t pos_ = 0;
};

}  // namespace base
