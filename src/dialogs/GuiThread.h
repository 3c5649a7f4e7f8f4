// Long work off the GUI thread: a backup or restore works on a thread of its own while the GUI
// thread goes on handling its events, and whatever the work tells or asks the user (progress,
// the busy state, questions, messages) is carried to the GUI thread, where the widgets live.
#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/RunHooks.h"
#include "core/RunPrompts.h"

namespace gui {

// True on the thread of the application object.
bool OnGuiThread();

// Calls fn on the GUI thread and waits for it; an exception it throws is rethrown to the caller.
// Called on the GUI thread, it calls fn directly.
void CallOnGuiThreadAndWait(const std::function<void()>& fn);

// As CallOnGuiThreadAndWait, returning fn's result.
template <typename F>
auto AskOnGuiThread(F fn) -> std::invoke_result_t<F&> {
  using Result = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<Result>) {
    CallOnGuiThreadAndWait(fn);
  } else {
    std::optional<Result> result;
    CallOnGuiThreadAndWait([&] { result.emplace(fn()); });
    return std::move(*result);
  }
}

// Queues fn to the GUI thread without waiting; calls it directly on the GUI thread.
void PostToGuiThread(std::function<void()> fn);

// Runs work on a worker thread and goes on handling the GUI thread's events until it has ended;
// what the work posted to the GUI thread has been handled when it returns. Rethrows what work
// threw. Called on the GUI thread.
void RunOffGuiThread(const std::function<void()>& work);

// The run hooks a worker gets from hooks made for the GUI thread: progress and runProgress are
// queued to the GUI thread (in order, without waiting), the busy state, workDone and the clock are
// called there and waited for. processMessages is dropped: the GUI thread handles its own events.
// cancelRequested, completionStep and steadyClock are called on the worker as they are: they
// must be safe there (cancelRequested reads a core::StopFlag).
core::RunHooks WorkerHooks(const core::RunHooks& hooks);

// A run's prompts for a worker: every question and message is shown by prompts on the GUI thread,
// the worker waiting for the answer.
class WorkerPrompts : public core::RunPrompts {
 public:
  explicit WorkerPrompts(core::RunPrompts& prompts) : prompts_(prompts) {}
  bool AskYesNo(const std::string& text, core::QuestionKind kind) override;
  void ShowInformation(const std::string& text) override;
  void ShowError(const std::string& text) override;
  void ShowTimedMessage(const std::string& text, core::MessageKind kind, int seconds) override;
  void ReportError(const std::string& text) override;
  // prompts' archive prompts, their handlers called on the GUI thread.
  zip::TPrompts ArchivePrompts() override;

 private:
  core::RunPrompts& prompts_;
};

}  // namespace gui
