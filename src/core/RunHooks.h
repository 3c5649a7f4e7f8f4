// What a backup or restore run tells its caller while it works, and what it asks of it: the busy
// state, progress, the message pump, cancellation and the clocks. Every member may be empty. The
// GUI runs on a worker thread (core::WorkerRun) and carries each hook to its own thread.
#pragma once

#include <functional>

#include "base/DateTime.h"
#include "core/RunProgress.h"

namespace core {

struct RunHooks {
  // Leaves (true) or enters (false) the busy state: run buttons, tabs, tray backup items.
  std::function<void(bool enabled)> enableRunControls;
  // Overall progress in percent, 0 to 100; set back to 0 when the run ends.
  std::function<void(int percent)> progress;
  // What the run is doing (file, bytes done of the total, time left): at its start, then at most
  // once per ProgressTracker::kInterval while the archive library works. Empty: not followed.
  std::function<void(const RunProgress&)> runProgress;
  // Called often while the archive library works, on the run's thread.
  std::function<void()> processMessages;
  // Asked while the archive library works, on the run's thread (the GUI reads a StopFlag that
  // Cancel sets); true cancels the run with "User canceled Zip
  // operation", leaving no partial archive or file: a backup ends interrupted, a restore fails.
  std::function<bool()> cancelRequested;
  // The run's work is over and only its report (messages, log) follows, which cannot be
  // cancelled: the GUI takes the progress details and Cancel away.
  std::function<void()> workDone;
  // Called with the name of each step of a backup's completion just before the step is taken:
  // "number" (the running number is stored), "name" (the archive takes its final name), "log",
  // "ring" and "time" (the last-backup time is stored). A test ends the process here to see
  // what a kill at that moment leaves.
  std::function<void(const char* step)> completionStep;
  // The current local date and time; empty: the system clock.
  std::function<base::DateTime()> clock;
  // The steady clock of runProgress's pacing and time-left estimate; empty: the system's.
  SteadyClock steadyClock;

  base::DateTime Now() const { return clock ? clock() : base::DateTime::Now(); }

  // The pump the archive library calls: processes messages, then throws zip::EUserCanceled when
  // cancellation was asked for.
  std::function<void()> Pump() const;
  // Sets the progress, when there is a progress handler.
  void Progress(int percent) const {
    if (progress) progress(percent);
  }
  // Enters (false) or leaves (true) the busy state, when there is a handler.
  void EnableRunControls(bool enabled) const {
    if (enableRunControls) enableRunControls(enabled);
  }
  void WorkDone() const {
    if (workDone) workDone();
  }
  void CompletionStep(const char* step) const {
    if (completionStep) completionStep(step);
  }
};

}  // namespace core
