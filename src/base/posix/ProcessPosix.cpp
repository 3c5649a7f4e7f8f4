// The running process on POSIX systems: /proc/self/exe, getpid, kill(0), isatty, mallopt.
#include <signal.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cerrno>
#include <vector>

#include "base/Process.h"

namespace base {

ExecutablePath OwnExecutable() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {std::string(), std::error_code(errno, std::generic_category())};
    if (static_cast<std::size_t>(n) < buffer.size())
      return {std::string(buffer.data(), static_cast<std::size_t>(n)), std::error_code()};
    buffer.resize(buffer.size() * 2);  // the path may have been cut: try again with more room
  }
}

long long CurrentProcessId() {
  return static_cast<long long>(::getpid());
}

bool ProcessLives(long long id) {
  if (id <= 0) return false;  // 0 and negative ids name process groups, not one process
  // A process of another user cannot be signalled but exists all the same.
  return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

unsigned long long CurrentUserId() {
  return static_cast<unsigned long long>(::getuid());
}

bool IsTerminal(StandardStream stream) {
  switch (stream) {
    case StandardStream::Input:
      return ::isatty(STDIN_FILENO) != 0;
    case StandardStream::Output:
      return ::isatty(STDOUT_FILENO) != 0;
    case StandardStream::Error:
      return ::isatty(STDERR_FILENO) != 0;
  }
  return false;
}

void KeepFreedMemory() {
#if defined(__GLIBC__)
  ::mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}

}  // namespace base
