// OpenSSL's libcrypto behind the primitives of AES entries.
#include "zip/AesCrypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "zip/Exceptions.h"

namespace zip {

// getrandom may hand back fewer bytes than asked, so the loop keeps asking until n bytes are
// filled. An interrupted call (EINTR) is repeated, and any other error throws with its errno. When
// n is 0, no call is made.
void SystemRandomBytes(std::uint8_t* out, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::getrandom(out + done, n - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      throw base::Exception(base::WithReason("Cannot get random bytes", err), err);
    }
    done += static_cast<std::size_t>(got);
  }
}

void Pbkdf2Sha1(const std::string& password, const std::uint8_t* salt, std::size_t saltSize,
                int iterations, std::uint8_t* out, std::size_t n) {
  // libcrypto takes the password length as an int, so a longer password is refused before the
  // cast.
  if (password.size() > INT_MAX ||
      PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt,
                        static_cast<int>(saltSize), iterations, EVP_sha1(), static_cast<int>(n),
                        out) != 1)
    throw base::Exception("Cannot derive the encryption keys");
}

void WipeBytes(void* data, std::size_t n) {
  OPENSSL_cleanse(data, n);
}

AesCounterStream::AesCounterStream(const std::uint8_t* key, std::size_t keySize) {
  // ECB serves only as the raw block function, because Refill builds the counter blocks itself. A
  // key size other than 16, 24 or 32 leaves cipher null, and the constructor throws.
  const EVP_CIPHER* cipher = keySize == 16   ? EVP_aes_128_ecb()
                             : keySize == 24 ? EVP_aes_192_ecb()
                             : keySize == 32 ? EVP_aes_256_ecb()
                                             : nullptr;
  ctx_ = EVP_CIPHER_CTX_new();
  // With padding off, each update returns exactly as many bytes as it is given. The context is
  // freed here because the destructor does not run when the constructor throws.
  if (!cipher || !ctx_ || EVP_EncryptInit_ex(ctx_, cipher, nullptr, key, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx_, 0) != 1) {
    EVP_CIPHER_CTX_free(ctx_);
    throw base::Exception("Cannot set up AES");
  }
}

AesCounterStream::~AesCounterStream() {
  EVP_CIPHER_CTX_free(ctx_);  // wipes the key schedule
  WipeBytes(stream_, sizeof stream_);
}

void AesCounterStream::Refill() {
  // The counter blocks of the batch, each one more than the one before (little-endian, carried
  // through all 16 bytes), encrypted in one call.
  for (std::size_t b = 0; b < kBatch; ++b) {
    // counter_ starts at all zeros and is raised before each copy, so the first block is 1. A
    // carry runs on through the bytes: 0xFF 0x00 becomes 0x00 0x01.
    for (std::uint8_t& byte : counter_)
      if (++byte != 0) break;
    std::copy_n(counter_, 16, stream_ + 16 * b);
  }
  int made = 0;
  // The batch is encrypted in place, 64 blocks of 16 bytes, 1,024 bytes in all.
  if (EVP_EncryptUpdate(ctx_, stream_, &made, stream_, static_cast<int>(sizeof stream_)) != 1 ||
      made != static_cast<int>(sizeof stream_))
    throw base::Exception("AES encryption failed");
  used_ = 0;
}

void AesCounterStream::Apply(std::uint8_t* data, std::size_t n) {
  while (n > 0) {
    // used_ starts at the full size, so the first Apply refills. For example, 1,500 bytes use the
    // first batch's 1,024, refill, then use 476, leaving used_ at 476.
    if (used_ == sizeof stream_) Refill();
    const std::size_t k = std::min(n, sizeof stream_ - used_);
    for (std::size_t i = 0; i < k; ++i) data[i] ^= stream_[used_ + i];
    used_ += k;
    data += k;
    n -= k;
  }
}

HmacSha1::HmacSha1(const std::uint8_t* key, std::size_t keySize) {
  EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  ctx_ = mac ? EVP_MAC_CTX_new(mac) : nullptr;
  EVP_MAC_free(mac);  // the context keeps its own reference
  // The array is non-const because the parameter constructor takes a char pointer. The length 0
  // lets OpenSSL measure the string.
  char digest[] = "SHA1";
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                               OSSL_PARAM_construct_end()};
  if (!ctx_ || EVP_MAC_init(ctx_, key, keySize, params) != 1) {
    EVP_MAC_CTX_free(ctx_);
    throw base::Exception("Cannot set up HMAC-SHA1");
  }
}

HmacSha1::~HmacSha1() {
  EVP_MAC_CTX_free(ctx_);
}

void HmacSha1::Update(const std::uint8_t* data, std::size_t n) {
  // Zero-length input skips the call.
  if (n != 0 && EVP_MAC_update(ctx_, data, n) != 1) throw base::Exception("HMAC-SHA1 failed");
}

void HmacSha1::Final(std::uint8_t out[kSize]) {
  std::size_t made = 0;
  // The full 20-byte code is required. Anything shorter throws.
  if (EVP_MAC_final(ctx_, out, &made, kSize) != 1 || made != kSize)
    throw base::Exception("HMAC-SHA1 failed");
}

}  // namespace zip
