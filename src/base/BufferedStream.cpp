// Buffered streams.
#include "base/BufferedStream.h"

#include <algorithm>
#include <cstring>

#include "base/Errors.h"
#include "base/File.h"

namespace base {

// A size of zero or less falls back to kZipBufferSize; stream_ is only borrowed here.
BufferedStream::BufferedStream(Stream* stream, int bufferSize, bool flushOnDestroy)
    : stream_(stream),
      buffer_(static_cast<std::size_t>(bufferSize > 0 ? bufferSize : kZipBufferSize)),
      flushOnDestroy_(flushOnDestroy) {}

BufferedStream::~BufferedStream() {
  CloseBuffer();
}

void BufferedStream::CloseBuffer() {
  // Clearing stream_ at the end makes later calls do nothing, so the base destructor's call after
  // BufferedFileStream's does not touch the destroyed file.
  if (!stream_) return;
  if (state_ == State::bsWriting) FlushBuffer();
  if (flushOnDestroy_ && written_) {
    if (auto* h = dynamic_cast<HandleStream*>(stream_)) SyncFile(h->Handle());
  }
  stream_ = nullptr;
}

std::int64_t BufferedStream::LogicalPosition() {
  std::int64_t pos = stream_->Position();
  // A negative current_ marks the buffer as dropped after a seek, so the wrapped stream's position
  // is the logical one.
  if (current_ < 0) return pos;
  // After reading 4096 bytes from 0 and taking 100, the file is at 4096 with 3996 unread, so the
  // logical position is 100.
  if (state_ == State::bsReading) return pos - (end_ - current_);
  // Buffered bytes are not in the file yet, so they are counted on top of its position.
  if (state_ == State::bsWriting) return pos + current_;
  return pos;
}

bool BufferedStream::FillBuffer() {
  std::int64_t n = stream_->Read(buffer_.data(), static_cast<std::int64_t>(buffer_.size()));
  current_ = 0;
  // A fresh fill allows put-backs only down to the start of the new data.
  putBackFloor_ = 0;
  end_ = n;
  state_ = n > 0 ? State::bsReading : State::bsIdle;
  if (OnFill) OnFill(*this);
  return n > 0;
}

bool BufferedStream::FlushBuffer() {
  std::int64_t pending = state_ == State::bsWriting && current_ > 0 ? current_ : 0;
  // Once error_ is set, nothing more is written to the file.
  std::int64_t written = pending > 0 && error_ == 0 ? stream_->Write(buffer_.data(), pending) : 0;
  current_ = 0;
  end_ = 0;
  state_ = State::bsIdle;
  // Bytes that did not reach the file leave a hole: the stream fails from here on.
  if (written != pending && error_ == 0)
    error_ = stream_->LastError() != 0 ? stream_->LastError() : EIO;
  if (OnFlush) OnFlush(*this);
  // False for a short write now or for any earlier error.
  return written == pending && error_ == 0;
}

std::int64_t BufferedStream::Read(void* buffer, std::int64_t count) {
  if (state_ == State::bsWriting) FlushBuffer();
  if (current_ < 0 || state_ != State::bsReading) current_ = end_ = 0;
  auto* out = static_cast<char*>(buffer);
  std::int64_t done = 0;
  while (count > 0) {
    // At end of data the loop stops, so fewer than count bytes may be returned.
    if (current_ >= end_ && !FillBuffer()) break;
    std::int64_t n = std::min(count, end_ - current_);
    std::memcpy(out + done, buffer_.data() + current_, static_cast<std::size_t>(n));
    current_ += n;
    done += n;
    count -= n;
  }
  return done;
}

std::int64_t BufferedStream::Write(const void* buffer, std::int64_t count) {
  if (state_ == State::bsReading) {
    // While reading, the file is ahead of the logical position; seeking back makes the write land
    // where the reader stopped.
    stream_->Seek(LogicalPosition(), TSeekOrigin::soBeginning);
    current_ = -1;
    state_ = State::bsIdle;
  }
  if (current_ < 0 || state_ != State::bsWriting) current_ = 0;
  // With a 4096-byte buffer holding 4000 bytes, a 200-byte write copies 96, flushes, then copies
  // the other 104.
  end_ = static_cast<std::int64_t>(buffer_.size());
  const auto* in = static_cast<const char*>(buffer);
  std::int64_t done = 0;
  while (count > 0) {
    std::int64_t n = std::min(count, end_ - current_);
    std::memcpy(buffer_.data() + current_, in + done, static_cast<std::size_t>(n));
    current_ += n;
    done += n;
    count -= n;
    state_ = State::bsWriting;
    if (current_ >= end_) {
      bool ok = FlushBuffer();
      end_ = static_cast<std::int64_t>(buffer_.size());
      if (!ok) break;
    }
  }
  state_ = current_ > 0 ? State::bsWriting : State::bsIdle;
  written_ = true;
  return done;
}

std::int64_t BufferedStream::Size() {
  std::int64_t size = stream_->Size();
  if (state_ == State::bsWriting && current_ > 0)
    size = std::max(size, stream_->Position() + current_);
  return size;
}

std::int64_t BufferedStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t logical = LogicalPosition();
  std::int64_t target;
  switch (origin) {
    case TSeekOrigin::soBeginning:
      target = offset;
      break;
    case TSeekOrigin::soCurrent:
      target = logical + offset;
      break;
    case TSeekOrigin::soEnd:
      // Only the offset's size counts: 10 and -10 both mean 10 bytes before the end.
      target = Size() - (offset < 0 ? -offset : offset);
      break;
    default:
      throw Exception("Invalid seek origin (" + std::to_string(static_cast<int>(origin)) + ")");
  }
  // A seek to the current position keeps the buffer as it is.
  if (target == logical) return target;
  if (state_ == State::bsReading && current_ >= 0) {
    // A target inside the bytes already buffered is reached without touching the file.
    std::int64_t bufferStart = logical - current_;
    // With bytes 8192 to 12287 buffered, a target of 9000 sets current_ to 808; the end of the
    // buffer itself also counts.
    if (target >= bufferStart && target <= bufferStart + end_) {
      current_ = target - bufferStart;
      putBackFloor_ = current_;  // as after any seek, nothing before it can be put back
      return target;
    }
  }
  if (state_ == State::bsWriting && !FlushBuffer())
    throw Exception(WithReason("Seek failed: cannot write buffer", LastError()), LastError());
  stream_->Seek(target, TSeekOrigin::soBeginning);
  current_ = -1;
  end_ = 0;
  state_ = State::bsIdle;
  return target;
}

void BufferedStream::SetSize(std::int64_t size) {
  if (state_ == State::bsWriting && !FlushBuffer())
    throw EStreamError(WithReason("Stream write error", LastError()), LastError());
  std::int64_t pos = LogicalPosition();
  current_ = -1;
  end_ = 0;
  state_ = State::bsIdle;
  stream_->SetSize(size);
  // The old position is kept, but clamped to the new size.
  stream_->Seek(std::min(pos, size), TSeekOrigin::soBeginning);
}

void BufferedStream::PutBack(char c) {
  // Put-back only reaches bytes read since the last fill or seek.
  if (current_ <= putBackFloor_) throw EStreamError("Put back overflow");
  buffer_[static_cast<std::size_t>(--current_)] = c;
}

BufferedFileStream::BufferedFileStream(const std::string& fileName, int bufferSize,
                                       bool flushOnClose, unsigned mode)
    : BufferedFileStream(std::make_unique<FileStream>(fileName, mode), bufferSize, flushOnClose,
                         mode) {}

BufferedFileStream::BufferedFileStream(std::unique_ptr<FileStream> file, int bufferSize,
                                       bool flushOnClose, unsigned mode)
    : BufferedStream(file.get(), bufferSize, flushOnClose && (mode & 3) != 0),
      file_(std::move(file)) {}

BufferedFileStream::BufferedFileStream(std::unique_ptr<FileStream> file, int bufferSize,
                                       bool flushOnClose)
    : BufferedFileStream(std::move(file), bufferSize, flushOnClose, fmOpenReadWrite) {}

BufferedFileStream::~BufferedFileStream() {
  // Flushing here runs while file_ still exists; the base destructor then finds stream_ cleared.
  CloseBuffer();
}

}  // namespace base
