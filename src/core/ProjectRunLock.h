// ProjectRunLock: one backup run per project at a time, across processes (the GUI, the CLI, the
// scheduler) and within one process.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "base/FileLock.h"
#include "core/DataFolder.h"

namespace core {

// The name of a project's run-lock file in the data folder: ".ovaruz-run-" followed by the
// trimmed project name with ASCII letters in lower case (names match without regard to case),
// every byte outside [a-z0-9._-] written as "%XX", and ".lock". A name too long for a file name
// is cut and followed by a hash of the whole name.
std::string ProjectRunLockFileName(const std::string& project);

// Holds an exclusive file lock on the project's run-lock file for its lifetime. The kernel
// releases the lock when the process ends, however it ends. Each holder opens the file on its
// own, so a second attempt within the same process fails as one from another process does. Do
// not fork while holding it: the child would share the lock.
class ProjectRunLock {
 public:
  // Takes the lock without waiting; nothing when another holder has it. Creates the folder and
  // the lock file when missing. Throws EIniFileException naming the lock file, with the errno,
  // when the folder or the file cannot be created or opened, or the lock fails otherwise.
  static std::optional<ProjectRunLock> TryAcquire(const DataFolder& folder,
                                                  const std::string& project);

  // Moving hands the lock over; the lock file stays when the lock ends (base::FileLock::Close).
  ProjectRunLock(ProjectRunLock&& other) noexcept = default;
  ProjectRunLock& operator=(ProjectRunLock&& other) noexcept = default;
  ProjectRunLock(const ProjectRunLock&) = delete;
  ProjectRunLock& operator=(const ProjectRunLock&) = delete;
  ~ProjectRunLock() = default;

  // The lock file's path.
  const std::string& Path() const { return path_; }

 private:
  ProjectRunLock(base::FileLock file, std::string path)
      : file_(std::move(file)), path_(std::move(path)) {}

  base::FileLock file_;
  std::string path_;
};

}  // namespace core
