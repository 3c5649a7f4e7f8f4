// The worker pool that extracts small entries.
#include "zip/ExtractPool.h"

#include <system_error>

#include "zip/BufferDeflate.h"

namespace zip {

ExtractPool::ExtractPool(int threads) {
  try {
    // A failed start ends the loop, so no further threads are tried. The exception is swallowed
    // unless not even one worker exists.
    for (int i = 0; i < threads; ++i) workers_.emplace_back(&ExtractPool::Work, this);
  } catch (const std::system_error&) {
    if (workers_.empty()) throw;
  }
}

ExtractPool::~ExtractPool() {
  // Queued jobs are dropped and running ones awaited before stop_ is set, so no worker exits while
  // it still holds a job.
  Abandon();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void ExtractPool::Submit(std::unique_ptr<ExtractJob> job) {
  auto slot = std::make_unique<Slot>();
  slot->job = std::move(job);
  bytes_ += slot->job->Bytes();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only queue_ is shared with the workers. order_ keeps owning the slot, so the raw pointer
    // stays valid until TakeFront removes it after done.
    queue_.push_back(slot.get());
  }
  order_.push_back(std::move(slot));
  wake_.notify_one();
}

bool ExtractPool::FrontDone() {
  std::lock_guard<std::mutex> lock(mutex_);
  return order_.front()->done;
}

std::unique_ptr<ExtractJob> ExtractPool::TakeFront() {
  Slot* slot = order_.front().get();
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // finished_ is notified after every job, so the wait rechecks this slot's own flag.
    finished_.wait(lock, [slot] { return slot->done; });
  }
  std::unique_ptr<ExtractJob> job = std::move(slot->job);
  order_.pop_front();
  bytes_ -= job->Bytes();
  return job;
}

void ExtractPool::Abandon() noexcept {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    queue_.clear();
    // Clearing queue_ first stops new jobs from starting. Waiting for busy_ to reach 0 ensures no
    // worker still points into a slot that order_.clear() destroys.
    finished_.wait(lock, [this] { return busy_ == 0; });
  }
  order_.clear();
  bytes_ = 0;
}

void ExtractPool::Work() {
  // The decoder lives for the whole worker, so it is made once and reused across jobs.
  std::unique_ptr<BufferInflater> inflater;
  for (;;) {
    Slot* slot;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      slot = queue_.front();
      queue_.pop_front();
      ++busy_;
    }
    // Run is noexcept and is called outside the lock, so slow jobs run in parallel and done is
    // always set afterwards.
    slot->job->Run(inflater);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slot->done = true;
      --busy_;
    }
    finished_.notify_all();
  }
}

}  // namespace zip
