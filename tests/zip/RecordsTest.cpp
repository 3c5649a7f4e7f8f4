// Archive records: headers and end records written by the library read back by Python's zipfile
// and by the library itself; the end-record search; name encodings; ZIP64 fields.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "base/LittleEndian.h"
#include "base/Stream.h"
#include "zip/CodePage.h"
#include "zip/Crc32.h"
#include "zip/TEndCentral.h"
#include "zip/TSortedZip.h"
#include "zip/TZipCipher.h"
#include "zip/TZipReader.h"
#include "zip/ZipFormat.h"

using namespace zip;

namespace {

std::string Bytes(const base::MemoryStream& s) {
  return std::string(s.Data().begin(), s.Data().end());
}

// Writes one stored entry (local header, optional encryption header, data) and keeps its record.
void AddStored(base::MemoryStream& out, std::vector<std::unique_ptr<TZipHeaderInfo>>& entries,
               const std::string& name, const std::string& data, const std::string& password = "",
               const std::string& comment = "") {
  auto e = std::make_unique<TZipHeaderInfo>();
  e->SetDirectory(name.substr(0, name.rfind('/') + 1));
  e->SetFileName(name.substr(name.rfind('/') + 1));
  e->CompressionMethod = kMethodStored;
  e->DateTime = 0x5A8B6C2A;  // 2025-04-11 13:33:20
  e->CRC32 = Crc32Of(data.data(), data.size());
  e->UncompressedSize = static_cast<std::int64_t>(data.size());
  e->CompressedSize = e->UncompressedSize + (password.empty() ? 0 : kEncryptionHeaderSize);
  e->InternalAttributes = 0;
  if (!password.empty()) e->Flag |= kFlagEncrypted;
  if (name.back() == '/') e->CRC32 = 0;
  if (!comment.empty()) e->SetFileComment(comment);
  e->SaveLocalToStream(out);
  std::string body = data;
  if (!password.empty()) {
    TZipCipher c;
    std::uint8_t header[kEncryptionHeaderSize];
    c.MakeEncryptionHeader(password, e->CRC32, header);
    c.EncryptBuffer(body.data(), body.size());
    out.WriteBuffer(header, sizeof header);
  }
  out.WriteBuffer(body.data(), static_cast<std::int64_t>(body.size()));
  entries.push_back(std::move(e));
}

void FinishArchive(base::MemoryStream& out, std::vector<std::unique_ptr<TZipHeaderInfo>>& entries,
                   const std::string& comment) {
  TEndCentral end;
  end.CentralDirectoryOffset = out.Position();
  for (auto& e : entries) e->SaveCentralToStream(out);
  end.CentralDirectorySize = out.Position() - end.CentralDirectoryOffset;
  end.TotalEntries = end.EntriesThisDisk = entries.size();
  end.SetComment(comment);
  end.SaveToStream(out);
}

}  // namespace

TEST(Records, SmallArchiveReadsBackWithPythonZipfile) {
  REQUIRE_TOOL("python3");
  base::MemoryStream out;
  std::vector<std::unique_ptr<TZipHeaderInfo>> entries;
  AddStored(out, entries, "hello.txt", "Hello, world\n", "", "entry comment");
  AddStored(out, entries, "dir/", "");
  AddStored(out, entries,
            "dir/\xC3\xBCn\xC3\xAF"
            "code.txt",
            "unicode\n");
  AddStored(out, entries, "secret.txt", "top secret\n", "pw");
  AddStored(out, entries, "empty-secret.txt", "", "pw");
  FinishArchive(out, entries, "archive comment, two lines\r\nof it");

  testsupport::TempDir tmp;
  std::string path = tmp / "small.zip";
  testsupport::WriteFile(path, Bytes(out));
  std::string script = tmp / "check.py";
  testsupport::WriteFile(script, R"(import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
z.setpassword(b"pw")
assert z.testzip() is None
print(repr(z.comment))
for i in z.infolist():
    data = z.read(i, pwd=b'pw') if i.flag_bits & 1 else z.read(i)
    print(i.filename, i.is_dir(), i.date_time, hex(i.flag_bits), i.compress_size, repr(i.comment), repr(data))
)");
  auto r = testsupport::RunCommand("python3 " + script + " " + path);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output,
            "b'archive comment, two lines\\r\\nof it'\n"
            "hello.txt False (2025, 4, 11, 13, 33, 20) 0x0 13 b'entry comment' b'Hello, world\\n'\n"
            "dir/ True (2025, 4, 11, 13, 33, 20) 0x0 0 b'' b''\n"
            "dir/\xC3\xBCn\xC3\xAF"
            "code.txt False (2025, 4, 11, 13, 33, 20) 0x800 8 b'' b'unicode\\n'\n"
            "secret.txt False (2025, 4, 11, 13, 33, 20) 0x1 23 b'' b'top secret\\n'\n"
            "empty-secret.txt False (2025, 4, 11, 13, 33, 20) 0x1 12 b'' b''\n");

  // The library reads its own central directory back.
  TEndCentral end;
  ASSERT_TRUE(end.FindInStream(out));
  EXPECT_EQ(end.TotalEntries, 5u);
  EXPECT_EQ(end.CommentLength, 33);
  out.SetPosition(end.CentralDirectoryOffset);
  base::Stream* s = &out;
  std::vector<TZipHeaderInfo> read(5);
  for (auto& e : read) ASSERT_TRUE(e.ReadCentralFromStream(s));
  EXPECT_EQ(read[0].FileName(), "hello.txt");
  EXPECT_EQ(read[0].FileCommentLength, 13);
  EXPECT_FALSE(read[0].FileComment());  // comments load lazily
  EXPECT_EQ(read[1].Directory(), "dir/");
  EXPECT_EQ(read[1].FileName(), "");
  EXPECT_EQ(read[1].ExternalAttributes, 0x20u);
  EXPECT_EQ(read[2].FileName(),
            "\xC3\xBCn\xC3\xAF"
            "code.txt");
  EXPECT_EQ(read[3].CompressedSize, 23);
  EXPECT_EQ(read[4].LocalHeaderOffset, entries[4]->LocalHeaderOffset);
  EXPECT_EQ(out.Position(), end.CentralDirectoryOffset + end.CentralDirectorySize);
  EXPECT_FALSE(read[0].ReadCentralFromStream(s));  // the end record is no central header
  EXPECT_EQ(out.Position(), end.CentralDirectoryOffset + end.CentralDirectorySize);
}

TEST(Records, DirectoryEntryAndEmptyArchiveBytes) {
  base::MemoryStream empty;
  TEndCentral end;
  end.SaveToStream(empty);
  EXPECT_EQ(Bytes(empty), std::string("PK\x05\x06", 4) + std::string(18, '\0'));

  TZipHeaderInfo dir;
  dir.SetDirectory("docs");
  EXPECT_EQ(dir.Directory(), "docs/");
  EXPECT_EQ(dir.FileNameLength, 5);
  dir.SetFileName("a.txt");
  EXPECT_EQ(dir.FileNameLength, 10);
  dir.SetFileName("");
  dir.SetDirectory("");
  EXPECT_EQ(dir.FileNameLength, 0);
  dir.SetDirectory("x");
  dir.CompressionMethod = 0;
  dir.CRC32 = 0;
  dir.InternalAttributes = 0;
  base::MemoryStream s;
  dir.SaveLocalToStream(s);
  dir.SaveCentralToStream(s);
  const auto& d = s.Data();
  ASSERT_EQ(d.size(), 30u + 2 + 46 + 2);
  base::ByteReader local(d.data(), 32);
  EXPECT_EQ(local.U32(), kLocalHeaderSignature);
  EXPECT_EQ(local.U16(), 20);
  local.Skip(2 + 2 + 4);
  EXPECT_EQ(local.U32(), 0u);  // CRC
  EXPECT_EQ(local.U32(), 0u);
  EXPECT_EQ(local.U32(), 0u);
  EXPECT_EQ(local.U16(), 2);
  EXPECT_EQ(local.U16(), 0);
  EXPECT_EQ(local.Bytes(2), "x/");
  base::ByteReader central(d.data() + 32, 48);
  central.Skip(36);
  EXPECT_EQ(central.U16(), 0);      // internal attributes
  EXPECT_EQ(central.U32(), 0x20u);  // external attributes
}

TEST(Records, EndRecordSearch) {
  struct Case {
    const char* what;
    std::string bytes;
    bool found;
    std::uint64_t entries;
  };
  std::string rec = std::string("PK\x05\x06", 4) + std::string(4, '\0') +
                    std::string("\x07\0\x07\0", 4) + std::string(8, '\0');
  std::string withComment = rec + std::string("\x09\0", 2) + "PK\x05\x06xy";
  std::string rec2 = rec;
  rec2[8] = rec2[10] = 2;
  std::string commentHoldsRecord = rec + std::string("\x16\0", 2);
  commentHoldsRecord += rec2 + std::string(2, '\0');
  const Case cases[] = {
      {"empty file is an empty archive", "", true, 0},
      {"one byte", "P", false, 0},
      {"21 bytes", std::string(21, 'P'), false, 0},
      {"plain record", rec + std::string(2, '\0'), true, 7},
      {"record after data", std::string(1000, 'x') + rec + std::string(2, '\0'), true, 7},
      {"signature in the comment, too short to be a record", withComment, true, 7},
      {"a whole record inside the comment wins", commentHoldsRecord, true, 2},
      {"no signature", std::string(100, 'x'), false, 0},
  };
  for (const auto& c : cases) {
    base::MemoryStream s(std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end()));
    TEndCentral end;
    EXPECT_EQ(end.FindInStream(s), c.found) << c.what;
    if (c.found) {
      EXPECT_EQ(end.TotalEntries, c.entries) << c.what;
    }
  }
  // The comment offset points just after the fixed 22 bytes.
  base::MemoryStream s(std::vector<std::uint8_t>(withComment.begin(), withComment.end()));
  TEndCentral end;
  ASSERT_TRUE(end.FindInStream(s));
  EXPECT_EQ(end.CommentOffset, 22);
  EXPECT_EQ(end.CommentLength, 9);
  EXPECT_EQ(end.RecordSize(), 31);
}

TEST(Records, NamesDecodeByHostAndFlag) {
  struct Case {
    std::uint16_t madeBy, flag;
    std::string raw, expected;
    bool utf8Flag;  // set when the entry is written again
  };
  const std::string cp437 =
      "a/\x81"
      "ber.txt";  // "über" in CP437
  const std::string utf8 =
      "a/\xC3\xBC"
      "ber.txt";
  const std::string latin1 = "a/caf\xE9.txt";  // not UTF-8: from an old Latin-1 system
  const Case cases[] = {
      {0x0014, 0, cp437, utf8, true},           // MS-DOS host: CP437
      {0x0314, 0, utf8, utf8, true},            // Unix host, UTF-8
      {0x0314, 0, latin1, latin1, false},       // Unix host, not UTF-8: the raw bytes, kept raw
      {0x0A14, 0, cp437, utf8, true},           // another host, not UTF-8: CP437
      {0x0014, 0x0800, utf8, utf8, true},       // flag bit 11
      {0x0314, 0x0800, latin1, latin1, false},  // a false flag is not written again
      {0x0314, 0x0800, "a/plain.txt", "a/plain.txt", true},  // ASCII keeps a flag it had
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    TZipHeaderInfo e;
    e.VersionMadeBy = c.madeBy;
    e.Flag = c.flag;
    base::MemoryStream s;
    // Write the header with a raw name by hand.
    base::ByteWriter w;
    w.U32(kCentralHeaderSignature);
    w.U16(c.madeBy);
    w.U16(20);
    w.U16(c.flag);
    w.U16(0);                              // method
    for (int i = 0; i < 4; ++i) w.U32(0);  // date-time, CRC, sizes
    s.WriteBuffer(w.Data().data(), static_cast<std::int64_t>(w.Size()));
    base::ByteWriter tail;
    tail.U16(static_cast<std::uint16_t>(c.raw.size()));
    tail.U16(4);  // an unknown extra field is skipped
    tail.U16(0);
    tail.U16(0);
    tail.U16(0);
    tail.U32(0);
    tail.U32(0);
    tail.Bytes(c.raw);
    tail.U32(0xCAFEBABE);
    s.WriteBuffer(tail.Data().data(), static_cast<std::int64_t>(tail.Size()));
    s.SetPosition(0);
    base::Stream* p = &s;
    ASSERT_TRUE(e.ReadCentralFromStream(p));
    EXPECT_EQ(e.FullName(), c.expected);
    EXPECT_EQ(e.Directory(), "a/");
    EXPECT_EQ(e.CentralExtraLength, 4);
    // Written again, the name is the decoded one, with flag bit 11 only when it is UTF-8; no
    // extra field is written. The local header agrees.
    base::MemoryStream again;
    e.SaveCentralToStream(again);
    const std::string central = Bytes(again);
    base::ByteReader r(again.Data().data(), again.Data().size());
    r.Skip(8);
    EXPECT_EQ((r.U16() & 0x0800) != 0, c.utf8Flag);
    r.Skip(18);
    const std::uint16_t nameLength = r.U16();
    EXPECT_EQ(r.U16(), 0);  // extra field length
    EXPECT_EQ(central.substr(46, nameLength), c.expected);
    base::MemoryStream local;
    e.SaveLocalToStream(local);
    const std::string localBytes = Bytes(local);
    EXPECT_EQ((static_cast<std::uint8_t>(localBytes.at(7)) & 0x08) != 0, c.utf8Flag);
    EXPECT_EQ(localBytes.substr(30), c.expected);
  }
  // A local header names no host: bytes that are not UTF-8 are read as CP437.
  EXPECT_EQ(DecodeEntryName(latin1, 0, -1), "a/caf\xCE\x98.txt");
  EXPECT_EQ(DecodeEntryName(utf8, 0, -1), utf8);
}

// The Unicode Path extra field (0x7075) names the entry when it is of version 1 and its CRC is
// that of the header's name bytes, whatever code page those bytes are in; otherwise the header's
// name is decoded as usual.
TEST(Records, UnicodePathFieldNamesTheEntryWhenItsCrcMatches) {
  auto field = [](int version, const std::string& crcOf, const std::string& name) {
    base::ByteWriter w;
    w.U16(kUnicodePathExtraId);
    w.U16(static_cast<std::uint16_t>(5 + name.size()));
    w.U8(static_cast<std::uint8_t>(version));
    w.U32(Crc32Of(crcOf.data(), crcOf.size()));
    w.Bytes(name);
    return std::string(reinterpret_cast<const char*>(w.Data().data()), w.Size());
  };
  const std::string cp866 = "\xAE\xE2\xE7\xF1\xE2.txt";  // "отчёт.txt" in code page 866
  const std::string real = "\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82.txt";
  const std::string asCp437 = Cp437ToUtf8(cp866);
  const std::string other = std::string("\x66\x66\x02\x00", 4) + "ab";  // another field first
  std::string overrunning = field(1, cp866, real);
  overrunning[2] = static_cast<char>(overrunning.size());  // claims more bytes than the block has
  struct Case {
    const char* what;
    std::string extra;
    std::uint16_t flag;
    std::string expected;
  } cases[] = {
      {"matching", field(1, cp866, real), 0, real},
      {"after another field", other + field(1, cp866, real), 0, real},
      {"with flag bit 11", field(1, cp866, real), kFlagUtf8, real},
      {"stale CRC", field(1, "old.txt", real), 0, asCp437},
      {"version 2", field(2, cp866, real), 0, asCp437},
      {"no name", field(1, cp866, ""), 0, asCp437},
      {"name not UTF-8", field(1, cp866, "\xFF.txt"), 0, asCp437},
      {"name with NUL", field(1, cp866, std::string("a\0b", 3)), 0, asCp437},
      {"cut short", field(1, cp866, real).substr(0, 7), 0, asCp437},
      {"overrunning its block", overrunning, 0, asCp437},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Central header from an MS-DOS host, and the local header of the same entry (no host).
    base::MemoryStream s;
    base::ByteWriter w;
    w.U32(kCentralHeaderSignature);
    w.U16(0x0014);
    w.U16(20);
    w.U16(c.flag);
    for (int i = 0; i < 9; ++i) w.U16(0);  // method, date-time, CRC, sizes
    w.U16(static_cast<std::uint16_t>(cp866.size()));
    w.U16(static_cast<std::uint16_t>(c.extra.size()));
    for (int i = 0; i < 3; ++i) w.U16(0);  // comment length, disk, internal attributes
    w.U32(0x20);
    w.U32(0);
    w.Bytes(cp866);
    w.Bytes(c.extra);
    s.WriteBuffer(w.Data().data(), static_cast<std::int64_t>(w.Size()));
    s.SetPosition(0);
    base::Stream* p = &s;
    TZipHeaderInfo central;
    ASSERT_TRUE(central.ReadCentralFromStream(p));
    EXPECT_EQ(central.FileName(), c.expected);
    base::ByteWriter l;
    l.U32(kLocalHeaderSignature);
    l.U16(20);
    l.U16(c.flag);
    for (int i = 0; i < 9; ++i) l.U16(0);
    l.U16(static_cast<std::uint16_t>(cp866.size()));
    l.U16(static_cast<std::uint16_t>(c.extra.size()));
    l.Bytes(cp866);
    l.Bytes(c.extra);
    base::MemoryStream ls(std::vector<std::uint8_t>(l.Data().begin(), l.Data().end()));
    TZipHeaderInfo local;
    ASSERT_TRUE(local.ReadLocalFromStream(ls));
    EXPECT_EQ(local.FileName(), c.expected);
    EXPECT_EQ(ls.Position(), 30 + static_cast<std::int64_t>(cp866.size()));
  }
}

// An archive as a Windows tool without UTF-8 names writes it: names in code pages 866 and 1252
// and a Unicode Path field with each. The reader lists and extracts the real names, also when
// the directory is rebuilt from the local headers; a stale field (renamed entry) and one of an
// unknown version leave the header's name.
TEST(Records, UnicodePathFixtureListsAndExtractsRealNames) {
  const std::string fixture = std::string(OVARUZ_TEST_DATA) + "/unicode-path-extra.zip";
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82.txt", "report\n"},        // отчёт.txt
      {std::string("Dokumente/\xC3\x9C") + "bersicht.txt", "overview\n"},  // Übersicht
      {"renamed.txt", "renamed\n"},
      {"na\xC3\xAFve.txt", "naive\n"},  // CP437 0x8B
  };
  testsupport::TempDir tmp;
  const std::string bytes = testsupport::ReadFile(fixture);
  ASSERT_FALSE(bytes.empty()) << fixture;
  testsupport::WriteFile(tmp / "a.zip", bytes);
  // The same archive without its central directory: read from its local headers.
  TEndCentral end;
  base::MemoryStream probe(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  ASSERT_TRUE(end.FindInStream(probe));
  testsupport::WriteFile(tmp / "local.zip", bytes.substr(0, end.CentralDirectoryOffset));
  for (const char* name : {"a.zip", "local.zip"}) {
    SCOPED_TRACE(name);
    TZipReader reader;
    reader.IncompleteZipMode = TIncompleteZipMode::izAssumeBad;
    reader.SetZipName(tmp / name);
    reader.LoadZipDirectory();
    EXPECT_EQ(reader.Rebuilt(), std::string(name) == "local.zip");
    ASSERT_EQ(reader.EntryCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < reader.EntryCount(); ++i)
      EXPECT_EQ(reader.Entry(i).FullName(), expected[static_cast<std::size_t>(i)].first);
    const std::string out = tmp / (std::string("out-") + name);
    reader.SetDestDir(out);
    reader.RecreateDirs = true;
    reader.DoAll = true;
    EXPECT_EQ(reader.UnZip(), static_cast<int>(expected.size()));
    for (const auto& [path, content] : expected)
      EXPECT_EQ(testsupport::ReadFile(out + "/" + path), content) << path;
  }
}

TEST(Records, LocalHeaderReadsBackAndLeavesStreamAfterName) {
  TZipHeaderInfo e;
  e.SetDirectory("sub");
  e.SetFileName("f.bin");
  e.DateTime = 0x00000000;  // month 0, day 0: normalised on reading
  e.CRC32 = 0x12345678;
  e.CompressedSize = 7;
  e.UncompressedSize = 9;
  e.LocalExtraLength = 4;
  base::MemoryStream s;
  s.WriteBuffer("junk", 4);
  e.SaveLocalToStream(s);
  EXPECT_EQ(e.LocalHeaderOffset, 4);
  s.WriteBuffer("EXTR", 4);
  s.SetPosition(4);
  TZipHeaderInfo r;
  ASSERT_TRUE(r.ReadLocalFromStream(s));
  EXPECT_EQ(s.Position(), 4 + 30 + 9);
  EXPECT_EQ(r.FullName(), "sub/f.bin");
  EXPECT_EQ(r.LocalHeaderOffset, 4);
  EXPECT_EQ(r.LocalExtraLength, 4);
  EXPECT_EQ(r.DateTime, 0x00210000u);  // 1980-01-01 00:00:00
  EXPECT_EQ(r.CompressedSize, 7);
  EXPECT_EQ(r.LocalSize(), 30 + 9 + 4);
  s.SetPosition(0);
  EXPECT_FALSE(r.ReadLocalFromStream(s));
  EXPECT_EQ(s.Position(), 0);
}

TEST(Records, Zip64FieldsRoundTrip) {
  TZipHeaderInfo e;
  e.SetFileName("big.bin");
  e.UncompressedSize = 5LL << 30;
  e.CompressedSize = 3;
  e.LocalHeaderOffset = 6LL << 30;
  base::MemoryStream s;
  e.SaveCentralToStream(s);
  s.SetPosition(0);
  base::Stream* p = &s;
  TZipHeaderInfo r;
  ASSERT_TRUE(r.ReadCentralFromStream(p));
  EXPECT_EQ(r.UncompressedSize, 5LL << 30);
  EXPECT_EQ(r.CompressedSize, 3);
  EXPECT_EQ(r.LocalHeaderOffset, 6LL << 30);
  EXPECT_EQ(r.CentralExtraLength, 20);

  base::MemoryStream local;
  TZipHeaderInfo big;
  big.SetFileName("big.bin");
  big.UncompressedSize = big.CompressedSize = 5LL << 30;
  big.SaveLocalToStream(local);
  EXPECT_TRUE(big.LocalZip64);
  local.SetPosition(0);
  TZipHeaderInfo lr;
  ASSERT_TRUE(lr.ReadLocalFromStream(local));
  EXPECT_EQ(lr.CompressedSize, 5LL << 30);
  EXPECT_EQ(lr.LocalExtraLength, 20);

  TEndCentral end;
  end.TotalEntries = end.EntriesThisDisk = 70000;
  end.CentralDirectoryOffset = 5LL << 30;
  end.CentralDirectorySize = 1000;
  base::MemoryStream es;
  es.WriteBuffer("prefix", 6);
  end.SaveToStream(es);
  EXPECT_EQ(es.Size(), 6 + end.RecordSize());
  TEndCentral back;
  ASSERT_TRUE(back.FindInStream(es));
  EXPECT_EQ(back.TotalEntries, 70000u);
  EXPECT_EQ(back.CentralDirectoryOffset, 5LL << 30);
}

TEST(Records, AssignCopiesFieldsButNotPendingCommentState) {
  TZipHeaderInfo a;
  a.SetDirectory("d");
  a.SetFileName("n");
  a.SetFileComment("hi");
  a.CRC32 = 42;
  TZipHeaderInfo b;
  b.SetFileComment("kept");
  TZipHeaderInfo noComment;
  b.Assign(noComment);
  EXPECT_EQ(b.FileComment(), "kept");  // a source without a loaded comment leaves it alone
  b.Assign(a);
  EXPECT_EQ(b.FullName(), "d/n");
  EXPECT_EQ(b.FileNameLength, 3);
  EXPECT_EQ(b.FileComment(), "hi");
  EXPECT_EQ(b.CRC32, 42u);

  TEndCentral x, y;
  x.SetComment("c");
  x.TotalEntries = 3;
  y.CommentChanged = 1;
  y.Assign(x);
  EXPECT_EQ(y.CommentChanged, 1);
  EXPECT_EQ(y.Comment(), "c");
  EXPECT_EQ(y.TotalEntries, 3u);
}
