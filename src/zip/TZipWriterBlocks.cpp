// The worker pool that deflates the blocks of one entry.
#include "zip/TZipWriterBlocks.h"

#include <algorithm>
#include <system_error>

#include "zip/Zlib.h"

namespace zip {

// The pool holds 2 × threads + 2 blocks, so 3 threads give 8; a negative count gives 2 blocks and
// no workers.
BlockDeflatePool::BlockDeflatePool(int threads, int level) : level_(level) {
  // Enough blocks to keep every worker busy while the writer reads ahead and writes behind.
  const int count = 2 * std::max(threads, 0) + 2;
  for (int i = 0; i < count; ++i) {
    blocks_.push_back(std::make_unique<Block>());
    free_.push_back(blocks_.back().get());
  }
  try {
    for (int i = 0; i < threads; ++i) workers_.emplace_back(&BlockDeflatePool::Work, this, level);
  } catch (const std::system_error&) {
    if (workers_.empty()) throw;
  }
}

BlockDeflatePool::~BlockDeflatePool() {
  Abandon();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

BlockDeflatePool::Block* BlockDeflatePool::Take() {
  if (free_.empty()) return nullptr;
  Block* b = free_.back();
  free_.pop_back();
  return b;
}

void BlockDeflatePool::Submit(Block* block) {
  block->done = false;
  block->error = nullptr;
  order_.push_back(block);
  // With no workers, done is set without the mutex, because no other thread reads it; the block is
  // already compressed when Submit returns.
  if (workers_.empty()) {
    try {
      Compress(inline_, level_, *block);
    } catch (...) {
      block->error = std::current_exception();  // rethrown by Front, as a worker's would be
    }
    block->done = true;
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(block);
  }
  wake_.notify_one();
}

bool BlockDeflatePool::Ready() {
  std::lock_guard<std::mutex> lock(mutex_);
  // done is written by workers under mutex_, so it is read under the same lock.
  return order_.front()->done;
}

BlockDeflatePool::Block& BlockDeflatePool::Front() {
  Block* b = order_.front();
  std::unique_lock<std::mutex> lock(mutex_);
  // Work sets done and then notifies finished_, so this wait ends once this block, not just any
  // block, is finished.
  finished_.wait(lock, [b] { return b->done; });
  if (b->error) std::rethrow_exception(b->error);
  return *b;
}

void BlockDeflatePool::Release() {
  // Only valid after Front has returned the oldest block; the block goes back to free_ for Take.
  free_.push_back(order_.front());
  order_.pop_front();
}

void BlockDeflatePool::Abandon() noexcept {
  std::unique_lock<std::mutex> lock(mutex_);
  queue_.clear();
  // Waiting for busy_ to reach 0 means no worker still writes into a block that is about to be
  // handed out again.
  finished_.wait(lock, [this] { return busy_ == 0; });
  order_.clear();
  free_.clear();
  for (auto& b : blocks_) {
    b->error = nullptr;
    free_.push_back(b.get());
  }
}

void BlockDeflatePool::Compress(std::unique_ptr<RawDeflater>& deflater, int level, Block& b) {
  // Each thread makes its deflater on first use and reuses it for every later block.
  if (!deflater) deflater = std::make_unique<RawDeflater>(level);
  b.packed = deflater->DeflateBlock(b.in.data(), b.window, b.Data(), b.size, b.last, b.out);
}

void BlockDeflatePool::Work(int level) {
  std::unique_ptr<RawDeflater> deflater;
  for (;;) {
    Block* b;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      // stop_ wins over a non-empty queue, which the destructor's Abandon has already cleared.
      if (stop_) return;
      b = queue_.front();
      queue_.pop_front();
      // busy_ rises under the same lock that pops the block, so Abandon never misses a block taken
      // from the queue.
      ++busy_;
    }
    try {
      Compress(deflater, level, *b);
    } catch (...) {
      b->error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      b->done = true;
      --busy_;
    }
    // Both Front and Abandon wait on finished_, so every waiter is woken.
    finished_.notify_all();
  }
}

}  // namespace zip
