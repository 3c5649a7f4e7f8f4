// The thread of a run's work.
#include "core/WorkerRun.h"

#include <utility>

namespace core {

WorkerRun::WorkerRun(std::function<void()> work, std::function<void()> finished)
    : thread_([this, work = std::move(work), finished = std::move(finished)] {
        // Every exception is caught, because one escaping the thread's function would end the
        // process; it is kept in error_ for Wait, and finished still runs afterwards.
        try {
          work();
        } catch (...) {
          error_ = std::current_exception();
        }
        if (finished) finished();
      }) {}

void WorkerRun::Wait() {
  if (thread_.joinable()) thread_.join();
  // std::exchange empties error_ while rethrowing, so a later Wait does not throw the same
  // exception again.
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

}  // namespace core
