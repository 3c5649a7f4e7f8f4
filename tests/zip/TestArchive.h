// Builds small archives in memory for the reader's tests, through the library's own record
// writers: stored or deflated entries, encryption, comments, and raw bytes for damage.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "base/Stream.h"
#include "zip/Crc32.h"
#include "zip/TEndCentral.h"
#include "zip/TZipCipher.h"
#include "zip/TZipHeaderInfo.h"
#include "zip/ZipFormat.h"
#include "zip/Zlib.h"

namespace testsupport {

struct EntryPlan {
  EntryPlan(std::string name, std::string data = "", bool deflate = false,
            std::string password = "", std::string comment = "",
            std::uint32_t dos = 0x5A8B6C2A)  // 2025-04-11 13:33:20
      : name(std::move(name)),
        data(std::move(data)),
        deflate(deflate),
        password(std::move(password)),
        comment(std::move(comment)),
        dos(dos) {}
  std::string name;  // "dir/" for a directory entry
  std::string data;
  bool deflate;
  std::string password;
  std::string comment;
  std::uint32_t dos;
  // 0xFFFF means unset, so that number itself can never be forced as a method or host.
  std::uint16_t method = 0xFFFF;  // forces a method number when set
  std::uint16_t madeBy = 0xFFFF;  // forces "version made by" (host in the high byte) when set
  std::uint32_t attributes = 0;   // external attributes
};

class TestArchive {
 public:
  // Writes the local header, any encryption header and the body to out_ at once, and keeps the
  // header info for Finish; returns *this so calls can be chained.
  TestArchive& Add(const EntryPlan& plan) {
    auto e = std::make_unique<zip::TZipHeaderInfo>();
    // Splits the name at its last slash: "a/b.txt" gives folder "a/" and name "b.txt"; "b.txt"
    // gives rfind npos, plus one is 0, so the folder is ""; a name ending in "/" is all folder and
    // leaves the file name empty.
    std::string dir = !plan.name.empty() && plan.name.back() == '/'
                          ? plan.name
                          : plan.name.substr(0, plan.name.rfind('/') + 1);
    e->SetDirectory(dir);
    e->SetFileName(plan.name.substr(dir.size()));
    std::string body = plan.data;
    // CRC and uncompressed size below still come from plan.data, not from the deflated body.
    if (plan.deflate) body = Deflate(plan.data);
    e->CompressionMethod = plan.method != 0xFFFF ? plan.method
                           : plan.deflate        ? zip::kMethodDeflated
                                                 : zip::kMethodStored;
    e->DateTime = plan.dos;
    if (plan.madeBy != 0xFFFF) e->VersionMadeBy = plan.madeBy;
    e->ExternalAttributes = plan.attributes;
    e->CRC32 = zip::Crc32Of(plan.data.data(), plan.data.size());
    e->UncompressedSize = static_cast<std::int64_t>(plan.data.size());
    std::string header;
    // The cipher makes the header from the password and CRC before it encrypts the body, so these
    // two calls keep this order.
    if (!plan.password.empty()) {
      e->Flag |= zip::kFlagEncrypted;
      zip::TZipCipher c;
      std::uint8_t h[zip::kEncryptionHeaderSize];
      c.MakeEncryptionHeader(plan.password, e->CRC32, h);
      c.EncryptBuffer(body.data(), body.size());
      header.assign(reinterpret_cast<char*>(h), sizeof h);
    }
    // Counts header bytes plus body, so an encrypted entry's compressed size includes its
    // encryption header.
    e->CompressedSize = static_cast<std::int64_t>(header.size() + body.size());
    if (!plan.comment.empty()) e->SetFileComment(plan.comment);
    e->SaveLocalToStream(out_);
    out_.WriteBuffer(header.data(), static_cast<std::int64_t>(header.size()));
    out_.WriteBuffer(body.data(), static_cast<std::int64_t>(body.size()));
    entries_.push_back(std::move(e));
    return *this;
  }

  // Writes the central directory and end record; returns the archive's bytes.
  std::string Finish(const std::string& comment = "") {
    zip::TEndCentral end;
    // The central directory starts right after the last entry's data, so Finish comes once, after
    // every Add.
    end.CentralDirectoryOffset = out_.Position();
    for (auto& e : entries_) e->SaveCentralToStream(out_);
    end.CentralDirectorySize = out_.Position() - end.CentralDirectoryOffset;
    // One disk only, so both counts are the number of entries.
    end.TotalEntries = end.EntriesThisDisk = entries_.size();
    end.SetComment(comment);
    end.SaveToStream(out_);
    // Kept for CentralOffset, so tests can find or damage the central directory.
    centralOffset_ = end.CentralDirectoryOffset;
    return std::string(out_.Data().begin(), out_.Data().end());
  }
  std::int64_t CentralOffset() const { return centralOffset_; }

  static std::string Deflate(const std::string& data) {
    zip::RawDeflater d(6);
    // Starts at the input size plus a tenth plus 64 bytes, e.g. 1000 bytes gives 1164; while
    // Deflate returns false the buffer doubles and the next call resumes from used and made.
    std::string out(data.size() + data.size() / 10 + 64, '\0');
    std::size_t used = 0, made = 0;
    while (!d.Deflate(reinterpret_cast<const std::uint8_t*>(data.data()) + used, data.size() - used,
                      used, true, reinterpret_cast<std::uint8_t*>(out.data()) + made,
                      out.size() - made, made)) {
      out.resize(out.size() * 2);
    }
    // Trims the buffer to the bytes actually produced.
    out.resize(made);
    return out;
  }

 private:
  base::MemoryStream out_;
  std::vector<std::unique_ptr<zip::TZipHeaderInfo>> entries_;
  std::int64_t centralOffset_ = 0;
};

}  // namespace testsupport
