// The worker threads that extract small entries while the reader's thread goes on through the
// archive. Jobs come back in the order they were submitted, so that the reader raises their
// events and counts them in entry order; the reader bounds how many, and how many bytes, are
// queued at once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "zip/ExtractJob.h"

namespace zip {

class ExtractPool {
 public:
  // Starts the workers; threads beyond the first that cannot be started are done without.
  // Throws std::system_error when none can be started.
  explicit ExtractPool(int threads);
  // Abandons what is queued and joins the workers.
  ~ExtractPool();
  ExtractPool(const ExtractPool&) = delete;
  ExtractPool& operator=(const ExtractPool&) = delete;

  // The calls below are for the reader's thread only.

  void Submit(std::unique_ptr<ExtractJob> job);
  // Jobs submitted and not taken back, and the memory they hold.
  std::size_t Jobs() const { return order_.size(); }
  std::size_t Bytes() const { return bytes_; }
  // Whether the oldest job is finished (Jobs must not be 0).
  bool FrontDone();
  // Waits for the oldest job to finish and hands it back.
  std::unique_ptr<ExtractJob> TakeFront();
  // Drops the jobs not started, waits for those running and destroys them all (their temporary
  // files go with them).
  void Abandon() noexcept;

 private:
  struct Slot {
    std::unique_ptr<ExtractJob> job;
    bool done = false;  // guarded by mutex_
  };
  void Work();

  std::deque<std::unique_ptr<Slot>> order_;  // submitted, oldest first; reader's thread only
  std::size_t bytes_ = 0;                    // reader's thread only
  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  std::deque<Slot*> queue_;  // waiting for a worker
  int busy_ = 0;             // jobs a worker is running
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace zip
