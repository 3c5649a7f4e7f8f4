// The one place the library meets zlib: raw deflate and raw inflate (RFC 1951, 32 KiB window,
// no zlib header or trailer) behind small RAII classes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace zip {

class RawInflater {
 public:
  enum class Status { Ok, StreamEnd, NeedInput, DataError };
  // Throws std::bad_alloc when zlib cannot obtain its state.
  RawInflater();
  ~RawInflater();
  RawInflater(const RawInflater&) = delete;
  RawInflater& operator=(const RawInflater&) = delete;

  // Inflates from in into out; adds what it used and produced to consumed and produced.
  // StreamEnd once the final block is complete; NeedInput when it needs more input to go on
  // (with no output room left it returns Ok); DataError for invalid data.
  Status Inflate(const std::uint8_t* in, std::size_t inSize, std::size_t& consumed,
                 std::uint8_t* out, std::size_t outSize, std::size_t& produced);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// How InflateStream ended: the stream's end was reached, the input ended before it (nothing
// more came out once it was used up), the output refused a piece, or the data is invalid.
enum class InflateEnd { StreamEnd, InputEnded, OutputRefused, DataError };
// The next piece of compressed input; empty at the end of the input.
using InflateInput = std::function<std::span<const std::uint8_t>()>;
// Takes a piece of inflated output; false stops inflating.
using InflateOutput = std::function<bool(const std::uint8_t* data, std::size_t n)>;
// Inflates one raw deflate stream piece by piece, handing out at most pieceSize bytes at a time.
InflateEnd InflateStream(RawInflater& inflater, std::size_t pieceSize, const InflateInput& input,
                         const InflateOutput& output);

class RawDeflater {
 public:
  // level 1 to 9. Throws std::bad_alloc when zlib cannot obtain its state.
  explicit RawDeflater(int level);
  ~RawDeflater();
  RawDeflater(const RawDeflater&) = delete;
  RawDeflater& operator=(const RawDeflater&) = delete;

  // Starts a new stream at the same level, keeping the working memory.
  void Reset();
  // Compresses in (finish: the last input) into out; adds what it used and produced. Returns
  // true once everything, with finish, has been flushed out.
  bool Deflate(const std::uint8_t* in, std::size_t inSize, std::size_t& consumed, bool finish,
               std::uint8_t* out, std::size_t outSize, std::size_t& produced);
  // Compresses one block of a stream that is cut into blocks compressed independently: starts
  // afresh with the window (the input just before the block, up to 32 KiB) as dictionary and
  // ends with a sync flush, or with the end of the stream when last, so that the outputs of
  // consecutive blocks concatenate into one stream. The output goes to the front of out, which
  // grows as needed; returns its length.
  std::size_t DeflateBlock(const std::uint8_t* window, std::size_t windowSize,
                           const std::uint8_t* in, std::size_t inSize, bool last,
                           std::vector<std::uint8_t>& out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zip
