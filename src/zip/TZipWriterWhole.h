// Files small enough to be read whole: reading and packing one (the same code on every thread,
// so that an archive's bytes never depend on how many threads made it), and the pool that reads
// and packs the next files of a run while the writer thread writes the ones before them. The
// writer thread still raises every event, in file order; the workers only read and compress.
#pragma once

#include <sys/stat.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zip {

class BufferDeflater;

// Files up to this size are read whole and deflated in one call; larger ones are streamed in
// blocks.
constexpr std::int64_t kWholeFileLimit = 8 << 20;

struct WholeFile {
  enum class Outcome {
    Packed,    // read and packed: the writer only writes it
    Rejected,  // the file filter declined it before it was opened
    Serial,    // anything else (a folder line, a link, a file that cannot be opened or read, or
               // is or became too large): the writer thread handles it from the start
  };
  Outcome outcome = Outcome::Serial;
  struct stat st {};
  std::vector<std::uint8_t> data;    // the bytes read
  std::vector<std::uint8_t> packed;  // their deflated form when that is smaller
  std::uint32_t crc = 0;
  bool compressTried = false;  // whether deflating was asked for
  bool deflated = false;
  bool text = false;
};

// Reads an open file from its position to its end into data, expecting about sizeHint bytes.
// Returns 0, or the errno of a failed read; tooLarge when the file holds (or grew to) more than
// kWholeFileLimit bytes, and then data is incomplete.
int ReadWhole(int fd, std::int64_t sizeHint, std::vector<std::uint8_t>& data, bool& tooLarge);

// Sets the CRC and text flag of f.data, and deflates it with deflater (none: stored) when that
// makes it smaller.
void PackWhole(BufferDeflater* deflater, WholeFile& f);

// Whether data looks like text: its binary bytes (0-6, 128-255) are at most a quarter of its
// text bytes.
bool LooksLikeText(const std::uint8_t* data, std::size_t n);

class WholeFilePool {
 public:
  struct Options {
    int threads = 1;
    int level = 6;          // 0: store
    bool noFollow = false;  // links are not followed (they are stored as links)
    std::function<bool(const std::string&)> accept;      // may be empty
    std::function<bool(const std::string&)> noCompress;  // by file name
  };

  // Reads and packs the files of lines (which must outlive the pool, unchanged) ahead of the
  // writer. Throws std::system_error when no worker can be started.
  WholeFilePool(const std::vector<std::string>& lines, Options options);
  // Stops the workers, dropping the files read ahead.
  ~WholeFilePool();
  WholeFilePool(const WholeFilePool&) = delete;
  WholeFilePool& operator=(const WholeFilePool&) = delete;

  // The result for the next line in order, waiting for it; rethrows what the file filter threw.
  std::unique_ptr<WholeFile> Next();

 private:
  struct Slot {
    bool done = false;
    std::size_t charge = 0;  // bytes of the budget it holds
    std::unique_ptr<WholeFile> file;
    std::exception_ptr error;
  };
  void Work();
  // Reads and packs one line's file; called with lock held, which it may have released.
  std::unique_ptr<WholeFile> Read(std::size_t index, Slot& slot, std::unique_lock<std::mutex>& lock,
                                  std::unique_ptr<BufferDeflater>& deflater);

  const std::vector<std::string>& lines_;
  Options options_;
  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  std::deque<Slot> window_;  // lines head_ .. head_ + size - 1
  std::size_t head_ = 0;     // the line Next returns next
  std::size_t claimed_ = 0;  // the next line a worker takes
  std::size_t charged_ = 0;  // bytes of read-ahead memory in use
  std::size_t budget_;
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace zip
