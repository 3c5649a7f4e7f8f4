// SIGINT and SIGTERM as ovaruz-cli's commands handle them: caught for a command's lifetime and
// counted, so that a run stops or cancels at its next check instead of dying half-way; and the
// end of the process by the signal once the command has cleaned up.
#pragma once

namespace cli {

// Installs handlers for SIGINT and SIGTERM for its lifetime and puts the old ones back after. A
// signal that was ignored when the object was made stays ignored (a job started in the background
// by a shell without job control keeps ignoring SIGINT, as every other program does). One
// object at a time.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // At least one signal arrived.
  bool StopAsked() const;
  // A second signal arrived.
  bool CancelAsked() const;
  // The first signal that arrived; 0 when none did.
  int FirstSignal() const;
  // The exit status of a command ended by the first signal: 128 + its number.
  int ExitStatus() const { return 128 + FirstSignal(); }
};

// When status is 128 + SIGINT or 128 + SIGTERM (a command that a StopSignals saw ended), flushes
// the standard streams and ends the process by that signal with its default action, so a shell
// sees the interruption (status 130 or 143, and a script loop stops). Returns status otherwise.
int EndLikeSignal(int status);

}  // namespace cli
