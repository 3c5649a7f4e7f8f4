// The running process: its program file, its id and user, its standard streams, its memory
// allocator; and whether another process lives.
#pragma once

#include <string>
#include <system_error>

namespace base {

// The running program's file, or why the system could not tell it (path is then empty).
struct ExecutablePath {
  std::string path;
  std::error_code error;
};

// The running program's file as an absolute path.
ExecutablePath OwnExecutable();

// The id of the running process.
long long CurrentProcessId();

// Whether a process with the id exists (one that ended but was not yet waited for counts).
bool ProcessLives(long long id);

// The id of the user the process runs for (the real user): a number that tells users apart on
// this system.
unsigned long long CurrentUserId();

enum class StandardStream { Input, Output, Error };

// Whether the standard stream is connected to a terminal.
bool IsTerminal(StandardStream stream);

// Asks the memory allocator to keep freed memory for reuse rather than hand it back to the
// system: work that builds and drops many large structures one after another then reuses the
// memory instead of having the system fault it in again. Peak memory is unchanged. Does nothing
// where the allocator offers no such setting.
void KeepFreedMemory();

}  // namespace base
