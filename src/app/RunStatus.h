// RunStatus: the status area under the main window's tabs: the progress bar, and while a backup
// or restore runs, the current file, the amount done, the time left and the Cancel button. Also
// the runs' prompts that show the end of a cancelled run without an error box.
#pragma once

#include <QString>
#include <QWidget>

#include "core/RunProgress.h"
#include "core/WorkerRun.h"
#include "dialogs/QtPrompts.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace gui {

class RunStatus : public QWidget {
  Q_OBJECT
 public:
  explicit RunStatus(QWidget* parent = nullptr);

  // A run starts (true: details and Cancel shown, not cancelled) or ends (false: the bar back at
  // 0, details hidden; whether it was cancelled is kept until ForgetCancel).
  void SetRunning(bool running);
  // The run's work is over and its report follows: the details and Cancel go away, the bar and
  // whether Cancel was pressed stay.
  void WorkDone();
  bool Running() const { return running_; }
  void SetPercent(int percent);
  // Shows what the run is doing.
  void Show(const core::RunProgress& progress);
  // Cancel was pressed (or Escape) during the run; the run stops at its next look.
  bool CancelRequested() const { return stop_.Requested(); }
  void ForgetCancel() { stop_.Reset(); }
  // The flag Cancel sets, for the run's cancelRequested hook on its worker thread.
  const core::StopFlag& Stop() const { return stop_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Cancel();
  void ShowFile();

  bool running_ = false;
  core::StopFlag stop_;
  QString file_;  // in full; the label shows it elided to its width
  QProgressBar* bar_;
  QWidget* details_;
  QLabel* fileLabel_;
  QLabel* amountLabel_;
  QLabel* timeLeftLabel_;
  QPushButton* cancelButton_;
};

// The main window's run prompts: as QtRunPrompts, but the error that ends a run the user
// cancelled shows in the timed message window as a warning: the stop was asked for, a box to
// dismiss adds nothing.
class RunStatusPrompts : public QtRunPrompts {
 public:
  void Watch(const RunStatus* status) { status_ = status; }
  void ReportError(const std::string& text) override;

 private:
  const RunStatus* status_ = nullptr;
};

}  // namespace gui
