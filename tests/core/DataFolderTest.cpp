// Tests of finding the data folder: the order of the sources, the portable install, the override
// over the environment, and the home folder.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "core/DataFolder.h"

namespace core {
namespace {

using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::WriteFile;

// Each step adds a source of higher rank and checks that it now wins. The order runs home/.config,
// then an absolute XDG config home (a relative one is ignored), then the program folder only when
// it holds project.ini, then the ovaruz home, then the override. Every result ends in one
// separator, and an override already ending in one gets no second.
TEST(DataFolderTest, SourcesInOrder) {
  TempDir portable, plain;
  WriteFile(portable / "project.ini", "");
  const std::string p = portable.Path().string();

  DataFolderSources s;
  s.home = "/home/u";
  EXPECT_EQ(ResolveDataFolder(s), "/home/u/.config/ovaruz/");
  s.xdgConfigHome = "relative/cfg";  // ignored: not absolute
  EXPECT_EQ(ResolveDataFolder(s), "/home/u/.config/ovaruz/");
  s.xdgConfigHome = "/cfg";
  EXPECT_EQ(ResolveDataFolder(s), "/cfg/ovaruz/");
  s.exeFolder = plain.Path().string();  // no project.ini there
  EXPECT_EQ(ResolveDataFolder(s), "/cfg/ovaruz/");
  s.exeFolder = p;
  EXPECT_EQ(ResolveDataFolder(s), p + "/");
  s.ovaruzHome = "/env/home";
  EXPECT_EQ(ResolveDataFolder(s), "/env/home/");
  s.overrideFolder = "/cli/home/";
  EXPECT_EQ(ResolveDataFolder(s), "/cli/home/");
}

// The override is cleared again with an empty string, so the environment value returns and later
// tests see no override. The three data file paths follow whichever folder is current.
TEST(DataFolderTest, OverrideWinsOverEnvironmentAndFilesFollowFolder) {
  ScopedEnv env("OVARUZ_HOME", "/from/env");
  EXPECT_EQ(ProgramFolder(), "/from/env/");
  SetDataFolderOverride("/from/code");
  EXPECT_EQ(ProgramFolder(), "/from/code/");
  EXPECT_EQ(DataFolder::Current().ProjectIni(), "/from/code/project.ini");
  EXPECT_EQ(DataFolder::Current().LogFile(), "/from/code/log.txt");
  EXPECT_EQ(DataFolder::Current().StoreNumberFile(), "/from/code/StoreNumber.txt");
  SetDataFolderOverride("");
  EXPECT_EQ(ProgramFolder(), "/from/env/");
}

// A HOME without a trailing slash gains one.
TEST(DataFolderTest, HomeFolderHasTrailingSeparator) {
  ScopedEnv env("HOME", "/some/where");
  EXPECT_EQ(HomeFolder(), "/some/where/");
}

}  // namespace
}  // namespace core
