// Key derivation, encryption, decryption and authentication of one AES entry.
#include "zip/AesEntry.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <system_error>

#include "base/ScopeExit.h"
#include "zip/Exceptions.h"

namespace zip {

// The strength is checked first so that AesSaltSize is non-zero. The salt fills the start of
// prefix_, and Derive then places the verifier after it.
AesEntryCipher::AesEntryCipher(const std::string& password, int strength) : strength_(strength) {
  if (AesKeySize(strength) == 0) throw base::Exception("Unknown AES key strength");
  SystemRandomBytes(prefix_, AesSaltSize(strength));
  Derive(password);
}

AesEntryCipher::AesEntryCipher(const std::string& password, int strength, const std::uint8_t* salt)
    : strength_(strength) {
  if (AesKeySize(strength) == 0) throw base::Exception("Unknown AES key strength");
  std::copy_n(salt, AesSaltSize(strength), prefix_);
  Derive(password);
}

AesEntryCipher::~AesEntryCipher() = default;

void AesEntryCipher::Derive(const std::string& password) {
  // The derived bytes: the encryption key, the authentication key (as long), then the
  // verification value.
  const std::size_t key = AesKeySize(strength_), salt = AesSaltSize(strength_);
  // The buffer is sized for strength 3: 2·32+2 = 66 bytes. n takes only what the strength needs;
  // for strength 1 the key is 16 and n is 34.
  std::uint8_t derived[2 * 32 + kAesVerifierSize];
  const std::size_t n = 2 * key + kAesVerifierSize;
  // The derived keys are wiped on return and on a throw alike.
  const base::ScopeExit wipe([&derived] { WipeBytes(derived, sizeof derived); });
  Pbkdf2Sha1(password, prefix_, salt, kAesIterations, derived, n);
  stream_ = std::make_unique<AesCounterStream>(derived, key);
  mac_ = std::make_unique<HmacSha1>(derived + key, key);
  // For strength 3 the salt fills bytes 0–15 and the verifier bytes 16–17, which is all 18 bytes
  // of prefix_.
  std::copy_n(derived + 2 * key, kAesVerifierSize, prefix_ + salt);
}

bool AesEntryCipher::VerifierMatches(const std::uint8_t* stored) const {
  const std::uint8_t* own = prefix_ + AesSaltSize(strength_);
  return stored[0] == own[0] && stored[1] == own[1];
}

// The code covers the encrypted bytes. So Encrypt adds data after encrypting it, and Decrypt adds
// it before decrypting.
void AesEntryCipher::Encrypt(std::uint8_t* data, std::size_t n) {
  stream_->Apply(data, n);
  mac_->Update(data, n);
}

void AesEntryCipher::Decrypt(std::uint8_t* data, std::size_t n) {
  mac_->Update(data, n);
  stream_->Apply(data, n);
}

// The code is the first 10 of the 20 HMAC bytes. MacMatches calls this too, so only one of the two
// may be called.
void AesEntryCipher::FinishMac(std::uint8_t out[kAesMacSize]) {
  std::uint8_t full[HmacSha1::kSize];
  mac_->Final(full);
  std::copy_n(full, kAesMacSize, out);
}

bool AesEntryCipher::MacMatches(const std::uint8_t* stored) {
  std::uint8_t own[kAesMacSize];
  FinishMac(own);
  return CRYPTO_memcmp(own, stored, kAesMacSize) == 0;
}

AesKeyPool::AesKeyPool(const std::string& password, int strength, int threads)
    : password_(password),
      strength_(strength),
      depth_(4 * static_cast<std::size_t>(std::max(threads, 1))) {
  try {
    // When some workers started, the pool runs with them. When none did, the destructor will not
    // run, so the password is wiped here before rethrowing.
    for (int i = 0; i < std::max(threads, 1); ++i) workers_.emplace_back(&AesKeyPool::Work, this);
  } catch (const std::system_error&) {
    if (workers_.empty()) {
      WipeBytes(password_.data(), password_.size());
      throw;
    }
  }
}

AesKeyPool::~AesKeyPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
  // The keys not taken are destroyed before the password is wiped.
  keys_.clear();  // each wipes its own keys
  WipeBytes(password_.data(), password_.size());
}

std::unique_ptr<AesEntryCipher> AesKeyPool::Take() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Ready keys are still handed out after a worker has failed. The error is rethrown only once
  // none are left.
  ready_.wait(lock, [this] { return !keys_.empty() || error_; });
  if (keys_.empty()) std::rethrow_exception(error_);
  std::unique_ptr<AesEntryCipher> keys = std::move(keys_.front());
  keys_.pop_front();
  lock.unlock();
  // A slot has been freed, so one waiting worker may make another key.
  wake_.notify_one();
  return keys;
}

void AesKeyPool::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // making_ is counted with the ready keys so that at most depth_ exist. With depth_ 8, 5 ready
    // and 3 being made, the worker waits. Once error_ is set, no more keys are made.
    wake_.wait(lock, [this] { return stop_ || (!error_ && keys_.size() + making_ < depth_); });
    if (stop_) return;
    ++making_;
    // The lock is released during the slow derivation, so other workers and Take can run
    // meanwhile.
    lock.unlock();
    std::unique_ptr<AesEntryCipher> keys;
    std::exception_ptr error;
    try {
      keys = std::make_unique<AesEntryCipher>(password_, strength_);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    --making_;
    if (keys)
      keys_.push_back(std::move(keys));
    else
      error_ = error;
    ready_.notify_one();
  }
}

}  // namespace zip
