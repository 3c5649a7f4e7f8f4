// The libdeflate wrappers.
#include "zip/BufferDeflate.h"

#include <libdeflate.h>

#include <new>

namespace zip {

// Levels outside 1 to 9 are clamped before libdeflate sees them: 0 becomes 1 and 12 becomes 9.
BufferDeflater::BufferDeflater(int level)
    : compressor_(libdeflate_alloc_compressor(level < 1   ? 1
                                              : level > 9 ? 9
                                                          : level)) {
  // Turning a null compressor into std::bad_alloc means a constructed object always holds a live
  // compressor, which Compress and the destructor rely on.
  if (!compressor_) throw std::bad_alloc();
}

BufferDeflater::~BufferDeflater() {
  libdeflate_free_compressor(compressor_);
}

std::size_t BufferDeflater::Compress(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out,
                                     std::size_t outSize) {
  // libdeflate returns 0 when the compressed stream would not fit in outSize.
  return libdeflate_deflate_compress(compressor_, in, inSize, out, outSize);
}

BufferInflater::BufferInflater() : decompressor_(libdeflate_alloc_decompressor()) {
  if (!decompressor_) throw std::bad_alloc();
}

BufferInflater::~BufferInflater() {
  libdeflate_free_decompressor(decompressor_);
}

BufferInflater::Status BufferInflater::Inflate(const std::uint8_t* in, std::size_t inSize,
                                               std::uint8_t* out, std::size_t outSize,
                                               std::size_t& consumed) {
  std::size_t produced = 0;
  consumed = 0;
  // Because the _ex form is given &produced, a stream shorter than outSize still succeeds. For
  // example, outSize 100 with data that decodes to 60 bytes gives success with produced 60, so
  // SizeMismatch.
  switch (libdeflate_deflate_decompress_ex(decompressor_, in, inSize, out, outSize, &consumed,
                                           &produced)) {
    case LIBDEFLATE_SUCCESS:
      return produced == outSize ? Status::Ok : Status::SizeMismatch;
    case LIBDEFLATE_INSUFFICIENT_SPACE:
      return Status::SizeMismatch;
    // Bad data, and any other libdeflate result, become DataError.
    default:
      return Status::DataError;
  }
}

}  // namespace zip
