// A run's work on a thread of its own: the stop flag that Cancel sets and the archive library
// polls, and the thread that does the work while the caller's thread stays free for its events.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <thread>

namespace core {

// Set by the thread that shows a run (Cancel), read by the run's thread through
// RunHooks::cancelRequested. Safe to use from any thread.
class StopFlag {
 public:
  void Request() { requested_.store(true); }
  bool Requested() const { return requested_.load(); }
  void Reset() { requested_.store(false); }

 private:
  std::atomic<bool> requested_{false};
};

// Runs work on a new thread. finished is called on that thread once work has returned (also when
// it threw), so the caller can be woken. Wait joins the thread and rethrows what work threw; the
// destructor joins as well.
class WorkerRun {
 public:
  WorkerRun(std::function<void()> work, std::function<void()> finished);
  WorkerRun(const WorkerRun&) = delete;
  WorkerRun& operator=(const WorkerRun&) = delete;
  ~WorkerRun() = default;

  void Wait();

 private:
  std::exception_ptr error_;
  std::jthread thread_;  // last: started once the members it uses exist
};

}  // namespace core
