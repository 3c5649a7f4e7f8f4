// Run prompts that answer yes and record every text they were shown, prefixed by its kind
// ("ask:", "info:", "error:", "timed:"), for tests of the backup and restore runs.
#pragma once

#include <string>
#include <vector>

#include "core/RunPrompts.h"

namespace testsupport {

struct RecordingPrompts : core::RunPrompts {
  std::vector<std::string> seen;
  bool AskYesNo(const std::string& text, core::QuestionKind) override {
    seen.push_back("ask:" + text);
    return true;
  }
  void ShowInformation(const std::string& text) override { seen.push_back("info:" + text); }
  void ShowError(const std::string& text) override { seen.push_back("error:" + text); }
  void ShowTimedMessage(const std::string& text, core::MessageKind, int) override {
    seen.push_back("timed:" + text);
  }
};

}  // namespace testsupport
