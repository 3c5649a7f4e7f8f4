// The terminal side of ovaruz-cli: overwrite modes, yes/no questions and printed messages.
#include "cli/Console.h"

#include <iostream>
#include <map>

#include "zip/Prompts.h"

namespace cli {

namespace {

// "a\rb" as "a\nb", ending with one line break.
std::string Lines(const std::string& text) {
  // Each lone '\r' and each "\r\n" pair becomes one '\n', and a plain '\n' is copied as it is; for
  // example "a\r\nb" gives "a\nb\n", because the '\r' at index 1 adds '\n' and skips the '\n' at
  // index 2.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out + '\n';
}

bool AskOnTerminal(const std::string& text) {
  std::string question = Lines(text);
  // Lines always ends with '\n', so pop_back never runs on an empty string.
  question.pop_back();  // the answer hint goes on the question's last line
  std::cerr << question << " [y/N] " << std::flush;
  std::string answer;
  // A closed or failed stdin counts as No; only the exact answers "y", "Y" or "yes" count as Yes,
  // so "Yes" or " y" are No.
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes";
}

}  // namespace

zip::TUZOverwriteMode OverwriteModeOf(const Args& args) {
  static const std::map<std::string, zip::TUZOverwriteMode> kModes = {
      {"never", zip::TUZOverwriteMode::Never},
      {"always", zip::TUZOverwriteMode::Always},
      {"newer", zip::TUZOverwriteMode::ifNewer},
      {"older", zip::TUZOverwriteMode::ifOlder},
      {"prompt", zip::TUZOverwriteMode::Prompt}};
  auto mode = args.Value("--overwrite");
  // An absent --overwrite gives Never; a value that is given must match one of the five keys
  // exactly, case included.
  if (!mode) return zip::TUZOverwriteMode::Never;
  auto it = kModes.find(*mode);
  if (it == kModes.end()) throw UsageError("unknown overwrite mode '" + *mode + "'");
  return it->second;
}

zip::TPrompts TerminalPrompts(std::function<void(const std::string&)> onMessage) {
  zip::TPrompts prompts;
  prompts.messageBox = [onMessage = std::move(onMessage)](const std::string& text,
                                                          const std::string&, zip::MsgKind,
                                                          zip::MsgButtons buttons) {
    // YesNoCancel is answered only Yes or No, never Cancel; every other button set reaches
    // onMessage and gets OK.
    if (buttons == zip::MsgButtons::YesNo || buttons == zip::MsgButtons::YesNoCancel ||
        buttons == zip::MsgButtons::YesNoDefaultNo)
      return AskOnTerminal(text) ? zip::MsgResult::Yes : zip::MsgResult::No;
    // onMessage defaults to empty, and then the message is dropped.
    if (onMessage) onMessage(text);
    return zip::MsgResult::OK;
  };
  return prompts;
}

bool ConsolePrompts::AskYesNo(const std::string& text, core::QuestionKind) {
  return AskOnTerminal(text);
}

void ConsolePrompts::ShowInformation(const std::string& text) {
  out_ << Lines(text);
}

void ConsolePrompts::ShowError(const std::string& text) {
  err_ << Lines(text);
}

void ConsolePrompts::ShowTimedMessage(const std::string& text, core::MessageKind kind, int) {
  // Warnings and errors go to err at once even while holding; only Information messages are held.
  if (kind != core::MessageKind::Information) {
    err_ << Lines(text) << std::flush;
  } else if (holding_) {
    held_ += Lines(text);
  } else {
    out_ << Lines(text) << std::flush;
  }
}

int ConsolePrompts::EndRun(int status) {
  (status == 0 || status == 4 ? out_ : err_) << held_ << std::flush;
  held_.clear();
  holding_ = false;
  return status;
}

void ConsolePrompts::ReportError(const std::string& text) {
  err_ << "ovaruz-cli: " << Lines(text);
}

}  // namespace cli
