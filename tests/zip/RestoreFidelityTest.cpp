// What extraction gives back is what was saved: a tree archived with links and folder entries
// comes back under another time zone with its modes, empty and private folders, links (only those
// that stay inside the destination) and UTC times; DOS-made entries get ordinary modes; an archive
// of folders alone makes its folders.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "TestArchive.h"
#include "TestSupport.h"
#include "zip/TZipReader.h"
#include "zip/TZipWriter.h"

using namespace zip;
using testsupport::EntryPlan;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

namespace {

// Sets TZ for the test's lifetime.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~TimeZone() {
    if (had_)
      ::setenv("TZ", old_.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

struct stat Lstat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

int Extract(const std::string& archive, const std::string& dest, TZipReader& r) {
  r.SetZipName(archive);
  r.SetDestDir(dest);
  r.RecreateDirs = true;
  r.RetainAttributes = true;
  r.DoAll = true;
  return r.UnZip();
}

}  // namespace

TEST(RestoreFidelity, ATreeComesBackAsItWasSaved) {
  TempDir src, out;
  const std::string tree = src / "tree";
  fs::create_directories(tree + "/private");
  fs::create_directories(tree + "/empty");
  fs::create_directories(tree + "/sub");
  WriteFile(tree + "/private/key", "secret");
  WriteFile(tree + "/sub/f.txt", "hi");
  ::chmod((tree + "/sub/f.txt").c_str(), 0640);
  ::chmod((tree + "/private").c_str(), 0700);
  const time_t summer = 1782907201;  // 2026-07-01 12:00:01 UTC: odd second, summer time
  struct timespec times[2] = {{summer, 0}, {summer, 0}};
  ::utimensat(AT_FDCWD, (tree + "/sub/f.txt").c_str(), times, 0);
  fs::create_symlink("sub/f.txt", tree + "/rel");
  fs::create_symlink("sub", tree + "/dirlink");
  fs::create_symlink(tree + "/sub/f.txt", tree + "/abs");
  fs::create_symlink("../../../etc/passwd", tree + "/escape");

  TZipWriter w;
  w.SetZipName(out / "a.zip");
  w.SetRelativePaths(true);
  w.SetRootDir(src.Path().string() + "/");
  w.StoreSymlinks = true;
  w.AddDirEntriesOnRecurse = true;
  w.FilesList = {src.Path().string() + "/*"};
  {
    TimeZone winter("Europe/Berlin");
    w.Zip();
  }

  TimeZone elsewhere("America/New_York");
  TZipReader r;
  std::vector<std::string> refused;
  r.OnSkippingFile = [&](TZipReader&, TSkipReason, const std::string& name, int, bool&) {
    refused.push_back(fs::path(name).filename());
  };
  const std::string dest = out / "x";
  Extract(out / "a.zip", dest, r);
  const std::string back = dest + "/tree";
  EXPECT_EQ(Lstat(back + "/private").st_mode & 07777, 0700u);
  EXPECT_TRUE(fs::is_directory(back + "/empty"));
  EXPECT_EQ(Lstat(back + "/sub/f.txt").st_mode & 07777, 0640u);
  EXPECT_EQ(Lstat(back + "/sub/f.txt").st_mtime, summer);
  EXPECT_EQ(testsupport::ReadFile(back + "/private/key"), "secret");
  EXPECT_EQ(fs::read_symlink(back + "/rel"), "sub/f.txt");
  EXPECT_EQ(fs::read_symlink(back + "/dirlink"), "sub");
  // Links leading out of the destination are refused, never made into files.
  EXPECT_FALSE(fs::exists(fs::symlink_status(back + "/abs")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(back + "/escape")));
  std::sort(refused.begin(), refused.end());
  EXPECT_EQ(refused, (std::vector<std::string>{"abs", "escape"}));
}

// Entries made on MS-DOS or Windows get 0666 (read-only: 0444) less the umask, never the
// temporary file's 0600; an archive of folders alone, one of them marked only by the DOS
// folder attribute, makes them.
TEST(RestoreFidelity, DosEntriesGetOrdinaryModesAndFolderOnlyArchivesMakeFolders) {
  TempDir out;
  const mode_t mask = ::umask(022);
  EntryPlan plain("plain.txt", "text"), readOnly("ro.txt", "text");
  readOnly.attributes = 0x01;
  WriteFile(out / "dos.zip", testsupport::TestArchive().Add(plain).Add(readOnly).Finish());
  EntryPlan folder("docs/"), dosFolder("old");
  dosFolder.attributes = 0x10;
  WriteFile(out / "folders.zip", testsupport::TestArchive().Add(folder).Add(dosFolder).Finish());

  TZipReader r;
  Extract(out / "dos.zip", out / "x", r);
  EXPECT_EQ(Lstat(out / "x/plain.txt").st_mode & 07777, 0644u);
  EXPECT_EQ(Lstat(out / "x/ro.txt").st_mode & 07777, 0444u);
  TZipReader f;
  EXPECT_EQ(Extract(out / "folders.zip", out / "y", f), 2);
  EXPECT_TRUE(fs::is_directory(out / "y/docs"));
  EXPECT_TRUE(fs::is_directory(out / "y/old"));
  ::umask(mask);
}
