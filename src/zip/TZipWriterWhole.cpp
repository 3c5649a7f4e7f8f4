// Reading and packing whole files, and the pool that does it ahead of the writer.
#include "zip/TZipWriterWhole.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <system_error>

#include "base/FileUtils.h"
#include "base/Paths.h"
#include "base/Stream.h"
#include "zip/BufferDeflate.h"
#include "zip/Crc32.h"

namespace zip {

namespace {
constexpr std::size_t kTextSample = 32768;  // the text check looks at the start of a file
// Lines read ahead of the writer at most, and the read-ahead memory besides what each worker
// holds: enough to keep every worker busy while the writer is held up by a large file.
constexpr std::size_t kMostAhead = 512;
constexpr std::size_t kBaseBudget = 16u << 20;
constexpr std::size_t kBudgetPerWorker = 6u << 20;
}  // namespace

bool LooksLikeText(const std::uint8_t* data, std::size_t n) {
  std::size_t binary = 0;
  // Without branches, so that the compiler can count many bytes at a time.
  for (std::size_t i = 0; i < n; ++i)
    binary += static_cast<std::size_t>((data[i] <= 6) | (data[i] >= 128));
  return binary <= (n - binary) / 4;
}

int ReadWhole(int fd, std::int64_t sizeHint, std::vector<std::uint8_t>& data, bool& tooLarge) {
  constexpr auto kLimit = static_cast<std::size_t>(kWholeFileLimit);
  tooLarge = false;
  // One byte more than expected, so that the end is found by a read that returns nothing.
  data.resize(
      std::min<std::size_t>(static_cast<std::size_t>(std::max<std::int64_t>(sizeHint, 0)), kLimit) +
      1);
  base::HandleStream input(fd);  // reads until the count or the end, and fails as a stream does
  std::size_t got = 0;
  for (;;) {
    if (got == data.size()) {
      if (got > kLimit) {
        tooLarge = true;
        return 0;
      }
      data.resize(std::min(data.size() * 2, kLimit + 1));
    }
    const auto want = static_cast<std::int64_t>(data.size() - got);
    const std::int64_t n = input.Read(data.data() + got, want);
    if (input.LastError() != 0) return input.LastError();
    got += static_cast<std::size_t>(n);
    if (n < want) break;
  }
  data.resize(got);
  return 0;
}

void PackWhole(BufferDeflater* deflater, WholeFile& f) {
  const std::size_t n = f.data.size();
  f.crc = Crc32Of(f.data.data(), n);
  f.text = LooksLikeText(f.data.data(), std::min(n, kTextSample));
  f.compressTried = deflater != nullptr;
  f.deflated = false;
  f.packed.clear();
  if (!deflater || n == 0) return;
  // Deflated only when it comes out smaller; otherwise the data is stored as it is.
  f.packed.resize(n - 1);
  const std::size_t made = deflater->Compress(f.data.data(), n, f.packed.data(), n - 1);
  f.packed.resize(made);
  f.deflated = made != 0;
}

WholeFilePool::WholeFilePool(const std::vector<std::string>& lines, Options options)
    : lines_(lines), options_(std::move(options)) {
  const int threads = std::max(options_.threads, 1);
  budget_ = kBaseBudget + kBudgetPerWorker * static_cast<std::size_t>(threads);
  try {
    for (int i = 0; i < threads; ++i) workers_.emplace_back(&WholeFilePool::Work, this);
  } catch (const std::system_error&) {
    if (workers_.empty()) throw;
  }
}

WholeFilePool::~WholeFilePool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

std::unique_ptr<WholeFile> WholeFilePool::Next() {
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, [this] { return !window_.empty() && window_.front().done; });
  Slot slot = std::move(window_.front());
  window_.pop_front();
  ++head_;
  charged_ -= slot.charge;
  lock.unlock();
  wake_.notify_all();
  if (slot.error) std::rethrow_exception(slot.error);
  return std::move(slot.file);
}

void WholeFilePool::Work() {
  std::unique_ptr<BufferDeflater> deflater;  // made for the first file it deflates
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] {
      return stop_ || (claimed_ < lines_.size() && claimed_ - head_ < kMostAhead);
    });
    if (stop_) return;
    const std::size_t index = claimed_++;
    window_.emplace_back();
    // Elements of a deque stay where they are while others are added or taken at its ends.
    Slot& slot = window_.back();
    try {
      slot.file = Read(index, slot, lock, deflater);
    } catch (const std::bad_alloc&) {
      if (!lock.owns_lock()) lock.lock();
      slot.file = std::make_unique<WholeFile>();  // the writer tries again on its own
    } catch (...) {
      if (!lock.owns_lock()) lock.lock();
      slot.error = std::current_exception();
    }
    if (!lock.owns_lock()) lock.lock();
    slot.done = true;
    finished_.notify_all();
  }
}

std::unique_ptr<WholeFile> WholeFilePool::Read(std::size_t index, Slot& slot,
                                               std::unique_lock<std::mutex>& lock,
                                               std::unique_ptr<BufferDeflater>& deflater) {
  lock.unlock();
  const std::string& line = lines_[index];
  auto f = std::make_unique<WholeFile>();
  if (line.empty() || base::IsPathDelimiter(line.back())) return f;
  if (options_.accept && !options_.accept(line)) {
    f->outcome = WholeFile::Outcome::Rejected;
    if (::stat(line.c_str(), &f->st) != 0) f->st.st_size = 0;
    return f;
  }
  base::Result<base::FileDescriptor> opened = base::OpenFile(
      line, base::kOpenRead | base::kOpenNonBlock | (options_.noFollow ? base::kOpenNoFollow : 0u));
  base::FileDescriptor input = opened ? std::move(*opened) : base::FileDescriptor();
  if (input.get() < 0 || ::fstat(input.get(), &f->st) != 0 || !S_ISREG(f->st.st_mode) ||
      f->st.st_size > kWholeFileLimit)
    return f;
  // Memory for the data and its deflated form, waiting while the files read ahead hold too
  // much; the file the writer waits for always goes ahead.
  const std::size_t charge = 2 * static_cast<std::size_t>(f->st.st_size) + 4096;
  lock.lock();
  wake_.wait(lock, [&] { return stop_ || charged_ + charge <= budget_ || index == head_; });
  if (stop_) return f;
  charged_ += charge;
  slot.charge = charge;
  lock.unlock();
  bool tooLarge = false;
  if (ReadWhole(input.get(), f->st.st_size, f->data, tooLarge) != 0 || tooLarge) {
    f->data = {};
    return f;
  }
  const bool compress = options_.level > 0 &&
                        !(options_.noCompress && options_.noCompress(base::ExtractFileName(line)));
  if (compress && !deflater) deflater = std::make_unique<BufferDeflater>(options_.level);
  PackWhole(compress ? deflater.get() : nullptr, *f);
  f->outcome = WholeFile::Outcome::Packed;
  return f;
}

}  // namespace zip
