// What every run of the core returns (a backup, a restore, an as-of restore): how it ended and,
// when it did not succeed, why.
//
// How the core reports: a run returns a RunResult (its outcome, its reason, and what it counted)
// and throws nothing out; its messages and questions go through the RunPrompts its caller gave.
// The core's other functions throw the base layer's errors (base::Exception and the library's,
// carrying the errno) for what they cannot do; a check of a rule returns the problem's text, or
// nothing when the rule holds.
#pragma once

#include <string>

namespace core {

// How a run ended. A run that cannot end in a state leaves it unused (a restore is never
// Invalid).
enum class RunOutcome {
  NotStarted,   // nothing to do, or the confirmation was refused: nothing logged
  Invalid,      // a check of the inputs failed: its message shown, nothing logged
  Interrupted,  // stopped before its end (kept archive, already running, cancelled): "Interrupt"
  Succeeded,    // done: "Succeeds" logged
  Failed,       // an error ended it: reported, "Fails" logged with the reason
};

struct RunResult {
  RunOutcome outcome = RunOutcome::NotStarted;
  std::string message;  // why it did not succeed: the failed check's message or the error text
};

}  // namespace core
