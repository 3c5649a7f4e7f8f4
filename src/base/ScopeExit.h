// ScopeExit: runs a callable when the scope it lives in ends, however it ends (return, exception).
// The one guard for "undo this on the way out" (a busy flag, handlers set for one run).
#pragma once

#include <utility>

namespace base {

template <typename F>
class [[nodiscard]] ScopeExit {
 public:
  explicit ScopeExit(F action) : action_(std::move(action)) {}
  ~ScopeExit() { action_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  F action_;
};

}  // namespace base
