// The traditional PKWARE cipher: key schedule, buffers and the encryption header.
#include "zip/TZipCipher.h"

#include <random>

#include "base/Stream.h"

namespace zip {

void TZipCipher::InitKeys(const std::string& password) {
  Key0 = 0x12345678u;
  Key1 = 0x23456789u;
  Key2 = 0x34567890u;
  for (char c : password) UpdateKeys(static_cast<std::uint8_t>(c));
}

void TZipCipher::EncryptBuffer(void* buffer, std::size_t count) {
  auto* p = static_cast<std::uint8_t*>(buffer);
  for (std::size_t i = 0; i < count; ++i) p[i] = EncryptByte(p[i]);
}

void TZipCipher::DecryptBuffer(void* buffer, std::size_t count) {
  auto* p = static_cast<std::uint8_t*>(buffer);
  for (std::size_t i = 0; i < count; ++i) {
    // Keys advance with the recovered plaintext byte, as EncryptByte advances them with its input,
    // so both directions stay in step; updating with the ciphertext would garble every byte after
    // the first.
    std::uint8_t plain = p[i] ^ KeyStreamByte();
    p[i] = plain;
    UpdateKeys(plain);
  }
}

std::uint8_t TZipCipher::DecryptHeader(const std::string& password, std::uint8_t* header) {
  InitKeys(password);
  DecryptBuffer(header, kEncryptionHeaderSize);
  // The last header byte is the check byte; callers compare it with ExpectedCheckByte, and a
  // mismatch usually means a wrong password.
  return header[kEncryptionHeaderSize - 1];
}

std::uint8_t TZipCipher::ReadEncryptionHeader(const std::string& password, base::Stream& stream,
                                              std::int64_t& remainingCompressed) {
  std::uint8_t header[kEncryptionHeaderSize];
  stream.ReadBuffer(header, kEncryptionHeaderSize);
  // CompressedSize counts these 12 header bytes, so the data left to read shrinks by them.
  remainingCompressed -= kEncryptionHeaderSize;
  return DecryptHeader(password, header);
}

void TZipCipher::MakeEncryptionHeader(const std::string& password, std::uint32_t crc,
                                      std::uint8_t* header) {
  // The shift leaves bits 16-31, so header[10] gets bits 16-23 and header[11] gets bits 24-31, the
  // byte ExpectedCheckByte takes with crc >> 24.
  MakeHeader(password, static_cast<std::uint16_t>(crc >> 16), header);
}

void TZipCipher::MakeTimeCheckedHeader(const std::string& password, std::uint16_t dosTime,
                                       std::uint8_t* header) {
  MakeHeader(password, dosTime, header);
}

void TZipCipher::MakeHeader(const std::string& password, std::uint16_t check,
                            std::uint8_t* header) {
  InitKeys(password);
  // Reseeded for every header, so two encryptions of one file differ.
  std::random_device seed;
  std::minstd_rand rng(seed());
  std::uniform_int_distribution<int> draw(0, 32766);
  // Draws run 0..32766, and the shift by 7 maps them onto 0..255 (32766 >> 7 = 255).
  for (int i = 0; i < 10; ++i) header[i] = EncryptByte(static_cast<std::uint8_t>(draw(rng) >> 7));
  header[10] = EncryptByte(static_cast<std::uint8_t>(check & 0xFF));
  header[11] = EncryptByte(static_cast<std::uint8_t>(check >> 8));
}

std::uint8_t ExpectedCheckByte(std::uint16_t flag, std::uint32_t crc, std::uint32_t dosDateTime) {
  // With a data descriptor, the check is the high byte of the time half, e.g. DOS time 0x6A21
  // gives 0x6A, matching header[11] from MakeTimeCheckedHeader.
  if (flag & 0x0008) return static_cast<std::uint8_t>((dosDateTime >> 8) & 0xFF);
  return static_cast<std::uint8_t>(crc >> 24);
}

}  // namespace zip
