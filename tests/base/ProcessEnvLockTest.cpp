// Tests of the process, environment and file-lock functions: a lock held by another process, the
// lock modes, the blocking wait, refused lock files; the home and configuration folders; the
// program's own file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "TestSupport.h"
#include "base/Environment.h"
#include "base/FileLock.h"
#include "base/Process.h"

namespace base {
namespace {

namespace fs = std::filesystem;
using testsupport::ScopedEnv;
using testsupport::TempDir;

const std::error_code kWouldBlock = std::make_error_code(std::errc::operation_would_block);

// A child process locks the file: the parent is refused while the child lives, and the child's
// end (a kill: nothing of it runs after) frees the lock.
TEST(FileLockTest, AnotherProcessHoldsItUntilItEnds) {
  TempDir dir;
  const std::string path = dir / "run.lock";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(ready[0]);
    FileLock lock;
    const char answer = !lock.Open(path) && !lock.Lock() ? 'y' : 'n';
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
  ASSERT_EQ(answer, 'y');

  FileLock mine;
  ASSERT_FALSE(mine.Open(path));
  EXPECT_EQ(mine.TryLock(), kWouldBlock);
  EXPECT_EQ(mine.TryLock(LockMode::Shared), kWouldBlock);
  EXPECT_TRUE(ProcessLives(pid));

  ::kill(pid, SIGKILL);
  ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
  reaper.pid = 0;
  EXPECT_FALSE(ProcessLives(pid));
  EXPECT_FALSE(mine.TryLock());
}

// Shared locks go together and keep an exclusive one out; an exclusive one keeps out both. Each
// FileLock is its own holder, within one process too.
TEST(FileLockTest, ModesExcludeAsDocumented) {
  TempDir dir;
  const std::string path = dir / "a.lock";
  FileLock first, second;
  ASSERT_FALSE(first.Open(path));
  ASSERT_FALSE(second.Open(path));
  ASSERT_FALSE(first.TryLock(LockMode::Shared));
  EXPECT_FALSE(second.TryLock(LockMode::Shared));
  second.Close();
  ASSERT_FALSE(second.Open(path));
  EXPECT_EQ(second.TryLock(LockMode::Exclusive), kWouldBlock);

  first.Close();
  ASSERT_FALSE(first.Open(path));
  ASSERT_FALSE(first.TryLock());
  EXPECT_EQ(second.TryLock(LockMode::Shared), kWouldBlock);

  // Moving hands the lock over; the moved-from object holds nothing, and closing it frees nothing.
  FileLock moved = std::move(first);
  first.Close();
  EXPECT_FALSE(first.IsOpen());
  EXPECT_EQ(second.TryLock(), kWouldBlock);
  moved = FileLock();
  EXPECT_FALSE(second.TryLock());
  EXPECT_TRUE(fs::exists(path));  // the file stays for the next holder
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// A blocking Lock waits for the holder and then holds the lock.
TEST(FileLockTest, LockWaitsForTheHolder) {
  TempDir dir;
  const std::string path = dir / "a.lock";
  FileLock holder, waiter, probe;
  ASSERT_FALSE(holder.Open(path));
  ASSERT_FALSE(waiter.Open(path));
  ASSERT_FALSE(probe.Open(path));
  ASSERT_FALSE(holder.Lock());
  std::error_code waited = std::make_error_code(std::errc::interrupted);
  std::thread thread([&] { waited = waiter.Lock(); });
  holder.Close();
  thread.join();
  EXPECT_FALSE(waited);
  EXPECT_EQ(probe.TryLock(), kWouldBlock);
}

TEST(FileLockTest, RefusesWhatIsNoLockFile) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  testsupport::WriteFile(dir / "target", "x");
  fs::create_symlink(dir / "target", dir / "link");  // never followed: it could point anywhere
  for (const char* name : {"folder", "link", "missing/a.lock"}) {
    FileLock lock;
    EXPECT_TRUE(lock.Open(dir / name)) << name;
    EXPECT_FALSE(lock.IsOpen()) << name;
  }
  EXPECT_EQ(testsupport::ReadFile(dir / "target"), "x");
  FileLock closed;
  EXPECT_EQ(closed.TryLock(), std::errc::bad_file_descriptor);
  EXPECT_EQ(closed.Lock(), std::errc::bad_file_descriptor);
}

TEST(EnvironmentTest, VariablesAndFolders) {
  ScopedEnv unset("OVARUZ_BASE_TEST_UNSET", nullptr);
  ScopedEnv empty("OVARUZ_BASE_TEST_EMPTY", "");
  EXPECT_EQ(EnvironmentVariable("OVARUZ_BASE_TEST_UNSET"), std::nullopt);
  EXPECT_EQ(EnvironmentVariable("OVARUZ_BASE_TEST_EMPTY"), "");

  struct Case {
    const char* home;
    const char* xdg;
    const char* homeFolder;
    const char* configFolder;
  };
  const Case cases[] = {
      {"/home/u", nullptr, "/home/u", "/home/u/.config"},
      {"/home/u", "/etc/xdg-u", "/home/u", "/etc/xdg-u"},
      {"/home/u", "relative/cfg", "/home/u", "/home/u/.config"},  // relative: ignored
      {"/home/u", "", "/home/u", "/home/u/.config"},
  };
  for (const Case& c : cases) {
    ScopedEnv home("HOME", c.home);
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    EXPECT_EQ(HomeFolder(), c.homeFolder) << c.home;
    EXPECT_EQ(ConfigFolder(), c.configFolder) << (c.xdg ? c.xdg : "(unset)");
  }

  // Without $HOME the account's home folder (or the root folder) stands in.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    ScopedEnv home("HOME", value);
    const std::string folder = HomeFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
  }
}

TEST(ProcessTest, OwnExecutableAndId) {
  const ExecutablePath exe = OwnExecutable();
  ASSERT_FALSE(exe.error) << exe.error.message();
  EXPECT_TRUE(fs::path(exe.path).is_absolute());
  EXPECT_EQ(fs::path(exe.path).filename(), "base_tests");
  EXPECT_TRUE(fs::is_regular_file(exe.path));

  EXPECT_EQ(CurrentProcessId(), static_cast<long long>(::getpid()));
  EXPECT_TRUE(ProcessLives(CurrentProcessId()));
  EXPECT_FALSE(ProcessLives(0));  // a process group, not a process
}

}  // namespace
}  // namespace base
