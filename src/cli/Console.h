// How ovaruz-cli talks to its user: the overwrite mode option, the library's message boxes
// answered on the terminal, and the runs' prompts printed as text.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <utility>

#include "cli/Args.h"
#include "core/RunPrompts.h"
#include "zip/TZipReader.h"

namespace cli {

// The mode of --overwrite (never, always, newer, older, prompt); never when not given. Throws
// UsageError for another value.
zip::TUZOverwriteMode OverwriteModeOf(const Args& args);

// The prompts of a reader that asks its yes/no questions on the terminal (stderr, answer read
// from stdin; no answer is No) and hands its other messages to onMessage.
zip::TPrompts TerminalPrompts(std::function<void(const std::string&)> onMessage = {});

// The runs' prompts on a terminal: the message window's text on out (warnings and errors on
// err), lines one per row; questions asked as TerminalPrompts does.
class ConsolePrompts : public core::RunPrompts {
 public:
  ConsolePrompts(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
  bool AskYesNo(const std::string& text, core::QuestionKind kind) override;
  void ShowInformation(const std::string& text) override;
  void ShowError(const std::string& text) override;
  void ShowTimedMessage(const std::string& text, core::MessageKind kind, int seconds) override;
  void ReportError(const std::string& text) override;

  // From now on the runs' information messages wait for EndRun, so that a run whose exit status
  // says it failed never says on out that it succeeded.
  void HoldInformation() { holding_ = true; }
  // The archive library's questions and messages during a run; none by default (its messages go
  // to stderr and get its default answers).
  void SetArchivePrompts(zip::TPrompts prompts) { archivePrompts_ = std::move(prompts); }
  zip::TPrompts ArchivePrompts() override { return archivePrompts_; }
  // Prints the held messages on out when status is 0 or 4 (the run did its work), else on err;
  // returns status.
  int EndRun(int status);

 private:
  std::ostream& out_;
  std::ostream& err_;
  bool holding_ = false;
  std::string held_;
  zip::TPrompts archivePrompts_;
};

}  // namespace cli
