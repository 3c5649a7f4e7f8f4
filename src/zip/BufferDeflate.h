// Whole-buffer raw deflate and inflate with libdeflate, for entries whose data is entirely in
// memory: about twice as fast as zlib's streaming at the same ratio. Streams cut into blocks, and
// data of unknown length, stay with zlib (Zlib.h).
#pragma once

#include <cstddef>
#include <cstdint>

struct libdeflate_compressor;
struct libdeflate_decompressor;

namespace zip {

class BufferDeflater {
 public:
  // level 1 to 9 (the ZIP levels; libdeflate's own scale is used for the same meaning). Throws
  // std::bad_alloc when the working memory cannot be had.
  explicit BufferDeflater(int level);
  ~BufferDeflater();
  BufferDeflater(const BufferDeflater&) = delete;
  BufferDeflater& operator=(const BufferDeflater&) = delete;

  // Compresses in into out as one complete raw deflate stream; returns its length, or 0 when it
  // does not fit in outSize (the caller then stores the data as it is).
  std::size_t Compress(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out,
                       std::size_t outSize);

 private:
  libdeflate_compressor* compressor_;
};

class BufferInflater {
 public:
  enum class Status { Ok, DataError, SizeMismatch };
  // Throws std::bad_alloc when the working memory cannot be had.
  BufferInflater();
  ~BufferInflater();
  BufferInflater(const BufferInflater&) = delete;
  BufferInflater& operator=(const BufferInflater&) = delete;

  // Inflates one complete raw deflate stream from in into out, which must come out exactly
  // outSize bytes long (SizeMismatch otherwise); consumed is the length of the stream, so that
  // trailing bytes can be told apart.
  Status Inflate(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out, std::size_t outSize,
                 std::size_t& consumed);

 private:
  libdeflate_decompressor* decompressor_;
};

}  // namespace zip
