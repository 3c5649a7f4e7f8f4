// AES entries: known answers of the key derivation, the counter stream and a stored entry; what
// the writer makes on each of its paths (whole files, blocks, streamed, volumes, update, threads)
// and how the reader treats a wrong password, altered data and the CRC of AE-1 and AE-2.
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "WriterTestSupport.h"
#include "base/LittleEndian.h"
#include "zip/AesCrypto.h"
#include "zip/AesEntry.h"
#include "zip/Crc32.h"
#include "zip/TZipWriter.h"
#include "zip/ZipFormat.h"

using namespace zip;
using testsupport::Noise;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::TextOf;
using testsupport::Unpack;
using testsupport::WriteFile;
namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string ToHex(const std::uint8_t* p, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += {digits[p[i] >> 4], digits[p[i] & 15]};
  return s;
}

// The stored bytes of an entry (after its local header) and where they begin.
struct RawEntry {
  std::int64_t dataStart;
  std::string localExtra, data;
};

RawEntry RawOf(const std::string& archive, const TZipHeaderInfo& e) {
  const std::string bytes = ReadFile(archive);
  const auto* h = reinterpret_cast<const std::uint8_t*>(bytes.data() + e.LocalHeaderOffset);
  const std::size_t name = h[26] | (h[27] << 8), extra = h[28] | (h[29] << 8);
  const std::size_t start = static_cast<std::size_t>(e.LocalHeaderOffset) + 30 + name;
  return {static_cast<std::int64_t>(start + extra), bytes.substr(start, extra),
          bytes.substr(start + extra, static_cast<std::size_t>(e.CompressedSize))};
}

// The entries of an archive by stored name, as the reader loads them.
std::map<std::string, TZipHeaderInfo> EntriesOf(const std::string& archive) {
  TZipReader r;
  r.SetZipName(archive);
  r.LoadZipDirectory();
  std::map<std::string, TZipHeaderInfo> entries;
  for (int i = 0; i < r.EntryCount(); ++i) entries[r.Entry(i).FullName()] = r.Entry(i);
  return entries;
}

// Writes the files below root (relative names) into archive.
void ZipFolder(const fs::path& root, const std::string& archive, const std::string& password,
               EncryptionMethod encryption, int threads = 2, std::int64_t block = 0) {
  TZipWriter w;
  w.Threads = threads;
  w.Password = password;
  w.Encryption = encryption;
  w.SetZipName(archive);
  w.SetRootDir(root.string() + "/");
  w.SetRelativePaths(true);
  if (block > 0) {
    w.MultiZipInfo.BlockSize = w.MultiZipInfo.FirstBlockSize = block;
    w.SetMultiMode(TMultiMode::mmBlocks);
  }
  w.FilesList = {root.string() + "/*"};
  w.Zip();
}

}  // namespace

// PBKDF2-HMAC-SHA1 against RFC 6070's vectors, and the keys and verification value of the AES-256
// entry of aes-entry.zip (password "letmein"; figures from an independent PBKDF2), whose data
// then decrypts to its text and authenticates.
TEST(AesKnownAnswers, KeyDerivationAndAStoredEntry) {
  const struct {
    const char* password;
    const char* salt;
    int iterations;
    const char* derived;
  } rows[] = {
      {"password", "salt", 1, "0c60c80f961f0e71f3a9b524af6012062fe037a6"},
      {"password", "salt", 2, "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957"},
      {"password", "salt", 4096, "4b007901b765489abead49d926f721d065a429c1"},
  };
  for (const auto& r : rows) {
    std::uint8_t out[20];
    Pbkdf2Sha1(r.password, reinterpret_cast<const std::uint8_t*>(r.salt), std::strlen(r.salt),
               r.iterations, out, sizeof out);
    EXPECT_EQ(ToHex(out, sizeof out), r.derived) << r.iterations;
  }

  const std::string archive = std::string(OVARUZ_TEST_DATA) + "/aes-entry.zip";
  const TZipHeaderInfo e = EntriesOf(archive).at("secret.txt");
  ASSERT_TRUE(e.Aes);
  EXPECT_EQ(e.Encryption(), EncryptionMethod::Aes256);
  EXPECT_EQ(e.Aes->version, 2);
  const std::string data = RawOf(archive, e).data;
  const auto* salt = reinterpret_cast<const std::uint8_t*>(data.data());
  ASSERT_EQ(ToHex(salt, 16), "982cc3541bcc28994feea042f0a6d795");
  std::uint8_t derived[66];
  Pbkdf2Sha1("letmein", salt, 16, kAesIterations, derived, sizeof derived);
  EXPECT_EQ(ToHex(derived, 32), "087ff4c83a80635beb1fbb24d897608b5ec1dfc90d599068a3ecbd8902d963e7");
  EXPECT_EQ(ToHex(derived + 32, 32),
            "fbad206932dd98c4904d843bc5621b202ee2da06ea5ba1dc397c6d34f863971f");
  EXPECT_EQ(ToHex(derived + 64, 2), "b7c0");

  AesEntryCipher right("letmein", 3, salt);
  EXPECT_TRUE(right.VerifierMatches(salt + 16));
  std::string text = data.substr(18, data.size() - 28);
  right.Decrypt(reinterpret_cast<std::uint8_t*>(text.data()), text.size());
  EXPECT_EQ(text, "a secret line\n");
  EXPECT_TRUE(right.MacMatches(salt + data.size() - 10));
  EXPECT_FALSE(AesEntryCipher("letmeout", 3, salt).VerifierMatches(salt + 16));
}

// The key stream is AES of a 16-byte little-endian counter starting at 1, carried through every
// byte; applied in pieces of any size it is the same stream.
TEST(AesKnownAnswers, CounterStreamIsLittleEndianFromOne) {
  const std::vector<std::uint8_t> key = FromHex("000102030405060708090a0b0c0d0e0f");
  constexpr std::size_t kBlocks = 300;  // past a carry into the counter's second byte
  std::vector<std::uint8_t> counters(16 * kBlocks), want(16 * kBlocks);
  for (std::size_t b = 0; b < kBlocks; ++b) {
    const std::size_t n = b + 1;
    counters[16 * b] = static_cast<std::uint8_t>(n & 0xFF);
    counters[16 * b + 1] = static_cast<std::uint8_t>(n >> 8);
  }
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ASSERT_EQ(EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key.data(), nullptr), 1);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  int made = 0;
  EVP_EncryptUpdate(ctx, want.data(), &made, counters.data(), static_cast<int>(counters.size()));
  EVP_CIPHER_CTX_free(ctx);
  ASSERT_EQ(made, static_cast<int>(want.size()));

  std::vector<std::uint8_t> got(want.size(), 0);
  AesCounterStream stream(key.data(), key.size());
  std::size_t at = 0;
  for (std::size_t piece : {1, 15, 16, 17, 1000, 3}) {
    stream.Apply(got.data() + at, piece);
    at += piece;
  }
  stream.Apply(got.data() + at, got.size() - at);
  EXPECT_TRUE(got == want);
}

// Every key length on every writer path: small files read whole (deflated, stored, empty, under
// 20 bytes), a large file deflated in blocks and a large incompressible one streamed, on one
// thread and on four. Each is method 99 with the AES field, without a data descriptor, AE-2 with
// no CRC under 20 bytes and AE-1 with the CRC otherwise; the salt and verification value and the
// authentication code add to the packed size; every entry reads back.
TEST(AesWriter, EveryPathWritesReadableAesEntries) {
  TempDir t;
  const fs::path src = t.Path() / "src";
  const std::map<std::string, std::string> files = {
      {"empty.txt", ""},
      {"tiny.txt", "nineteen bytes !!!\n"},
      {"twenty.txt", "twenty bytes of text"},
      {"text.txt", TextOf(100000)},
      {"noise.bin", Noise(50000, 1)},
      {"large/log.txt", TextOf(9 << 20)},
      {"large/noise.bin", Noise((8 << 20) + 100, 2)},
  };
  for (const auto& [name, content] : files) WriteFile((src / name).string(), content);
  const std::map<EncryptionMethod, int> strengths = {
      {EncryptionMethod::Aes128, 1}, {EncryptionMethod::Aes192, 2}, {EncryptionMethod::Aes256, 3}};
  for (const auto& [method, strength] : strengths) {
    for (int threads :
         method == EncryptionMethod::Aes256 ? std::vector<int>{1, 4} : std::vector<int>{2}) {
      SCOPED_TRACE(std::string(EncryptionName(method)) + " threads " + std::to_string(threads));
      const std::string arc = t / (std::string(EncryptionName(method)) + std::to_string(threads));
      ZipFolder(src, arc, "pass word", method, threads);
      for (const auto& [name, e] : EntriesOf(arc)) {
        SCOPED_TRACE(name);
        const std::string& content = files.at(name);
        EXPECT_EQ(e.Encryption(), method);
        EXPECT_EQ(e.CompressionMethod, kMethodAes);
        EXPECT_EQ(e.Flag & (kFlagEncrypted | kFlagDataDescriptor), kFlagEncrypted);
        ASSERT_TRUE(e.Aes);
        EXPECT_EQ(e.Aes->strength, strength);
        if (name.ends_with(".bin")) {
          EXPECT_EQ(e.Aes->method, kMethodStored);
        }
        if (name.ends_with(".txt") && content.size() > 1000) {
          EXPECT_EQ(e.Aes->method, kMethodDeflated);
        }
        EXPECT_EQ(e.Aes->version, content.size() < 20 ? 2 : 1);
        EXPECT_EQ(e.CRC32, content.size() < 20 ? 0u : Crc32Of(content.data(), content.size()));
        const RawEntry raw = RawOf(arc, e);
        EXPECT_EQ(raw.localExtra.find("\x01\x99\x07\x00", 0, 4) != std::string::npos, true)
            << "AES field in the local header";
        if (e.Aes->method == kMethodStored) {
          EXPECT_EQ(e.CompressedSize, static_cast<std::int64_t>(content.size()) + 4 + 4 * strength +
                                          kAesVerifierSize + kAesMacSize);
        }
      }
      std::map<std::string, std::string> tree = files;
      tree["large/"] = "";
      EXPECT_TRUE(Unpack(arc, "pass word") == tree);  // (a diff of megabytes would not help)
      TZipReader r;
      r.SetZipName(arc);
      r.Password = "pass word";
      std::vector<TEntryProblem> problems;
      EXPECT_EQ(r.TestEntries(problems), static_cast<int>(files.size()));
      EXPECT_TRUE(problems.empty()) << problems[0].name << ": " << problems[0].reason;
    }
  }
}

// A password alone still means the traditional cipher (what every caller wrote before), and
// None writes no encryption at all.
TEST(AesWriter, ThePasswordAloneKeepsTheTraditionalCipher) {
  TempDir t;
  WriteFile(t / "src/a.txt", TextOf(5000));
  TZipWriter defaults;
  EXPECT_EQ(defaults.Encryption, EncryptionMethod::ZipCrypto);
  ZipFolder(t.Path() / "src", t / "zc.zip", "pw", defaults.Encryption);
  const TZipHeaderInfo zc = EntriesOf(t / "zc.zip").at("a.txt");
  EXPECT_EQ(zc.Encryption(), EncryptionMethod::ZipCrypto);
  EXPECT_EQ(zc.CompressionMethod, kMethodDeflated);
  EXPECT_EQ(zc.Flag & 0x9, 0x9);
  EXPECT_FALSE(zc.Aes);
  ZipFolder(t.Path() / "src", t / "none.zip", "pw", EncryptionMethod::None);
  EXPECT_EQ(EntriesOf(t / "none.zip").at("a.txt").Encryption(), EncryptionMethod::None);
  EXPECT_EQ(Unpack(t / "none.zip"), (std::map<std::string, std::string>{{"a.txt", TextOf(5000)}}));
}

// Numbered blocks split AES entries (and their headers' AES fields) across volumes; the set
// reads back. An update keeps each AES entry's local extra bytes and data byte for byte and its
// AES field in the central header, while the new file takes the traditional cipher.
TEST(AesWriter, VolumesAndUpdatesKeepAesEntries) {
  TempDir t;
  const fs::path src = t.Path() / "src";
  std::map<std::string, std::string> files = {
      {"a.txt", TextOf(300000)}, {"b.bin", Noise(200000, 3)}, {"c.txt", "short"}};
  for (const auto& [name, content] : files) WriteFile((src / name).string(), content);
  ZipFolder(src, t / "set.zip", "pw", EncryptionMethod::Aes256, 2, 100000);
  int volumes = 0;
  while (fs::exists(t / ("set.00" + std::to_string(volumes + 1)))) ++volumes;
  ASSERT_GE(volumes, 2);
  EXPECT_TRUE(Unpack(t / ("set.00" + std::to_string(volumes)), "pw") == files);

  const std::string arc = t / "upd.zip";
  ZipFolder(src, arc, "pw", EncryptionMethod::Aes256);
  const auto before = EntriesOf(arc);
  fs::copy_file(arc, t / "before.zip");
  WriteFile((src / "d.txt").string(), "added later\n");
  {
    TZipWriter w;
    w.Password = "pw";
    w.SetZipName(arc);
    w.SetRootDir(src.string() + "/");
    w.SetRelativePaths(true);
    w.FilesList = {(src / "d.txt").string()};
    w.Zip();
  }
  const auto after = EntriesOf(arc);
  for (const auto& [name, old] : before) {
    SCOPED_TRACE(name);
    const TZipHeaderInfo& kept = after.at(name);
    ASSERT_TRUE(kept.Aes);
    EXPECT_EQ(kept.Aes->version, old.Aes->version);
    EXPECT_EQ(kept.Aes->method, old.Aes->method);
    EXPECT_EQ(kept.CRC32, old.CRC32);
    const RawEntry a = RawOf(t / "before.zip", old), b = RawOf(arc, kept);
    EXPECT_TRUE(a.data == b.data);
    EXPECT_EQ(a.localExtra, b.localExtra);
  }
  EXPECT_EQ(after.at("d.txt").Encryption(), EncryptionMethod::ZipCrypto);
  files["d.txt"] = "added later\n";
  EXPECT_TRUE(Unpack(arc, "pw") == files);
}

// What can go wrong reading an AES entry, by UnZip and TestEntries alike: a wrong password is
// the wrong-password path (OnBadPassword asked, skip reason srBadPassword); altered data or an
// entry too short to hold the salt and code is "damaged or altered", never a password question;
// AE-1's CRC is checked, AE-2's field is not. A file of the entry's name is never written over.
TEST(AesReader, WrongPasswordDamageAndTheCrc) {
  TempDir t;
  const fs::path src = t.Path() / "src";
  WriteFile((src / "long.txt").string(), TextOf(70000));  // AE-1
  WriteFile((src / "short.txt").string(), "tiny");        // AE-2
  const std::string good = t / "good.zip";
  ZipFolder(src, good, "pw", EncryptionMethod::Aes256);
  const auto entries = EntriesOf(good);

  // Copies of the archive with one change each, in both headers where a header field changes.
  auto patched = [&](const std::string& name, const std::string& entry, auto change) {
    std::string bytes = ReadFile(good);
    change(bytes, entries.at(entry));
    WriteFile(t / name, bytes);
    return t / name;
  };
  auto setCrc = [](std::string& b, const TZipHeaderInfo& e, std::uint32_t crc) {
    for (std::int64_t at : {e.LocalHeaderOffset + 14, e.CentralHeaderOffset + 16})
      for (int k = 0; k < 4; ++k) b[at + k] = static_cast<char>(crc >> (8 * k));
  };
  const std::string kDamaged = "damaged or altered entry (authentication failed)";
  const struct {
    std::string archive, password, entry;
    const char* problem;  // null: the entry is good
    bool passwordAsked;
  } cases[] = {
      {good, "wrong", "long.txt", "wrong password", true},
      {good, "", "short.txt", "encrypted, no password given", true},
      {patched("flipped.zip", "long.txt",
               [&](std::string& b, const TZipHeaderInfo& e) {
                 b[RawOf(good, e).dataStart + 18 + 500] ^= 0x20;
               }),
       "pw", "long.txt", kDamaged.c_str(), false},
      {patched("mac.zip", "short.txt",
               [&](std::string& b, const TZipHeaderInfo& e) {
                 b[RawOf(good, e).dataStart + e.CompressedSize - 1] ^= 0x01;
               }),
       "pw", "short.txt", kDamaged.c_str(), false},
      {patched("crc1.zip", "long.txt",
               [&](std::string& b, const TZipHeaderInfo& e) { setCrc(b, e, e.CRC32 ^ 1); }),
       "pw", "long.txt", "CRC error", false},
      {patched("crc2.zip", "short.txt",
               [&](std::string& b, const TZipHeaderInfo& e) { setCrc(b, e, 0x12345678); }),
       "pw", "short.txt", nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive + " " + c.entry);
    const TempDir out;
    WriteFile(out / c.entry, "mine");
    TZipReader r;
    r.SetZipName(c.archive);
    r.Password = c.password;
    std::vector<TEntryProblem> tested;
    r.FilesList = {c.entry};
    r.TestEntries(tested);
    int asked = 0, badCrc = 0;
    std::vector<TSkipReason> skips;
    r.OnBadPassword = [&](TZipReader&, int, std::string&) { ++asked; };
    r.OnBadCRC = [&](TZipReader&, std::uint32_t, std::uint32_t, int) { ++badCrc; };
    r.OnSkippingFile = [&](TZipReader&, TSkipReason reason, const std::string&, int, bool&) {
      skips.push_back(reason);
    };
    r.SetDestDir(out.Path().string());
    r.OverwriteMode = TUZOverwriteMode::Always;
    r.FilesList = {c.entry};
    r.UnZip();
    if (!c.problem) {
      EXPECT_TRUE(tested.empty());
      EXPECT_TRUE(r.EntryProblems().empty());
      EXPECT_EQ(ReadFile(out / c.entry), ReadFile((src / c.entry).string()));
      continue;
    }
    ASSERT_EQ(tested.size(), 1u);
    EXPECT_EQ(tested[0].reason, c.problem);
    ASSERT_EQ(r.EntryProblems().size(), 1u);
    EXPECT_EQ(r.EntryProblems()[0].reason, c.problem);
    EXPECT_EQ(asked > 0, c.passwordAsked);
    EXPECT_EQ(skips, c.passwordAsked ? std::vector<TSkipReason>{TSkipReason::srBadPassword}
                                     : std::vector<TSkipReason>{});
    EXPECT_EQ(badCrc, c.passwordAsked ? 0 : 1);
    EXPECT_EQ(ReadFile(out / c.entry), "mine");
    EXPECT_EQ(std::distance(fs::directory_iterator(out.Path()), fs::directory_iterator()), 1)
        << "a temporary file left behind";
  }

  // An entry whose packed size cannot hold the salt, verification value and code.
  std::string bytes = ReadFile(good);
  const TZipHeaderInfo& e = entries.at("short.txt");
  for (std::int64_t at : {e.LocalHeaderOffset + 18, e.CentralHeaderOffset + 20})
    for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<char>(k == 0 ? 20 : 0);
  WriteFile(t / "short.zip", bytes);
  TZipReader r;
  r.SetZipName(t / "short.zip");
  r.Password = "pw";
  r.FilesList = {"short.txt"};
  std::vector<TEntryProblem> tested;
  r.TestEntries(tested);
  ASSERT_EQ(tested.size(), 1u);
  EXPECT_EQ(tested[0].reason, kDamaged);
}
