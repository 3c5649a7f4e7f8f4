// The status area of the runs and the run prompts that go with it.
#include "app/RunStatus.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/GuiText.h"
#include "dialogs/TimedMessageWindow.h"

namespace gui {

namespace {
// Seconds the timed warning stays up when an error arrives after Cancel was pressed.
constexpr int kMessageSeconds = 4;
}

// The progress bar is always shown; the details row (file, amount, time left, Cancel) is hidden
// until SetRunning(true) shows it.
RunStatus::RunStatus(QWidget* parent) : QWidget(parent) {
  setObjectName("RunStatus");
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(2);
  bar_ = new QProgressBar(this);
  bar_->setObjectName("ProgressBar1");
  bar_->setRange(0, 100);
  bar_->setValue(0);
  bar_->setTextVisible(false);
  bar_->setMaximumHeight(14);
  v->addWidget(bar_);

  details_ = new QWidget(this);
  details_->setObjectName("RunDetails");
  auto* row = new QHBoxLayout(details_);
  row->setContentsMargins(0, 0, 0, 0);
  fileLabel_ = new QLabel(details_);
  fileLabel_->setObjectName("RunFile");
  // A long path must not widen the window: the label takes the room there is and elides.
  fileLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  fileLabel_->setMinimumWidth(80);
  amountLabel_ = new QLabel(details_);
  amountLabel_->setObjectName("RunAmount");
  timeLeftLabel_ = new QLabel(details_);
  timeLeftLabel_->setObjectName("RunTimeLeft");
  cancelButton_ = new QPushButton("Cancel", details_);
  cancelButton_->setObjectName("CancelRun");
  cancelButton_->setToolTip("Stop the backup or restore (Esc)");
  // Only while it is shown, that is during a run.
  cancelButton_->setShortcut(QKeySequence(Qt::Key_Escape));
  cancelButton_->setAutoDefault(false);
  row->addWidget(fileLabel_, 1);
  row->addWidget(amountLabel_);
  row->addSpacing(12);
  row->addWidget(timeLeftLabel_);
  row->addSpacing(12);
  row->addWidget(cancelButton_);
  v->addWidget(details_);
  details_->hide();
  connect(cancelButton_, &QPushButton::clicked, this, [this] { Cancel(); });
}

// Starting a run clears the stop request and the previous run's texts and re-enables Cancel;
// ending one only zeroes the bar, and both hide or show the details row.
void RunStatus::SetRunning(bool running) {
  running_ = running;
  if (running) {
    stop_.Reset();
    file_.clear();
    fileLabel_->clear();
    fileLabel_->setToolTip({});
    amountLabel_->clear();
    timeLeftLabel_->clear();
    cancelButton_->setEnabled(true);
  } else {
    bar_->setValue(0);
  }
  details_->setVisible(running);
}

// Hides the details while the run flag stays set, so a later Cancel is still accepted; the bar is
// left as it is.
void RunStatus::WorkDone() {
  if (running_) details_->hide();
}

void RunStatus::SetPercent(int percent) {
  bar_->setValue(percent);
}

void RunStatus::Show(const core::RunProgress& progress) {
  // The file text is re-elided only when the file changes; the tooltip keeps the full path.
  if (file_ != Q(progress.file)) {
    file_ = Q(progress.file);
    fileLabel_->setToolTip(file_);
    ShowFile();
  }
  amountLabel_->setText(Q(core::AmountDoneText(progress.bytesDone, progress.bytesTotal)));
  // After Cancel the label keeps "Cancelling..." instead of being overwritten by later progress.
  if (!stop_.Requested()) timeLeftLabel_->setText(Q(core::TimeLeftText(progress.secondsLeft)));
}

// Elision depends on the label's width, so a resize must elide again.
void RunStatus::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ShowFile();
}

void RunStatus::ShowFile() {
  fileLabel_->setText(
      fileLabel_->fontMetrics().elidedText(file_, Qt::ElideMiddle, fileLabel_->width()));
}

// Ignored outside a run; disabling the button means the stop is requested once.
void RunStatus::Cancel() {
  if (!running_) return;
  stop_.Request();
  cancelButton_->setEnabled(false);
  timeLeftLabel_->setText("Cancelling...");
}

// An error that follows a requested cancel becomes a timed warning; without a status, or with no
// cancel, the base report is used.
void RunStatusPrompts::ReportError(const std::string& text) {
  if (status_ && status_->CancelRequested()) {
    ShowTimedMessage(text, core::MessageKind::Warning, kMessageSeconds);
    return;
  }
  QtRunPrompts::ReportError(text);
}

}  // namespace gui
