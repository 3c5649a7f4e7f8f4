// What the fuzz targets share: a work folder of their own per process below the temporary folder
// (removed at exit, and left-overs of crashed runs removed at start), writing an input to a file,
// and message boxes answered without a display.
#pragma once

#include <signal.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "zip/Prompts.h"

namespace fuzzwork {

namespace fs = std::filesystem;

// A crashed run cannot clean up after itself: the next one removes the work folders (named
// prefix + process id) of processes that are gone.
inline void RemoveStaleWorkFolders(const std::string& prefix) {
  std::error_code ec;
  for (const auto& item : fs::directory_iterator(fs::temp_directory_path(), ec)) {
    const std::string name = item.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
    if (*end != '\0') continue;  // another target's folder whose prefix starts like this one
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      fs::remove_all(item.path(), ec);
  }
}

// Prompts that answer every message box OK: a fuzz run has nobody to ask.
inline zip::TPrompts AnsweringPrompts() {
  zip::TPrompts prompts;
  prompts.messageBox = [](const std::string&, const std::string&, zip::MsgKind, zip::MsgButtons) {
    return zip::MsgResult::OK;
  };
  return prompts;
}

inline bool WriteBytes(const fs::path& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace fuzzwork
