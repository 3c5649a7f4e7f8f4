// Reading an archive back entry by entry, and moving a failed one out of the way.
#include "core/ArchiveVerify.h"

#include <cerrno>

#include "base/FileUtils.h"
#include "zip/Exceptions.h"

namespace core {

std::string ArchiveCheck::Summary() const {
  if (!problems.empty()) {
    const zip::TEntryProblem& first = problems.front();
    return (first.name.empty() ? std::string("entry ") + std::to_string(first.index) : first.name) +
           ": " + first.reason;
  }
  if (!damage.empty()) {
    std::string text = "damaged: " + damage.front();
    for (std::size_t i = 1; i < damage.size(); ++i) text += "; " + damage[i];
    return text;
  }
  if (!error.empty()) return error;
  return "ok";
}

ArchiveCheck CheckArchive(const std::string& path, const std::string& password,
                          const std::function<void()>& pump) {
  ArchiveCheck check;
  zip::TZipReader reader;
  // An archive without its end record is read from its local headers: damage, not a blank.
  reader.IncompleteZipMode = zip::TIncompleteZipMode::izAssumeBad;
  reader.DoProcessMessages = static_cast<bool>(pump);
  reader.ProcessMessages = pump;
  reader.Password = password;
  try {
    reader.SetZipName(path);
    reader.LoadZipDirectory();
    check.entries = reader.EntryCount();
    check.tested = reader.TestEntries(check.problems);
  } catch (const zip::EUserCanceled&) {
    throw;
  } catch (const base::Exception& e) {
    check.error = e.what();
  }
  check.damage = reader.Damage().findings;
  return check;
}

std::string SetArchiveAside(const std::string& path, const std::string& finalName) {
  const std::string target = finalName + kSetAsideSuffix;
  if (!base::RenameFile(path, target)) {
    const int err = errno;
    throw base::Exception(
        base::WithReason("Cannot set the archive '" + path + "' aside as '" + target + "'", err),
        err);
  }
  return target;
}

}  // namespace core
