// Work on a worker thread, and its callbacks carried to the GUI thread.
#include "dialogs/GuiThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <atomic>
#include <exception>
#include <memory>

#include "core/WorkerRun.h"

namespace gui {

bool OnGuiThread() {
  return QThread::currentThread() == QCoreApplication::instance()->thread();
}

void CallOnGuiThreadAndWait(const std::function<void()>& fn) {
  if (OnGuiThread()) {
    fn();
    return;
  }
  // An exception must not cross the GUI thread's event loop: it is carried back instead.
  std::exception_ptr error;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [&] {
        try {
          fn();
        } catch (...) {
          error = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (error) std::rethrow_exception(error);
}

void PostToGuiThread(std::function<void()> fn) {
  if (OnGuiThread()) {
    fn();
    return;
  }
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

void RunOffGuiThread(const std::function<void()>& work) {
  std::atomic<bool> done = false;
  core::WorkerRun run(work, [&done] {
    done = true;
    // Wakes the wait below.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
  });
  // Events are handled until the work has ended, also after the application was asked to quit
  // (an event loop would stop then): the worker may still wait for an answer from this thread.
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  run.Wait();
  // What the work queued before it ended (its last progress) is handled now, while the caller and
  // the widgets its hooks name still exist: never after the run has returned.
  QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
}

core::RunHooks WorkerHooks(const core::RunHooks& hooks) {
  core::RunHooks worker = hooks;
  worker.processMessages = nullptr;
  if (hooks.enableRunControls)
    worker.enableRunControls = [f = hooks.enableRunControls](bool enabled) {
      CallOnGuiThreadAndWait([&] { f(enabled); });
    };
  if (hooks.progress) {
    // The library reports the percent far more often than it changes: only changes are queued.
    auto last = std::make_shared<std::atomic<int>>(-1);
    worker.progress = [f = hooks.progress, last](int percent) {
      if (last->exchange(percent) != percent) PostToGuiThread([f, percent] { f(percent); });
    };
  }
  if (hooks.runProgress)
    worker.runProgress = [f = hooks.runProgress](const core::RunProgress& progress) {
      PostToGuiThread([f, progress] { f(progress); });
    };
  if (hooks.workDone) worker.workDone = [f = hooks.workDone] { CallOnGuiThreadAndWait(f); };
  if (hooks.clock) worker.clock = [f = hooks.clock] { return AskOnGuiThread(f); };
  return worker;
}

bool WorkerPrompts::AskYesNo(const std::string& text, core::QuestionKind kind) {
  return AskOnGuiThread([&] { return prompts_.AskYesNo(text, kind); });
}

void WorkerPrompts::ShowInformation(const std::string& text) {
  CallOnGuiThreadAndWait([&] { prompts_.ShowInformation(text); });
}

void WorkerPrompts::ShowError(const std::string& text) {
  CallOnGuiThreadAndWait([&] { prompts_.ShowError(text); });
}

void WorkerPrompts::ShowTimedMessage(const std::string& text, core::MessageKind kind, int seconds) {
  CallOnGuiThreadAndWait([&] { prompts_.ShowTimedMessage(text, kind, seconds); });
}

void WorkerPrompts::ReportError(const std::string& text) {
  CallOnGuiThreadAndWait([&] { prompts_.ReportError(text); });
}

zip::TPrompts WorkerPrompts::ArchivePrompts() {
  zip::TPrompts prompts = AskOnGuiThread([&] { return prompts_.ArchivePrompts(); });
  zip::TPrompts worker;
  if (prompts.messageBox)
    worker.messageBox = [f = prompts.messageBox](const std::string& text,
                                                 const std::string& caption, zip::MsgKind kind,
                                                 zip::MsgButtons buttons) {
      return AskOnGuiThread([&] { return f(text, caption, kind, buttons); });
    };
  if (prompts.fileDialog)
    worker.fileDialog = [f = prompts.fileDialog](const zip::FileDialogRequest& request) {
      return AskOnGuiThread([&] { return f(request); });
    };
  return worker;
}

}  // namespace gui
