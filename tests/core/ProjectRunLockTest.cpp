// Tests of the per-project run lock: one holder at a time within a process and across processes,
// release by the destructor and by the holder's death, the lock file's name, and its failures.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "TestSupport.h"
#include "core/IniFileError.h"
#include "core/ProjectRunLock.h"

namespace core {
namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(ProjectRunLockTest, OneHolderPerProjectUntilReleased) {
  TempDir dir;
  const DataFolder folder((dir / "data"));  // created by the first attempt
  std::optional<ProjectRunLock> held = ProjectRunLock::TryAcquire(folder, "Docs");
  ASSERT_TRUE(held.has_value());
  EXPECT_TRUE(fs::is_regular_file(held->Path()));
  // The same project in any spelling is refused; another project is not.
  EXPECT_FALSE(ProjectRunLock::TryAcquire(folder, "Docs").has_value());
  EXPECT_FALSE(ProjectRunLock::TryAcquire(folder, " DOCS ").has_value());
  EXPECT_TRUE(ProjectRunLock::TryAcquire(folder, "Photos").has_value());

  // Moving hands the lock on; the moved-from object releases nothing.
  ProjectRunLock moved = std::move(*held);
  held.reset();
  EXPECT_FALSE(ProjectRunLock::TryAcquire(folder, "Docs").has_value());
  moved = std::move(*ProjectRunLock::TryAcquire(folder, "Photos"));  // releases Docs
  EXPECT_TRUE(ProjectRunLock::TryAcquire(folder, "Docs").has_value());
  EXPECT_FALSE(ProjectRunLock::TryAcquire(folder, "Photos").has_value());
}

// A child process takes the lock: the parent is refused while the child lives, and the child's
// death (a kill, no destructor) releases it.
TEST(ProjectRunLockTest, AnotherProcessHoldsItUntilItDies) {
  TempDir dir;
  const DataFolder folder(dir.Path().string());
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(ready[0]);
    std::optional<ProjectRunLock> lock;
    try {
      lock = ProjectRunLock::TryAcquire(folder, "Docs");
    } catch (const EIniFileException&) {
      ::_exit(1);  // the parent reads no answer and fails
    }
    const char answer = lock ? 'y' : 'n';
    if (::write(ready[1], &answer, 1) != 1) ::_exit(1);
    for (;;) ::pause();
  }
  // However the test ends, the child does not outlive it.
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      if (pid <= 0) return;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  } reaper{pid};
  ::close(ready[1]);
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(answer, 'y');
  EXPECT_FALSE(ProjectRunLock::TryAcquire(folder, "Docs").has_value());
  EXPECT_TRUE(ProjectRunLock::TryAcquire(folder, "Photos").has_value());
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
  reaper.pid = 0;
  EXPECT_TRUE(ProjectRunLock::TryAcquire(folder, "Docs").has_value());
}

TEST(ProjectRunLockTest, FileNameIsSafeAndFollowsTheProject) {
  struct Case {
    const char* project;
    const char* file;
  };
  const Case cases[] = {
      {"Docs", ".ovaruz-run-docs.lock"},
      {"  docs\t", ".ovaruz-run-docs.lock"},
      {"My Docs/2024", ".ovaruz-run-my%20docs%2f2024.lock"},
      {"a.b_c-d", ".ovaruz-run-a.b_c-d.lock"},
      {"..", ".ovaruz-run-...lock"},
      {"100%", ".ovaruz-run-100%25.lock"},
      {"F\xC3\xBCr", ".ovaruz-run-f%c3%bcr.lock"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProjectRunLockFileName(c.project), c.file) << c.project;

  // Long names stay within a file name's limit and stay apart.
  const std::string a = ProjectRunLockFileName(std::string(300, '\xE2') + "a");
  const std::string b = ProjectRunLockFileName(std::string(300, '\xE2') + "b");
  EXPECT_LE(a.size(), 255u);
  EXPECT_NE(a, b);
  TempDir dir;
  EXPECT_TRUE(
      ProjectRunLock::TryAcquire(DataFolder(dir.Path().string()), std::string(300, '\xE2') + "a"));
}

TEST(ProjectRunLockTest, UnusableLockFileThrowsWithErrno) {
  TempDir dir;
  const DataFolder folder(dir.Path().string());
  struct Case {
    const char* project;
    void (*plant)(const std::string& path);
    int err;
  };
  const Case cases[] = {
      {"Dir", [](const std::string& path) { fs::create_directory(path); }, EISDIR},
      // A planted link is never followed (it could point at any file).
      {"Link", [](const std::string& path) { fs::create_symlink("/etc/hostname", path); }, ELOOP},
  };
  for (const Case& c : cases) {
    const std::string path = dir / ProjectRunLockFileName(c.project);
    c.plant(path);
    try {
      ProjectRunLock::TryAcquire(folder, c.project);
      ADD_FAILURE() << c.project << ": no error";
    } catch (const EIniFileException& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + path + ": " + std::strerror(c.err));
      EXPECT_EQ(e.Errno(), c.err) << c.project;
    }
  }
  // A data folder that cannot be made.
  WriteFile(dir / "plain", "x");
  EXPECT_THROW(ProjectRunLock::TryAcquire(DataFolder(dir / "plain/sub"), "Docs"),
               EIniFileException);
}

// Run as root on a user's data folder, the lock file is left to that user.
TEST(ProjectRunLockTest, RootGivesTheLockFileToTheFolderOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  TempDir dir;
  ASSERT_EQ(::chown(dir.Path().c_str(), 12345, 23456), 0);
  auto lock = ProjectRunLock::TryAcquire(DataFolder(dir.Path().string()), "Docs");
  ASSERT_TRUE(lock.has_value());
  struct stat st {};
  ASSERT_EQ(::stat(lock->Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 12345u);
  EXPECT_EQ(st.st_gid, 23456u);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

}  // namespace
}  // namespace core
