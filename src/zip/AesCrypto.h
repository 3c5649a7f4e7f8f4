// The few cryptographic primitives AES entries need, over OpenSSL's libcrypto: random bytes from
// the system, PBKDF2-HMAC-SHA1 key derivation, AES with the little-endian counter of the ZIP AES
// format, and HMAC-SHA1. Key material is wiped when it is no longer needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;
typedef struct evp_mac_ctx_st EVP_MAC_CTX;

namespace zip {

// Fills out with bytes of the system's random source (getrandom). Throws base::Exception with the
// errno when it fails.
void SystemRandomBytes(std::uint8_t* out, std::size_t n);

// PBKDF2 with HMAC-SHA1 of password and salt, n bytes into out. Throws base::Exception on failure.
void Pbkdf2Sha1(const std::string& password, const std::uint8_t* salt, std::size_t saltSize,
                int iterations, std::uint8_t* out, std::size_t n);

// Wipes n bytes so that the compiler cannot leave the store out.
void WipeBytes(void* data, std::size_t n);

// AES (128, 192 or 256 bits) in counter mode whose 16-byte counter block is a little-endian
// number starting at 1: the key stream XORed into the data, for encryption and decryption alike.
class AesCounterStream {
 public:
  // keySize: 16, 24 or 32. Throws base::Exception when the cipher cannot be set up.
  AesCounterStream(const std::uint8_t* key, std::size_t keySize);
  ~AesCounterStream();
  AesCounterStream(const AesCounterStream&) = delete;
  AesCounterStream& operator=(const AesCounterStream&) = delete;

  // XORs the next n bytes of the key stream into data.
  void Apply(std::uint8_t* data, std::size_t n);

 private:
  static constexpr std::size_t kBatch = 64;  // counter blocks encrypted per call
  void Refill();
  EVP_CIPHER_CTX* ctx_ = nullptr;
  std::uint8_t counter_[16] = {};
  std::uint8_t stream_[16 * kBatch] = {};
  std::size_t used_ = sizeof stream_;  // key stream bytes of stream_ already used
};

// HMAC-SHA1 over a stream of bytes.
class HmacSha1 {
 public:
  static constexpr std::size_t kSize = 20;
  HmacSha1(const std::uint8_t* key, std::size_t keySize);
  ~HmacSha1();
  HmacSha1(const HmacSha1&) = delete;
  HmacSha1& operator=(const HmacSha1&) = delete;

  void Update(const std::uint8_t* data, std::size_t n);
  // The code of everything given to Update; once only.
  void Final(std::uint8_t out[kSize]);

 private:
  EVP_MAC_CTX* ctx_ = nullptr;
};

}  // namespace zip
