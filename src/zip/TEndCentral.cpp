// The end of central directory record: search, ZIP64 form, writing.
#include "zip/TEndCentral.h"

#include <algorithm>
#include <vector>

#include "base/LittleEndian.h"
#include "base/Stream.h"
#include "zip/ZipFormat.h"

namespace zip {

// Resets to an empty archive's record: the signature stays the end signature, so a cleared record
// can be written as it is, and the comment text is dropped along with its length and offset.
void TEndCentral::Clear() {
  Signature = kEndCentralSignature;
  ThisDisk = CentralDirectoryDisk = 0;
  EntriesThisDisk = TotalEntries = 0;
  CentralDirectorySize = CentralDirectoryOffset = 0;
  CommentLength = 0;
  CommentOffset = 0;
  CommentChanged = 0;
  CentralDirectoryEnd = 0;
  comment_.reset();
}

void TEndCentral::Assign(const TEndCentral& s) {
  // Self-assignment returns at once, so nothing is read from fields this call is overwriting.
  if (&s == this) return;
  Signature = s.Signature;
  ThisDisk = s.ThisDisk;
  CentralDirectoryDisk = s.CentralDirectoryDisk;
  EntriesThisDisk = s.EntriesThisDisk;
  TotalEntries = s.TotalEntries;
  CentralDirectorySize = s.CentralDirectorySize;
  CentralDirectoryOffset = s.CentralDirectoryOffset;
  CommentLength = s.CommentLength;
  CommentOffset = s.CommentOffset;
  // When the source has no comment loaded, this record's own comment_ is left as it was, while
  // CommentLength comes from the source; CommentChanged and CentralDirectoryEnd keep this object's
  // values.
  if (s.CommentLength != 0 && s.comment_) SetComment(*s.comment_);
}

void TEndCentral::SetComment(const std::string& text) {
  if (text.empty()) {
    comment_.reset();
    CommentLength = 0;
  } else {
    // Longer text is cut to kMaxCommentLength, so the length always fits the 16-bit field written
    // by SaveToStream.
    comment_ = text.substr(0, kMaxCommentLength);
    CommentLength = static_cast<std::uint16_t>(comment_->size());
  }
}

// A value equal to its marker counts too, because in the fixed record the marker itself means the
// real value is in the ZIP64 record.
bool TEndCentral::NeedsZip64() const {
  return TotalEntries >= kZip64Marker16 || EntriesThisDisk >= kZip64Marker16 ||
         CentralDirectorySize >= kZip64Marker32 || CentralDirectoryOffset >= kZip64Marker32 ||
         ThisDisk >= kZip64Marker16 || CentralDirectoryDisk >= kZip64Marker16;
}

std::int64_t TEndCentral::RecordSize() const {
  return kEndCentralSize + CommentLength + (NeedsZip64() ? kZip64EndSize + kZip64LocatorSize : 0);
}

void TEndCentral::SaveToStream(base::Stream& stream) const {
  base::ByteWriter w;
  bool zip64 = NeedsZip64();
  // Only in ZIP64 form are large values replaced by the marker; otherwise NeedsZip64 has already
  // shown every value fits, so the casts lose nothing.
  auto clip16 = [zip64](std::uint64_t v) {
    return static_cast<std::uint16_t>(zip64 && v >= kZip64Marker16 ? kZip64Marker16 : v);
  };
  auto clip32 = [zip64](std::int64_t v) {
    return static_cast<std::uint32_t>(zip64 && v >= kZip64Marker32 ? kZip64Marker32 : v);
  };
  if (zip64) {
    // The locator must hold the ZIP64 record's own offset, so the position is taken before
    // anything is written; the whole buffer goes out in one write at the end.
    std::int64_t recordOffset = stream.Position();
    w.U32(kZip64EndSignature);
    // The stored size leaves out the 12 bytes of the signature and this size field.
    w.U64(kZip64EndSize - 12);
    w.U16(kVersionZip64 | (kHostUnix << 8));
    w.U16(kVersionZip64);
    w.U32(ThisDisk);
    w.U32(CentralDirectoryDisk);
    w.U64(EntriesThisDisk);
    w.U64(TotalEntries);
    w.U64(static_cast<std::uint64_t>(CentralDirectorySize));
    w.U64(static_cast<std::uint64_t>(CentralDirectoryOffset));
    w.U32(kZip64LocatorSignature);
    w.U32(ThisDisk);
    w.U64(static_cast<std::uint64_t>(recordOffset));
    // The total disk count: disks are numbered from 0, so this is the current disk plus one.
    w.U32(ThisDisk + 1);
  }
  w.U32(Signature);
  w.U16(clip16(ThisDisk));
  w.U16(clip16(CentralDirectoryDisk));
  w.U16(clip16(EntriesThisDisk));
  w.U16(clip16(TotalEntries));
  w.U32(clip32(CentralDirectorySize));
  w.U32(clip32(CentralDirectoryOffset));
  // The length written is that of the loaded text, not CommentLength, so a record with a length
  // but no loaded comment is saved with no comment.
  bool withComment = CommentLength != 0 && comment_;
  w.U16(withComment ? static_cast<std::uint16_t>(comment_->size()) : 0);
  if (withComment) w.Bytes(*comment_);
  stream.WriteBuffer(w.Data().data(), static_cast<std::int64_t>(w.Size()));
}

bool TEndCentral::FindInStream(base::Stream& stream) {
  std::int64_t size = stream.Size();
  if (size == 0) {
    Clear();
    return true;
  }
  if (size < kEndCentralSize) return false;
  // The record can start at most its fixed size plus the longest comment before the end, so only
  // that tail is read.
  std::int64_t tail = std::min<std::int64_t>(size, kEndCentralSize + kMaxCommentLength);
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(tail));
  stream.Seek(size - tail, base::TSeekOrigin::soBeginning);
  if (stream.Read(buf.data(), tail) != tail) return false;
  // Scanning backward from the last place a whole record fits, so the record nearest the end is
  // the one found.
  for (std::int64_t i = tail - kEndCentralSize; i >= 0; --i) {
    if (buf[static_cast<std::size_t>(i)] != 0x50) continue;
    if (base::ReadU32LE(&buf[static_cast<std::size_t>(i)]) != kEndCentralSignature) continue;
    base::ByteReader r(&buf[static_cast<std::size_t>(i)], kEndCentralSize);
    comment_.reset();
    Signature = r.U32();
    ThisDisk = r.U16();
    CentralDirectoryDisk = r.U16();
    EntriesThisDisk = r.U16();
    TotalEntries = r.U16();
    CentralDirectorySize = r.U32();
    CentralDirectoryOffset = r.U32();
    CommentLength = r.U16();
    // For a 100-byte stream with tail 100 and a match at i = 78, the record starts at 78 and the
    // comment at 100, where the stream ends: no comment.
    std::int64_t recordOffset = size - tail + i;
    CommentOffset = recordOffset + kEndCentralSize;
    CentralDirectoryEnd = recordOffset;
    // Any field holding its marker sends the reader to the ZIP64 record; if that fails, the 16-
    // and 32-bit values stay.
    if (ThisDisk == kZip64Marker16 || CentralDirectoryDisk == kZip64Marker16 ||
        EntriesThisDisk == kZip64Marker16 || TotalEntries == kZip64Marker16 ||
        CentralDirectorySize == kZip64Marker32 || CentralDirectoryOffset == kZip64Marker32)
      ReadZip64(stream, recordOffset);
    return true;
  }
  return false;
}

void TEndCentral::ReadZip64(base::Stream& stream, std::int64_t recordOffset) {
  // The locator lies immediately before the end record; with too little room before it, nothing is
  // read.
  if (recordOffset < kZip64LocatorSize) return;
  std::uint8_t loc[kZip64LocatorSize];
  stream.Seek(recordOffset - kZip64LocatorSize, base::TSeekOrigin::soBeginning);
  if (stream.Read(loc, kZip64LocatorSize) != kZip64LocatorSize) return;
  base::ByteReader l(loc, sizeof loc);
  if (l.U32() != kZip64LocatorSignature) return;
  l.U32();
  auto zip64Offset = static_cast<std::int64_t>(l.U64());
  // The ZIP64 record must fit wholly before the locator.
  if (zip64Offset < 0 || zip64Offset > recordOffset - kZip64LocatorSize - kZip64EndSize) return;
  std::uint8_t rec[kZip64EndSize];
  stream.Seek(zip64Offset, base::TSeekOrigin::soBeginning);
  if (stream.Read(rec, kZip64EndSize) != kZip64EndSize) return;
  base::ByteReader r(rec, sizeof rec);
  if (r.U32() != kZip64EndSignature) return;
  // Skips the record size, the version made by and the version needed.
  r.Skip(8 + 2 + 2);
  ThisDisk = r.U32();
  CentralDirectoryDisk = r.U32();
  EntriesThisDisk = r.U64();
  TotalEntries = r.U64();
  std::uint64_t size = r.U64(), offset = r.U64();
  // Values beyond 2^62 cannot be real; the record's 32-bit fields stay as they were.
  if (size < (1ULL << 62)) CentralDirectorySize = static_cast<std::int64_t>(size);
  if (offset < (1ULL << 62)) CentralDirectoryOffset = static_cast<std::int64_t>(offset);
  // With a ZIP64 record, the central directory ends where that record begins.
  CentralDirectoryEnd = zip64Offset;
}

}  // namespace zip
