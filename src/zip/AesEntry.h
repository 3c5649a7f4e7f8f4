// AesEntryCipher: the encryption of one AES entry (AE-1/AE-2). Its stored data is the salt, a
// two-byte password verification value, the compressed data encrypted with AES in counter mode,
// and a 10-byte authentication code (HMAC-SHA1 of the encrypted data, cut short). The keys come
// from the password and the salt by PBKDF2-HMAC-SHA1 with 1,000 iterations.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "zip/AesCrypto.h"

namespace zip {

inline constexpr int kAesVerifierSize = 2;
inline constexpr int kAesMacSize = 10;
inline constexpr int kAesIterations = 1000;

// Key bytes and salt bytes of a key strength (1, 2, 3); 0 for any other strength.
constexpr std::size_t AesKeySize(int strength) {
  return strength >= 1 && strength <= 3 ? static_cast<std::size_t>(8 + 8 * strength) : 0;
}
constexpr std::size_t AesSaltSize(int strength) {
  return strength >= 1 && strength <= 3 ? static_cast<std::size_t>(4 + 4 * strength) : 0;
}
// The bytes an entry's data grows by: salt, verification value and authentication code.
constexpr std::int64_t AesOverhead(int strength) {
  return static_cast<std::int64_t>(AesSaltSize(strength)) + kAesVerifierSize + kAesMacSize;
}

class AesEntryCipher {
 public:
  // Keys for an entry to be written: a fresh salt from the system's random source.
  AesEntryCipher(const std::string& password, int strength);
  // Keys for an entry to be read, from its stored salt (AesSaltSize(strength) bytes).
  AesEntryCipher(const std::string& password, int strength, const std::uint8_t* salt);
  ~AesEntryCipher();
  AesEntryCipher(const AesEntryCipher&) = delete;
  AesEntryCipher& operator=(const AesEntryCipher&) = delete;

  int Strength() const { return strength_; }
  // What goes before the encrypted data: the salt and the verification value.
  std::size_t PrefixSize() const { return AesSaltSize(strength_) + kAesVerifierSize; }
  const std::uint8_t* Prefix() const { return prefix_; }
  // Whether a stored verification value is the one this password gives (a wrong password
  // passes with a chance of 1 in 65,536; the authentication code catches it then).
  bool VerifierMatches(const std::uint8_t* stored) const;

  // Encrypts data in place and adds it to the authentication code.
  void Encrypt(std::uint8_t* data, std::size_t n);
  // Adds encrypted data to the authentication code and decrypts it in place.
  void Decrypt(std::uint8_t* data, std::size_t n);
  // The authentication code of all the data so far (once only).
  void FinishMac(std::uint8_t out[kAesMacSize]);
  // Whether a stored authentication code matches (compared in constant time; once only).
  bool MacMatches(const std::uint8_t* stored);

 private:
  void Derive(const std::string& password);

  int strength_;
  std::uint8_t prefix_[16 + kAesVerifierSize] = {};
  std::unique_ptr<AesCounterStream> stream_;
  std::unique_ptr<HmacSha1> mac_;
};

// Keys for AES entries to be written, made ahead on worker threads: each has a salt of its own
// and nothing of any file, so the next entry's keys are ready when its data begins, and the
// 1,000 rounds of key derivation of many small files spread over the processors.
class AesKeyPool {
 public:
  // Starts the workers (threads beyond the first that cannot be started are done without).
  // Throws std::system_error when none can be started.
  AesKeyPool(const std::string& password, int strength, int threads);
  // Stops the workers and wipes the password and the keys not taken.
  ~AesKeyPool();
  AesKeyPool(const AesKeyPool&) = delete;
  AesKeyPool& operator=(const AesKeyPool&) = delete;

  // The next entry's keys, waiting for them; rethrows what making them threw.
  std::unique_ptr<AesEntryCipher> Take();

 private:
  void Work();

  std::string password_;
  int strength_;
  std::size_t depth_;  // keys kept ready at most
  std::mutex mutex_;
  std::condition_variable wake_, ready_;
  std::deque<std::unique_ptr<AesEntryCipher>> keys_;
  std::size_t making_ = 0;  // keys a worker is making
  std::exception_ptr error_;
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace zip
