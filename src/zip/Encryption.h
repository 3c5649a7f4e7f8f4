// How an archive entry is encrypted: the methods, their names on the command line and in
// listings, and the AES extra field (0x9901) that marks an AES entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zip {

enum class EncryptionMethod {
  None,
  ZipCrypto,  // the traditional PKWARE cipher
  Aes128,
  Aes192,
  Aes256,
  Other,  // PKWARE strong encryption, or an AES entry without a usable key strength (read only)
};

// "none", "zipcrypto", "aes128", "aes192", "aes256", "other".
constexpr std::string_view EncryptionName(EncryptionMethod m) {
  switch (m) {
    case EncryptionMethod::None:
      return "none";
    case EncryptionMethod::ZipCrypto:
      return "zipcrypto";
    case EncryptionMethod::Aes128:
      return "aes128";
    case EncryptionMethod::Aes192:
      return "aes192";
    case EncryptionMethod::Aes256:
      return "aes256";
    case EncryptionMethod::Other:
      break;
  }
  return "other";
}

// The method EncryptionName gives that name; nothing for any other text (and for "other",
// which cannot be written).
constexpr std::optional<EncryptionMethod> EncryptionFromName(std::string_view name) {
  for (EncryptionMethod m :
       {EncryptionMethod::None, EncryptionMethod::ZipCrypto, EncryptionMethod::Aes128,
        EncryptionMethod::Aes192, EncryptionMethod::Aes256})
    if (EncryptionName(m) == name) return m;
  return std::nullopt;
}

// The key strength code of the AES field (1, 2, 3 for 128, 192, 256 bits); 0 when m is not AES.
constexpr int AesStrengthOf(EncryptionMethod m) {
  return m == EncryptionMethod::Aes128   ? 1
         : m == EncryptionMethod::Aes192 ? 2
         : m == EncryptionMethod::Aes256 ? 3
                                         : 0;
}

inline constexpr std::uint16_t kMethodAes = 99;  // the method an AES entry's headers carry
inline constexpr std::uint16_t kAesExtraId = 0x9901;
inline constexpr std::uint16_t kAesExtraSize = 11;  // id, size and 7 data bytes

// The data of an AES extra field: vendor version (1: AE-1, the CRC is stored and checked; 2:
// AE-2, the CRC field holds 0), key strength (1 to 3) and the method the data is compressed with.
struct AesExtraField {
  std::uint16_t version = 2;
  std::uint8_t strength = 3;
  std::uint16_t method = 0;
};

}  // namespace zip
