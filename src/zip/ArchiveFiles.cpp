// Moving a finished archive into place, and the identity name forms of this platform.
#include "zip/ArchiveFiles.h"

#include <cstdint>

#include "base/FileUtils.h"

namespace zip {

bool MoveOrCopyFile(const std::string& source, const std::string& target, const TPrompts& prompts) {
  std::int64_t copied = 0;
  const bool ok = base::MoveOrCopyFile(source, target, copied);
  if (copied == 0) {
    prompts.ShowMessageBox("Could not copy from " + source + " -> " + target, "Error",
                           MsgKind::Error, MsgButtons::OK);
  }
  return ok;
}

std::string ShortPathName(const std::string& path) {
  return path;
}

std::string OemRoundTrip(const std::string& name) {
  return name;
}

}  // namespace zip
