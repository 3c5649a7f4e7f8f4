// zlib behind RAII: raw inflate and deflate.
#include "zip/Zlib.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>
#include <stdexcept>
#include <vector>

namespace zip {

namespace {
// zlib counts in uInt; feed it at most this much at a time.
constexpr std::size_t kMaxChunk = UINT_MAX / 2;
}  // namespace

// Keeps the z_stream out of the header. Value-initialising it leaves zalloc, zfree and opaque
// null, so zlib uses its default allocator.
struct RawInflater::State {
  z_stream z{};
};

// Negative window bits select raw deflate data with a 32 KiB window and no zlib header or
// checksum. Any failure to initialise is reported as std::bad_alloc.
RawInflater::RawInflater() : state_(std::make_unique<State>()) {
  if (inflateInit2(&state_->z, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
}

RawInflater::~RawInflater() {
  inflateEnd(&state_->z);
}

// Both sizes are clamped to kMaxChunk so they fit zlib's uInt fields. With larger buffers the
// caller sees less consumed or produced than offered, and calls again with the rest.
RawInflater::Status RawInflater::Inflate(const std::uint8_t* in, std::size_t inSize,
                                         std::size_t& consumed, std::uint8_t* out,
                                         std::size_t outSize, std::size_t& produced) {
  z_stream& z = state_->z;
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = static_cast<uInt>(std::min(inSize, kMaxChunk));
  z.next_out = out;
  z.avail_out = static_cast<uInt>(std::min(outSize, kMaxChunk));
  uInt inBefore = z.avail_in, outBefore = z.avail_out;
  int rc = inflate(&z, Z_NO_FLUSH);
  // The counts are added rather than assigned, so a caller can total them over many calls.
  consumed += inBefore - z.avail_in;
  produced += outBefore - z.avail_out;
  switch (rc) {
    case Z_STREAM_END:
      return Status::StreamEnd;
    case Z_OK:
      return Status::Ok;
    // Z_BUF_ERROR means no progress was possible. If the output is full that is only a full buffer
    // (Ok); otherwise the input has run out (NeedInput).
    case Z_BUF_ERROR:
      return z.avail_out == 0 ? Status::Ok : Status::NeedInput;
    case Z_MEM_ERROR:
      throw std::bad_alloc();
    default:
      return Status::DataError;
  }
}

// One piece buffer is reused for every call. New input is fetched only once the current span is
// used up. After input() returns an empty span, Inflate keeps being called with no input so that
// output zlib still holds can drain.
InflateEnd InflateStream(RawInflater& inflater, std::size_t pieceSize, const InflateInput& input,
                         const InflateOutput& output) {
  std::vector<std::uint8_t> piece(pieceSize);
  std::span<const std::uint8_t> in;
  bool inputDone = false;
  for (;;) {
    if (in.empty() && !inputDone) {
      in = input();
      inputDone = in.empty();
    }
    std::size_t used = 0, made = 0;
    const auto st = inflater.Inflate(in.data(), in.size(), used, piece.data(), piece.size(), made);
    in = in.subspan(used);
    // Output is handed on before the status is checked, so the last piece of a StreamEnd call is
    // not lost.
    if (made && !output(piece.data(), made)) return InflateEnd::OutputRefused;
    if (st == RawInflater::Status::StreamEnd) return InflateEnd::StreamEnd;
    if (st == RawInflater::Status::DataError) return InflateEnd::DataError;
    // Input used up and nothing more comes out: the data ended before the stream did.
    if (inputDone && made == 0) return InflateEnd::InputEnded;
  }
}

struct RawDeflater::State {
  z_stream z{};
};

RawDeflater::RawDeflater(int level) : state_(std::make_unique<State>()) {
  if (deflateInit2(&state_->z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::bad_alloc();
}

RawDeflater::~RawDeflater() {
  deflateEnd(&state_->z);
}

void RawDeflater::Reset() {
  deflateReset(&state_->z);
}

// Z_FINISH is passed only when the whole input fits in this call. With finish and inSize of
// kMaxChunk + 10, the first call uses Z_NO_FLUSH, and the finish takes effect on the call with the
// last 10 bytes.
bool RawDeflater::Deflate(const std::uint8_t* in, std::size_t inSize, std::size_t& consumed,
                          bool finish, std::uint8_t* out, std::size_t outSize,
                          std::size_t& produced) {
  z_stream& z = state_->z;
  std::size_t inChunk = std::min(inSize, kMaxChunk);
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = static_cast<uInt>(inChunk);
  z.next_out = out;
  z.avail_out = static_cast<uInt>(std::min(outSize, kMaxChunk));
  uInt inBefore = z.avail_in, outBefore = z.avail_out;
  int rc = deflate(&z, finish && inChunk == inSize ? Z_FINISH : Z_NO_FLUSH);
  consumed += inBefore - z.avail_in;
  produced += outBefore - z.avail_out;
  if (rc == Z_MEM_ERROR) throw std::bad_alloc();
  return rc == Z_STREAM_END;
}

// Resetting and then setting the dictionary lets matches reach back into the previous block's
// tail. The stream still starts afresh, with no state from earlier blocks. out is never shrunk;
// only its first produced bytes are valid.
std::size_t RawDeflater::DeflateBlock(const std::uint8_t* window, std::size_t windowSize,
                                      const std::uint8_t* in, std::size_t inSize, bool last,
                                      std::vector<std::uint8_t>& out) {
  z_stream& z = state_->z;
  if (inSize > kMaxChunk || windowSize > kMaxChunk) throw std::length_error("Block too large");
  deflateReset(&z);
  if (windowSize > 0 && deflateSetDictionary(&z, window, static_cast<uInt>(windowSize)) != Z_OK)
    throw std::logic_error("Deflate refused the dictionary");
  // Room for the worst case and the flush marker, so one call normally does it.
  std::size_t room = deflateBound(&z, static_cast<uLong>(inSize)) + 16;
  if (out.size() < room) out.resize(room);
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = static_cast<uInt>(inSize);
  std::size_t produced = 0;
  for (;;) {
    z.next_out = out.data() + produced;
    z.avail_out = static_cast<uInt>(std::min(out.size() - produced, kMaxChunk));
    uInt before = z.avail_out;
    int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    produced += before - z.avail_out;
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    if (rc == Z_STREAM_ERROR) throw std::logic_error("Deflate stream error");
    // Without last, the flush is complete once all input is used and output room is left over. A
    // full output may still hold more, so out is doubled and the loop resumes at produced.
    if (last ? rc == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0)) return produced;
    if (z.avail_out == 0) out.resize(out.size() * 2);
  }
}

}  // namespace zip
